/*
 * Checks the record store of a Korvel DOM on its own and through the traversal that works on it.
 * The store tests read and edit fields directly, with korvelIndex turning a node's handle into a
 * record index, so they pin down the layout: an order list that ends in -1, and overflow attribute
 * references marked with kKorvelOverflowRef. The copy tests clone a Node in place and look at the
 * detached records this makes. The rest follow node references and document values through copies,
 * releases and the end of their document.
 */
#include "dom/korvel_traversal.h"

#include <gtest/gtest.h>

#include <string>

#include "dom/attr_config.h"
#include "dom/korvel_reference.h"
#include "foundation/qname.h"
#include "korvel_test_util.h"

namespace mdom {
namespace {

TEST(KorvelStoreTest, StartsEmptyAndKeepsTheOrderListTerminated) {
  KorvelStore store(nullptr, 0);
  EXPECT_EQ(store.nodeCount(), 0);
  store.ensureDocumentRecord();
  EXPECT_EQ(store.orderLength, 1);
  EXPECT_EQ(store.order[0], 0);
  EXPECT_EQ(store.order[1], -1);
  uft::Value name = atomOf("x");
  // Across record segments: records keep their place and their order cell.
  const int32_t count = 3 * KorvelRecordTable::kSegmentSize + 5;
  // Taken before the table grows past three segments: growth must add segments and not move
  // records, or a record reference held across createRecord would dangle.
  const KorvelRecord* first = &store.record(0);
  while (store.nodeCount() < count) store.createRecord(1, 1, -1, -1, name, true);
  EXPECT_EQ(first, &store.record(0));
  for (int32_t i = 0; i < count; ++i) ASSERT_EQ(store.order[static_cast<size_t>(i)], i);
  EXPECT_EQ(store.order[static_cast<size_t>(count)], -1);
  EXPECT_EQ(store.record(count - 1).orderPosition, count - 1);
  EXPECT_EQ(store.appendAttribute(1, name, name), 1);  // index 0 is never used
}

TEST(KorvelStoreTest, PoolsGrowByHalfOrByTheRequest) {
  const std::string bytes(900, 'x');
  // Both pools hold 900 of 1000 bytes before their second append. In a, 100 more bring the length
  // to exactly 1000 and the pool still grows, by half to 1500. In b, the 1600 bytes needed exceed
  // 1500, and the capacity becomes 2200, that is 1500 + 700.
  KorvelPool a(1000), b(1000);
  a.append(bytes.data(), 900, false);
  b.append(bytes.data(), 900, false);
  a.append(bytes.data(), 100, false);
  EXPECT_EQ(a.capacity(), 1500);
  b.append(bytes.data(), 700, false);
  EXPECT_EQ(b.capacity(), 2200);
  EXPECT_EQ(b.length(), 1600);
}

TEST(KorvelStoreTest, OverflowAttributesReuseTheLastFreeRecordAndListNewestFirst) {
  Parsed parsed = parseXML("<e a='1' b='2' c='3'/>");
  KorvelStore& store = korvel(parsed)->store();
  int32_t element = korvelIndex(elementAt(parsed.root, {0}).handle());
  // An owner of -1 marks a record as free; 7 stands for one in use. Freeing 2 and 5 leaves two
  // holes, so the order in which they are taken shows the direction of the search.
  for (int i = 0; i < 6; ++i) {
    store.overflow.push_back(KorvelOverflowAttribute{7, atomOf("used"), uft::Value(), -1});
  }
  store.overflow[2].owner = -1;
  store.overflow[5].owner = -1;
  // Freed by hand: the store learns that a free record may be anywhere.
  store.overflowFreeEnd = 6;
  EXPECT_EQ(
      store.addOverflowAttribute(element, atomOf("old"), str("o"), store.record(element).dataRef),
      5);
  // The caller makes the new record the head of the element's list by storing its flagged index in
  // dataRef. The next add passes that value on as its link, which gives new, old and then the
  // parsed a, b, c.
  store.record(element).dataRef = 5 | kKorvelOverflowRef;
  int32_t newer =
      store.addOverflowAttribute(element, atomOf("new"), str("n"), store.record(element).dataRef);
  EXPECT_EQ(newer, 2);
  store.record(element).dataRef = newer | kKorvelOverflowRef;
  std::string names;
  const uft::Value* name = nullptr;
  Node node = elementAt(parsed.root, {0});
  for (intptr_t p = korvel(parsed)->nextAttribute(node, -1, 0, &name, nullptr); p != 0;
       p = korvel(parsed)->nextAttribute(node, -1, p, &name, nullptr)) {
    names += textOf(*name) + " ";
  }
  EXPECT_EQ(names, "new old a b c ");
  EXPECT_EQ(korvel(parsed)->openAttributeIterations(), 0);
}

// Adding overflow records passes none in use twice between frees: with no
// free record the search is empty, however many there are; a freed record
// is the next one taken, the last free first, as the full search took them.
TEST(KorvelStoreTest, OverflowAddsSearchOnlyBelowTheLastFreedRecord) {
  Parsed parsed = parseXML("<r><a x='1'/><b y='2'/></r>");
  KorvelStore& store = korvel(parsed)->store();
  int32_t a = korvelIndex(elementAt(parsed.root, {0, 0}).handle());
  const int kCount = 300;
  for (int i = 0; i < kCount; ++i) {
    // Here the store updates the element's dataRef itself. The parsed x takes no overflow record,
    // so n0 gets index 0, and n7 and n200 get 7 and 200, the indexes removed below.
    store.addAttribute(a, atomOf(("n" + std::to_string(i)).c_str()), str("v"));
    ASSERT_EQ(store.overflowFreeEnd, 0) << i;
  }
  ASSERT_EQ(store.overflow.size(), static_cast<size_t>(kCount));
  store.removeAttribute(a, 7 | kKorvelOverflowRef);
  store.removeAttribute(a, 200 | kKorvelOverflowRef);
  EXPECT_EQ(store.overflowFreeEnd, 201);
  // Removing 7 and then 200 leaves the bound at 201, one past the highest free index. The adds
  // take 200, then 7, and then, with nothing free below the bound, append at 300.
  const int32_t expected[] = {200, 7, kCount};
  for (int32_t index : expected) {
    store.addAttribute(a, atomOf("again"), str("v"));
    EXPECT_EQ(store.record(a).dataRef, index | kKorvelOverflowRef);
  }
  EXPECT_EQ(store.overflowFreeEnd, 0);
}

// Stored names are compared by their qualified form, whatever value names the
// look-up: the same atom, an equal string that is not the atom, a QName, the
// name of an AttrConfig the attribute is stored under; local names alone,
// missing names and integers never match a parsed attribute.
TEST(KorvelStoreTest, FindAttributeComparesQualifiedForms) {
  Parsed parsed = parseXML("<e xmlns:a='urn:a' a:k='1' plain='2' xml:id='i3'/>");
  KorvelStore& store = korvel(parsed)->store();
  int32_t element = korvelIndex(elementAt(parsed.root, {0}).handle());
  const uft::Value xmlIdName = AttrConfig::fromValue(AttrConfig::xmlId())->name;
  const struct {
    const char* label;
    uft::Value name;
    const char* value;  // null: not found
  } cases[] = {
      {"atom", atomOf("plain"), "2"},
      {"string", str("plain"), "2"},
      {"qname", uft::QName::create(atomOf("urn:a"), atomOf("a"), atomOf("k")), "1"},
      {"configured name", xmlIdName, "i3"},
      {"local name only", atomOf("k"), nullptr},
      {"missing", atomOf("plainer"), nullptr},
      {"integer", uft::Value::fromInt(1), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    int32_t ref = store.findAttribute(element, c.name);
    if (c.value == nullptr) {
      EXPECT_EQ(ref, -1);
      continue;
    }
    ASSERT_NE(ref, -1);
    EXPECT_EQ(textOf(store.attributeValue(ref).toString()), c.value);
  }
}

TEST(KorvelCopyTest, ShallowCloneCopiesAttributesButNoChildren) {
  Parsed parsed = parseXML("<r><a k='v'><b/></a></r>");
  KorvelTraversal* t = korvel(parsed);
  Node copy = elementAt(parsed.root, {0, 0});
  // On success cloneNode replaces the Node it is given by the copy, so the variable no longer
  // designates the source. On failure, as with the deep copy below, the Node stays as it was.
  ASSERT_TRUE(t->cloneNode(copy, false));
  const KorvelRecord& record = t->store().record(korvelIndex(copy.handle()));
  EXPECT_EQ(record.dataLength, -1);
  EXPECT_EQ(record.orderPosition, -1);
  EXPECT_EQ(t->childCount(copy, false), 0);
  uft::Value value;
  t->getAttribute(&value, copy, atomOf("k"));
  EXPECT_EQ(textOf(value), "v");
  // A detached copy cannot be deep-copied; a shallow copy of it works.
  Node again = copy;
  EXPECT_FALSE(t->cloneNode(again, true));
  EXPECT_TRUE(again.sameNode(copy));
  EXPECT_TRUE(t->cloneNode(again, false));
}

TEST(KorvelCopyTest, IntegerNamedRecordsAreNeitherListedNorCopied) {
  Parsed parsed = parseXML("<r><a k='v'/></r>");
  KorvelTraversal* t = korvel(parsed);
  Node a = elementAt(parsed.root, {0, 0});
  KorvelStore& store = t->store();
  int32_t index = korvelIndex(a.handle());
  // A record with an integer name can be looked up on the source, but nextAttribute passes over it
  // and cloneNode leaves it out. Linked at the head, it also shows that the iteration goes on to k
  // behind it.
  int32_t links = store.addOverflowAttribute(index, uft::Value::fromInt(1), str("links"),
                                             store.record(index).dataRef);
  store.record(index).dataRef = links | kKorvelOverflowRef;
  auto names = [t](const Node& node) {
    std::string out;
    const uft::Value* name = nullptr;
    for (intptr_t p = t->nextAttribute(node, -1, 0, &name, nullptr); p != 0;
         p = t->nextAttribute(node, -1, p, &name, nullptr)) {
      out += textOf(*name) + " ";
    }
    return out;
  };
  EXPECT_EQ(names(a), "k ");
  Node copy = a;
  ASSERT_TRUE(t->cloneNode(copy, false));
  EXPECT_EQ(names(copy), "k ");
  EXPECT_EQ(store.findAttribute(korvelIndex(copy.handle()), uft::Value::fromInt(1)), -1);
  EXPECT_NE(store.findAttribute(index, uft::Value::fromInt(1)), -1);
}

TEST(KorvelCopyTest, DeepCloneBuildsAGroupInDocumentOrder) {
  Parsed parsed = parseXML("<r><a><b><c/></b><d/></a></r>");
  KorvelTraversal* t = korvel(parsed);
  Node copy = elementAt(parsed.root, {0, 0});
  ASSERT_TRUE(t->cloneNode(copy, true));
  const KorvelStore& store = t->store();
  // The group is stored as its count, its record indexes in document order and a closing -1: here
  // 4, a, b, c, d, -1. Depths count from the group's own root, so the copy of a is at 0 although
  // the source lies below r.
  ASSERT_EQ(store.detached[0], 4);
  EXPECT_EQ(store.detached[5], -1);
  int depths[4];
  for (int i = 0; i < 4; ++i) depths[i] = store.record(store.detached[1 + i]).depth;
  EXPECT_EQ(depths[0], 0);
  EXPECT_EQ(depths[1], 1);
  EXPECT_EQ(depths[2], 2);
  EXPECT_EQ(depths[3], 1);
  EXPECT_EQ(store.record(store.detached[2]).nextSibling, store.detached[4]);
  // The copy is navigable like the source.
  EXPECT_EQ(dumpTree(copy), "E {}a\n  E {}b\n    E {}c\n  E {}d\n");
}

TEST(KorvelReferenceTest, ReferencesAreCachedAndFreeTheirSlot) {
  Parsed parsed = parseXML("<r><a/><b/></r>");
  KorvelTraversal* t = korvel(parsed);
  Node a = elementAt(parsed.root, {0, 0});
  uft::Value first, second;
  t->getReference(&first, a, 0);
  t->getReference(&second, a, 0);
  EXPECT_EQ(first, second);
  Node resolved = Node::fromValue(first);
  EXPECT_TRUE(resolved.sameNode(a));
  EXPECT_EQ(DOM::fromValue(first), parsed.dom.get());
  // A copy of the reference designates the node but owns no slot.
  uft::Value copy = uft::Value::copyUnique(first);
  EXPECT_TRUE(Node::fromValue(copy).sameNode(a));
  int32_t slot = KorvelNodeReference::fromValue(first)->slot;
  copy.release();
  // Dropping the node's cached reference frees its slot for the next one.
  first.release();
  second.release();
  // This property is the cache through which both calls above gave the same value. The local
  // references have to be released first, or they would keep the slot in use.
  t->setNodeProperty(a, KorvelNodeReference::strongKey(), uft::Value());
  uft::Value fresh;
  t->getReference(&fresh, elementAt(parsed.root, {0, 1}), 1);
  EXPECT_EQ(KorvelNodeReference::fromValue(fresh)->slot, slot);
}

TEST(KorvelReferenceTest, ReferencesOutlivingTheirDocumentDesignateNothing) {
  // Declared outside the block so that it lives on after the DOM is destroyed. Its check query
  // still knows it as a reference, but it yields a null Node and a null DOM, not pointers into the
  // destroyed document.
  uft::Value reference;
  {
    Parsed parsed = parseXML("<r/>");
    korvel(parsed)->getReference(&reference, elementAt(parsed.root, {0}), 0);
  }
  EXPECT_TRUE(reference.query(uft::predefinedAtom(uft::atoms::k_mdom__Reference__check), nullptr));
  EXPECT_TRUE(Node::fromValue(reference).isNull());
  EXPECT_EQ(DOM::fromValue(reference), nullptr);
}

TEST(KorvelTraversalValueTest, ACopyGetsItsOwnEmptyStore) {
  Parsed parsed = parseXML("<r><a/></r>");
  uft::Value document = KorvelTraversal::create(parsed.dom.get(), uft::Value());
  korvel(parsed);
  // Gives the original a record, so that the count of 0 in the copy shows that the store's content
  // was not copied.
  KorvelTraversal::fromValue(document)->store().ensureDocumentRecord();
  uft::Value copy = uft::Value::copyUnique(document);
  KorvelTraversal* original = KorvelTraversal::fromValue(document);
  KorvelTraversal* copied = KorvelTraversal::fromValue(copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(&copied->store(), &original->store());
  EXPECT_EQ(copied->store().nodeCount(), 0);
  EXPECT_EQ(copied->dom(), parsed.dom.get());
}

}  // namespace
}  // namespace mdom
