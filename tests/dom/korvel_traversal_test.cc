#include "dom/korvel_traversal.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dom/attr_config.h"
#include "dom/korvel_reference.h"
#include "foundation/qname.h"
#include "foundation/url.h"
#include "korvel_test_util.h"

namespace mdom {
namespace {

KorvelTraversal* korvel(const Parsed& parsed) {
  return static_cast<KorvelTraversal*>(parsed.root.traversal());
}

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
    store.addAttribute(a, atomOf(("n" + std::to_string(i)).c_str()), str("v"));
    ASSERT_EQ(store.overflowFreeEnd, 0) << i;
  }
  ASSERT_EQ(store.overflow.size(), static_cast<size_t>(kCount));
  store.removeAttribute(a, 7 | kKorvelOverflowRef);
  store.removeAttribute(a, 200 | kKorvelOverflowRef);
  EXPECT_EQ(store.overflowFreeEnd, 201);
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

// One read of several names gives what each read alone gives: on elements
// with parsed or added attributes, on one without and on a text.
TEST(KorvelNavigationTest, SeveralAttributesInOneRead) {
  Parsed parsed = parseXML("<r xmlns:a='urn:a'><e a:k='1' plain='2' xml:id='i3'/><f>t</f><g/></r>");
  const Node e = elementAt(parsed.root, {0, 0});
  const Node f = elementAt(parsed.root, {0, 1});
  Node text = f;
  text.traversal()->moveToChild(text, 0, false);
  ASSERT_EQ(nodeKind(text.traversal()->nodeType(text)), kTextNode);
  f.traversal()->setAttribute(f, atomOf("plain"), str("added"));
  const std::vector<uft::Value> names = {atomOf("plain"), uft::QName::create(atomOf("urn:a"), atomOf("a"), atomOf("k")),
                                         AttrConfig::xmlId(), atomOf("missing"), uft::Value::fromInt(1)};
  const struct {
    const char* label;
    Node node;
    std::vector<std::string> want;
  } cases[] = {
      {"parsed", e, {"2", "1", "i3", "<null>", "<null>"}},
      {"added", f, {"added", "<null>", "<null>", "<null>", "<null>"}},
      {"none", elementAt(parsed.root, {0, 2}), {"<null>", "<null>", "<null>", "<null>", "<null>"}},
      {"text", text, {"<null>", "<null>", "<null>", "<null>", "<null>"}},
  };
  auto shown = [](const uft::Value& value) {
    return value.isNull() ? std::string("<null>") : textOf(value.toString());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uft::Value> several(names.size());
    c.node.traversal()->getAttributes(several.data(), c.node, names.data(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      uft::Value alone;
      c.node.traversal()->getAttribute(&alone, c.node, names[i]);
      EXPECT_EQ(shown(several[i]), c.want[i]) << i;
      EXPECT_EQ(shown(alone), c.want[i]) << i;
    }
  }
}

TEST(KorvelNavigationTest, MovesBetweenParentsSiblingsAndAttributes) {
  Parsed parsed = parseXML("<r><a/>text<b k='v'/><!--c--><c/></r>");
  KorvelTraversal* t = korvel(parsed);
  Node doc = parsed.root;
  EXPECT_EQ(doc.handle(), kKorvelDocumentHandle);
  Node up = doc;
  EXPECT_FALSE(t->moveToParent(up));
  EXPECT_TRUE(up.isNull());
  Node a = elementAt(parsed.root, {0, 0});
  Node previous = a;
  t->moveToSibling(previous, -1, false);
  EXPECT_TRUE(previous.isNull());
  Node skip = a;
  t->moveToSibling(skip, 2, true);
  EXPECT_TRUE(skip.sameNode(elementAt(parsed.root, {0, 2})));
  Node back = skip;
  t->moveToSibling(back, -2, false);  // back over the comment
  EXPECT_TRUE(back.sameNode(elementAt(parsed.root, {0, 1})));
  Node last = elementAt(parsed.root, {0});
  t->moveToChild(last, -5, false);
  EXPECT_TRUE(last.sameNode(elementAt(parsed.root, {0, 2})));
  EXPECT_EQ(t->childCount(elementAt(parsed.root, {0}), false), 5);
  EXPECT_EQ(t->childCount(elementAt(parsed.root, {0}), true), 3);
  // An attribute node moves up to its element.
  Node attribute(
      korvelAttributeHandle(t->store().findAttribute(korvelIndex(back.handle()), atomOf("k"))), t);
  EXPECT_EQ(t->nodeType(attribute), kAttributeNode);
  uft::Value value;
  t->textValue(&value, attribute, 0, -1);
  EXPECT_EQ(textOf(value), "v");
  t->moveToParent(attribute);
  EXPECT_TRUE(attribute.sameNode(back));
  Node root = a;
  t->moveToRoot(root);
  EXPECT_EQ(root.handle(), kKorvelDocumentHandle);
}

// The children of a parent of many, elements between texts, asked by
// index (all nodes or elements only) in order, backwards and in jumps, are
// those the sibling walk meets; after a child is inserted before them and
// another removed, the indices name the children as they are then.
TEST(KorvelNavigationTest, ChildrenByIndexOfALongListInAnyOrder) {
  std::string xml = "<r>";
  for (int i = 0; i < 300; ++i) xml += "<c/>t";
  xml += "</r>";
  Parsed parsed = parseXML(xml);
  KorvelTraversal* t = korvel(parsed);
  const Node r = elementAt(parsed.root, {0});
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const bool elementsOnly : {false, true}) {
      std::vector<Node> walked;
      Node child = r;
      for (t->moveToChild(child, 0, elementsOnly); !child.isNull(); t->moveToSibling(child, 1, elementsOnly)) {
        walked.push_back(child);
      }
      ASSERT_GT(walked.size(), 290u);
      const int count = static_cast<int>(walked.size());
      std::vector<int> order;
      for (int i = 0; i < count; ++i) order.push_back(i);
      for (int i = count - 1; i >= 0; --i) order.push_back(i);
      for (int i = 0; i < count; ++i) order.push_back((i * 97) % count);
      order.push_back(count);
      for (const int index : order) {
        Node asked = r;
        t->moveToChild(asked, index, elementsOnly);
        if (index == count) {
          EXPECT_TRUE(asked.isNull()) << elementsOnly;
        } else {
          EXPECT_TRUE(asked.sameNode(walked[static_cast<size_t>(index)])) << index << " " << elementsOnly;
        }
      }
    }
  };
  check("as parsed");
  Node added(0, t);
  const uft::Value init = str("u");
  t->createNode(added, kTextNode, &init);
  Node first = r;
  t->moveToChild(first, 0, false);
  t->insertChild(r, added, &first);
  Node gone = r;
  t->moveToChild(gone, 200, false);
  t->removeNode(gone);
  check("changed");
}

