/*
 * Tests two passes that rewrite a run's characters in place: case conversion, which can also add
 * items, and the move of symbol font characters into the private use range. Each test prepares
 * items with locales, forms or fonts, runs the pass over a range and compares the resulting codes.
 */
#include "text/case_and_symbol_passes.h"

#include <gtest/gtest.h>

#include <vector>

#include "opentype_test_support.h"
#include "text/locale_record.h"
#include "text/text_run.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;

V caseForms(const TextRun* run) {
  V out;
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) {
    out.push_back(TextRun::itemCaseTransform(run, i));
  }
  return out;
}

TEST(CaseTransform, CharactersAndCaseForms) {
  struct Case {
    const char* what;
    V codes;
    const char* language;
    int32_t mode;
    V want;
    V forms;
  };
  const Case kCases[] = {
      {"upper case: sharp s becomes two items", {'a', 0xDF}, "en", 1, {'A', 'S', 'S'}, {2, 2, 2}},
      {"small capitals: only what changes", {'A', 'b'}, "en", 3, {'A', 'B'}, {0, 3}},
      {"Turkic casing from the locale", {'i'}, "tr", 1, {0x130}, {2}},
      {"other locales: plain i", {'i'}, "en", 1, {'I'}, {2}},
      {"lower case clears the forms", {'A', 'B'}, "en", 2, {'a', 'b'}, {0, 0}},
      {"an unknown mode keeps the characters", {'a'}, "en", 9, {'a'}, {0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TextRun* run = runOfCodes(c.codes);
    int32_t n = TextRun::itemCount(run);
    for (int32_t i = 0; i < n; ++i) {
      // The item's object carries the locale that selects the casing rules; the cast is there
      // because the setter takes a non-const pointer.
      TextRun::setItemObject(run, i, const_cast<LocaleRecord*>(parseLocaleTag(c.language)));
      // Starting from 3 makes clearing visible: under small capitals the unchanged A drops to 0,
      // while b, which becomes B, ends at 3.
      TextRun::setItemCaseTransform(run, i, 3);
    }
    // The result takes in added items: two codes go in and 3 comes back for the sharp s.
    EXPECT_EQ(applyCaseTransform(run, 0, n, c.mode), int32_t(c.want.size()));
    EXPECT_EQ(itemCodes(run), c.want);
    EXPECT_EQ(caseForms(run), c.forms);
    TextRun::destroy(run);
  }
  TextRun* run = runOfCodes({'a'});
  TextRun::setItemCaseTransform(run, 0, 3);
  EXPECT_EQ(applyCaseTransform(run, 0, 1, 0), 1);
  EXPECT_EQ(caseForms(run), (V{3}));  // mode 0 touches nothing
  TextRun::destroy(run);
}

TEST(SymbolCharacters, MovedIntoThePrivateUseRange) {
  testing::OpenedFont symbol{testing::fixturePath("symbol_fixture.ttf")};
  testing::OpenedFont plain{testing::fixturePath("shaping_fixture.ttf")};
  ASSERT_NE(symbol.font, nullptr);
  ASSERT_NE(plain.font, nullptr);
  // A moves to U+F041; B is mapped as it is; above U+00FF nothing moves;
  // a font with an ordinary map keeps its characters.
  TextRun* run = runOfCodes({'A', 'B', 0x3A9, 'A', 'A'});
  for (int32_t i = 0; i < 4; ++i) TextRun::setItemFont(run, i, symbol.font);
  TextRun::setItemFont(run, 3, plain.font);
  // Wraps the last A in a run of its own, so the pass must descend to reach it; its font is
  // therefore set on the nested item.
  TextRun::nestRange(run, 4, 5);
  TextRun* nested = TextRun::nestedRun(run, 4);
  TextRun::setItemFont(nested, 0, symbol.font);
  mapSymbolCharacters(run, 0, 5);
  // Item 4 is compared with itself because only its nested content matters, and that is checked
  // next.
  EXPECT_EQ(itemCodes(run), (V{0xF041, 'B', 0x3A9, 'A', TextRun::itemCode(run, 4)}));
  EXPECT_EQ(itemCodes(nested), (V{0xF041}));
  TextRun::destroy(run);
}

}  // namespace
}  // namespace mtext::cts
