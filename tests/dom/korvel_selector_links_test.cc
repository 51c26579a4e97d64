#include "dom/korvel_traversal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dom/attr_config.h"
#include "dom/korvel_links.h"
#include "dom/korvel_reference.h"
#include "dom/mutation_listener.h"
#include "dom/xpath/expression_builders.h"
#include "foundation/vector.h"
#include "korvel_edit_test_util.h"

namespace mdom {
namespace {

uft::Value selectorConfig() {
  static const uft::Value kConfig = AttrConfig::make(str("sel"), xpath::expressionParser(),
                                                     kAttrConfigLink, 1 | 2, uft::Value(), 2);
  return kConfig;
}

// Asks for the re-resolution of selector links after each move.
class FollowLinks : public MutationListener {};

struct SelectorFixture : ::testing::Test {
  Node create(const Node& like, const char* name) {
    Node out(0, like.traversal());
    uft::Value init = str(name);
    like.traversal()->createNode(out, kElementNode, &init);
    return out;
  }

  Parsed parsed = parseXML("<r><p/><q/><p/></r>");
  Node r = childAt(parsed.root, {0});
  Node q = childAt(r, {1});
  Traversal* t = r.traversal();
  KorvelStore& store = korvelOf(r)->store();
  FollowLinks follow;

  void SetUp() override { parsed.dom->setListener(&follow, kListenAttributeRewrite); }
  void TearDown() override { parsed.dom->setListener(&follow, 0); }

