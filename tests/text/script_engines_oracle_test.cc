// Whole words of every script engine through the shaping pass against
// hb-shape with real fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "opentype_test_support.h"
#include "text/bidi_levels.h"
#include "text/property_resolution.h"
#include "text/shaping_pass.h"
#include "text/text_run.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;

// Glyph ids of whole words through the shaping pass equal hb-shape's with
// the engine's features forced on and the rest off.
struct OracleCase {
  const char* font;
  const char* script;  // hb-shape's script
  // Goes to hb-shape only, as does the script: the run is never told either, so a change here
  // alters the expected glyphs and not what the engine does.
  const char* features;
  std::vector<const char*> words;
  // Turns on two steps that belong together: resolving bidi levels before shaping, and reversing
  // the engine's glyphs before the comparison. Rows that leave it out get false.
  bool rightToLeft = false;  // hb-shape answers in visual order
};

// A skip in here returns from this function only, so the calling loop still goes on to the next
// script. The test is then reported as skipped unless some other script fails, since a failure
// outranks a skip.
void expectGlyphsOfHbShape(const OracleCase& c) {
  testing::OpenedFont font(c.font);
  if (font.font == nullptr) GTEST_SKIP() << c.font << " is not installed";
  for (const char* word : c.words) {
    V expected = testing::oracleGlyphs(c.font, word, c.features, c.script);
    // An empty answer is taken to mean that the tool is missing. The check comes before the run is
    // created, so the early return has no run to destroy.
    if (expected.empty()) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) is not installed";
    std::string text = word;
    int32_t status = 0;
    TextRun* run = TextRun::create(heapClient(), &status, 0);
    // The range is in bytes, from 0 to text.size(), while the steps below count items. A character
    // of these scripts takes two or three bytes in UTF-8, so the two numbers differ and can't be
    // swapped.
    TextRun::appendText(run, text.data(), 0, int32_t(text.size()), nextUtf8, 0);
    if (c.rightToLeft) resolveBidiLevels(run, TextRun::itemCount(run));
    resolveCharacterProperties(run, 0, TextRun::itemCount(run));
    // Scaling by the units per em sets the size to one unit per font unit. Just glyph ids are
    // compared below, so this test doesn't cover advances or mark positions.
    float em = float(Font::unitsPerEm(font.font));
    // Font and scale are kept per item, so they are set on the whole run before shapeItems is
    // called.
    for (int32_t k = 0; k < TextRun::itemCount(run); ++k) {
      TextRun::setItemFont(run, k, font.font);
      TextRun::setItemScale(run, k, em);
    }
    // Shaping replaces the character codes with glyph ids in the same items and can change their
    // number, as when a ligature forms. Read the codes and the item count again after this call
    // instead of keeping earlier values.
    shapeItems(run, 0, TextRun::itemCount(run), nullptr, 0);
    V glyphs = itemCodes(run);
    // The run stays in logical order, first letter first, while hb-shape lists the leftmost glyph
    // first. Glyphs 10, 11, 12 of a word thus become 12, 11, 10. Reversing the whole list is
    // enough just because each of these words runs in a single direction; a word mixed with digits
    // would need real reordering.
    if (c.rightToLeft) std::reverse(glyphs.begin(), glyphs.end());
    // EXPECT rather than ASSERT: an ASSERT would return at the first mismatch, leaving the run
    // undestroyed and the remaining words unchecked.
    EXPECT_EQ(glyphs, expected) << word;
    // The run keeps its own error code, so a failure that happens to leave the right glyphs still
    // shows. It has to be read before the run is destroyed.
    EXPECT_EQ(TextRun::errorCode(run), 0) << word;
    TextRun::destroy(run);
  }
}

// hb-shape applies the script's own features by syllable position: forcing
// one on every glyph would change its reordering, so they keep its
// defaults, and of the general features those the engine applies too.
constexpr const char* kScriptFeatures = "+ccmp,+locl,+rlig,+liga,+clig";