// The whole walk of step from root with flags: each stop's handle and flag
// word. The generic walk of the base class is the reference.
std::vector<std::pair<uintptr_t, int>> stepTrace(KorvelTraversal* t, const Node& root, int flags,
                                                 bool generic) {
  std::vector<std::pair<uintptr_t, int>> trace;
  Node current;
  int f = flags | kStepStart;
  for (int guard = 0; guard < 1000; ++guard) {
    f = generic ? t->Traversal::step(root, &current, f) : t->step(root, &current, f);
    trace.emplace_back(current.handle(), f);
    if (f & (kStepDone | kStepLost)) break;
  }
  return trace;
}

TEST(KorvelNavigationTest, StepWalksExactlyAsTheGenericWalk) {
  Parsed parsed = parseXML(
      "<r>t0<a x='1'><b/>t1<!--c--><c><d>t2</d><?pi x?></c></a>t3<e/><f><g/></f></r>");
  KorvelTraversal* t = korvel(parsed);
  Node r = elementAt(parsed.root, {0});
  Node removed = elementAt(parsed.root, {0, 2});  // f, detached below
  t->removeNode(removed);
  const Node roots[] = {parsed.root, r, elementAt(parsed.root, {0, 0}),
                        nodeAt(parsed.root, {0, 0}, false), removed};
  const int kModes[] = {0,
                        kStepReportEntries,
                        kStepReportEnds,
                        kStepReportEntries | kStepReportEnds,
                        kStepReportEntries | kStepReverse,
                        kStepReportEntries | kStepReportEnds | kStepReverse};
  const int kElementBits[] = {0, kStepElements, kStepElementsModifier,
                              kStepElements | kStepElementsModifier};
  for (size_t i = 0; i < std::size(roots); ++i) {
    for (int mode : kModes) {
      for (int bits : kElementBits) {
        SCOPED_TRACE("root " + std::to_string(i) + " flags " + std::to_string(mode | bits));
        EXPECT_EQ(stepTrace(t, roots[i], mode | bits, false),
                  stepTrace(t, roots[i], mode | bits, true));
      }
    }
  }
}

