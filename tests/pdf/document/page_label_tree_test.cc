/*
 * Checks the mapping between pages and their labels in both directions. The numeral functions are
 * tested alone first; the other tests open small generated files with different /PageLabels trees
 * and ask getPageName for a page's label and getPagePosition for a label's page. Pages count from
 * zero, and a label that names no page answers -1. Damage in a tree is expected in the document's
 * error list, while labels that merely cannot be formatted leave it empty.
 */
#include "pdf/document/page_label_tree.h"

#include <gtest/gtest.h>

#include <vector>

#include "document_test_support.h"
#include "pdf/document/page_label_numerals.h"

namespace empdf::testing {
namespace {

using namespace quorrin::pdf;

TEST(PageLabelNumeralsTest, FormatsAndParsesNumerals) {
  struct Case {
    char style;
    int32_t value;
    const char* text;
  };
  // Letters repeat instead of counting in base 26: 27 is 26 + 1, so "aa"; 53 is 2 * 26 + 1, so
  // "AAA". Fifteen letters are the most, so 390 (15 * 26) is the last value with a text. Roman
  // numerals end at 3888. Values out of range and unknown styles give "?", whereas zero in roman
  // or letters, and a missing style, give the empty text.
  const Case cases[] = {
      {'D', 7, "7"},
      {'D', -12, "-12"},
      {'r', 0, ""},
      {'r', 4, "iv"},
      {'r', 1999, "mcmxcix"},
      {'R', 3888, "MMMDCCCLXXXVIII"},
      {'R', 3889, "?"},
      {'r', -1, "?"},
      {'a', 1, "a"},
      {'a', 26, "z"},
      {'a', 27, "aa"},
      {'A', 53, "AAA"},
      {'a', 390, "zzzzzzzzzzzzzzz"},
      {'a', 391, "?"},
      {'a', 0, ""},
      {'X', 5, "?"},
      {'\0', 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.style) + std::to_string(c.value));
    EXPECT_EQ(formatNumeral(c.style, c.value), c.text);
  }
  EXPECT_EQ(parseLowerRomanNumeral("mcmxcix"), 1999);
  // The first three i add 1 each, the fourth stands before v and is subtracted: 3 - 1 + 5 = 7.
  EXPECT_EQ(parseLowerRomanNumeral("iiiiv"), 7);  // malformed sequences are read, not refused
  EXPECT_EQ(parseLowerRomanNumeral(""), 0);
  EXPECT_EQ(parseLowerRomanNumeral("MCM"), -1);
  EXPECT_EQ(parseLowerRomanNumeral(std::string(16, 'm')), -1);
  // Two equal letters mean one full round of 26 plus the letter's place: 26 + 2 = 28. Mixed
  // letters are refused.
  EXPECT_EQ(parseLetterLabel("bb"), 28);
  EXPECT_EQ(parseLetterLabel("ab"), -1);
  EXPECT_EQ(parseLetterLabel(std::string(16, 'a')), -1);
}

// Sixteen pages in nine ranges covering every style.
std::string labelledFile() {
  // Each number in /Nums is the first page of a range, which runs to the next key. /St is the
  // value of the range's first page, 1 where it is absent.
  return simpleFile(16, "/PageLabels 3 0 R", "",
                    {{3, "<< /Nums [0 << /S /r >> 4 << /S /D >> 6 << /S /A /St 27 >> 8 << /P (Appendix-) >>"
                         " 9 << /S /a /St 26 /P (x) >> 11 << /S /R /St 3888 >> 13 << /S /D /St -5 >>"
                         " 14 << /S /Q >> 15 << /S /r /St 0 >>] >>"}});
}

TEST(PageLabelsTest, NamesEveryPageByItsRange) {
  OpenedDocument opened(labelledFile());
  // Page 10 is the second of the range that starts at 26, so its value is 27 and its label "x" +
  // "aa". Page 12 would be 3889, past the roman limit, and page 14 has an unknown style; both
  // become "?".
  const char* names[] = {"i",  "ii", "iii", "iv", "1",  "2",  "AA", "BB", "Appendix-", "xz", "xaa",
                         "MMMDCCCLXXXVIII", "?", "-5", "?", ""};
  for (int page = 0; page < 16; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(textOf(opened.document->getPageName(page)), names[page]);
  }
  EXPECT_TRUE(opened.listed().empty());
}

TEST(PageLabelsTest, FindsThePageOfALabel) {
  OpenedDocument opened(labelledFile());
  struct Case {
    const char* label;
    double page;
  };
  // "v" would be the fifth page of the first range, but that range has only four. Case must match
  // the style, hence no "IV", and "aa" lacks the prefix of the range that uses small letters.
  const Case cases[] = {
      {"iv", 3},          {"1", 4},
      {"iii", 2},         {"2", 5},
      {"3", -1},          {"AA", 6},
      {"BB", 7},          {"AB", -1},
      {"aa", -1},         {"Appendix-", 8},  // a range without style: its first page by the prefix
      {"Appendix-1", -1}, {"xz", 9},
      {"xaa", 10},        {"MMMDCCCLXXXVIII", 11},
      {"-5", 13},         {"IV", -1},
      {"", 15},  // the last range names its page by the empty text
      {"v", -1},          {"AAAAAAAAAAAAAAAAAAAAA", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(opened.document->getPagePosition(dp::String(c.label)), c.page);
  }
}

TEST(PageLabelsTest, WithoutLabelsPagesAreNumberedFromOne) {
  OpenedDocument opened(simpleFile(3));
  EXPECT_EQ(textOf(opened.document->getPageName(0)), "1");
  // The fraction is cut off: 2.7 is page 2, the third page.
  EXPECT_EQ(textOf(opened.document->getPageName(2.7)), "3");
  struct Case {
    const char* label;
    double page;
  };
  // A leading plus is read, a trailing space is not. Digits that overflow find no page instead of
  // wrapping round to one.
  const Case cases[] = {{"1", 0}, {"+1", 0}, {"3", 2}, {"0", -1}, {"4", -1}, {"x", -1}, {"1 ", -1}, {"", -1},
                        {"99999999999999999999", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(opened.document->getPagePosition(dp::String(c.label)), c.page);
  }
}

TEST(PageLabelsTest, KidsLimitWhereTheirRangesAreAccepted) {
  OpenedDocument opened(simpleFile(
      16, "/PageLabels 3 0 R", "",
      {{3, "<< /Kids [4 0 R 5 0 R] >>"},
       {4, "<< /Limits [0 9] /Nums [0 << /S /D >>] >>"},
       {5, "<< /Limits [10 15] /Nums [10 << /S /r >>] >>"}}));
  // Both kids count from 1, so page 9 is "10" and page 11, the second page from key 10, is "ii".
  EXPECT_EQ(textOf(opened.document->getPageName(9)), "10");
  EXPECT_EQ(textOf(opened.document->getPageName(11)), "ii");
  EXPECT_EQ(opened.document->getPagePosition(dp::String("10")), 9);
  EXPECT_EQ(opened.document->getPagePosition(dp::String("13")), -1);  // page 12 lies outside [0, 9]
  EXPECT_EQ(opened.document->getPagePosition(dp::String("ii")), 11);
}

// Limits bound the keys of a kid, not its pages: the last range of a kid
// runs on to the next kid's first key, the document's last range to its end.
TEST(PageLabelsTest, RangesRunPastTheirKidsLimits) {
  OpenedDocument opened(simpleFile(12, "/PageLabels 3 0 R", "",
                                   {{3, "<< /Kids [4 0 R 5 0 R] >>"},
                                    {4, "<< /Limits [0 4] /Nums [0 << /S /r >> 4 << /P (blank) >>] >>"},
                                    {5, "<< /Limits [6 9] /Nums [6 << /S /D /St 3 >> 9 << /S /D /P (A-) >>] >>"}}));
  const char* names[] = {"i", "ii", "iii", "iv", "blank", "blank", "3", "4", "5", "A-1", "A-2", "A-3"};
  for (int page = 0; page < 12; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(textOf(opened.document->getPageName(page)), names[page]);
  }
  struct Case {
    const char* label;
    double page;
  };
  // "blank" names pages 4 and 5, and the first is answered. "6" would be page 9, where the next
  // range begins; "2" lies below the /St of 3; "A-4" would be page 12, past the end.
  const Case cases[] = {{"iv", 3}, {"v", -1}, {"blank", 4}, {"3", 6},    {"5", 8},
                        {"6", -1}, {"2", -1}, {"A-1", 9},   {"A-3", 11}, {"A-4", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(opened.document->getPagePosition(dp::String(c.label)), c.page);
  }
}

// Pages no range labels are named by their numbers, and those names find
// them again.
TEST(PageLabelsTest, PagesNoRangeLabelsAreFoundByTheirNumbers) {
  struct Case {
    const char* tree;
    std::vector<const char*> names;
  };
  // In the last case the first key is 2, so pages 0 and 1 keep plain numbers while the range
  // itself starts at 1.
  const Case cases[] = {{"<< /Nums [] >>", {"1", "2", "3", "4"}},
                        {"<< >>", {"1", "2", "3", "4"}},
                        {"<< /Nums [2 << /S /D /P (A-) >>] >>", {"1", "2", "A-1", "A-2"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    OpenedDocument opened(simpleFile(4, "/PageLabels 3 0 R", "", {{3, c.tree}}));
    for (int page = 0; page < 4; ++page) {
      EXPECT_EQ(textOf(opened.document->getPageName(page)), c.names[page]) << page;
      EXPECT_EQ(opened.document->getPagePosition(dp::String(c.names[page])), page);
    }
    EXPECT_EQ(opened.document->getPagePosition(dp::String("5")), -1);
  }
}

TEST(PageLabelsTest, CyclicKidsEndWithAWarning) {
  // Object 3 is its own kid, so following the kids never reaches a /Nums array.
  OpenedDocument opened(simpleFile(2, "/PageLabels 3 0 R", "", {{3, "<< /Limits [0 10] /Kids [3 0 R] >>"}}));
  EXPECT_EQ(textOf(opened.document->getPageName(0)), "?");
  EXPECT_EQ(opened.document->getPagePosition(dp::String("1")), -1);
  // Each call lists its own warning, in call order, naming the method that met the loop.
  EXPECT_EQ(opened.listed(), (std::vector<std::string>{
                                 "W_PDF_ZR_DOC_EXCEPTION file:///test/doc.pdf PDFDocument::getPageName quorrin_runtime 2",
                                 "W_PDF_ZR_DOC_EXCEPTION file:///test/doc.pdf PDFDocument::getPagePosition "
                                 "quorrin_runtime 2"}));
}

}  // namespace
}  // namespace empdf::testing
