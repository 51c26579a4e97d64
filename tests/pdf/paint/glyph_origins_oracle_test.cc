// The glyph origins the text layout gives the corpus text pages equal the
// show-glyph positions of `mutool trace` (x and y in the space the text
// matrix maps to, before the current matrix), glyph by glyph in content
// order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../store/pdf_test_support.h"
#include "pdf/content/content_consumer.h"
#include "pdf/content/content_parser.h"
#include "pdf/content/content_source.h"
#include "pdf/content/page_content_source.h"
#include "pdf/content/resource_lookup.h"
#include "pdf/fonts/font.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/text_layout.h"

namespace quorrin::pdf::render {
namespace {

struct Origin {
  float x;
  float y;
};

// Lays out every string the page shows as the rendering consumer does and
// keeps the glyph origins; paints nothing.
class OriginRecorder final : public content::ContentConsumer {
 public:
  OriginRecorder(const content::GStateFactory& factory, text::FontCache& fonts)
      : ContentConsumer(factory, 0), m_fonts(fonts) {}

  int setFont(float size, std::string_view name) override {
    const auto entry = content::findResource(state().resources->resources(), "Font", name);
    // A name missing from the Font resources leaves the previous font in place; the return value
    // is 1 either way.
    if (!entry) return 1;
    mutableState().font.ref = m_fonts.get(store::Dictionary(*entry));
    mutableState().fontSize = size;
    return 1;
  }
  int showText(const uint8_t* bytes, size_t length, float*) override {
    // Text in a missing or unusable font adds no origins, so if mutool traces glyphs for it the
    // test fails on the glyph count.
    if (const text::Font* font = usableFont()) {
      GlyphRun run;
      layoutString(run, *font->decoder(), state(), m_textMatrix, bytes, length);
      keep(run);
    }
    return 1;
  }
  int showTextArray(uint32_t count, const content::TextArrayElement* elements, float*) override {
    if (const text::Font* font = usableFont()) {
      GlyphRun run;
      layoutTextArray(run, *font->decoder(), state(), m_textMatrix, elements, count);
      keep(run);
    }
    return 1;
  }
  int isPathBoxVisible(const float*, bool) override { return 0; }
  int paintPath(content::RecordingReader&, int, const content::PathRange&, uint32_t) override { return 1; }
  int drawImageXObject(std::string_view) override { return 1; }
  int drawInlineImage(const ImageInfo&, const uint8_t*, size_t, size_t) override { return 1; }
  int paintShading(std::string_view) override { return 1; }
  int beginTextObject() override { return 1; }
  int endTextObject(content::RecordingReader&) override { return 1; }

  std::vector<Origin> origins;

 private:
  const text::Font* usableFont() const {
    // The cast holds because setFont stores what the text::FontCache returns in this reference;
    // another kind of object put there would be misread.
    const auto* font = static_cast<const text::Font*>(state().font.ref.get());
    return font != nullptr && font->usable() ? font : nullptr;
  }
  void keep(const GlyphRun& run) {
    // The origins of all strings go into one list in the order shown, which is what lets the test
    // pair them with mutool's by index alone.
    for (const GlyphRecord& g : run.glyphs) origins.push_back(Origin{g.startX, g.startY});
  }

  text::FontCache& m_fonts;
};

// The x and y of every <g> element of mutool trace's output for page 1. A
// run that both paints and clips (or fills and strokes) is traced once for
// each: a block of glyphs equal to the block before it is left out.
std::vector<Origin> traceOrigins(const std::string& path) {
  std::istringstream lines(testio::commandOutput("mutool trace '" + path + "' 1 2>/dev/null"));
  std::vector<Origin> origins;
  std::vector<Origin> block;
  std::vector<Origin> previous;
  // Exact comparison of floats works here because both blocks are parsed from decimal text of the
  // same tool; the tolerance belongs only to the comparison with the layout.
  const auto same = [](const std::vector<Origin>& a, const std::vector<Origin>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    }
    return true;
  };
  for (std::string line; std::getline(lines, line);) {
    const size_t g = line.find("<g ");
    if (g == std::string::npos) {
      if (line.find("</span>") != std::string::npos) {
        // A closing span ends a block. Each block is compared with the one just before it, whether
        // that one was kept or not: blocks A A B A give A B A, and three equal ones in a row give
        // one.
        if (!same(block, previous)) origins.insert(origins.end(), block.begin(), block.end());
        // The swap makes the finished block the predecessor of the next one and must follow the
        // comparison; the clear then empties the older block for reuse.
        previous.swap(block);
        block.clear();
      }
      continue;
    }
    // The space in the pattern keeps an attribute whose name merely ends in x or y from matching.
    // The offset of 4 skips the space, the letter, the equals sign and the quote, and stof stops
    // at the closing quote.
    const size_t x = line.find(" x=\"", g);
    const size_t y = line.find(" y=\"", g);
    if (x == std::string::npos || y == std::string::npos) continue;
    block.push_back(Origin{std::stof(line.substr(x + 4)), std::stof(line.substr(y + 4))});
  }
  return origins;
}

class GlyphOriginsOracleTest : public store::testing::StoreTestBase {};

#ifdef BOOKENGINE_CORPUS_DIR
TEST_F(GlyphOriginsOracleTest, CorpusTextAgreesWithMutoolTrace) {
  if (testio::commandOutput("command -v mutool").empty()) GTEST_SKIP() << "mutool is not installed";
  for (const char* name : {"font-truetype-libreoffice", "font-mmtype1", "font-cff-glyph_accent",
                           "font-opentype-embedded", "font-type3-simple", "font-cid-cff", "font-cid-truetype-arabic",
                           "cjk-vertical"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(BOOKENGINE_CORPUS_DIR) + "/pdf/" + name + ".pdf";
    const std::vector<Origin> want = traceOrigins(path);
    open(testio::readFile(path));
    text::FontCache fonts(context);
    const int32_t clip[4] = {0, 0, 1, 1};
    const content::GStateFactory factory(context, imaging::Matrix{}, clip);
    OriginRecorder recorder(factory, fonts);
    // mutool counts pages from 1 and pageDictionary from 0, so both sides read the first page.
    content::ContentParser parser(
        context, std::make_unique<store::PageContentSource>(*m_store, m_store->pages().pageDictionary(0)), nullptr);
    recorder.runParserWithState(parser);
    // The loop below indexes both lists with one counter, so equal lengths are required first; a
    // mismatch ends the whole test, including the files still to come.
    ASSERT_EQ(recorder.origins.size(), want.size());
    int off = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      const Origin& a = recorder.origins[i];
      const Origin& b = want[i];
      if (std::fabs(a.x - b.x) > 0.01f || std::fabs(a.y - b.y) > 0.01f) {
        // Every glyph that is off is counted, but only the first three of a file are reported,
        // which is enough to fail the test.
        if (off++ < 3) ADD_FAILURE() << "glyph " << i << " at " << a.x << "," << a.y << ", mutool " << b.x << "," << b.y;
      }
    }
    std::printf("%-28s %4zu glyph origins, %d off by more than 0.01\n", name, want.size(), off);
  }
}
#endif

}  // namespace
}  // namespace quorrin::pdf::render