// Walks that report entries only are read from document order; transparent
// elements (passed through as a first child, skipped as a later sibling in
// the filtered mode), edits of the order and the flag word passed back or
// given afresh at each call (as XPath does) all walk as the generic walk.
TEST(KorvelNavigationTest, EntryWalksThroughTransparentElementsAndEditsWalkAsTheGenericWalk) {
  std::unique_ptr<KorvelDOM> dom(KorvelDOM::create(0, 0));
  ElementClassEntry transparent{kTransparentNode,
                                uft::QName::create(atomOf("urn:x"), atomOf(""), atomOf("t")),
                                uft::Value(), uft::Value()};
  dom->registerElementClasses(Node(), &transparent, 1);
  ParseError error;
  const char xml[] =
      "<r xmlns='urn:x'><t><a/>x<t><b/></t></t><c/><t><d/></t>y<t/><e><t>z</t></e></r>";
  ASSERT_TRUE(dom->write(nullptr, xml, sizeof xml - 1, &error, nullptr));
  ASSERT_TRUE(dom->write(nullptr, nullptr, 0, &error, nullptr));
  Node document;
  dom->getRootNode(&document);
  KorvelTraversal* t = static_cast<KorvelTraversal*>(document.traversal());
  Node r = elementAt(document, {0});
  ASSERT_EQ(t->nodeType(nodeAt(r, {0}, false)), kTransparentNode);
  // The same walk, with the flag word passed back or given afresh.
  auto freshTrace = [t](const Node& root, int flags, bool generic) {
    std::vector<std::pair<uintptr_t, int>> trace;
    Node current = root;
    for (int guard = 0; guard < 1000; ++guard) {
      int f = generic ? t->Traversal::step(root, &current, flags) : t->step(root, &current, flags);
      trace.emplace_back(current.handle(), f);
      if (f & (kStepDone | kStepLost) || current.isNull()) break;
    }
    return trace;
  };
  for (int edit = 0; edit < 3; ++edit) {
    const Node roots[] = {document, r, nodeAt(r, {0}, false), nodeAt(r, {edit == 0 ? 5 : 4}, false)};
    for (size_t i = 0; i < std::size(roots); ++i) {
      for (int bits : {0, int{kStepElementsModifier}}) {
        SCOPED_TRACE("edit " + std::to_string(edit) + " root " + std::to_string(i) + " bits " +
                     std::to_string(bits));
        EXPECT_EQ(stepTrace(t, roots[i], kStepReportEntries | bits, false),
                  stepTrace(t, roots[i], kStepReportEntries | bits, true));
        EXPECT_EQ(freshTrace(roots[i], kStepReportEntries | bits, false),
                  freshTrace(roots[i], kStepReportEntries | bits, true));
      }
    }
    if (edit == 0) t->removeNode(nodeAt(r, {1}, false));  // c leaves the order
    if (edit == 1) t->insertChild(nodeAt(r, {0}, false), nodeAt(r, {4}, false), nullptr);  // e moves in
  }
}

// A step remembers the entry it reached as being below its root: a step
// from that entry for another root, or after an edit moved it, answers as
// the generic walk does.
TEST(KorvelNavigationTest, StepsFromWhereAnotherWalkStoppedWalkAsTheGenericWalk) {
  Parsed parsed = parseXML("<r><a><b>t</b><c><d/></c></a><e><f/></e></r>");
  KorvelTraversal* t = korvel(parsed);
  const Node nodes[] = {parsed.root,
                        elementAt(parsed.root, {0}),
                        elementAt(parsed.root, {0, 0}),
                        elementAt(parsed.root, {0, 0, 0}),
                        nodeAt(parsed.root, {0, 0, 0, 0}, false),
                        elementAt(parsed.root, {0, 0, 1}),
                        elementAt(parsed.root, {0, 0, 1, 0}),
                        elementAt(parsed.root, {0, 1}),
                        elementAt(parsed.root, {0, 1, 0})};
  auto oneStep = [t](const Node& root, const Node& from, bool generic) {
    Node current = from;
    int f = generic ? t->Traversal::step(root, &current, kStepReportEntries)
                    : t->step(root, &current, kStepReportEntries);
    return std::make_pair(current.handle(), f);
  };
  for (size_t walked = 0; walked < std::size(nodes); ++walked) {
    for (size_t from = 0; from < std::size(nodes); ++from) {
      for (size_t other = 0; other < std::size(nodes); ++other) {
        SCOPED_TRACE("walk " + std::to_string(walked) + " from " + std::to_string(from) +
                     " root " + std::to_string(other));
        Node reached = nodes[from];
        t->step(nodes[walked], &reached, kStepReportEntries);
        EXPECT_EQ(oneStep(nodes[other], reached, false), oneStep(nodes[other], reached, true));
      }
    }
  }
  // d is reached by a walk below a, then moves to the end of e.
  const Node& a = nodes[2];
  const Node& e = nodes[7];
  Node d = nodes[5];
  t->step(a, &d, kStepReportEntries);
  ASSERT_TRUE(d.sameNode(nodes[6]));
  t->insertChild(e, d, nullptr);
  EXPECT_EQ(oneStep(a, d, false), oneStep(a, d, true));
  EXPECT_EQ(oneStep(e, d, false), oneStep(e, d, true));
}

