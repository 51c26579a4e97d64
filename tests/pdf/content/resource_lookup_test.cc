/*
 * Checks how named resources are found, both by the lookup that raises code 2 and by the one that
 * returns empty, and which resources a nested content uses. Resource dictionaries are parsed from
 * literals, with null standing for no resources at all.
 */
#include "pdf/content/resource_lookup.h"

#include <gtest/gtest.h>

#include "../store/pdf_test_support.h"
#include "runtime/app_context.h"

namespace quorrin::pdf::content {
namespace {

using store::testing::parseObject;
using store::testing::raisedCode;

class ResourceLookupTest : public ::testing::Test {
 protected:
  // Null gives an empty optional, which is not the same as an empty dictionary: only the former
  // lets nested contents fall back.
  store::OptionalObject<store::Dictionary> resources(const char* text) {
    if (text == nullptr) return std::nullopt;
    return store::Dictionary(parseObject(context, text));
  }
  AppContext context;
};

TEST_F(ResourceLookupTest, RequiredLookupsRaiseAndOptionalOnesComeBackEmpty) {
  // Each row with entries repeats them under both categories, so one name tests both lookups. A
  // null entry counts as absent. The number 3 is found by the optional lookup, which doesn't check
  // its type, but raises in the required one.
  const struct {
    const char* resources;  // null: none
    const char* name;
    int required;           // the raised code, or -1 and a dictionary
    bool found;
  } cases[] = {
      {"<< /ExtGState << /GS0 << /LW 2 >> >> /Properties << /GS0 << /LW 2 >> >> >>", "GS0", -1, true},
      {"<< /ExtGState << /GS0 << /LW 2 >> >> /Properties << /GS0 << /LW 2 >> >> >>", "GS1", 2, false},
      {"<< /ExtGState << /GS0 null >> /Properties << /GS0 null >> >>", "GS0", 2, false},
      {"<< /ExtGState << /GS0 3 >> /Properties << /GS0 3 >> >>", "GS0", 2, true},
      {"<< /ExtGState 3 /Properties 3 >>", "GS0", 2, false},
      {"<< >>", "GS0", 2, false},
      {nullptr, "GS0", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resources != nullptr ? c.resources : "(none)");
    auto scope = resources(c.resources);
    EXPECT_EQ(raisedCode([&] { (void)lookupResourceDictionary(scope, "ExtGState", c.name); }), c.required);
    // A category that is itself no dictionary, as in /Properties 3, comes back empty here without
    // raising.
    EXPECT_EQ(findResource(scope, "Properties", c.name).has_value(), c.found);
  }
}

TEST_F(ResourceLookupTest, NestedContentsFallBackOnlyWithoutResourcesOfTheirOwn) {
  auto page = resources("<< /Font << /F1 << >> >> >>");
  store::Dictionary without(parseObject(context, "<< /Subtype /Form >>"));
  // An empty /Resources still counts as the form's own and hides the page's F1.
  store::Dictionary empty(parseObject(context, "<< /Subtype /Form /Resources << >> >>"));
  EXPECT_TRUE(findResource(nestedResources(without, page), "Font", "F1"));
  EXPECT_FALSE(findResource(nestedResources(empty, page), "Font", "F1"));
  EXPECT_FALSE(nestedResources(without, std::nullopt));
}

}  // namespace
}  // namespace quorrin::pdf::content
