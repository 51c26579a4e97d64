#include "dom/korvel_navigation.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dom/attr_config.h"
#include "foundation/qname.h"
#include "foundation/url.h"
#include "korvel_test_util.h"

namespace mdom {
namespace {

// One read of several names gives what each read alone gives: on elements
// with parsed or added attributes, on one without and on a text.
TEST(KorvelNavigationTest, SeveralAttributesInOneRead) {
  // id is stored under its plain name here (no class types it): a read by
  // the id configuration finds it by that name.
  Parsed parsed = parseXML("<r xmlns:a='urn:a'><e a:k='1' plain='2' xml:id='i3' id='p4'/><f>t</f><g/></r>");
  const Node e = elementAt(parsed.root, {0, 0});
  const Node f = elementAt(parsed.root, {0, 1});
  Node text = f;
  text.traversal()->moveToChild(text, 0, false);
  ASSERT_EQ(nodeKind(text.traversal()->nodeType(text)), kTextNode);
  f.traversal()->setAttribute(f, atomOf("plain"), str("added"));
  const std::vector<uft::Value> names = {atomOf("plain"), uft::QName::create(atomOf("urn:a"), atomOf("a"), atomOf("k")),
                                         AttrConfig::xmlId(), atomOf("missing"), uft::Value::fromInt(1),
                                         AttrConfig::plainId()};
  const struct {
    const char* label;
    Node node;
    std::vector<std::string> want;
  } cases[] = {
      {"parsed", e, {"2", "1", "i3", "<null>", "<null>", "p4"}},
      {"added", f, {"added", "<null>", "<null>", "<null>", "<null>", "<null>"}},
      {"none", elementAt(parsed.root, {0, 2}), {"<null>", "<null>", "<null>", "<null>", "<null>", "<null>"}},
      {"text", text, {"<null>", "<null>", "<null>", "<null>", "<null>", "<null>"}},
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

}  // namespace
}  // namespace mdom