// Words with conjuncts, rephs, split and pre-base vowel signs, joining
// forms and decomposed vowels in each script the engines serve.
TEST(ScriptEnginesOracle, AgreesWithHbShape) {
  // Two rows don't use kScriptFeatures: Tibetan drops rlig, liga and clig for abvs, blws, abvm and
  // blwm, and Arabic adds calt. Arabic and Hebrew end with true for the right-to-left flag, which
  // a new row for such a script needs too.
  const OracleCase kCases[] = {
      {"/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf", "deva", kScriptFeatures,
       {"\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", "\xE0\xA4\x95\xE0\xA4\xBF",
        "\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\x95\xE0\xA4\xBF",
        "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80",
        "\xE0\xA4\xA7\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAE", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB0",
        "\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA5\x80",
        "\xE0\xA4\xB5\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xAE", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF"}},
      {"/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf", "beng", kScriptFeatures, {"\xE0\xA6\xAC\xE0\xA6\xBE\xE0\xA6\x82\xE0\xA6\xB2\xE0\xA6\xBE", "\xE0\xA6\x95\xE0\xA6\xB0\xE0\xA7\x8D\xE0\xA6\xAE", "\xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xB7", "\xE0\xA6\x95\xE0\xA7\x8B", "\xE0\xA6\xAA\xE0\xA7\x8D\xE0\xA6\xB0", "\xE0\xA6\xAD\xE0\xA6\xBE\xE0\xA6\xB7\xE0\xA6\xBE"}},
      {"/usr/share/fonts/truetype/noto/NotoSansTamil-Regular.ttf", "taml", kScriptFeatures, {"\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D", "\xE0\xAE\x95\xE0\xAF\x8A", "\xE0\xAE\x95\xE0\xAF\x8D\xE0\xAE\xB7", "\xE0\xAE\x95\xE0\xAF\x88"}},
      {"/usr/share/fonts/truetype/noto/NotoSansKannada-Regular.ttf", "knda", kScriptFeatures, {"\xE0\xB2\x95\xE0\xB2\xA8\xE0\xB3\x8D\xE0\xB2\xA8\xE0\xB2\xA1", "\xE0\xB2\x95\xE0\xB3\x8A", "\xE0\xB2\xB0\xE0\xB3\x8D\xE0\xB2\x95", "\xE0\xB2\x95\xE0\xB3\x8D\xE0\xB2\xAF"}},
      {"/usr/share/fonts/truetype/noto/NotoSansTelugu-Regular.ttf", "telu", kScriptFeatures, {"\xE0\xB0\xA4\xE0\xB1\x86\xE0\xB0\xB2\xE0\xB1\x81\xE0\xB0\x97\xE0\xB1\x81", "\xE0\xB0\x95\xE0\xB1\x8D\xE0\xB0\xB7", "\xE0\xB0\x95\xE0\xB1\x88", "\xE0\xB0\xB0\xE0\xB1\x8D\xE0\xB0\x95"}},
      {"/usr/share/fonts/truetype/noto/NotoSansMalayalam-Regular.ttf", "mlym", kScriptFeatures, {"\xE0\xB4\xAE\xE0\xB4\xB2\xE0\xB4\xAF\xE0\xB4\xBE\xE0\xB4\xB3\xE0\xB4\x82", "\xE0\xB4\x95\xE0\xB5\x8A", "\xE0\xB4\x95\xE0\xB5\x8D\xE0\xB4\xB0"}},
      {"/usr/share/fonts/truetype/noto/NotoSansOriya-Regular.ttf", "orya", kScriptFeatures, {"\xE0\xAC\x93\xE0\xAC\xA1\xE0\xAC\xBC\xE0\xAC\xBF\xE0\xAC\x86", "\xE0\xAC\x95\xE0\xAD\x8C", "\xE0\xAC\x95\xE0\xAD\x8D\xE0\xAC\xB0"}},
      {"/usr/share/fonts/truetype/noto/NotoSansGujarati-Regular.ttf", "gujr", kScriptFeatures, {"\xE0\xAA\x97\xE0\xAB\x81\xE0\xAA\x9C\xE0\xAA\xB0\xE0\xAA\xBE\xE0\xAA\xA4\xE0\xAB\x80", "\xE0\xAA\xB0\xE0\xAB\x8D\xE0\xAA\x95"}},
      {"/usr/share/fonts/truetype/noto/NotoSansGurmukhi-Regular.ttf", "guru", kScriptFeatures, {"\xE0\xA8\xAA\xE0\xA9\xB0\xE0\xA8\x9C\xE0\xA8\xBE\xE0\xA8\xAC\xE0\xA9\x80", "\xE0\xA8\x95\xE0\xA9\x8D\xE0\xA8\xB0"}},
      {"/usr/share/fonts/truetype/noto/NotoSansSinhala-Regular.ttf", "sinh", kScriptFeatures, {"\xE0\xB7\x83\xE0\xB7\x92\xE0\xB6\x82\xE0\xB7\x84\xE0\xB6\xBD", "\xE0\xB6\x9A\xE0\xB7\x9D"}},
      {"/usr/share/fonts/truetype/noto/NotoSansKhmer-Regular.ttf", "khmr", kScriptFeatures, {"\xE1\x9E\x97\xE1\x9E\xB6\xE1\x9E\x9F\xE1\x9E\xB6\xE1\x9E\x81\xE1\x9F\x92\xE1\x9E\x98\xE1\x9F\x82\xE1\x9E\x9A", "\xE1\x9E\x80\xE1\x9E\xBE", "\xE1\x9E\x80\xE1\x9F\x92\xE1\x9E\x9A"}},
      {"/usr/share/fonts/truetype/tibetan-machine/TibetanMachineUni.ttf", "tibt", "+ccmp,+locl,+abvs,+blws,+abvm,+blwm",
       {"\xE0\xBD\x96\xE0\xBD\xBC\xE0\xBD\x91\xE0\xBC\x8B\xE0\xBD\xA1\xE0\xBD\xB2\xE0\xBD\x82", "\xE0\xBD\xA6\xE0\xBE\x92\xE0\xBE\xB2\xE0\xBD\xB4\xE0\xBD\x96", "\xE0\xBD\x80\xE0\xBE\xB2\xE0\xBD\xB4"}},
      {"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", "arab", "+ccmp,+locl,+rlig,+liga,+clig,+calt",
       {"\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9", "\xD9\x84\xD8\xA7", "\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8"},
       true},
      {"/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf", "hebr", kScriptFeatures,
       // Pointed words are left out: hb-shape composes letter and points to the
       // font's presentation forms, the pass only when the font lacks a part.
       {"\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
       true},
      {"/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf", "thai", kScriptFeatures,
       {"\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2", "\xE0\xB8\x81\xE0\xB8\xB3",
        "\xE0\xB8\x99\xE0\xB9\x89\xE0\xB8\xB3"}},
  };
  for (const OracleCase& c : kCases) {
    // The messages for a wrong glyph or error code name just the word, so the trace adds the
    // script. It lasts for one pass of the loop.
    SCOPED_TRACE(c.script);
    expectGlyphsOfHbShape(c);
  }
}

}  // namespace
}  // namespace mtext::cts
