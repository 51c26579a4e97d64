// The layout state of a formatting root on its element, and the purge of
// pieces that left the area tree.

#include "layout/area_tree_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dom/traversal.h"
#include "foundation/dict.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "layout/area_tree_dom.h"
#include "layout/area_tree_node.h"
#include "layout/value_access.h"
#include "layout_test_util.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

struct SourceFixture {
  SourceFixture() : document(test::parseLayoutDocument("<root><a><c/></a><b/></root>")) {
    root = child(document.root, 0);
    a = child(root, 0);
    c = child(a, 0);
    b = child(root, 1);
  }
  static mdom::Node child(const mdom::Node& parent, int index) {
    mdom::Node node = parent;
    node.traversal()->moveToChild(node, index, true);
    return node;
  }
  static uft::Value get(const mdom::Node& node, const uft::Value& key) {
    uft::Value value;
    node.traversal()->getNodeProperty(&value, node, key);
    return value;
  }
  static void put(const mdom::Node& node, const uft::Value& key, const uft::Value& value) {
    node.traversal()->setNodeProperty(node, key, value);
  }
  test::ParsedDocument document;
  mdom::Node root, a, b, c;
};

TEST(AreaTreeRecordTest, PurgeRemovesDetachedPiecesOnly) {
  SourceFixture f;
  const uft::Value tree = makeNode(NodeClass::kContainer, 0);
  const uft::Value aPiece = makeNode(NodeClass::kContainer, 0);
  const uft::Value cPiece = makeNode(NodeClass::kLeaf, 0);
  insertChild(nodeOf(tree), nodeOf(aPiece), nullptr);
  insertChild(nodeOf(aPiece), nodeOf(cPiece), nullptr);
  f.put(f.root, chunkKey(0), tree);
  f.put(f.a, chunkKey(0), aPiece);
  f.put(f.c, chunkKey(0), cPiece);
  // A second piece of a that left the tree, with the branch key under
  // which c keeps the piece made inside it.
  const uft::Value branch = uft::Token::create();
  {
    const uft::Value stale = makeNode(NodeClass::kContainer, 0);
    setAttribute(nodeOf(stale), branchKeyAttribute(), branch);
    f.put(f.a, pieceKey(0, 0), stale);
    uft::Value branchPieces = uft::Dict::create(1);
    *uft::Dict::lookup(branchPieces, chunkKey(0), uft::kLookupFindOrInsert) = makeNode(NodeClass::kLeaf, 0);
    f.put(f.c, branch, branchPieces);
    f.put(f.b, chunkKey(0), makeNode(NodeClass::kLeaf, 0));
  }

  purgeFragments(f.root, {uft::Value()}, 0);

  EXPECT_EQ(f.get(f.root, chunkKey(0)), tree);
  EXPECT_EQ(f.get(f.a, chunkKey(0)), aPiece);
  EXPECT_EQ(f.get(f.c, chunkKey(0)), cPiece);
  EXPECT_TRUE(f.get(f.a, pieceKey(0, 0)).isNull());
  EXPECT_TRUE(f.get(f.c, branch).isNull());
  EXPECT_TRUE(f.get(f.b, chunkKey(0)).isNull());
  EXPECT_EQ(childCount(nodeOf(aPiece)), 1);
}

// The children of a page (a further piece of its element) keep their
// pieces under the page's branch key. The purge reaches them through a page
// that left the tree (its page set was let go), else they would stay behind;
// a page still in the tree keeps them, detached or not.
TEST(AreaTreeRecordTest, PurgeReachesThePiecesBelowAPageLetGo) {
  for (const bool letGo : {false, true}) {
    SCOPED_TRACE(letGo);
    SourceFixture f;
    const uft::Value tree = makeNode(NodeClass::kContainer, 0);
    const uft::Value sequence = makeNode(NodeClass::kContainer, 0);
    const uft::Value page = makeNode(NodeClass::kContainer, xda::nameIdOf(xda::kRvtPage));
    insertChild(nodeOf(tree), nodeOf(sequence), nullptr);
    if (!letGo) insertChild(nodeOf(sequence), nodeOf(page), nullptr);
    const uft::Value key = uft::Token::create();
    setAttribute(nodeOf(page), branchKeyAttribute(), key);
    f.put(f.root, chunkKey(0), tree);
    f.put(f.a, chunkKey(0), sequence);
    f.put(f.a, pieceKey(0, 0), page);
    uft::Value pieces = uft::Dict::create(1);
    *uft::Dict::lookup(pieces, chunkKey(0), uft::kLookupFindOrInsert) = makeNode(NodeClass::kLeaf, 0);
    f.put(f.c, key, pieces);

    purgeFragments(f.root, {uft::Value()}, 0);

    EXPECT_EQ(f.get(f.c, key).isNull(), letGo);
    EXPECT_EQ(f.get(f.a, pieceKey(0, 0)).isNull(), letGo);
  }
}