  KRSelectorLink* link() {
    int32_t ref = store.findAttributeByConfigName(indexOf(q), selectorConfig());
    return ref == -1 ? nullptr : KRSelectorLink::fromValue(store.attributeValue(ref));
  }
  std::vector<int32_t> matches() {
    std::vector<int32_t> out;
    uft::Value list = link()->matches;
    for (uint32_t i = 0; i < uft::Vector::payload(list)->count; ++i)
      out.push_back(indexOf(Node::fromValue(*uft::Vector::at(list, i))));
    return out;
  }
  // The number of back-link entries a node carries.
  uint32_t backLinks(const Node& node) {
    int32_t ref = store.findAttribute(indexOf(node), uft::Value::fromInt(1));
    return ref == -1 ? 0 : uft::Vector::payload(store.attributeValue(ref))->count;
  }
};

TEST_F(SelectorFixture, SelectsNodesAndListsTheLinkOnEach) {
  t->setAttribute(q, selectorConfig(), str("../p"));
  ASSERT_NE(link(), nullptr);
  Node p1 = childAt(r, {0}), p2 = childAt(r, {2});
  EXPECT_EQ(matches(), (std::vector<int32_t>{indexOf(p1), indexOf(p2)}));
  EXPECT_EQ(backLinks(p1), 1u);
  EXPECT_EQ(backLinks(p2), 1u);
  uft::Value value;
  t->getAttribute(&value, q, selectorConfig());
  EXPECT_EQ(KRSelectorLink::fromValue(value), nullptr);
  EXPECT_EQ(textOf(value.toString()), textOf(link()->value.toString()));
  // A change of the owner reaches the selected nodes.
  parsed.dom->clearChanges();
  t->markChanged(q, 0);
  EXPECT_EQ(t->changeFlags(p1), 2 | 1);
  EXPECT_EQ(t->changeFlags(p2), 2 | 1);
}

TEST_F(SelectorFixture, FollowsTheTreeAsNodesComeAndGo) {
  t->setAttribute(q, selectorConfig(), str("../p"));
  Node p1 = childAt(r, {0}), p2 = childAt(r, {2});
  Node p3(0, t);
  uft::Value name = str("p");
  t->createNode(p3, kElementNode, &name);
  t->insertChild(r, p3, nullptr);
  EXPECT_EQ(matches(), (std::vector<int32_t>{indexOf(p1), indexOf(p2), indexOf(p3)}));
  t->removeNode(p1);
  EXPECT_EQ(matches(), (std::vector<int32_t>{indexOf(p2), indexOf(p3)}));
  EXPECT_EQ(backLinks(p1), 0u);
  EXPECT_EQ(backLinks(p2), 1u);  // re-resolved, not listed twice
  EXPECT_EQ(backLinks(p3), 1u);
  // A new expression: the old matches go before the new evaluation.
  t->setAttribute(q, selectorConfig(), str("following-sibling::*"));
  EXPECT_EQ(matches(), (std::vector<int32_t>{indexOf(p2), indexOf(p3)}));
  EXPECT_EQ(KorvelNodeReference::fromValue(link()->owner)->weak, 1);
}

// Links of the shapes style selectors take: places among siblings counted
// from either end, and following siblings (each selected once, though the
// path reaches p 3 from both p 1 and q). A sibling inserted or removed after
// the first evaluation changes the places: nothing counted then is kept.
// A new path leaves no back-link on the nodes only the old one selected.
TEST_F(SelectorFixture, SiblingPlacesFollowInsertsAndRemovals) {
  Node p1 = childAt(r, {0}), p2 = childAt(r, {2});
  Node first = create(r, "p");
  struct Case {
    const char* path;
    std::vector<Node> before, inserted;  // selected before the insert, then after
  } const kCases[] = {
      {"../p[count(preceding-sibling::*) mod 2 = 0]", {p1, p2}, {first}},
      {"../p[count(following-sibling::*[local-name() = 'p']) mod 2 = 0]", {p2}, {first, p2}},
      {"../*/following-sibling::p", {p2}, {p1, p2}},
  };
  // The link selects exactly the nodes selected, each listing it once.
  auto expectSelected = [&](const std::vector<Node>& selected) {
    std::vector<int32_t> indexes;
    for (const Node& node : selected) indexes.push_back(indexOf(node));
    EXPECT_EQ(matches(), indexes);
    for (const Node& node : {first, p1, q, p2}) {
      bool listed = std::find(selected.begin(), selected.end(), node) != selected.end();
      EXPECT_EQ(backLinks(node), listed ? 1u : 0u) << indexOf(node);
    }
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    t->setAttribute(q, selectorConfig(), str(c.path));
    expectSelected(c.before);
    t->insertChild(r, first, &p1);
    expectSelected(c.inserted);
    t->removeNode(first);
    expectSelected(c.before);
  }
}

// The link's owner passes its changes on to exactly the nodes it selects.
TEST_F(SelectorFixture, MarksTheMatchesOfAnOwnerAlone) {
  t->setAttribute(q, selectorConfig(), str("../p"));
  Node p1 = childAt(r, {0}), p2 = childAt(r, {2});
  parsed.dom->clearChanges();
  korvelOf(r)->selectorLinks().markSelectorMatches(indexOf(q));
  EXPECT_EQ(t->changeFlags(p1), kChangedCreated);
  EXPECT_EQ(t->changeFlags(p2), kChangedCreated);
  EXPECT_EQ(t->changeFlags(q), 0);
  parsed.dom->clearChanges();
  korvelOf(r)->selectorLinks().markSelectorMatches(indexOf(p1));  // owns no link
  EXPECT_EQ(t->changeFlags(p2), 0);
}

// Moves within detached trees look again at the links of detached owners
// only: the links of connected owners are not gone over per move. An owner
// taken out of the document is a detached owner again.
TEST_F(SelectorFixture, DetachedMovesLookOnlyAtLinksOfDetachedOwners) {
  KorvelSelectorLinks& links = korvelOf(r)->selectorLinks();
  for (int i = 0; i < 30; ++i) {
    Node owner = create(r, "p");
    t->insertChild(r, owner, nullptr);
    t->setAttribute(owner, selectorConfig(), str("../q"));
  }
  Node box = create(r, "box");
  Node detachedQ = create(r, "q");
  t->insertChild(box, detachedQ, nullptr);
  t->setAttribute(detachedQ, selectorConfig(), str("../p"));
  for (int i = 0; i < 3; ++i) t->insertChild(box, create(r, "p"), nullptr);
  EXPECT_EQ(links.detachedOwnerPositions(), 1u);
  auto matchCount = [&] {
    int32_t ref = store.findAttributeByConfigName(indexOf(detachedQ), selectorConfig());
    return uft::Vector::payload(KRSelectorLink::fromValue(store.attributeValue(ref))->matches)->count;
  };
  EXPECT_EQ(matchCount(), 3u);
  // Into the document and out again: its link follows the moves once more.
  t->insertChild(r, box, nullptr);
  Node elsewhere = create(r, "x");
  t->insertChild(elsewhere, create(r, "y"), nullptr);
  EXPECT_EQ(links.detachedOwnerPositions(), 0u);
  t->removeNode(box);
  t->insertChild(box, create(r, "p"), nullptr);
  EXPECT_EQ(matchCount(), 4u);
  EXPECT_EQ(links.detachedOwnerPositions(), 1u);
}

// An owner in a detached tree under a subtree root is connected; split off
// from that tree it is a detached owner again, and its link follows the
// moves of its new tree.
TEST_F(SelectorFixture, OwnersSplitOffASubtreeRootTreeAreDetachedAgain) {
  Node top(0, t);
  uft::Value name = str("top");
  t->createNode(top, kKorvelSubtreeRoot, &name);
  Node box = create(r, "box");
  t->insertChild(top, box, nullptr);
  Node owner = create(r, "q");
  t->insertChild(box, owner, nullptr);
  t->setAttribute(owner, selectorConfig(), str("../p"));
  t->insertChild(box, create(r, "p"), nullptr);
  // A move within detached trees looks at the links of detached owners.
  Node elsewhere = create(r, "x");
  t->insertChild(elsewhere, create(r, "y"), nullptr);
  t->removeNode(box);
  t->insertChild(box, create(r, "p"), nullptr);
  int32_t ref = store.findAttributeByConfigName(indexOf(owner), selectorConfig());
  EXPECT_EQ(uft::Vector::payload(KRSelectorLink::fromValue(store.attributeValue(ref))->matches)->count, 2u);
}

}  // namespace
}  // namespace mdom
