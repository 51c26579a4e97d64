// The template DOM: navigation over fixed records, its life as its host's
// node property, node properties kept per host, template links, and
// attribute values taken from the records, forwarders and the host.

#include "expansion/template_dom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dom/link_value.h"
#include "expansion/forwarders.h"
#include "expansion_test_util.h"
#include "template_test_util.h"

namespace xda {
namespace {

using test::Expanded;
using test::TemplateFixture;

// The first p serves as hostA and the second as hostB. The values differ from those the tests put
// into their records (the host's width is 7, the record's 11 or 1), so a result tells which side
// it was read from. The body's two style properties reach the first p only by inheritance, which
// the inherited fallback cases rely on.
constexpr const char* kPage =
    "<html xmlns='http://www.w3.org/1999/xhtml'>"
    "<body style='-epub-writing-mode: vertical-rl; font-style: italic'>"
    "<p id='p1' style='font-size: 3; margin-left: 2px; width: 7'>one</p><p id='p2'>two</p>"
    "</body></html>";

// Takes keys and values alternately in one flat list. The count passed on is the number of pairs,
// so four values make two pairs; with an odd number the division would silently drop the last
// value.
uft::Value pairsDict(std::initializer_list<uft::Value> pairs) {
  std::vector<uft::Value> list(pairs);
  return uft::Dict::fromPairs(list.data(), static_cast<uint32_t>(list.size() / 2));
}

// A template node's handle is simply the address of its record, so a node can be made for any row
// without walking to it. The record must belong to the template that dom was made for and must
// outlive the node.
mdom::Node nodeOf(TemplateDOM* dom, TemplateNode* record) {
  return mdom::Node(reinterpret_cast<uintptr_t>(record), dom);
}

// root (container) > [block > [text "hi"], chameleon, text "hello"]
TemplateFixture shapeTemplate() {
  // Rows are numbered from 0: root, block, chameleon, "hello", "hi". The text inside the block
  // comes last because the root's three children must fill rows 1 to 3 without a gap. The numbers
  // in idMap are these row numbers, so adding or moving a row means changing them, as well as the
  // rows the tests name.
  return TemplateFixture({
      {-1, nameIdOf(kXdaContainer),
       {test::atom("idMap"), pairsDict({test::atom("b"), uft::Value::fromInt(1), test::atom("t"),
                                        uft::Value::fromInt(3)})}},
      {0, nameIdOf(kAtfBlock), {}},
      {0, nameIdOf(kXdaChameleon), {}},
      {0, mdom::kTextNode, {test::config(3), test::atom("hello")}},
      {1, mdom::kTextNode, {test::config(3), test::atom("hi")}},
  });
}

// Member order matters. plainBody must change the body's rule before doc is built and used, and
// since members are destroyed in reverse order, the former rule comes back only after the hosts
// and the document are gone.
class TemplateDomTest : public ::testing::Test {
 protected:
  // The body shows its own children, whatever the definitions give it.
  test::ScopedTransformer plainBody{kXhtmlBody, test::kBodyMode, nullptr};
  Expanded doc{kPage};
  // The path goes from the document through html and body to the first p. It holds only while the
  // body shows its own children, which is what the null transformer in plainBody provides.
  mdom::Node hostA = test::at(doc.splicedRoot(), {0, 0, 0});
  mdom::Node hostB = test::at(doc.splicedRoot(), {0, 0, 1});
};

// Moves are checked from a table of start row, offset and expected row. Later steps go upwards and
// then try the empty handle, which every query must accept.
TEST_F(TemplateDomTest, NavigationStaysOnTheFixedRecords) {
  TemplateFixture shape = shapeTemplate();
  TemplateDOM* dom = TemplateDOM::forNode(hostA, &shape.compiled);
  mdom::Node root;
  // The test keeps this node because an instance stays with its host only while one of its nodes
  // is held; dom itself is a plain pointer and keeps nothing alive.
  dom->getRootNode(&root);
  struct Case {
    const char* what;
    int from;  // row
    bool child;
    int offset;
    int want;  // row, -1 for none
  };
  // Child offsets count from 0, or from the end when negative: with three children, -1 is row 3,
  // while 3 and -4 both fall outside and give the null handle. Sibling offsets are relative to the
  // node, so from row 2 an offset of -1 gives row 1, and 2 would need a row after the last child.
  const Case cases[] = {
      {"last child", 0, true, -1, 3},      {"first child", 0, true, 0, 1},
      {"past the end", 0, true, 3, -1},    {"before the start", 0, true, -4, -1},
      {"root has no sibling", 0, false, 1, -1}, {"offset 0 is itself", 2, false, 0, 2},
      {"previous sibling", 2, false, -1, 1},    {"past the last sibling", 2, false, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh node, since a move changes the node it is given and a failed
    // one leaves it null.
    mdom::Node node = nodeOf(dom, shape.record(c.from));
    bool assigned = c.child ? dom->moveToChild(node, c.offset, false)
                            : dom->moveToSibling(node, c.offset, false);
    EXPECT_FALSE(assigned) << "moves keep the node in its traversal";
    EXPECT_EQ(node.handle(), c.want < 0 ? 0 : reinterpret_cast<uintptr_t>(shape.record(c.want)));
  }
  // Row 4 is the text inside the block, so its parent is row 1 and not the root.
  mdom::Node up = nodeOf(dom, shape.record(4));
  dom->moveToParent(up);
  EXPECT_EQ(up.handle(), reinterpret_cast<uintptr_t>(shape.record(1)));
  // Going up from the template's root ends in null. It does not continue to the host, although the
  // template belongs to it.
  dom->moveToParent(root);
  EXPECT_TRUE(root.isNull());
  mdom::Node top = nodeOf(dom, shape.record(0));
  EXPECT_EQ(dom->childCount(top, false), 3);
  EXPECT_EQ(dom->childCount(top, true), 3);
  // The empty handle answers nothing and goes nowhere.
  mdom::Node empty(0, dom);
  EXPECT_EQ(dom->childCount(empty, false), 0);
  EXPECT_EQ(dom->nodeType(empty), mdom::kInvalidNodeType);
  dom->moveToChild(empty, 0, false);
  dom->moveToParent(empty);
  EXPECT_TRUE(empty.isNull());
  uft::Value nothing;
  dom->getAttribute(&nothing, empty, test::atom("width"));
  EXPECT_TRUE(nothing.isNull());
  // The id "t" is looked up in the root's idMap, which gives 3, and that number selects the
  // record. An id missing from the map gives a null node.
  EXPECT_EQ(dom->nodeById(test::atom("t")).handle(), reinterpret_cast<uintptr_t>(shape.record(3)));
  EXPECT_TRUE(dom->nodeById(test::atom("nothing")).isNull());
}

// A chameleon record takes its type from its nodeType attribute and not from the type in its row,
// so the same record is given several computed types in turn.
TEST_F(TemplateDomTest, TypesAndNamesComeFromTheRecordsAndTheComputedType) {
  TemplateFixture shape = shapeTemplate();
  TemplateDOM* dom = TemplateDOM::forNode(hostA, &shape.compiled);
  mdom::Node root;
  dom->getRootNode(&root);
  mdom::Node chameleon = nodeOf(dom, shape.record(2));
  EXPECT_EQ(dom->nodeType(chameleon), 0) << "no nodeType value";
  EXPECT_EQ(test::localName(nodeOf(dom, shape.record(3))), "noop") << "a text record";
  EXPECT_EQ(test::localName(nodeOf(dom, shape.record(1))), "block");
  struct Case {
    int32_t computed;
    const char* name;
  };
  // Only the first type has a name that can be reported. The other two, the first id of the
  // document's own names and a very large number, must give a null name instead of some entry of
  // the known names.
  const Case cases[] = {{static_cast<int32_t>(nameIdOf(kAtfInline)), "inline"},
                        {static_cast<int32_t>(kFirstDocumentNameId), "<null>"},
                        {0x7fffff01, "<null>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.computed);
    // The record's attributes are replaced while dom and the node are in use. Type and name are
    // read from the record at each call, so the next query sees the new value without a new
    // instance.
    shape.record(2)->attributes =
        pairsDict({test::config(test::kNodeType), uft::Value::fromInt(c.computed)});
    if (c.computed != 0x7fffff01) {
      EXPECT_EQ(dom->nodeType(chameleon), c.computed);
    }
    uft::Value name;
    dom->nodeName(&name, chameleon);
    // The local name is asked for only when there is a name, so the null cases are compared
    // through a marker string.
    EXPECT_EQ(name.isNull() ? std::string("<null>") : test::localName(chameleon), c.name);
  }
}

// Follows one instance from its creation, through sharing and its node properties, to its removal
// and replacement on the same host.
TEST_F(TemplateDomTest, OneInstancePerHostWhileANodeIsHeld) {
  TemplateFixture shape = shapeTemplate();
  TemplateDOM* first = TemplateDOM::forNode(hostA, &shape.compiled);
  mdom::Node held;
  first->getRootNode(&held);
  EXPECT_EQ(TemplateDOM::forNode(hostA, &shape.compiled), first);
  uft::Value stored;
  // The instance is itself a node property of the host, stored under the template's key. This is
  // how a second forNode call for the same host and template finds it again.
  hostA.traversal()->getNodeProperty(&stored, hostA, shape.compiled.key);
  EXPECT_EQ(stored.payload(), static_cast<void*>(first));
  // A property of a template node lives on its host.
  const uft::Value key = test::atom("mark");
  mdom::Node block = nodeOf(first, shape.record(1));
  first->setNodeProperty(block, key, uft::Value::fromInt(5));
  // Both hosts use the same records, so the two block nodes have equal handles. The property can
  // be kept apart only by the host on which it is stored.
  TemplateDOM* other = TemplateDOM::forNode(hostB, &shape.compiled);
  mdom::Node otherHeld;
  other->getRootNode(&otherHeld);
  ASSERT_NE(other, first);
  uft::Value seen;
  other->getNodeProperty(&seen, nodeOf(other, shape.record(1)), key);
  EXPECT_TRUE(seen.isNull()) << "host B does not see host A's property";
  first->getNodeProperty(&seen, block, key);
  EXPECT_EQ(seen.asInt(), 5);
  // Traversal properties: none at first; a null store adds nothing.
  first->getTraversalProperty(&seen, key);
  EXPECT_TRUE(seen.isNull());
  first->setTraversalProperty(key, uft::Value());
  first->getTraversalProperty(&seen, key);
  EXPECT_TRUE(seen.isNull());
  // The last node gone, the instance leaves its host.
  block.clear();
  // Both block and held refer to the instance, so both must be cleared before the host's property
  // disappears. The pointer first is not used after this point.
  held.clear();
  hostA.traversal()->getNodeProperty(&stored, hostA, shape.compiled.key);
  EXPECT_TRUE(stored.isNull());
  // The 5 was stored on hostA and not in the instance, so a newly made instance reads it back for
  // the same record and key.
  TemplateDOM* again = TemplateDOM::forNode(hostA, &shape.compiled);
  mdom::Node againHeld;
  again->getRootNode(&againHeld);
  again->getNodeProperty(&seen, nodeOf(again, shape.record(1)), key);
  EXPECT_EQ(seen.asInt(), 5) << "template node properties stay on the host";
}

// The host's property value can be copied as a unique object, which yields a second template DOM.
// Letting that copy go must not remove the entry of the original, which still has a node held.
TEST_F(TemplateDomTest, ACopyLeavesTheHostsInstanceInPlace) {
  TemplateFixture shape = shapeTemplate();
  TemplateDOM* original = TemplateDOM::forNode(hostA, &shape.compiled);
  mdom::Node held;
  original->getRootNode(&held);
  uft::Value stored;
  hostA.traversal()->getNodeProperty(&stored, hostA, shape.compiled.key);
  {
    // The inner block ends the life of the copy and its root node before the host is looked at
    // again. The root is declared later and so is released first.
    uft::Value copy = uft::Value::copyUnique(stored);
    auto* other = static_cast<TemplateDOM*>(copy.payload());
    ASSERT_NE(other, original);
    mdom::Node root;
    other->getRootNode(&root);
    EXPECT_EQ(other->nodeById(test::atom("b")).handle(), reinterpret_cast<uintptr_t>(shape.record(1)));
  }
  uft::Value still;
  hostA.traversal()->getNodeProperty(&still, hostA, shape.compiled.key);
  EXPECT_EQ(still.payload(), static_cast<void*>(original));
  EXPECT_EQ(held.traversal(), original);
}

TEST_F(TemplateDomTest, TemplateLinksFindTheirRecordOnlyThroughATemplateDom) {
  TemplateFixture shape = shapeTemplate();
  // The address is only printed, in decimal, and never followed, so an invented one will do here.
  EXPECT_EQ(test::textOf(TemplateLink::make(reinterpret_cast<TemplateNode*>(4660))),
            "xda::TemplateLink[4660]");
  uft::Value link = TemplateLink::make(shape.record(3));
  ASSERT_TRUE(mdom::Link::isLink(link));
  TemplateDOM* dom = TemplateDOM::forNode(hostA, &shape.compiled);
  mdom::Node root;
  dom->getRootNode(&root);
  mdom::Node target;
  // A link carries just the record's address. The node passed along supplies the template DOM that
  // turns it into a node, so the target lies in the same instance as root.
  mdom::Link::target(&target, link, root);
  EXPECT_EQ(target, nodeOf(dom, shape.record(3)));
  // The state starts at 0. The first call gives the single target, the second gives null and sets
  // the state back to 0, so the same variable could start another round.
  intptr_t state = 0;
  mdom::Link::nextTarget(&target, link, root, &state);
  EXPECT_FALSE(target.isNull());
  mdom::Link::nextTarget(&target, link, root, &state);
  EXPECT_TRUE(target.isNull());
  EXPECT_EQ(state, 0);
  // Held by a node of another DOM, the word means nothing there.
  mdom::Link::target(&target, link, hostA);
  EXPECT_TRUE(target.isNull());
}

// Remembers what a write through it received.
class RecordingForwarder final : public AttributeForwarder {
 public:
  // The current value is fixed here and apply does not change it. Each write is therefore spliced
  // into the original text, whatever was written before.
  explicit RecordingForwarder(const char* current) : m_current(test::atom(current)) {}
  uft::Value computeValue(Accessor&, ForwardingContext*, const uft::Value*) override {
    return m_current;
  }
  void apply(ForwardingContext* context, const uft::Value*, const uft::Value* value) override {
    written = test::textOf(*value);
    // The host node is reached through the context. Both pointers are tested first, so a missing
    // context is recorded as false and does not crash the test.
    sawHost = context != nullptr && context->node != nullptr && !context->node->isNull();
  }
  uft::Value inputConfigs(const uft::Value*) override { return uft::Value(); }

  // Differs from "<null>", the text of a null value, so a write that never arrived can be told
  // from a write of null.
  std::string written = "<none>";
  bool sawHost = false;

 private:
  uft::Value m_current;
};

TEST_F(TemplateDomTest, AttributesComeFromRecordForwardersAndTheHostAsTheFlagsSay) {
  IdentityForwarder identity;
  const uft::Value fontSize = test::config(test::kFontSize);      // forwarded, inherited
  const uft::Value marginLeft = test::config(test::kMarginLeft);  // forwarded
  const uft::Value writingMode = test::config(test::kWritingMode);  // forwarded, inherited
  const uft::Value id = mdom::AttrConfig::plainId();              // plain
  struct Case {
    const char* what;
    uint32_t flags;
    uft::Value key;
    const char* want;
  };
  // The record has only a width of 11 and a forwarder for margin-left; everything else must come
  // from the host or be null. With flags 0 the host's font-size 3 stays hidden, kFallbackForwarded
  // lets it through but not the plain id, and kFallbackAll gives the id too. A name is first
  // resolved to a configuration, so an unknown name is null even with kFallbackAll.
  const Case cases[] = {
      {"own literal", 0, test::config(test::kWidth), "11"},
      {"own forwarder reads the host", 0, marginLeft, "2px"},
      {"flags 0: the host's value is not taken", 0, fontSize, "<null>"},
      {"flags 2: a forwarded attribute comes from the host", kFallbackForwarded, fontSize, "3"},
      {"flags 2: a plain attribute does not", kFallbackForwarded, id, "<null>"},
      {"flags 4: any attribute comes from the host", kFallbackAll, id, "p1"},
      {"flags 8: the host's inherited value", kFallbackInherited, writingMode, "vertical-rl"},
      {"by name: the record's configuration", 0, test::atom("width"), "11"},
      {"by name: the vocabulary's, from the host", kFallbackAll, test::atom("id"), "p1"},
      {"an unknown name", kFallbackAll, test::atom("no-such"), "<null>"},
      {"a key of another kind", kFallbackAll, uft::Value::fromInt(4), "<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new template is made for each case because the flags are part of the record. It is
    // declared before root, so the node is released while the records still exist.
    TemplateFixture one({{-1, nameIdOf(kXhtmlP),
                          {test::config(test::kWidth), uft::Value::fromInt(11), marginLeft,
                           AttributeForwarderRef::wrap(&identity, false)},
                          c.flags}});
    TemplateDOM* dom = TemplateDOM::forNode(hostA, &one.compiled);
    mdom::Node root;
    dom->getRootNode(&root);
    uft::Value value;
    dom->getAttribute(&value, root, c.key);
    EXPECT_EQ(test::textOf(value), c.want);
  }
}

// Every attribute an enumeration reports, as "name=value" in order.
std::vector<std::string> enumerate(TemplateDOM* dom, const mdom::Node& node, int selector) {
  std::vector<std::string> seen;
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  // The position is 0 to start, then whatever the last call returned, and a returned 0 means the
  // end. The loop runs to that end, so it has no need of endAttributes.
  for (intptr_t p = dom->nextAttribute(node, selector, 0, &name, &value); p != 0;
       p = dom->nextAttribute(node, selector, p, &name, &value)) {
    seen.push_back(test::textOf(mdom::AttrConfig::fromValue(*name)->name) + "=" +
                   test::textOf(*value));
  }
  return seen;
}

TEST_F(TemplateDomTest, EnumerationReportsOwnThenHostThenInheritedValuesOnce) {
  const uft::Value fontSize = test::config(test::kFontSize);
  using List = std::vector<std::string>;
  struct Case {
    const char* what;
    uint32_t flags;
    int selector;
    List want;
  };
  // The record's own font-size of 40 comes first and hides the host's 3 in every fallback. The
  // selector is a mask: -1 admits all kinds, 0 none, and kStyleProperty drops the id. With
  // kFallbackInherited only the body's two inherited properties are added; the host's margin-left
  // and width are not inherited and stay out.
  const Case cases[] = {
      {"own only", 0, -1, {"font-size=40"}},
      {"mask 0 reports nothing", kFallbackAll, 0, {}},
      {"host attributes after the own ones, without repeats", kFallbackAll, -1,
       {"font-size=40", "display=block", "id=p1", "margin-left=2px", "margin=1.12em 0", "width=7"}},
      {"host style properties only", kFallbackAll, kStyleProperty,
       {"font-size=40", "display=block", "margin-left=2px", "margin=1.12em 0", "width=7"}},
      {"inherited values not reported before", kFallbackInherited, -1,
       {"font-size=40", "-epub-writing-mode=vertical-rl", "font-style=italic"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemplateFixture one({{-1, nameIdOf(kXhtmlP), {fontSize, uft::Value::fromInt(40)}, c.flags}});
    TemplateDOM* dom = TemplateDOM::forNode(hostA, &one.compiled);
    mdom::Node root;
    dom->getRootNode(&root);
    List seen = enumerate(dom, root, c.selector);
    // Only the first place is fixed, to prove that the own attribute leads; the host's order is
    // left open by sorting the rest. In that order "margin-left" comes before "margin=", because a
    // hyphen sorts before the equals sign. An empty list must not be advanced past its end.
    std::sort(seen.begin() + (seen.empty() ? 0 : 1), seen.end());
    EXPECT_EQ(seen, c.want);
  }
}

TEST_F(TemplateDomTest, TwoEnumerationsAtOnceAndOneLeftEarly) {
  // Only the root has a fallback. The child's enumeration therefore ends after its own width,
  // while the root's goes on to the host.
  TemplateFixture two({{-1, nameIdOf(kXhtmlP), {test::config(test::kWidth), uft::Value::fromInt(1)},
                        kFallbackAll},
                       {0, nameIdOf(kXhtmlP), {test::config(test::kWidth), uft::Value::fromInt(2)}}});
  TemplateDOM* dom = TemplateDOM::forNode(hostA, &two.compiled);
  mdom::Node root;
  dom->getRootNode(&root);
  mdom::Node child = nodeOf(dom, two.record(1));
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  intptr_t outer = dom->nextAttribute(root, -1, 0, &name, &value);
  ASSERT_NE(outer, 0);
  // A whole enumeration of the child runs while the root's is still open. The outer position must
  // survive it and continue with the host's attributes.
  EXPECT_EQ(enumerate(dom, child, -1), std::vector<std::string>{"width=2"});
  outer = dom->nextAttribute(root, -1, outer, &name, &value);
  ASSERT_NE(outer, 0) << "the host's attributes follow";
  // An enumeration that is not run to its end must be closed with its last position, otherwise the
  // record stays in use.
  dom->endAttributes(root, -1, outer);
  // Six are the record's own width and the host's font-size, display, id, margin-left and margin.
  // The host's width is hidden by the own one.
  EXPECT_EQ(enumerate(dom, root, -1).size(), 6u) << "the record is free again";
}

// The range of a text is given by start and end, with the end excluded and -1 meaning up to the
// end of the text.
TEST_F(TemplateDomTest, TextComesFromTheContentValue) {
  RecordingForwarder forwarder("abcdef");
  const uft::Value content = test::config(3);
  TemplateFixture texts({{-1, nameIdOf(kXdaContainer), {}},
                         {0, mdom::kTextNode, {content, uft::Value::fromInt(42)}},
                         {0, mdom::kTextNode, {content, test::atom("hello")}},
                         {0, mdom::kTextNode, {content, AttributeForwarderRef::wrap(&forwarder, false)}}});
  TemplateDOM* dom = TemplateDOM::forNode(hostA, &texts.compiled);
  mdom::Node root;
  dom->getRootNode(&root);
  uft::Value text;
  dom->textValue(&text, root, 0, -1);
  EXPECT_TRUE(text.isNull()) << "an element has no text";
  dom->textValue(&text, nodeOf(dom, texts.record(1)), 0, -1);
  EXPECT_EQ(text.asInt(), 42) << "the value unchanged";
  dom->textValue(&text, nodeOf(dom, texts.record(2)), 2, -1);
  EXPECT_EQ(test::textOf(text), "llo");
  // From "hello", the range 1 to 3 takes the characters at 1 and 2.
  dom->textValue(&text, nodeOf(dom, texts.record(2)), 1, 3);
  EXPECT_EQ(test::textOf(text), "el");
  // Writing: literal content stays, a forwarder receives the spliced text.
  dom->replaceText(nodeOf(dom, texts.record(2)), 0, -1, test::atom("new"));
  dom->textValue(&text, nodeOf(dom, texts.record(2)), 0, -1);
  EXPECT_EQ(test::textOf(text), "hello");
  // The current text "abcdef" is fetched from the forwarder, "cd" at 2 to 4 is replaced, and the
  // whole result is passed to apply, not just the new piece.
  dom->replaceText(nodeOf(dom, texts.record(3)), 2, 4, test::atom("XY"));
  EXPECT_EQ(forwarder.written, "abXYef");
  EXPECT_TRUE(forwarder.sawHost);
  // The forwarder still reports "abcdef", so keeping three characters gives "abc!". Had the
  // earlier write been kept, it would be "abX!".
  dom->replaceText(nodeOf(dom, texts.record(3)), 3, -1, test::atom("!"));
  EXPECT_EQ(forwarder.written, "abc!");
  dom->replaceText(nodeOf(dom, texts.record(3)), 0, -1, test::atom("all"));
  EXPECT_EQ(forwarder.written, "all");
}

TEST_F(TemplateDomTest, ChangeFlagsAddTheRecordsOwnWhenTheHostCarriesThem) {
  TemplateFixture one({{-1, nameIdOf(kXhtmlP), {}}});
  // The fixture has no column for change flags, so the record's own are set directly.
  one.record(0)->changeFlags = 0x2000;
  // A source element as host: its change flags are its own.
  mdom::Node host = test::at(doc.source.root, {0, 0, 0});
  TemplateDOM* dom = TemplateDOM::forNode(host, &one.compiled);
  mdom::Node root;
  dom->getRootNode(&root);
  doc.source.dom->clearChanges();
  EXPECT_EQ(dom->changeFlags(root), 0);
  // The marks are not cleared between rounds, so the value without 0x10 goes first; the second
  // round then adds that bit.
  for (int bits : {0x1, 0x11}) {
    SCOPED_TRACE(bits);
    host.traversal()->markChanged(host, bits);
    int flags = host.traversal()->changeFlags(host);
    EXPECT_EQ(flags & 0x10, bits & 0x10);
    // The expectation is built from the flags the host really reports, as marking may set more
    // than was asked. The record's 0x2000 is added only with 0x10: 0x11 becomes 0x2011, while 0x1
    // stays 0x1.
    EXPECT_EQ(dom->changeFlags(root), (flags & 0x10) != 0 ? flags | 0x2000 : flags);
  }
}

}  // namespace
}  // namespace xda
