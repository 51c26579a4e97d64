// The splicing layer: environment, splices by processing mode, element
// resolution, forwarded and inherited attributes and length references.

#include "expansion/splicer_dom.h"

#include <gtest/gtest.h>

#include "dom/link_value.h"
#include "dom/xpath/expression_builders.h"
#include "expansion/forwarders.h"
#include "expansion_test_util.h"
#include "foundation/value_parsers.h"

namespace xda {
namespace {

using test::Expanded;

// Child indexes used with this page: {0} is html, {0, 0} head, {0, 1} body, {0, 1, 0} the p and
// {0, 1, 1} the rect. There is no white space between the elements, since text nodes would shift
// these indexes. The p has its margin-left in a style, the rect as a plain attribute.
constexpr const char* kPage =
    "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:svg='http://www.w3.org/2000/svg'>"
    "<head><title>t</title></head><body><p style='margin-left: 50%' font-size='3'>one</p>"
    "<svg:rect font-size='7' id='r5' margin-left='2em'/></body></html>";

TEST(SplicerDomTest, FreshLayerAnswersItsEnvironment) {
  Expanded doc(kPage);
  SplicerDOM* layer = doc.processor->splicerDOM();
  EXPECT_EQ(layer->getEnvironmentValue(environmentConfig(EnvironmentKey::kWidth)).asFloat(), 500.0f);
  EXPECT_EQ(layer->getEnvironmentValue(environmentConfig(EnvironmentKey::kHeight)).asFloat(), 500.0f);
  EXPECT_EQ(test::textOf(layer->getEnvironmentValue(environmentConfig(EnvironmentKey::kPageWidth))),
            "auto");
  EXPECT_EQ(
      test::textOf(layer->getEnvironmentValue(environmentConfig(EnvironmentKey::kPageHeight))),
      "indefinite");
  EXPECT_EQ(layer->dpi(), 96.0f);
  EXPECT_EQ(layer->rootFontSize(), 14.0f);
  // Asking for the spliced root twice must give the same traversal object, so the root splice is
  // kept and not made anew for each request.
  EXPECT_EQ(doc.splicedRoot().traversal(), doc.splicedRoot().traversal());
}

TEST(SplicerDomTest, EnvironmentChangesMarkTheExpandedRootOnlyWhenTheValueDiffers) {
  Expanded doc(kPage);
  SplicerDOM* layer = doc.processor->splicerDOM();
  // Clearing first makes the flags read below come from the two setEnvironmentValue calls alone.
  doc.processor->expanderDOM()->clearChanges();
  mdom::Node root = doc.expandedRoot();
  const uft::Value& width = environmentConfig(EnvironmentKey::kWidth);
  // Writes back the value just read. An equal value must count as no change, so the flags stay 0;
  // the 600 below differs from the initial 500 and sets them.
  layer->setEnvironmentValue(width, layer->getEnvironmentValue(width));
  EXPECT_EQ(root.traversal()->changeFlags(root), 0);
  layer->setEnvironmentValue(width, uft::Value::fromFloat(600.0f));
  EXPECT_EQ(root.traversal()->changeFlags(root), 17);
}

TEST(SplicerDomTest, ModesSwitchSplicesAndNamesFollowTheRules) {
  Expanded doc(kPage);
  mdom::Node root = doc.splicedRoot();
  mdom::Node html = test::at(root, {0});
  // html shows as a container whose children live in a splice of mode 3.
  EXPECT_EQ(html.traversal()->nodeType(html), 0xe01);
  EXPECT_EQ(test::localName(html), "container");
  mdom::Node head = test::at(html, {0});
  // The step from html to head crosses into another splice, so a node's traversal has to be read
  // again after each move and can't be carried over from the parent.
  ASSERT_NE(head.traversal(), html.traversal());
  EXPECT_EQ(static_cast<SplicerTraversal*>(head.traversal())->mode(), 3);
  EXPECT_EQ(head.traversal()->nodeType(head), 0xd01);
  // The source head holds a title, yet in this splice the head shows no children.
  EXPECT_EQ(head.traversal()->childCount(head, false), 0);
  mdom::Node none = head;
  // The move returns true although there is no child; the missing child shows only in the node
  // becoming null. Callers have to test isNull and not the result.
  EXPECT_TRUE(none.traversal()->moveToChild(none, 0, false));
  EXPECT_TRUE(none.isNull());
  mdom::Node up = head;
  // moveToParent changes the node in place, so a copy is moved and head stays usable for the later
  // comparisons. Going up crosses back into the splice of html.
  up.traversal()->moveToParent(up);
  EXPECT_EQ(up, html);
  // The same splice is found again: a second walk makes no new splices.
  int32_t splices = doc.processor->splicerDOM()->liveSplices();
  EXPECT_EQ(test::at(root, {0, 0}), head);
  EXPECT_EQ(doc.processor->splicerDOM()->liveSplices(), splices);
  // The main tree maps down to the same handle; another DOM's node to null.
  EXPECT_EQ(doc.processor->splicerDOM()->innerNodeOf(html, nullptr).handle(), html.handle());
  EXPECT_TRUE(doc.processor->splicerDOM()->innerNodeOf(test::at(doc.source.root, {0}), nullptr)
                  .isNull());
  // Started from the p in the body, this gives the root of the source document, not the source
  // element of the p.
  mdom::Node source = doc.processor->sourceDocumentNodeOf(test::at(html, {1, 0}));
  EXPECT_EQ(source, doc.source.root);
}

// Lengths of margin-left on the p (inside body) resolved through a length
// forwarder, against the environment's reference values.
TEST(SplicerDomTest, LengthsResolveAgainstResolutionRootFontSizeAndReferences) {
  test::defineVocabulary();
  // Worked values at 96 dpi: 0.7in is 0.7 * 96 = 67.2, 1.3cm is 1.3 / 2.54 * 96 = 49.1339, 11pt is
  // 11 / 72 * 96 = 14.6667 and 1.25pc is 1.25 * 16 = 20. With a root font size of 14, 0.85rem is
  // 11.9. A bare 7 stays 7.
  struct Case {
    const char* text;
    float want;
  };
  // Every case but ex and the bare number is chromium's computed margin-left
  // of a 16px paragraph in a 500px body under html{font-size:14px}
  // (oracle/lengths_and_events.mjs); ex follows the environment's value here.
  const Case cases[] = {
      {"50%", 250.0f},     {"12.5%", 62.5f},   {"1in", 96.0f},      {"0.7in", 67.2f},
      {"2.54cm", 96.0f},   {"1.3cm", 49.1339f}, {"25.4mm", 96.0f},  {"7.5mm", 28.3465f},
      {"72pt", 96.0f},     {"11pt", 14.6667f}, {"6pc", 96.0f},      {"1.25pc", 20.0f},
      {"10px", 10.0f},     {"2rem", 28.0f},    {"0.85rem", 11.9f},  {"2em", 32.0f},
      {"1.5em", 24.0f},    {"3ex", 24.0f},     {"7", 7.0f},
  };
  // Percentages are taken of the environment's reference length, which starts at 500: 12.5% gives
  // 62.5.
  LengthForwarder forwarder(test::config(test::kMarginLeft), test::atom("width"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Expanded doc(std::string("<html xmlns='http://www.w3.org/1999/xhtml'><body><p style='margin-left: ") +
                 c.text + "'>x</p></body></html>");
    SplicerDOM* layer = doc.processor->splicerDOM();
    // Em is set to 16 while the root font size stays 14, so the two units can't be mixed up
    // unnoticed: 2em gives 32 and 2rem gives 28. Both values must be set before computeValue runs.
    layer->setEnvironmentValue(environmentConfig(EnvironmentKey::kEm), uft::Value::fromFloat(16.0f));
    layer->setEnvironmentValue(environmentConfig(EnvironmentKey::kEx), uft::Value::fromFloat(8.0f));
    // This document has no head, so body is child 0 of html here, not child 1 as in kPage.
    mdom::Node p = test::at(doc.splicedRoot(), {0, 0, 0});
    ASSERT_EQ(test::localName(p), "p");
    auto* splice = static_cast<SplicerTraversal*>(p.traversal());
    // The same handle paired with the splice's target names the node one layer down. The forwarder
    // reads its input there, while the context still carries the splice for looking up reference
    // values.
    mdom::Node inner(p.handle(), splice->target());
    TraversalAccessor inputs(inner, *splice->target());
    ForwardingContext context{splice, &inner};
    uft::Value value = forwarder.computeValue(inputs, &context, nullptr);
    // The tolerance covers the expected values that are rounded in the table, such as 49.1339 and
    // 14.6667.
    EXPECT_NEAR(value.toDouble(), c.want, 0.01);
  }
}

TEST(SplicerDomTest, ResolutionAndRootFontSizeReachTheLengths) {
  Expanded doc("<html xmlns='http://www.w3.org/1999/xhtml'><body><p style='margin-left: 1in'>x</p>"
               "<p style='margin-left: 2rem'>y</p></body></html>");
  // Both setters go through the processor and come before any length is computed. One inch then
  // gives 192 instead of 96, and 2rem gives 2 * 20 = 40 instead of 28.
  doc.processor->setResolution(192.0f);
  doc.processor->setRootFontSize(20.0f);
  LengthForwarder forwarder(test::config(test::kMarginLeft), test::atom("height"));
  const float wants[] = {192.0f, 40.0f};
  for (int i = 0; i < 2; ++i) {
    mdom::Node p = test::at(doc.splicedRoot(), {0, 0, i});
    auto* splice = static_cast<SplicerTraversal*>(p.traversal());
    mdom::Node inner(p.handle(), splice->target());
    TraversalAccessor inputs(inner, *splice->target());
    ForwardingContext context{splice, &inner};
    EXPECT_NEAR(forwarder.computeValue(inputs, &context, nullptr).toDouble(), wants[i], 0.01);
  }
}

TEST(SplicerDomTest, ReferenceValueAtTheTopIsTheEnvironments) {
  Expanded doc(kPage);
  mdom::Node html = test::at(doc.splicedRoot(), {0});
  // The context stands at html, the topmost element, so the lookup ends at the environment and its
  // 500. Without a context the result is a null value.
  ForwardingContext context{html.traversal(), &html};
  EXPECT_EQ(getAttributeValue(&context, environmentConfig(EnvironmentKey::kWidth)).asFloat(),
            500.0f);
  EXPECT_TRUE(getAttributeValue(nullptr, environmentConfig(EnvironmentKey::kWidth)).isNull());
}

// Changes one rule of the rect record for a test and restores it.
class RectRule {
 public:
  RectRule(uint32_t extraFlags, const uft::Value& attributes) {
    test::defineVocabulary();  // the definitions fill the rules first
    KnownNameRecord& record = knownNameRecordAt(kSvgRect);
    // The record must hold a rule of mode 5, because m_rule is used straight after the loop. If
    // several matched, the last would be taken.
    for (int32_t i = 0; i < record.ruleCount; ++i) {
      if (record.rules[i].mode == 5) m_rule = &record.rules[i];
    }
    m_flags = m_rule->ruleFlags;
    m_attributes = m_rule->attributes;
    // Flags are added to those the rule already has, but the attributes are replaced as a whole,
    // so forwarders from the vocabulary don't show in the test.
    m_rule->ruleFlags |= extraFlags;
    m_rule->attributes = attributes;
  }
  // The record is shared by all documents of the process. Restoring in the destructor also covers
  // a failed ASSERT, which returns from the test early.
  ~RectRule() {
    m_rule->ruleFlags = m_flags;
    m_rule->attributes = m_attributes;
  }

 private:
  ExpansionRule* m_rule = nullptr;
  uint32_t m_flags = 0;
  uft::Value m_attributes;
};

TEST(SplicerDomTest, RulesDecideWhichAttributesShow) {
  test::defineVocabulary();
  const uft::Value id = mdom::AttrConfig::plainId();
  const uft::Value fontSize = test::config(test::kFontSize);
  // Declared outside the loop because the rule's dictionary refers to it by pointer; it has to
  // outlive each round's RectRule and document.
  IdentityForwarder identity;
  struct Case {
    const char* what;
    uint32_t extraFlags;
    bool forwardId;
    const char* wantId;
    const char* wantFontSize;
  };
  const Case cases[] = {
      {"plain attribute hidden, style property visible", 0, false, "<null>", "7"},
      {"forwarded plain attribute", 0, true, "r5", "7"},
      {"every attribute visible", kRuleForwardAll, false, "r5", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With forwardId false the dictionary stays empty, so only the flags and the kind of attribute
    // decide what shows.
    uft::Value attributes = uft::Dict::create(1);
    if (c.forwardId) {
      *uft::Dict::lookup(attributes, id, uft::kLookupFindOrInsert) =
          AttributeForwarderRef::wrap(&identity, false);
    }
    // Must come before the document, which then is built under the changed rule and destroyed
    // before the rule is restored.
    RectRule rule(c.extraFlags, attributes);
    Expanded doc(kPage);
    mdom::Node rect = test::at(doc.splicedRoot(), {0, 1, 1});
    ASSERT_EQ(rect.traversal()->nodeType(rect), 0x401);
    EXPECT_EQ(test::textOf(test::attribute(rect, id)), c.wantId);
    EXPECT_EQ(test::textOf(test::attribute(rect, fontSize)), c.wantFontSize);
    // The enumeration lists the same.
    std::string listedId = "<null>";
    // Starting from the text of a null value lets a name that is never listed compare equal to a
    // single read that gives null.
    std::string listedFontSize = "<null>";
    const uft::Value* name = nullptr;
    const uft::Value* value = nullptr;
    // Position 0 starts the enumeration and a returned 0 ends it; in between, each call takes the
    // position the last one returned.
    for (intptr_t p = rect.traversal()->nextAttribute(rect, -1, 0, &name, &value); p != 0;
         p = rect.traversal()->nextAttribute(rect, -1, p, &name, &value)) {
      if (*name == id) listedId = test::textOf(*value);
      if (*name == fontSize) listedFontSize = test::textOf(*value);
    }
    EXPECT_EQ(listedId, c.wantId);
    EXPECT_EQ(listedFontSize, c.wantFontSize);
  }
}

TEST(SplicerDomTest, InheritedPropertiesComeFromTheNearestAncestorWhenTheRuleSaysSo) {
  test::defineVocabulary();
  const uft::Value fontStyle = test::config(test::kFontStyle);
  for (bool inherit : {false, true}) {
    SCOPED_TRACE(inherit);
    RectRule rule(inherit ? uint32_t{kRuleInheritThrough} : 0u, uft::Dict::create(1));
    // The rect sets no font-style itself. Body says upright and the nearer p says slanted, so the
    // expected value also shows which ancestor was used.
    Expanded doc("<html xmlns='http://www.w3.org/1999/xhtml' xmlns:svg='http://www.w3.org/2000/svg'>"
                 "<body style='font-style: upright'><p style='font-style: slanted'><svg:rect/></p></body>"
                 "</html>");
    mdom::Node rect = test::at(doc.splicedRoot(), {0, 0, 0, 0});
    ASSERT_EQ(rect.traversal()->nodeType(rect), 0x401);
    EXPECT_EQ(test::textOf(test::attribute(rect, fontStyle)), inherit ? "slanted" : "<null>");
    // Listed once, from the ancestor.
    int listed = 0;
    const uft::Value* name = nullptr;
    const uft::Value* value = nullptr;
    for (intptr_t p = rect.traversal()->nextAttribute(rect, -1, 0, &name, &value); p != 0;
         p = rect.traversal()->nextAttribute(rect, -1, p, &name, &value)) {
      if (*name == fontStyle) ++listed;
    }
    // A count of 2 would mean that the value of body was listed besides the nearer one of p.
    EXPECT_EQ(listed, inherit ? 1 : 0);
    // Every inherited value visible at the element, the nearest one kept.
    uft::Value visible = collectInheritedAttributes(rect);
    // Collecting doesn't depend on the rule's flag: slanted is found in both rounds, even when a
    // plain read of the rect gives null.
    const uft::Value* collected = uft::Dict::find(visible, fontStyle);
    ASSERT_NE(collected, nullptr);
    EXPECT_EQ(test::textOf(*collected), "slanted");
    EXPECT_TRUE(collectInheritedAttributes(doc.source.root).isNull());
  }
}

TEST(SplicerDomTest, FollowedLinksShowTheirTargetInASpliceOfTheirOwn) {
  Expanded doc("<r><a/><b/></r>");
  mdom::Node r = test::at(doc.splicedRoot(), {0});
  uft::Value expression;
  xpath::parseExpression(&expression, "b");
  uft::Value link = mdom::DelegatingDOMLink::make(expression);
  mdom::Node target;
  // The expression b is evaluated at r, the link's source, and so selects its second child. The
  // target keeps the handle that b has in the expanded layer; only the traversal differs.
  mdom::Link::target(&target, link, r);
  ASSERT_FALSE(target.isNull());
  EXPECT_EQ(target.handle(), test::at(doc.expandedRoot(), {0, 1}).handle());
  // The cast is checked here, so a target shown by some other kind of traversal fails the next
  // line instead of being misread.
  auto* splice = dynamic_cast<SplicerTraversal*>(target.traversal());
  ASSERT_NE(splice, nullptr);
  EXPECT_NE(splice, r.traversal());
  EXPECT_EQ(splice->mode(), 2);
  // It inherits from the link's source and has no parent to walk up to.
  EXPECT_EQ(splice->site().inheritanceParent, r);
  mdom::Node up = target;
  up.traversal()->moveToParent(up);
  EXPECT_TRUE(up.isNull());
  // Following the same link again finds the same splice.
  mdom::Node again;
  mdom::Link::target(&again, link, r);
  EXPECT_EQ(again, target);
}

TEST(ForwardersTest, DefaultsLengthsAndHandlers) {
  Expanded doc("<html xmlns='http://www.w3.org/1999/xhtml'><body><p style='margin-left: 4' id='p5'>"
               "x</p><p>y</p></body></html>");
  // margin-left has no built-in default on p.
  const uft::Value margin = test::config(test::kMarginLeft);
  const uft::Value id = mdom::AttrConfig::plainId();
  // The default is given as text and goes through integerParser, so the second p, which has no
  // margin-left, yields the integer 0 and not the string.
  AttributeDefaultForwarder defaulted(margin, uft::String::fromCString("0"), uft::integerParser);
  // An axis name of depth leaves the axis null, unlike width and height in the tests above.
  LengthForwarder notALength(id, test::atom("depth"));
  EXPECT_TRUE(notALength.axis().isNull());
  HandlerForwarder handled(test::atom("f"), {margin, uft::Value::fromInt(3)});
  // The first p has both margin-left and id, the second has neither. Each forwarder is thus tried
  // with a value and with null: the length forwarder must hand on p5 in round 0 and null in round
  // 1.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    mdom::Node p = test::at(doc.splicedRoot(), {0, 0, i});
    auto* splice = static_cast<SplicerTraversal*>(p.traversal());
    mdom::Node inner(p.handle(), splice->target());
    NodeAccessor inputs(inner);
    ForwardingContext context{splice, &inner};
    uft::Value own = test::attribute(inner, margin);
    EXPECT_EQ(defaulted.computeValue(inputs, &context, nullptr),
              i == 0 ? own : uft::Value::fromInt(0));
    // A value that is no length passes unchanged.
    EXPECT_EQ(notALength.computeValue(inputs, &context, nullptr), test::attribute(inner, id));
    // p has no element handler.
    EXPECT_TRUE(handled.computeValue(inputs, &context, nullptr).isNull());
  }
}

}  // namespace
}  // namespace xda