// A page let go the way a record lets its page set go: the ordinals of the
// children its containers held areas of noted, then the page taken apart. The purge
// finds the pieces of those children below the page that left the tree;
// the page still in the tree keeps the pieces below it.
TEST(AreaTreeRecordTest, PurgeFindsTheChildrenNotedBelowAPageLetGo) {
  SourceFixture f;
  const uft::Value tree = makeNode(NodeClass::kContainer, 0);
  const uft::Value kept = makeNode(NodeClass::kContainer, xda::nameIdOf(xda::kRvtPage));
  const uft::Value gone = makeNode(NodeClass::kContainer, xda::nameIdOf(xda::kRvtPage));
  insertChild(nodeOf(tree), nodeOf(kept), nullptr);
  f.put(f.root, chunkKey(0), tree);
  f.put(f.root, pieceKey(0, 0), kept);
  f.put(f.root, pieceKey(0, 1), gone);
  // Areas of a (ordinal 0) on both pages, of b (ordinal 1) on the page let
  // go, each under its page's branch key.
  const auto placeOn = [&](const uft::Value& page, const mdom::Node& source, int32_t ordinal) {
    uft::Value key = attribute(nodeOf(page), branchKeyAttribute());
    if (key.isNull()) {
      key = uft::Token::create();
      setAttribute(nodeOf(page), branchKeyAttribute(), key);
    }
    const uft::Value area = makeNode(NodeClass::kContainer, 0);
    nodeOf(area)->sourceIndex = ordinal;
    insertChild(nodeOf(page), nodeOf(area), nullptr);
    uft::Value pieces = uft::Dict::create(1);
    *uft::Dict::lookup(pieces, chunkKey(0), uft::kLookupFindOrInsert) = area;
    f.put(source, key, pieces);
    return key;
  };
  const uft::Value keptKey = placeOn(kept, f.a, 0);
  const uft::Value goneKey = placeOn(gone, f.a, 0);
  placeOn(gone, f.b, 1);

  ChildOrdinals ordinals;
  noteChildOrdinals(nodeOf(gone), &ordinals);
  detachNode(nodeOf(gone), false);
  purgeFragments(f.root, {uft::Value()}, 0, &ordinals);

  EXPECT_TRUE(f.get(f.a, goneKey).isNull());
  EXPECT_TRUE(f.get(f.b, goneKey).isNull());
  EXPECT_FALSE(f.get(f.a, keptKey).isNull());
  EXPECT_EQ(childCount(nodeOf(kept)), 1);
}

TEST(AreaTreeRecordTest, RecordLivesOnTheElementAndCopiesHoldNoState) {
  SourceFixture f;
  EXPECT_EQ(AreaTreeRecord::of(f.root, false), nullptr);
  AreaTreeRecord* record = AreaTreeRecord::of(f.root, true);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(AreaTreeRecord::of(f.root, true), record);
  record->resetChunks(3);
  EXPECT_EQ(record->chunkCount(), 3);

  const uft::Value page = makeNode(NodeClass::kContainer, 0);
  const uft::Value line = makeNode(NodeClass::kContainer, 0);
  const uft::Value word = makeNode(NodeClass::kLeaf, 0);
  insertChild(nodeOf(page), nodeOf(line), nullptr);
  insertChild(nodeOf(line), nodeOf(word), nullptr);
  record->chunk(1).root = page;
  record->chunk(1).finished = true;

  uft::Value held;
  f.root.traversal()->getNodeProperty(&held, f.root, AreaTreeRecord::key());
  const uft::Value copy = uft::Value::copyUnique(held);
  EXPECT_EQ(uft::structPayload<AreaTreeRecord>(copy, AreaTreeRecord::descriptor())->chunkCount(), 0);

  record->releaseChunk(1);
  EXPECT_TRUE(record->chunk(1).root.isNull());
  EXPECT_FALSE(record->chunk(1).finished);
  EXPECT_EQ(childCount(nodeOf(page)), 0);
  EXPECT_EQ(nodeOf(line)->parent, nullptr);
  EXPECT_EQ(childCount(nodeOf(line)), 0);
}

TEST(AreaTreeRecordTest, OnlyTheShownPageSetAndItsNeighboursKeepTheirTrees) {
  SourceFixture f;
  AreaTreeRecord* record = AreaTreeRecord::of(f.root, true);
  record->resetChunks(10);
  std::vector<uft::Value> pieces;
  for (int32_t i = 0; i < 10; ++i) {
    record->chunk(i).root = makeNode(NodeClass::kContainer, 0);
    record->chunk(i).finished = true;
    // The piece of a made in page set i, and kept on a.
    pieces.push_back(makeNode(NodeClass::kLeaf, 0));
    insertChild(nodeOf(record->chunk(i).root), nodeOf(pieces.back()), nullptr);
    f.put(f.a, chunkKey(i), pieces.back());
  }
  f.put(f.root, chunkKey(0), record->chunk(5).root);
  // From page set 5 to 7: 6, 7 and 8 stay.
  record->keepWindow(7, 10, f.root);
  for (int32_t i = 0; i < 10; ++i) {
    const bool kept = i >= 6 && i <= 8;
    EXPECT_EQ(!record->chunk(i).root.isNull(), kept) << i;
    EXPECT_EQ(record->chunk(i).finished, kept) << i;
  }
  EXPECT_NE(record->stateOf(9), nullptr);
  EXPECT_EQ(record->stateOf(-1), &record->chunk(0));
  // A page-set count that grew since the layout finds no state.
  EXPECT_EQ(record->stateOf(10), nullptr);
}

TEST(AreaTreeRecordTest, TheDocumentOutlivesTheRecordWhileANodeNamesIt) {
  SourceFixture f;
  AreaTreeRecord* record = AreaTreeRecord::of(f.root, true);
  record->host = new AreaTreeDOM(f.root, nullptr);
  mdom::Node root;
  record->host->getRootNode(&root);
  AreaTreeDOM* dom = record->host;
  // The element lets go of its layout state: the document stays for root.
  f.root.traversal()->setNodeProperty(f.root, AreaTreeRecord::key(), uft::Value());
  EXPECT_EQ(root.traversal(), dom);
  EXPECT_EQ(dom->nodeType(root), mdom::kInvalidNodeType);
  root = mdom::Node();  // the document goes with its last Node (the leak check sees it)
}

}  // namespace
}  // namespace layout
