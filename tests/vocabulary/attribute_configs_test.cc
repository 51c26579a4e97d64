/*
 * Tests the attribute configurations, which are reached by ordinal, by property name or by
 * environment key. The fixture runs the element definitions before each test, and payloadOf turns
 * an ordinal into the payload behind its Value. Several configurations carry the same name, so the
 * tests compare the Values or their words: a lookup that finds a mere namesake fails.
 */
#include "vocabulary/attribute_configs.h"

#include <gtest/gtest.h>

#include <set>

#include "dom/attr_config.h"
#include "foundation/dict.h"
#include "foundation/qname.h"
#include "foundation/value_parsers.h"
#include "style/css_length.h"
#include "style/css_value_parsers.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary_test_util.h"

namespace xda {
namespace {

using test::textOf;

// The payload is dereferenced unchecked, so the ordinal must have a configuration. Ordinals such
// as 0 or 391 have none and give a null Value; a loop over the whole range has to test the pointer
// itself.
const mdom::AttrConfig& payloadOf(int32_t ordinal) {
  return *mdom::AttrConfig::fromValue(attributeConfig(ordinal));
}

class AttributeConfigsTest : public ::testing::Test {
 protected:
  void SetUp() override { initElementDefinitions(); }
};

TEST_F(AttributeConfigsTest, PropertyNamesFindTheirOneConfiguration) {
  const uft::Value& properties = propertyConfigs();
  ASSERT_TRUE(uft::Dict::isDict(properties));
  EXPECT_EQ(uft::Dict::length(properties), 180u);
  struct Case {
    const char* name;
    int32_t ordinal;  // 0: not a property
  };
  const Case kCases[] = {
      {"width", 120},
      {"font-family", 14},
      {"display", 157},
      {"border-spacing", 29},
      {"text-anchor", 326},
      {"orphans", 244},
      {"transform", 0},
      {"href", 0},
      {"x", 0},
      {"finished", 0},
      {"column-dimensions", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const uft::Value* found = uft::Dict::find(properties, test::atom(c.name));
    if (c.ordinal == 0) {
      // A name that is no property may be absent or stored with a null Value; both count as not
      // found.
      EXPECT_TRUE(found == nullptr || found->isNull());
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(*found, attributeConfig(c.ordinal));
    }
  }
  // Exactly the configurations with the style-property bit.
  for (int32_t ordinal = 1; ordinal <= kMaxConfigOrdinal; ++ordinal) {
    const mdom::AttrConfig* payload = mdom::AttrConfig::fromValue(attributeConfig(ordinal));
    // Gaps in the ordinals have no payload and are passed over like configurations without the
    // bit. Two different flagged configurations of one name would fail below, since a key holds a
    // single Value.
    if (payload == nullptr || (payload->flags & kStyleProperty) == 0) continue;
    SCOPED_TRACE(ordinal);
    const uft::Value* found = uft::Dict::find(properties, payload->name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, attributeConfig(ordinal));
  }
}

TEST_F(AttributeConfigsTest, SixDistinctXConfigurations) {
  struct Case {
    int32_t ordinal;
    uft::ValueParser* parser;
  };
  const Case kCases[] = {
      {183, uft::doubleParser}, {272, css::lengthParser}, {276, css::lengthParser},
      {306, css::lengthParser}, {313, css::lengthParser}, {319, css::termListParser()},
  };
  // Holds the words of the Values, so configurations count as different by object. Name and parser
  // would not tell them apart: the six share the name, and four of them share lengthParser as
  // well.
  std::set<uintptr_t> objects;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ordinal);
    const mdom::AttrConfig& x = payloadOf(c.ordinal);
    EXPECT_EQ(x.name, test::atom("x"));
    EXPECT_EQ(x.parser, c.parser);
    objects.insert(attributeConfig(c.ordinal).word());
  }
  EXPECT_EQ(objects.size(), 6u);
}

TEST_F(AttributeConfigsTest, InitialValuesAndMasks) {
  // Initial values that are numbers, atoms or parsed texts.
  EXPECT_TRUE(payloadOf(38).initial.isFloat());
  EXPECT_EQ(payloadOf(38).initial.asFloat(), 0.0f);
  EXPECT_EQ(payloadOf(37).initial.asFloat(), 4.0f);
  for (int32_t ordinal : {30, 32, 34, 40, 55})
    EXPECT_EQ(payloadOf(ordinal).initial.asFloat(), 1.0f);
  ASSERT_TRUE(payloadOf(332).initial.isInt());
  EXPECT_EQ(payloadOf(332).initial.asInt(), 1000);
  for (int32_t ordinal : {58, 60, 61}) EXPECT_EQ(payloadOf(ordinal).initial, test::atom("normal"));
  // "12" without a unit reads as the number 12; "normal" as a keyword.
  EXPECT_EQ(textOf(payloadOf(57).initial), "12");
  EXPECT_EQ(payloadOf(59).initial, test::atom("normal"));
  EXPECT_NE(payloadOf(31).initial.descriptor(), nullptr);  // a colour, not the text
  EXPECT_EQ(payloadOf(33).initial, test::atom("none"));
  EXPECT_TRUE(payloadOf(39).initial.isNull());

  // Change masks: content and the xda configurations report nothing.
  EXPECT_EQ(payloadOf(3).kind, 0);
  EXPECT_EQ(payloadOf(361).kind, 0);
  // The next three masks nest: 0x181 is 0x1 with 0x80 and 0x100 added, and 0x381 adds 0x200 to
  // that.
  EXPECT_EQ(payloadOf(282).kind, 0x1);
  EXPECT_EQ(payloadOf(283).kind, 0x181);
  EXPECT_EQ(payloadOf(162).kind, 0x381);
}

TEST_F(AttributeConfigsTest, EnvironmentAndFallback) {
  const char* kNames[] = {"width", "height", "page-width",  "page-height",
                          "em",    "ex",     "page-layout", "page-margin"};
  std::set<uintptr_t> objects;
  for (size_t i = 0; i < std::size(kNames); ++i) {
    SCOPED_TRACE(kNames[i]);
    // The position in kNames is cast to the key, so the names must stand in the order of the
    // enumerator values 0 to 7.
    const uft::Value& config = environmentConfig(static_cast<EnvironmentKey>(i));
    const mdom::AttrConfig* payload = mdom::AttrConfig::fromValue(config);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->name, test::atom(kNames[i]));
    EXPECT_EQ(payload->ordinal, 0);
    EXPECT_EQ(payload->parser, uft::atomParser);
    EXPECT_EQ(payload->flags, 0x2);
    EXPECT_EQ(payload->kind, 0x1);
    EXPECT_TRUE(payload->initial.isNull());
    objects.insert(config.word());
  }
  EXPECT_EQ(objects.size(), std::size(kNames));
  // The environment's width and the attribute width share a name but are separate objects, so one
  // cannot stand in for the other in a comparison.
  EXPECT_NE(environmentConfig(EnvironmentKey::kWidth), attributeConfig(kWidthOrdinal));
  EXPECT_EQ(globalAttributeDefs(), uft::Dict::empty());
  EXPECT_EQ(uft::Dict::find(globalAttributeDefs(), test::atom("width")), nullptr);
  // An ordinal without a configuration, the negative one included, gives a null Value that the
  // caller has to test for.
  for (int32_t ordinal : {0, 391, 397, 401, -1}) EXPECT_TRUE(attributeConfig(ordinal).isNull());
}

}  // namespace
}  // namespace xda
