// Every font pdffonts lists for the corpus PDFs loads, and its name, kind,
// encoding, embedding, subset tag and ToUnicode agree with pdffonts; every
// glyph `mutool trace` shows is a glyph the font's decoder selects for some
// code, with the same advance (through Widths, W, W2 or FontMatrix), for
// the fonts with programs of their own.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "../store/corpus_files.h"
#include "font_listing.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::corpusPdfFiles;
using store::testing::corpusTestName;
using store::testing::manifestPassword;
using store::testing::peerPassword;

// The corpus files in which pdffonts lists no font (pictures, shadings,
// JBIG2 pages, a page of an annotation only): left out of the table, so
// that a skip there means a missing tool. FilesWithoutFonts holds them to
// it.
const std::set<std::string> kFilesWithoutFonts = {
    "pdf/enc-pdfjs-issue3371-aes-jbig2-jpx.pdf",
    "pdf/img-ccitt-inline.pdf",
    "pdf/img-ccitt.pdf",
    "pdf/img-dct-cmyk.pdf",
    "pdf/img-flate-png-predictors.pdf",
    "pdf/img-inline-qpdf.pdf",
    "pdf/img-jpx-smaskindata.pdf",
    "pdf/img-jpx.pdf",
    "pdf/img-lzw.pdf",
    "pdf/nav-page-labels.pdf",
    "pdf/pdf20-utf8-string-annotation.pdf",
    "pdf/shading-type1-function.pdf",
    "pdf/shading-type6-coons.pdf",
    "pdf/shading-type7-tensor.pdf",
    "pdf/shading-types-2-3-6-7.pdf",
    "pdf/transp-group.pdf",
    "pdf/transp-smask-alpha-bc.pdf",
    "jbig2/jbig2-globals-ubc-042_10.pdf",
    "jbig2/jbig2-globals-ubc-042_11.pdf",
    "jbig2/jbig2-globals-ubc-amb_1.pdf",
    "jbig2/pdfjs-bitmap-composite-and-xnor.pdf",
    "jbig2/pdfjs-bitmap-composite-or-xor-replace.pdf",
    "jbig2/pdfjs-bitmap-halftone-10bpp-mmr.pdf",
    "jbig2/pdfjs-bitmap-halftone-grid.pdf",
    "jbig2/pdfjs-bitmap-halftone.pdf",
    "jbig2/pdfjs-bitmap-initially-unknown-size.pdf",
    "jbig2/pdfjs-bitmap-mmr.pdf",
    "jbig2/pdfjs-bitmap-p32-eof.pdf",
    "jbig2/pdfjs-bitmap-randomaccess.pdf",
    "jbig2/pdfjs-bitmap-refine-template1-tpgron.pdf",
    "jbig2/pdfjs-bitmap-refine.pdf",
    "jbig2/pdfjs-bitmap-stripe-last-implicit.pdf",
    "jbig2/pdfjs-bitmap-symbol-symhuff-texthuff.pdf",
    "jbig2/pdfjs-bitmap-symbol-symhuffcustom-texthuffcustom.pdf",
    "jbig2/pdfjs-bitmap-symbol-textrefine.pdf",
    "jbig2/pdfjs-bitmap-symbol-texttranspose.pdf",
    "jbig2/pdfjs-bitmap-symbol.pdf",
    "jbig2/pdfjs-bitmap-template1.pdf",
    "jbig2/pdfjs-bitmap-template3-customat-tpgdon.pdf",
};

std::vector<std::string> filesWithFonts() {
  std::vector<std::string> files;
  for (const std::string& file : corpusPdfFiles(BOOKENGINE_CORPUS_DIR)) {
    if (kFilesWithoutFonts.count(file) == 0) files.push_back(file);
  }
  return files;
}

class FontCorpusTest : public ::testing::TestWithParam<std::string> {
 protected:
  // The file's fonts beside pdffonts', encrypted files opened with their
  // passwords.
  testing::PdffontsComparison compare(const std::string& path,
                                      const std::function<void(store::Store&, FontCache&)>& more = {}) {
    return testing::compareWithPdffonts(context, path, manifestPassword(BOOKENGINE_CORPUS_DIR, GetParam()),
                                        peerPassword(BOOKENGINE_CORPUS_DIR, GetParam()), more);
  }
  AppContext context;
};

TEST(FontCorpusFilesTest, FilesWithoutFonts) {
  if (testio::commandOutput("command -v pdffonts").empty()) GTEST_SKIP() << "pdffonts is not installed";
  for (const std::string& file : kFilesWithoutFonts) {
    const std::string path = std::string(BOOKENGINE_CORPUS_DIR "/") + file;
    const testio::CommandResult listing = testio::runCommand(
        "pdffonts -upw '" + peerPassword(BOOKENGINE_CORPUS_DIR, file) + "' '" + path + "' 2>/dev/null");
    EXPECT_EQ(listing.status, 0) << file;
    EXPECT_EQ(testing::parsePdffonts(listing.output).size(), 0u) << file << " has fonts: it belongs in the table";
  }
}

TEST_P(FontCorpusTest, FontsAgreeWithPdffonts) {
  const testing::PdffontsComparison result = compare(std::string(BOOKENGINE_CORPUS_DIR "/") + GetParam());
  if (!result.skipped.empty()) GTEST_SKIP() << result.skipped;
  for (const std::string& difference : result.differences) ADD_FAILURE() << difference;
}

