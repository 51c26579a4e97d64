// The cascade of styled attribute values in the expanding layer, read one
// at a time, several in one read and by enumeration, with the attribute
// cache off and on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "expansion_test_util.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/style_rule_source.h"

namespace xda {
namespace {

using test::Expanded;

// Styling rules of the tests: a rule styles its parent with its own style
// properties and weighs what its "weight" attribute says.
class WeightedRules final : public StyleRuleSource {
 public:
  int32_t priority(mdom::Traversal&, const mdom::Node&, const mdom::Node& rule) override {
    ++priorityCalls;
    uft::Value weight = test::attribute(rule, test::atom("weight"));
    return weight.isString() ? std::atoi(uft::String::data(weight)) : 0;
  }
  uft::Value value(mdom::Traversal&, const mdom::Node&, const mdom::Node& rule,
                   const uft::Value& configuration) override {
    return test::attribute(rule, configuration);
  }
  intptr_t nextProperty(mdom::Traversal&, const mdom::Node&, const mdom::Node& rule, int mask,
                        intptr_t position, const uft::Value** name,
                        const uft::Value** value) override {
    mdom::Traversal* t = rule.traversal();
    for (position = t->nextAttribute(rule, -1, position, name, value); position != 0;
         position = t->nextAttribute(rule, -1, position, name, value)) {
      const mdom::AttrConfig* config = mdom::AttrConfig::fromValue(**name);
      if (config != nullptr && (config->flags & kStyleProperty & mask) != 0) return position;
    }
    return 0;
  }
  void forward(const mdom::Node& rule, int mask, intptr_t position) override {
    rule.traversal()->endAttributes(rule, mask, position);
  }

