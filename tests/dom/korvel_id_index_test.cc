#include "dom/korvel_id_index.h"

#include <gtest/gtest.h>

#include "dom/attr_config.h"
#include "dom/korvel_links.h"
#include "foundation/dict.h"
#include "korvel_edit_test_util.h"

namespace mdom {
namespace {

// The element that carries an id as seen from a node (0: none, -1: no entry).
int32_t ownerOfId(KorvelIdIndex& ids, const Node& from, const char* id) {
  const KRIdAttrValue* value = KRIdAttrValue::fromValue(ids.lookupId(indexOf(from), atomOf(id)));
  return value == nullptr ? -1 : value->owner;
}

TEST(KorvelIdIndexTest, DocumentAndDetachedTreesKeepTheirOwnIndexes) {
  Parsed parsed = parseXML("<r><a/></r>");
  Node r = childAt(parsed.root, {0});
  Node a = childAt(r, {0});
  Traversal* t = r.traversal();
  KorvelIdIndex& ids = korvelOf(r)->ids();
  t->setAttribute(a, AttrConfig::plainId(), str("x"));
  EXPECT_EQ(ownerOfId(ids, r, "x"), indexOf(a));
  uft::Value documentIndex = ids.idIndexFor(indexOf(r), false);
  ASSERT_FALSE(documentIndex.isNull());

  // A detached tree files the ids of what joins it in an index of its own;
  // the document sees them once the tree joins it.
  Node c(0, t), d(0, t);
  uft::Value name = str("c");
  t->createNode(c, kElementNode, &name);
  t->createNode(d, kElementNode, &name);
  t->setAttribute(d, AttrConfig::plainId(), str("y"));
  EXPECT_TRUE(ids.idIndexFor(indexOf(c), false).isNull());
  t->insertChild(c, d, nullptr);
  uft::Value treeIndex = ids.idIndexFor(indexOf(c), false);
  ASSERT_FALSE(treeIndex.isNull());
  EXPECT_NE(treeIndex, documentIndex);
  EXPECT_EQ(ownerOfId(ids, d, "y"), indexOf(d));
  EXPECT_EQ(ownerOfId(ids, r, "y"), -1);
  EXPECT_EQ(ownerOfId(ids, d, "x"), indexOf(a));  // the document's ids are seen from any tree
  t->insertChild(r, c, nullptr);
  EXPECT_EQ(ownerOfId(ids, r, "y"), indexOf(d));
}

TEST(KorvelIdIndexTest, AReleasedIdKeepsItsEntryForTheLinksThatWait) {
  Parsed parsed = parseXML("<r><a/><b/></r>");
  Node r = childAt(parsed.root, {0});
  Node a = childAt(r, {0}), b = childAt(r, {1});
  Traversal* t = r.traversal();
  KorvelIdIndex& ids = korvelOf(r)->ids();
  t->setAttribute(a, AttrConfig::plainId(), str("x"));
  t->setAttribute(b, idLinkConfig(), str("#x"));
  t->removeNode(a);
  EXPECT_EQ(ownerOfId(ids, r, "x"), 0);
  const KRIdAttrValue* entry = KRIdAttrValue::fromValue(ids.lookupId(indexOf(r), atomOf("x")));
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->waiting.isNull());
  // A link to an id nobody has yet makes a placeholder entry.
  t->setAttribute(b, idLinkConfig(), str("#later"));
  EXPECT_EQ(ownerOfId(ids, r, "later"), 0);
}

// The reserved per-node link dictionaries are made on demand, once per node,
// under the traversal property "#nodeLinkMap".
TEST(KorvelIdIndexTest, NodeLinkMapsAreMadeOnDemand) {
  Parsed parsed = parseXML("<r><a/></r>");
  Node r = childAt(parsed.root, {0});
  Node a = childAt(r, {0});
  KorvelIdIndex& ids = korvelOf(r)->ids();
  uft::Value property;
  r.traversal()->getTraversalProperty(&property, atomOf("#nodeLinkMap"));
  EXPECT_TRUE(property.isNull());
  uft::Value ofA = ids.nodeLinkMap(indexOf(a));
  ASSERT_TRUE(uft::Dict::isDict(ofA));
  EXPECT_EQ(ids.nodeLinkMap(indexOf(a)), ofA);
  EXPECT_NE(ids.nodeLinkMap(indexOf(r)), ofA);
  r.traversal()->getTraversalProperty(&property, atomOf("#nodeLinkMap"));
  ASSERT_TRUE(uft::Dict::isDict(property));
  const uft::Value* entry = uft::Dict::find(property, uft::Value::fromInt(indexOf(a)));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(*entry, ofA);
}

}  // namespace
}  // namespace mdom
