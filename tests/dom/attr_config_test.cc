/*
 * Checks the built-in attribute configurations twice over: first their fields and their entries in
 * the built-in dictionary, then their use as keys that fetch attributes from a parsed element.
 */
#include "dom/attr_config.h"

#include <gtest/gtest.h>

#include "foundation/dict.h"
#include "korvel_test_util.h"

namespace mdom {
namespace {

TEST(AttrConfigTest, BuiltInsNameTheXmlAttributesAndId) {
  AttrConfig::initBuiltIns();
  struct Case {
    const uft::Value& config;
    const char* qualified;
    int32_t flags;
  };
  const Case kCases[] = {
      {AttrConfig::xmlLang(), "xml:lang", kAttrConfigPlain},
      {AttrConfig::xmlSpace(), "xml:space", kAttrConfigPlain},
      {AttrConfig::xmlId(), "xml:id", kAttrConfigId},
      {AttrConfig::xmlBase(), "xml:base", kAttrConfigPlain},
      {AttrConfig::plainId(), "id", kAttrConfigId},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.qualified);
    const AttrConfig* config = AttrConfig::fromValue(c.config);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->flags, c.flags);
    EXPECT_EQ(config->kind, 3);
    // All five share ordinal 0, so the ordinal cannot tell them apart.
    EXPECT_EQ(config->ordinal, 0);
    EXPECT_TRUE(config->initial.isNull());
    EXPECT_EQ(textOf(c.config.toString()), c.qualified);
    // The dictionary is keyed by the atom of the qualified name, prefix included, so "xml:id" and
    // "id" are separate entries.
    const uft::Value* found = uft::Dict::find(AttrConfig::builtInDict(), atomOf(c.qualified));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, c.config);
  }
}

TEST(AttrConfigTest, AConfigurationFindsTheAttributeItNames) {
  Parsed parsed = parseXML("<p xml:lang='fr' id='x'/>");
  Node p = elementAt(parsed.root, {0});
  uft::Value value;
  p.traversal()->getAttribute(&value, p, AttrConfig::xmlLang());
  EXPECT_EQ(textOf(value), "fr");
  p.traversal()->getAttribute(&value, p, AttrConfig::plainId());
  EXPECT_EQ(textOf(value), "x");
  // Both id configurations carry the same flag, yet the name decides: the element has id but no
  // xml:id, so the result is null.
  p.traversal()->getAttribute(&value, p, AttrConfig::xmlId());
  EXPECT_TRUE(value.isNull());
}

}  // namespace
}  // namespace mdom