  int priorityCalls = 0;
};

WeightedRules& rules() {
  static WeightedRules instance;
  return instance;
}

// The services of documents whose styling rules are read by the stand-in.
const ExpansionServices& weightedServices() {
  static const ExpansionServices services = [] {
    ExpansionServices made = test::definedServices();
    made.styleRules.stylingRule = &rules();
    return made;
  }();
  return services;
}

std::string document(const std::string& element, const std::string& attributes,
                     const std::string& ruleList) {
  return "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:kvq='http://ns.trelvik.com/2006/kvq'"
         " xmlns:svg='http://www.w3.org/2000/svg'><body><" +
         element + " " + attributes + ">" + ruleList + "x</" + element + "></body></html>";
}

// The element under test, with its source node flagged as a parent of
// styling rules.
mdom::Node styledElement(Expanded& doc) {
  mdom::Node source = test::at(doc.source.root, {0, 0, 0});
  source.traversal()->setNodeProperty(source, styleRuleFlagKey(), uft::Value::fromInt(1));
  return test::at(doc.expandedRoot(), {0, 0, 0});
}

// The value the enumeration gives for configuration, as text.
std::string enumerated(const mdom::Node& node, const uft::Value& configuration) {
  std::string found = "<null>";
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  mdom::Traversal* t = node.traversal();
  for (intptr_t p = t->nextAttribute(node, -1, 0, &name, &value); p != 0;
       p = t->nextAttribute(node, -1, p, &name, &value)) {
    if (*name == configuration) found = test::textOf(*value);
  }
  return found;
}

// What one read of several keys gives, as text; it must be what each key
// read alone gives.
std::vector<std::string> severalRead(const mdom::Node& node, const std::vector<uft::Value>& keys) {
  std::vector<uft::Value> values(keys.size());
  node.traversal()->getAttributes(values.data(), node, keys.data(), keys.size());
  std::vector<std::string> texts;
  for (const uft::Value& value : values) texts.push_back(test::textOf(value));
  return texts;
}

std::vector<std::string> eachRead(const mdom::Node& node, const std::vector<uft::Value>& keys) {
  std::vector<std::string> texts;
  for (const uft::Value& key : keys) texts.push_back(test::textOf(test::attribute(node, key)));
  return texts;
}

TEST(StyledAttributesTest, CascadeTable) {
  test::defineVocabulary();
  // svg:svg takes style properties as attributes (its source level) and has
  // a built-in display of inline (its default level).
  const uft::Value display = test::config(test::kDisplay);
  constexpr int32_t kFontFaceStyle = 331;
  const std::string rule1 = "<kvq:styling-rule weight='1' display='ruled'/>";
  const std::string rule1b = "<kvq:styling-rule weight='1' display='ruled-later'/>";
  const std::string rule5 = "<kvq:styling-rule weight='5' display='ruled-heavier'/>";
  const std::string ruleId = "<kvq:styling-rule weight='9' id='ruled'/>";
  struct Case {
    const char* what;
    const char* element;
    std::string attributes;
    std::string ruleList;
    uft::Value configuration;
    const char* want;
  };
  const Case cases[] = {
      {"style attribute beats rule, source and default", "svg:svg",
       "style='display: block' display='source'", rule1, display, "block"},
      {"rule beats source and default", "svg:svg", "display='source'", rule1, display, "ruled"},
      {"source beats default", "svg:svg", "display='source'", "", display, "source"},
      {"default alone", "svg:svg", "", "", display, "inline"},
      {"equal weights: the later rule", "svg:svg", "", rule1 + rule1b, display, "ruled-later"},
      {"higher weight first in the document", "svg:svg", "", rule5 + rule1, display,
       "ruled-heavier"},
      {"higher weight last in the document", "svg:svg", "", rule1 + rule5, display,
       "ruled-heavier"},
      {"font-face ignores style and rules", "svg:font-face", "style='display: block'", rule1,
       display, "<null>"},
      // Its own font-style is a descriptor, a list of styles.
      {"font-face source", "svg:font-face", "font-style='source'",
       "<kvq:styling-rule weight='1' font-style='ruled'/>", attributeConfig(kFontFaceStyle),
       "[source]"},
      {"unstyled attribute: source only", "p", "id='source'", ruleId, mdom::AttrConfig::plainId(),
       "source"},
      {"unstyled attribute without source", "p", "", ruleId, mdom::AttrConfig::plainId(),
       "<null>"},
  };
  for (const Case& c : cases) {
    for (int depth : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + (depth ? ", cache on" : ", cache off"));
      Expanded doc(document(c.element, c.attributes, c.ruleList), nullptr, weightedServices());
      ExpanderDOM* layer = doc.processor->expanderDOM();
      if (depth) layer->raiseAttributeCacheDepth();
      mdom::Node element = styledElement(doc);
      const uft::Value& configuration = c.configuration;
      EXPECT_EQ(test::textOf(test::attribute(element, configuration)), c.want);
      EXPECT_EQ(enumerated(element, configuration), c.want);
      // Read again after the enumeration (the cache answers from the
      // collected values) and through the splicing layer.
      EXPECT_EQ(test::textOf(test::attribute(element, configuration)), c.want);
      mdom::Node spliced = test::at(doc.splicedRoot(), {0, 0, 0});
      EXPECT_EQ(test::textOf(test::attribute(spliced, configuration)), c.want);
      // More keys than one pass takes: styled and unstyled configurations,
      // one twice, and names without configuration.
      const std::vector<uft::Value> keys = {configuration,
                                            display,
                                            mdom::AttrConfig::plainId(),
                                            test::config(test::kFontStyle),
                                            test::atom("display"),
                                            test::atom("style"),
                                            configuration};
      const std::vector<std::string> alone = eachRead(element, keys);
      EXPECT_EQ(alone[0], c.want);
      EXPECT_EQ(severalRead(element, keys), alone);
      EXPECT_EQ(severalRead(spliced, keys), eachRead(spliced, keys));
    }
  }
}

// One read of several styled keys weighs each rule of the element once.
TEST(StyledAttributesTest, SeveralKeysWeighEachRuleOnce) {
  Expanded doc(document("svg:svg", "",
                        "<kvq:styling-rule weight='1' font-style='oblique'/>"
                        "<kvq:styling-rule weight='2' display='block'/>"),
               nullptr, weightedServices());
  mdom::Node element = styledElement(doc);
  const std::vector<uft::Value> keys = {test::config(test::kFontStyle), test::config(test::kDisplay)};
  int before = rules().priorityCalls;
  EXPECT_EQ(severalRead(element, keys), (std::vector<std::string>{"oblique", "block"}));
  EXPECT_EQ(rules().priorityCalls - before, 2);
  before = rules().priorityCalls;
  EXPECT_EQ(eachRead(element, keys), (std::vector<std::string>{"oblique", "block"}));
  EXPECT_EQ(rules().priorityCalls - before, 4);
}

TEST(StyledAttributesTest, CachedElementReusesItsRules) {
  Expanded doc(document("svg:svg", "", "<kvq:styling-rule weight='1' font-style='oblique'/>"), nullptr,
               weightedServices());
  ExpanderDOM* layer = doc.processor->expanderDOM();
  layer->raiseAttributeCacheDepth();
  mdom::Node element = styledElement(doc);
  int before = rules().priorityCalls;
  EXPECT_EQ(test::textOf(test::attribute(element, test::config(test::kFontStyle))), "oblique");
  EXPECT_EQ(test::textOf(test::attribute(element, test::config(test::kDisplay))), "inline");
  int afterTwoReads = rules().priorityCalls;
  EXPECT_EQ(afterTwoReads - before, 2);
  // Mask 0 collects the values; later reads answer from them.
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  EXPECT_EQ(element.traversal()->nextAttribute(element, 0, 0, &name, &value), 0);
  int afterCollect = rules().priorityCalls;
  EXPECT_EQ(test::textOf(test::attribute(element, test::config(test::kFontStyle))), "oblique");
  EXPECT_EQ(rules().priorityCalls, afterCollect);
  // Another element in between leaves it cached; a reset forgets it.
  mdom::Node body = test::at(doc.expandedRoot(), {0, 0});
  EXPECT_TRUE(test::attribute(body, test::config(test::kFontStyle)).isNull());
  EXPECT_EQ(enumerated(body, test::config(test::kFontStyle)), "<null>");
  EXPECT_EQ(test::textOf(test::attribute(element, test::config(test::kFontStyle))), "oblique");
  EXPECT_EQ(enumerated(element, test::config(test::kFontStyle)), "oblique");
  EXPECT_EQ(rules().priorityCalls, afterCollect);
  layer->resetCaches();
  EXPECT_EQ(test::textOf(test::attribute(element, test::config(test::kFontStyle))), "oblique");
  EXPECT_GT(rules().priorityCalls, afterCollect);
  layer->lowerAttributeCacheDepth();
}

// An enumeration gives every attribute of its element even when other
// elements are read while it runs (what a consumer does that evaluates a
// value against the parent): with the cache on, those reads replace what
// the cache holds, and must not end the enumeration or move it.
TEST(StyledAttributesTest, EnumerationOutlivesReadsOfOtherElements) {
  for (int depth : {0, 1}) {
    SCOPED_TRACE(depth ? "cache on" : "cache off");
    Expanded doc(document("svg:svg", "font-size='3' font-style='x' display='block'",
                          "<kvq:styling-rule weight='1' font-weight='bold'/>"),
                 nullptr, weightedServices());
    ExpanderDOM* layer = doc.processor->expanderDOM();
    if (depth) layer->raiseAttributeCacheDepth();
    mdom::Node element = styledElement(doc);
    mdom::Node body = test::at(doc.expandedRoot(), {0, 0});
    mdom::Node html = doc.expandedRoot();
    const uft::Value wanted[] = {test::config(test::kFontSize), test::config(test::kFontStyle),
                                 test::config(test::kDisplay), test::config(kFontWeightOrdinal)};
    std::vector<std::string> found;
    const uft::Value* name = nullptr;
    const uft::Value* value = nullptr;
    mdom::Traversal* t = element.traversal();
    for (intptr_t p = t->nextAttribute(element, -1, 0, &name, &value); p != 0;
         p = t->nextAttribute(element, -1, p, &name, &value)) {
      for (const uft::Value& configuration : wanted) {
        if (*name == configuration) found.push_back(test::textOf(*value));
      }
      // Both a single read and an enumeration of others, between steps.
      EXPECT_TRUE(test::attribute(body, test::config(kFontWeightOrdinal)).isNull());
      EXPECT_EQ(enumerated(html, test::config(kFontWeightOrdinal)), "<null>");
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"3", "block", "bold", "x"}));
    if (depth) layer->lowerAttributeCacheDepth();
  }
}