// soleTextBytes answers only for an element whose generic walk enters the
// element, one text node and nothing else, with that text's bytes; and it
// does answer for such elements in document order, after edits too.
TEST(KorvelNavigationTest, SoleTextBytesAnswersWhereTheWalkEntersOneTextAlone) {
  Parsed parsed = parseXML(
      "<r><a>one</a><b>t<!--c--></b><c><![CDATA[cd]]></c><d/><e>t<f/></e><g><h>x</h></g>"
      "<i>y</i><j>z</j></r>");
  KorvelTraversal* t = korvel(parsed);
  Node r = elementAt(parsed.root, {0});
  auto entries = [t](const Node& root) {
    std::vector<Node> nodes;
    Node current;
    int f = kStepStart | kStepReportEntries;
    for (int guard = 0; guard < 1000; ++guard) {
      f = t->Traversal::step(root, &current, f);
      if (f & (kStepDone | kStepLost)) break;
      nodes.push_back(current);
    }
    return nodes;
  };
  auto answering = [&](const Node& top) {
    std::vector<std::string> names;
    for (const Node& node : entries(top)) {
      const char* data = nullptr;
      size_t length = 0;
      bool answered = t->soleTextBytes(node, &data, &length);
      std::vector<Node> walk = entries(node);
      const char* textData = nullptr;
      size_t textLength = 0;
      bool oneText = walk.size() == 2 && t->nodeType(walk[1]) == kTextNode &&
                     t->textBytes(walk[1], &textData, &textLength);
      if (!answered) continue;
      EXPECT_TRUE(oneText);
      if (!oneText) continue;
      EXPECT_EQ(std::string(data, length), std::string(textData, textLength));
      uft::Value name;
      t->nodeName(&name, node);
      names.push_back(std::string(uft::String::data(uft::QName::localName(name)),
                                  uft::String::length(uft::QName::localName(name))) +
                      "=" + std::string(data, length));
    }
    return names;
  };
  EXPECT_EQ(answering(parsed.root), (std::vector<std::string>{"a=one", "c=cd", "h=x", "i=y", "j=z"}));
  // Edits: a text replaced, a child added to an answering element, the
  // element child of e removed (its text then stands alone), j detached.
  t->replaceText(nodeAt(r, {0, 0}, false), 0, -1, uft::String::fromCString("uno"));
  Node added;
  Node i = elementAt(r, {6});
  Node j = elementAt(r, {7});
  ASSERT_TRUE(t->cloneNode(added = elementAt(r, {3}), false));
  t->insertChild(i, added, nullptr);
  t->removeNode(elementAt(r, {4, 0}));
  t->removeNode(j);
  EXPECT_EQ(answering(parsed.root), (std::vector<std::string>{"a=uno", "c=cd", "e=t", "h=x"}));
  // A detached element is answered by the walk.
  const char* data = nullptr;
  size_t length = 0;
  EXPECT_FALSE(t->soleTextBytes(j, &data, &length));
  EXPECT_FALSE(t->soleTextBytes(parsed.root, &data, &length));
}

