// The parsed sheets kept by their text and property table, within a byte
// budget.

#include "stylesheets/parsed_sheet_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/vector.h"
#include "style/style_sheet.h"
#include "vocabulary/vocabulary_style_sheets.h"

namespace xda {
namespace {

uft::Value parsed(ParsedSheetCache& cache, const std::string& text,
                  const css::PropertyTable* table = vocabularyPropertyTable()) {
  return cache.parse(text.data(), text.data() + text.size(), table);
}

size_t ruleCount(const uft::Value& sheet) {
  const css::StyleSheet* parsedSheet = css::StyleSheet::fromValue(sheet);
  return parsedSheet == nullptr ? 0 : uft::Vector::length(parsedSheet->rules);
}

TEST(ParsedSheetCacheTest, TheSameTextAndTableShareOneParse) {
  ParsedSheetCache cache;
  const uft::Value first = parsed(cache, "p { color: red } h1 { font-size: 2em }");
  EXPECT_EQ(ruleCount(first), 2u);
  EXPECT_TRUE(parsed(cache, "p { color: red } h1 { font-size: 2em }") == first);
  // Another text (a prefix of the kept one too) or another table parses anew.
  const uft::Value shorter = parsed(cache, "p { color: red }");
  EXPECT_FALSE(shorter == first);
  EXPECT_EQ(ruleCount(shorter), 1u);
  EXPECT_FALSE(parsed(cache, "p { color: red }", css::defaultPropertyTable()) == shorter);
  EXPECT_EQ(cache.sheetCount(), 3u);
  EXPECT_EQ(ruleCount(parsed(cache, "")), 0u);
}

TEST(ParsedSheetCacheTest, TheBudgetLetsTheLeastRecentlyUsedGo) {
  const std::string a = "a { color: red }", b = "b { color: blue }", c = "c { color: green }";
  // The first parses in a process also make what every later one shares
  // (its names): the probe measures a sheet parsed after those.
  ParsedSheetCache warmUp;
  for (const std::string* text : {&a, &b, &c}) (void)parsed(warmUp, *text);
  ParsedSheetCache probe;
  (void)parsed(probe, a);
  // Room for two sheets of this size, not three.
  ParsedSheetCache cache(probe.bytesUsed() * 5 / 2);
  const uft::Value keptA = parsed(cache, a);
  (void)parsed(cache, b);
  EXPECT_TRUE(parsed(cache, a) == keptA);  // a is now the most recent
  (void)parsed(cache, c);                  // b goes
  EXPECT_EQ(cache.sheetCount(), 2u);
  EXPECT_LE(cache.bytesUsed(), probe.bytesUsed() * 5 / 2);
  EXPECT_TRUE(parsed(cache, a) == keptA);
  // A sheet larger than the whole budget is parsed and not kept.
  std::string large;
  for (int i = 0; i < 200; ++i) large += "p.c" + std::to_string(i) + " { margin: 1px }";
  EXPECT_EQ(ruleCount(parsed(cache, large)), 200u);
  EXPECT_EQ(cache.sheetCount(), 2u);
  EXPECT_TRUE(parsed(cache, a) == keptA);
}

}  // namespace
}  // namespace xda
