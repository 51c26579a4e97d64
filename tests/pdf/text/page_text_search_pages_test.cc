// Search and reading over the text of a real page: a word broken with a
// hyphen at a line end, in a standard font.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../store/pdf_test_support.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/program_cache.h"
#include "pdf/text/page_text_consumer.h"
#include "pdf/text/page_text_search.h"
#include "pdf/text/text_selection.h"
#include "pdf/text/text_units.h"
#include "standard_font_files.h"

namespace quorrin::pdf::text {
namespace {

// Builds a small one-page PDF in memory, extracts its lines with fresh font and program caches,
// and runs search, range text, range boxes and word iteration over the result. page() has to run
// before pdftotext(), because it stores the file's bytes that pdftotext() later writes to disk.
// The lines it returns feed find() and the iterator, so their character ordinals can be compared
// with one another.
class TextSearchPagesTest : public store::testing::StoreTestBase {
 protected:
  // One page of Helvetica lines, 14 units apart.
  PageLines page(const std::vector<std::string>& lines) {
    std::string content = "BT /H 12 Tf 72 700 Td 14 TL";
    // The ' operator moves down by TL before it shows its string, so the first line sits at 686,
    // not 700. Lines go in unescaped, so they must hold no backslash or unbalanced parenthesis.
    for (const std::string& line : lines) content += " (" + line + ") '";
    content += " ET";
    store::testing::PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R "
                  "/Resources << /Font << /H 5 0 R >> >> >>");
    pdf.object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    pdf.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    m_bytes = pdf.classic("/Root 1 0 R");
    open(m_bytes);
    FontCache fonts(context);
    render::ProgramCache programs(context);
    return extractPageLines(*m_store, m_store->pages().pageDictionary(0), fonts, programs);
  }

  // The flags go both to the pattern, which they fold, and to the request, so the two agree. Any
  // status other than kFound gives nullopt.
  std::optional<TextMatch> find(const PageLines& lines, const std::string& text, uint32_t flags) {
    SearchRequest request;
    request.pattern = buildSearchPattern(text, flags);
    request.flags = flags;
    request.end = {0, TextPosition::kPageEnd};
    TextMatch found;
    const SearchStatus status = searchText(context,
        request, 1, [&](int32_t) { return newCounted<CachedPageText>(context, lines); }, [] { return true; },
        found);
    if (status != SearchStatus::kFound) return std::nullopt;
    return found;
  }

  // pdftotext's text of the last page built.
  std::string pdftotext() {
    const std::string file = testio::scratchPath("text_search_page.pdf");
    testio::writeFile(file, m_bytes);
    return testio::commandOutput("pdftotext -enc UTF-8 '" + file + "' - 2>/dev/null");
  }

  const testing::StandardFontFiles m_fonts;
  std::string m_bytes;
};

TEST_F(TextSearchPagesTest, AWordBrokenAtALineEndIsFoundAndReadWhole) {
  // A line no shorter than the next (a shorter one would end its
  // paragraph).
  const PageLines lines = page({"we can all co-", "operate here"});
  ASSERT_EQ(lines.lines.size(), 2u);
  EXPECT_EQ(lines.utf8(), "we can all cooperate here\n");
  // pdftotext joins the word too.
  if (!testio::commandOutput("command -v pdftotext").empty()) {
    // The expected text is 26 bytes long with its newline; the cut drops the form feed pdftotext
    // writes after a page.
    EXPECT_EQ(pdftotext().substr(0, 26), "we can all cooperate here\n");
  }
  // Without kSearchMatchCase the capital C folds to lower case and still matches.
  const std::optional<TextMatch> joined = find(lines, "Cooperate", kSearchWholeWords);
  const std::optional<TextMatch> hyphenated = find(lines, "co-operate", 0);
  ASSERT_TRUE(joined && hyphenated);
  // "we can all " takes ordinals 0 to 10, so the word starts at 11 whether or not the pattern
  // spells the hyphen.
  EXPECT_EQ(joined->start.ordinal, 11u);
  EXPECT_EQ(hyphenated->start.ordinal, 11u);
  EXPECT_EQ(joined->end.ordinal, hyphenated->end.ordinal);
  const PageCharacters chars(lines);
  std::string text;
  appendRangeText(chars, joined->start.ordinal, joined->end.ordinal, text);
  EXPECT_EQ(text, "cooperate");
  // One box for each line the word touches: "co-" and "operate".
  EXPECT_EQ(rangeBoxes(chars, joined->start.ordinal, joined->end.ordinal).size(), 2u);
  EXPECT_FALSE(find(lines, "all cooperate", kSearchMatchCase | kSearchWholeWords) == std::nullopt);

  TextUnitIterator units(context, 1, [&](int32_t) { return newCounted<CachedPageText>(context, lines); }, {0, 0});
  constexpr uint32_t kWords = kUnitGroupLetters | kUnitSkipWhiteSpace | kUnitSkipPunctuation;
  EXPECT_EQ(units.next(kWords), "we");
  EXPECT_EQ(units.next(kWords), "can");
  EXPECT_EQ(units.next(kWords), "all");
  EXPECT_EQ(units.next(kWords), "cooperate");
  EXPECT_EQ(units.next(kWords), "here");
  EXPECT_EQ(units.next(kWords), std::nullopt);
  // Running off the end leaves the iterator after the last word, so stepping back gives "here"
  // again.
  EXPECT_EQ(units.previous(kWords), "here");
  EXPECT_EQ(units.previous(kWords), "cooperate");
}

}  // namespace
}  // namespace quorrin::pdf::text