TEST(KorvelNavigationTest, TextRangesStartAndEndOnCharacterBoundaries) {
  Parsed parsed = parseXML("<a>\xC3\xA9!</a>");
  Node text = elementAt(parsed.root, {0});
  korvel(parsed)->moveToChild(text, 0, false);
  uft::Value value;
  korvel(parsed)->textValue(&value, text, 1, -1);
  EXPECT_EQ(textOf(value), "!");
  korvel(parsed)->textValue(&value, text, 0, 1);
  EXPECT_EQ(textOf(value), "\xC3\xA9");
  korvel(parsed)->textValue(&value, elementAt(parsed.root, {0}), 0, -1);
  EXPECT_TRUE(value.isNull());
}

TEST(KorvelNavigationTest, CompareDocumentPositionReportsBAgainstA) {
  Parsed parsed = parseXML("<r x='1' y='2'><a/><b><c/></b></r>");
  KorvelTraversal* t = korvel(parsed);
  Node r = elementAt(parsed.root, {0});
  Node a = elementAt(parsed.root, {0, 0});
  Node c = elementAt(parsed.root, {0, 1, 0});
  int32_t ri = korvelIndex(r.handle());
  Node x(korvelAttributeHandle(t->store().findAttribute(ri, atomOf("x"))), t);
  Node y(korvelAttributeHandle(t->store().findAttribute(ri, atomOf("y"))), t);
  EXPECT_EQ(t->compareDocumentPosition(a, a), kPositionSame);
  EXPECT_EQ(t->compareDocumentPosition(r, c), kPositionContained);
  EXPECT_EQ(t->compareDocumentPosition(c, r), kPositionContaining);
  EXPECT_EQ(t->compareDocumentPosition(a, c), kPositionFollowing);
  EXPECT_EQ(t->compareDocumentPosition(c, a), kPositionPreceding);
  EXPECT_EQ(t->compareDocumentPosition(x, r), kPositionContaining);
  EXPECT_EQ(t->compareDocumentPosition(x, y), kPositionFollowing);
  EXPECT_EQ(t->compareDocumentPosition(y, x), kPositionPreceding);
  EXPECT_EQ(t->compareDocumentPosition(x, c), kPositionFollowing);
  Node copy = a;
  ASSERT_TRUE(t->cloneNode(copy, false));
  EXPECT_EQ(t->compareDocumentPosition(copy, a), kPositionDisconnected);
  EXPECT_EQ(t->compareDocumentPosition(Node(0, t), a), kPositionDisconnected);
  // The base class, over tear-off attribute nodes, reports a against b.
  Node tx = r, tc = c;
  ASSERT_TRUE(t->moveToAttribute(tx, atomOf("x")));
  ASSERT_FALSE(tx.isNull());
  Node ty = r;
  t->moveToAttribute(ty, atomOf("y"));
  EXPECT_EQ(t->Traversal::compareDocumentPosition(tx, ty), kPositionDisconnected);
  EXPECT_EQ(t->Traversal::compareDocumentPosition(tx, tc), kPositionPreceding);
}

TEST(KorvelNavigationTest, BaseURLResolvesXmlBaseUpTheTree) {
  Parsed parsed = parseXML("<r><p xml:base='sub/'><e/></p><q xml:base='http://x.org/y/'/></r>", 0,
                           0, nullptr, "http://example.com/book/a.xhtml");
  KorvelTraversal* t = korvel(parsed);
  uft::Value base;
  t->baseURL(&base, elementAt(parsed.root, {0, 0, 0}));
  EXPECT_EQ(textOf(uft::URL::text(base)), "http://example.com/book/sub/");
  t->baseURL(&base, elementAt(parsed.root, {0, 1}));
  EXPECT_EQ(textOf(uft::URL::text(base)), "http://x.org/y/");
  t->baseURL(&base, elementAt(parsed.root, {0}));
  EXPECT_EQ(textOf(uft::URL::text(base)), "http://example.com/book/a.xhtml");
}

TEST(KorvelCopyTest, ShallowCloneCopiesAttributesButNoChildren) {
  Parsed parsed = parseXML("<r><a k='v'><b/></a></r>");
  KorvelTraversal* t = korvel(parsed);
  Node copy = elementAt(parsed.root, {0, 0});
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
  t->setNodeProperty(a, KorvelNodeReference::strongKey(), uft::Value());
  uft::Value fresh;
  t->getReference(&fresh, elementAt(parsed.root, {0, 1}), 1);
  EXPECT_EQ(KorvelNodeReference::fromValue(fresh)->slot, slot);
}

TEST(KorvelReferenceTest, ReferencesOutlivingTheirDocumentDesignateNothing) {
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
