/*
 * Checks the values that name nodes of the expanding layer: a reference resolves back to its node,
 * in the main view or in a view hosted at another node. The tests parse a small page through
 * Expanded, obtain references with referenceOf and turn them back with Node::fromValue. One test
 * follows the cache behind that resolution, which works only while its depth is raised; another
 * maps nodes between the source tree and the main view. References depend on the processor, so it
 * must stay alive while they are resolved.
 */
#include "expansion/expanded_node_reference.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dom/traversal.h"
#include "expansion_test_util.h"
#include "foundation/hash.h"
#include "foundation/struct_descriptor.h"

namespace xda {
namespace {

using test::Expanded;

constexpr const char* kPage =
    "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>one</p><p>two</p></body></html>";

uft::Value referenceOf(const mdom::Node& node) {
  uft::Value reference;
  // Asking for the weak kind leaves the reference's life to the holders of the value; the node
  // itself does not keep it.
  node.traversal()->getReference(&reference, node, mdom::kWeakReference);
  return reference;
}

TEST(ExpandedNodeReferenceTest, OneReferencePerNodeWhileItLives) {
  Expanded doc(kPage);
  mdom::Node p = test::at(doc.expandedRoot(), {0, 0, 1});
  uft::Value first = referenceOf(p);
  ASSERT_NE(ExpandedNodeReference::fromValue(first), nullptr);
  EXPECT_TRUE(first.query(uft::predefinedAtom(uft::atoms::k_mdom__Reference__check), nullptr));
  EXPECT_EQ(referenceOf(p), first);
  EXPECT_TRUE(mdom::Node::fromValue(first).sameNode(p));

  // A copy is not the node's reference: once the original is gone the node
  // gets a new one, and the copy still resolves.
  uft::Value copy = uft::Value::copyUnique(first);
  EXPECT_NE(copy, first);
  EXPECT_EQ(referenceOf(p), first);
  // Drops the last hold on the original, as the temporaries compared above are already gone. The
  // copy does not count as the node's reference, so the next request makes a new one.
  first.release();
  uft::Value again = referenceOf(p);
  EXPECT_NE(again, copy);
  EXPECT_TRUE(mdom::Node::fromValue(copy).sameNode(p));

  // Without its processor a reference names nothing (the layer's nodes go
  // before their layer).
  p.clear();
  doc.processor.reset();
  EXPECT_TRUE(mdom::Node::fromValue(again).isNull());
  EXPECT_FALSE(again.query(uft::predefinedAtom(uft::atoms::k_mdom__DOM), nullptr));
}

TEST(ExpandedNodeReferenceTest, HostedViewsResolveUnderTheHostsOwnKey) {
  Expanded doc(kPage);
  mdom::Node host = test::at(doc.expandedRoot(), {0, 0});
  mdom::Node inView = test::at(doc.source.root, {0, 0, 1});
  // Changes inView in place: it keeps its source handle but now belongs to a view hosted at the
  // expanded body.
  doc.processor->expanderDOM()->wrapIntoView(inView, uft::Token::create(), host);
  uft::Value reference = referenceOf(inView);
  ASSERT_FALSE(ExpandedNodeReference::fromValue(reference)->hostReference.isNull());

  mdom::Node resolved = mdom::Node::fromValue(reference);
  auto* view = dynamic_cast<ExpanderTraversal*>(resolved.traversal());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(resolved.handle(), inView.handle());
  EXPECT_TRUE(view->host().sameNode(host));
  EXPECT_FALSE(view->key().isNull());
  // The key is made once and reused: the same view again.
  EXPECT_EQ(mdom::Node::fromValue(reference).traversal(), view);
  // Leaving the view at its host.
  mdom::Node up = resolved;
  up.traversal()->moveToParent(up);
  EXPECT_TRUE(up.sameNode(host));
}

TEST(ExpandedNodeReferenceTest, CacheEntriesSharingALowByteReplaceEachOther) {
  std::string xml = "<html xmlns='http://www.w3.org/1999/xhtml'><body>";
  for (int i = 0; i < 600; ++i) xml += "<p/>";
  xml += "</body></html>";
  Expanded doc(xml);
  mdom::Node body = test::at(doc.expandedRoot(), {0, 0});
  // Two references whose words hash to the same entry.
  std::map<uint32_t, std::pair<uft::Value, mdom::Node>> byEntry;
  std::pair<uft::Value, mdom::Node> a, b;
  // The entry number is one byte, so there are 256 entries and a shared one turns up by the 257th
  // paragraph at the latest; 600 leave room to spare.
  for (int i = 0; i < 600 && a.first.isNull(); ++i) {
    mdom::Node p = body;
    p.traversal()->moveToChild(p, i, true);
    uft::Value reference = referenceOf(p);
    uint32_t entry = uft::hashWord(static_cast<uint32_t>(reference.word())) & 0xff;
    auto found = byEntry.find(entry);
    if (found != byEntry.end()) {
      a = found->second;
      b = {reference, p};
    } else {
      // Holding the value keeps the reference alive. Were it released, a later reference could
      // reuse its word and look like a collision.
      byEntry[entry] = {reference, p};
    }
  }
  ASSERT_FALSE(a.first.isNull());
  ExpandedNodeCache::raiseDepth();
  EXPECT_TRUE(ExpandedNodeCache::inUse());
  // Resolving b pushes a out of the shared entry, so the second round must resolve a again from
  // scratch and still reach the right node.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(mdom::Node::fromValue(a.first).sameNode(a.second));
    EXPECT_TRUE(mdom::Node::fromValue(b.first).sameNode(b.second));
  }
  // The last round ended with b, so the entry now holds b alone.
  EXPECT_EQ(ExpandedNodeCache::find(a.first), nullptr);
  ASSERT_NE(ExpandedNodeCache::find(b.first), nullptr);
  ExpandedNodeCache::lowerDepth();
  EXPECT_FALSE(ExpandedNodeCache::inUse());
  EXPECT_EQ(ExpandedNodeCache::find(b.first), nullptr);
}

TEST(ExpandedNodeReferenceTest, MappingsBetweenSourceAndMainView) {
  Expanded doc(kPage);
  ExpanderDOM* layer = doc.processor->expanderDOM();
  mdom::Node sourceP = test::at(doc.source.root, {0, 0, 1});
  mdom::Node expanded = doc.processor->expandedNodeOf(sourceP);
  EXPECT_TRUE(expanded.sameNode(test::at(doc.expandedRoot(), {0, 0, 1})));
  EXPECT_TRUE(ExpanderDOM::sourceNodeOf(expanded).sameNode(sourceP));
  EXPECT_TRUE(layer->expandedNodeOf(doc.source.root).sameNode(doc.expandedRoot()));

  // A detached copy lies outside the tree.
  mdom::Node detached = sourceP;
  detached.traversal()->cloneNode(detached, true);
  EXPECT_TRUE(layer->expandedNodeOf(detached).isNull());

  // An empty node keeps its traversal.
  mdom::Node empty(0, doc.expandedRoot().traversal());
  EXPECT_EQ(ExpanderDOM::sourceNodeOf(empty).traversal(), empty.traversal());
}

}  // namespace
}  // namespace xda