// The built-in rule handler enumerates a rule through the expanding layer;
// while the cache is on the rule's attributes are kept for every element it
// styles, until a change of the document is counted or the cache goes off.
TEST(StyledAttributesTest, KeptRuleAttributesFollowChanges) {
  Expanded doc(document("svg:svg", "", "<kvq:styling-rule font-style='oblique'/>"));
  ExpanderDOM* layer = doc.processor->expanderDOM();
  mdom::Node element = styledElement(doc);
  mdom::Node body = test::at(doc.expandedRoot(), {0, 0});
  mdom::Node rule = test::at(doc.source.root, {0, 0, 0, 0});
  const uft::Value fontStyle = test::config(test::kFontStyle);
  layer->raiseAttributeCacheDepth();
  EXPECT_EQ(enumerated(element, fontStyle), "oblique");
  // Another element in between: the element's values are collected again,
  // the rule's come from what was kept.
  EXPECT_EQ(enumerated(body, fontStyle), "<null>");
  EXPECT_EQ(enumerated(element, fontStyle), "oblique");
  // A change nobody counts (the document does not report them yet) is seen
  // once the cache was off, and its holder reset it.
  rule.traversal()->setAttribute(rule, fontStyle, test::atom("italic"));
  layer->lowerAttributeCacheDepth();
  layer->resetCaches();
  layer->raiseAttributeCacheDepth();
  EXPECT_EQ(enumerated(element, fontStyle), "italic");
  // A counted change is seen at once.
  doc.processor->attachment().listenForMutations();
  rule.traversal()->setAttribute(rule, fontStyle, test::atom("normal"));
  EXPECT_EQ(enumerated(body, fontStyle), "<null>");
  EXPECT_EQ(enumerated(element, fontStyle), "normal");
  layer->lowerAttributeCacheDepth();
}

TEST(StyledAttributesTest, EnumerationLeftEarlyIsEnded) {
  for (int depth : {0, 1}) {
    SCOPED_TRACE(depth);
    Expanded doc(document("p", "font-size='3' font-style='x'", ""), nullptr, weightedServices());
    if (depth) doc.processor->expanderDOM()->raiseAttributeCacheDepth();
    mdom::Node element = styledElement(doc);
    const uft::Value* name = nullptr;
    const uft::Value* value = nullptr;
    intptr_t p = element.traversal()->nextAttribute(element, -1, 0, &name, &value);
    ASSERT_NE(p, 0);
    element.traversal()->endAttributes(element, -1, p);
    p = element.traversal()->nextAttribute(element, -1, 0, &name, &value);
    EXPECT_NE(p, 0);
    element.traversal()->endAttributes(element, -1, p);
    EXPECT_EQ(element.traversal()->nextAttribute(element, 0, 0, &name, &value), 0);
  }
}

}  // namespace
}  // namespace xda