// The glyphs (numbers, or names of name-keyed programs) and advances of the
// spans of `mutool trace`, by font name.
std::map<std::string, std::set<std::pair<std::string, float>>> tracedGlyphs(const std::string& path,
                                                                            const std::string& password) {
  std::map<std::string, std::set<std::pair<std::string, float>>> glyphs;
  const testio::CommandResult trace =
      testio::runCommand("mutool trace -p '" + password + "' '" + path + "' 2>/dev/null");
  EXPECT_EQ(trace.status, 0) << "mutool trace failed";
  std::istringstream in(trace.output);
  std::string font;
  auto attribute = [](const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=\"");
    if (at == std::string::npos) return std::string();
    const size_t begin = at + name.size() + 3;
    return line.substr(begin, line.find('"', begin) - begin);
  };
  for (std::string line; std::getline(in, line);) {
    if (line.find("<span ") != std::string::npos) font = attribute(line, "font");
    if (line.find("<g ") == std::string::npos) continue;
    const std::string glyph = attribute(line, "glyph");
    const std::string advance = attribute(line, "adv");
    if (!glyph.empty() && !advance.empty()) glyphs[font].insert({glyph, std::stof(advance)});
  }
  return glyphs;
}

// Every glyph and advance the font's decoder gives for one- and two-byte
// codes, by selector (CIDs of CID-keyed programs) and by name when the
// program names its glyphs (Type 3 glyphs by their code, as mutool names
// them).
std::multimap<std::string, float> decodedGlyphs(const Font& font) {
  std::multimap<std::string, float> glyphs;
  TransientHeapMark mark(font.context().transientHeap());
  const char* const* names = font.program() != nullptr ? font.program()->getGlyphNames() : nullptr;
  const uint32_t named = names != nullptr ? font.program()->getGlyphCount() : 0;
  const bool vertical = font.decoder()->isVertical();
  const uint32_t codes = font.kind() == Font::Kind::kType0 ? 65536 + 256 : 256;
  for (uint32_t n = 0; n < codes; ++n) {
    const bool oneByte = font.kind() != Font::Kind::kType0 || n >= 65536;
    const uint8_t bytes[2] = {static_cast<uint8_t>(oneByte ? n - (n >= 65536 ? 65536 : 0) : n >> 8),
                              static_cast<uint8_t>(n)};
    const uint8_t* cursor = bytes;
    GlyphInfo info;
    font.decoder()->decodeNext(cursor, bytes + (oneByte ? 1 : 2), info);
    const uint32_t glyph = font.kind() == Font::Kind::kType3 ? bytes[0] : info.glyph;
    const float advance = vertical ? -info.verticalAdvance : info.advance;
    glyphs.insert({std::to_string(glyph), advance});
    if (glyph < named && names[glyph] != nullptr) glyphs.insert({names[glyph], advance});
  }
  return glyphs;
}

TEST_P(FontCorpusTest, AdvancesAgreeWithMutoolTrace) {
  const std::string path = std::string(BOOKENGINE_CORPUS_DIR "/") + GetParam();
  if (testio::commandOutput("command -v mutool").empty()) GTEST_SKIP() << "mutool is not installed";
  const std::string password = peerPassword(BOOKENGINE_CORPUS_DIR, GetParam());
  // A file whose fonts show no glyph (a font listed but not used) compares
  // none.
  const auto traced = tracedGlyphs(path, password);
  int compared = 0;
  const testing::PdffontsComparison result =
      compare(path, [&](store::Store& document, FontCache& cache) {
        for (const testing::ListedFont& listed : testing::parsePdffonts(
                 testio::runCommand("pdffonts -upw '" + password + "' '" + path + "' 2>/dev/null").output)) {
          auto shown = traced.find(listed.name == "[none]" ? "Unnamed-T3" : listed.name);
          if (shown == traced.end()) continue;
          RCPtr<Font> font = cache.get(store::Dictionary(document.resolveReference(listed.reference)));
          // Left out: MMType1 fonts, which mutool advances by the program's
          // default instance, not by Widths; and fonts without a program of
          // their own, whose codes outside Widths mutool advances by its
          // stand-in face, not by MissingWidth.
          if (!font->usable() || font->dictionary().get("Subtype").isName("MMType1") ||
              (!font->embedded() && !font->isType3())) {
            continue;
          }
          const std::multimap<std::string, float> ours = decodedGlyphs(*font);
          for (const auto& [glyph, advance] : shown->second) {
            auto [first, last] = ours.equal_range(glyph);
            bool found = false;
            for (auto it = first; it != last && !found; ++it) found = std::fabs(it->second - advance) < 1e-3f;
            EXPECT_TRUE(found) << listed.name << " glyph " << glyph << " advance " << advance;
            ++compared;
          }
        }
      });
  if (!result.skipped.empty()) GTEST_SKIP() << result.skipped;
  RecordProperty("glyphs", compared);
}

INSTANTIATE_TEST_SUITE_P(Corpus, FontCorpusTest, ::testing::ValuesIn(filesWithFonts()),
                         [](const auto& info) { return corpusTestName(info.param); });

}  // namespace
}  // namespace quorrin::pdf::text

#endif
