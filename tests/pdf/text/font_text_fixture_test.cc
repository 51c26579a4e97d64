// The page text of files written by font_text_fixtures.py, one a font kind
// that once gave no text although its page showed it, against pdftotext of
// the same file (the Japanese file against the text it draws).
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "../../test_io.h"
#include "../../fontscaler/test_support.h"
#include "../store/pdf_test_support.h"
#include "corpus_pages.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/program_cache.h"
#include "pdf/text/page_text_consumer.h"
#include "standard_font_files.h"

namespace quorrin::pdf::text {
namespace {

// `text` without the directional embeddings and overrides (U+202A to
// U+202E) pdftotext puts around right-to-left lines.
std::string withoutEmbeddings(std::string text) {
  for (size_t at = text.find("\xE2\x80"); at != std::string::npos; at = text.find("\xE2\x80", at)) {
    const auto c = static_cast<unsigned char>(at + 2 < text.size() ? text[at + 2] : 0);
    if (c >= 0xAA && c <= 0xAE) {
      text.erase(at, 3);
    } else {
      at += 3;
    }
  }
  return text;
}

class FontTextFixtureTest : public store::testing::StoreTestBase {
 protected:
  std::string engineText(const std::string& path) {
    open(testio::readFile(path));
    FontCache fonts(context);
    render::ProgramCache programs(context);
    return extractPageLines(*m_store, m_store->pages().pageDictionary(0), fonts, programs).utf8();
  }

  const testing::StandardFontFiles m_standardFonts;
};

TEST_F(FontTextFixtureTest, EachFontGivesTheTextItShows) {
  const std::string folder = testio::scratchPath("font_text_fixtures");
  std::istringstream names(mtext::cts::testing::runPythonScript(
      std::string(BOOKENGINE_TEST_DATA) + "/../pdf/text/font_text_fixtures.py", "'" + folder + "'"));
  // Japan1 CIDs read as the glyphs they are in the program: pdftotext and
  // mutool read them as the collection's characters.
  const std::string drawn = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE6\x9B\xB8";
  int files = 0;
  for (std::string name; names >> name; ++files) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name;
    const std::string peer = name == "japanese-identity-cid.pdf" ? drawn : withoutEmbeddings(testing::pdftotextPage(path, 1));
    EXPECT_NE(testing::normalised(peer, true), "");
    EXPECT_EQ(testing::normalised(engineText(path), true), testing::normalised(peer, true));
    std::remove(path.c_str());
  }
  EXPECT_EQ(files, 4) << "the fixture script failed";
  rmdir(folder.c_str());
}

}  // namespace
}  // namespace quorrin::pdf::text
