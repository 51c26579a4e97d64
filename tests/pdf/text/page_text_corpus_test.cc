// The page text of every corpus page against pdftotext's (reading order,
// without -layout), compared after white-space normalisation: runs of
// white space as one space, and once more without any white space. The
// pages known to differ are listed with the kind of their difference;
// every other page must agree.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "../../test_io.h"
#include "../store/corpus_files.h"
#include "../store/memory_source.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/store/store.h"
#include "pdf/text/page_text_consumer.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "standard_font_files.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::corpusPdfFiles;

// `text` with every run of white space (and no-break and ideographic
// spaces) as one space, none at the ends; `keepSpaces` false drops them all.
std::string normalised(const std::string& text, bool keepSpaces) {
  std::string out;
  bool space = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t skip = 0;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') skip = 1;
    if (c == 0xC2 && text.compare(i, 2, "\xC2\xA0") == 0) skip = 2;
    if (c == 0xE3 && text.compare(i, 3, "\xE3\x80\x80") == 0) skip = 3;
    if (skip > 0) {
      space = true;
      i += skip - 1;
      continue;
    }
    if (space && keepSpaces && !out.empty()) out += ' ';
    space = false;
    out += text[i];
  }
  return out;
}

std::string pdftotextPage(const std::string& path, int page) {
  return testio::runCommand("pdftotext -nopgbrk -enc UTF-8 -f " + std::to_string(page) + " -l " +
                            std::to_string(page) + " '" + path + "' - 2>/dev/null")
      .output;
}

// Pages ("folder/name.pdf:page") whose text differs from pdftotext's, by
// kind.
const std::map<std::string, const char*> kKnownDifferences = {
    // pdftotext adds the text of annotation appearances.
    {"pdf/annot-freetext.pdf:1", "annotation text"},
    {"pdf/annot-many-kinds-cjk.pdf:1", "annotation text"},
    {"pdf/annot-screen-multimedia.pdf:1", "annotation text"},
    // Right-to-left text: pdftotext reorders it between embedding marks.
    {"pdf/font-cid-truetype-arabic.pdf:1", "right-to-left order"},
    // Glyph names outside the glyph list: pdftotext takes the codes.
    {"pdf/font-type3-simple.pdf:1", "unnamed Type 3 glyphs"},
    // A space character of width 0: pdftotext drops it.
    {"pdf/pdf20-simple.pdf:1", "zero-width space"},
    // Lines of several columns or table cells in other than content order.
    {"pdf/shading-type5-lattice.pdf:1", "reading order"},
    {"pdf/transp-blendmodes.pdf:1", "reading order"},
    {"pdf/transp-knockout-groups.pdf:1", "reading order"},
    {"pdf/transp-knockout-groups.pdf:2", "reading order"},
    {"pdf/transp-knockout-groups.pdf:3", "reading order"},
    // Rotated text: pdftotext interleaves it with the horizontal lines.
    {"pdf/shading-type4-freeform.pdf:1", "rotated text"},
};

TEST(PageTextCorpusTest, PagesAgreeWithPdftotext) {
  if (testio::commandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  const testing::StandardFontFiles standardFonts;
  int pages = 0;
  int spaced = 0;
  int unspaced = 0;
  std::map<std::string, int> kinds;
  for (const std::string& name : corpusPdfFiles(BOOKENGINE_CORPUS_DIR)) {
    const std::string path = std::string(BOOKENGINE_CORPUS_DIR "/") + name;
    AppContext context;
    const std::string bytes = testio::readFile(path);
    RCPtr<BlockSource> source = store::testing::memorySource(context, bytes);
    store::FileSource description(static_cast<int64_t>(bytes.size()), false);
    store::Store document(*source, description);
    try {
      document.openFileStructure();
      if (!document.trailer().get("Encrypt").isNull() && !document.openSecurityHandler("Standard", "")) continue;
    } catch (const ErrorRecord&) {
      continue;
    }
    FontCache fonts(context);
    for (int32_t page = 0; page < document.pageCount() && page < 20; ++page) {
      const std::string want = pdftotextPage(path, page + 1);
      std::string got;
      try {
        got = extractPageLines(document, document.pageDictionary(page), fonts).utf8();
      } catch (const ErrorRecord& error) {
        got = "(raised " + std::to_string(error.code) + ")";
      }
      if (normalised(want, false).empty() && normalised(got, false).empty()) continue;
      ++pages;
      const bool sameText = normalised(got, false) == normalised(want, false);
      const bool sameWords = normalised(got, true) == normalised(want, true);
      unspaced += sameText;
      spaced += sameWords;
      const std::string key = name + ":" + std::to_string(page + 1);
      const auto known = kKnownDifferences.find(key);
      if (known == kKnownDifferences.end()) {
        EXPECT_EQ(normalised(got, true), normalised(want, true)) << key;
      } else {
        ++kinds[known->second];
      }
      if (!sameWords && std::getenv("PAGE_TEXT_DIFFS") != nullptr) {
        std::printf("%s page %d%s\n  got:  %.300s\n  want: %.300s\n", name.c_str(), page + 1,
                    sameText ? " (spaces)" : "", normalised(got, true).c_str(), normalised(want, true).c_str());
      }
    }
  }
  std::printf("%d pages with text: %d agree after white-space normalisation, %d without white space\n", pages,
              spaced, unspaced);
  for (const auto& [kind, count] : kinds) std::printf("  %s: %d\n", kind.c_str(), count);
  RecordProperty("pages", pages);
  RecordProperty("agreeing", spaced);
}

}  // namespace
}  // namespace quorrin::pdf::text

#endif
