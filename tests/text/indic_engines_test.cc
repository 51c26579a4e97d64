// The Indic, Khmer and Tibetan engines: syllable analysis, and whole lines
// through the shaping pass against hb-shape with real fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opentype_test_support.h"
#include "text/property_resolution.h"
#include "text/script_engines.h"
#include "text/shaping_pass.h"
#include "text/text_run.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;

// A run of the code points with clusters, words and scripts resolved.
TextRun* resolvedRun(const V& codes) {
  TextRun* run = runOfCodes(codes);
  resolveCharacterProperties(run, 0, TextRun::itemCount(run));
  return run;
}

// Ligature levels of the boundaries 1 .. count - 1 (inside the syllable).
V innerLevels(const TextRun* run) {
  V out;
  for (int32_t b = 1; b < TextRun::itemCount(run); ++b) out.push_back(TextRun::boundaryBits0to2(run, b));
  return out;
}

TEST(IndicEngine, SyllableAnalysis) {
  struct Case {
    const char* what;
    bool khmer;
    V codes;
    V after;
    V classes;
    V levels;  // inner boundaries
  };
  const Case kCases[] = {
      {"KA, virama, SSA: one base of three", false, {0x0915, 0x094D, 0x0937}, {0x0915, 0x094D, 0x0937},
       {0x01, 0x02, 0x01}, {2, 2}},
      {"a joiner after the virama asks for a half form", false, {0x0915, 0x094D, 0x200D},
       {0x0915, 0x094D}, {0x01, 0x02}, {1}},
      {"a non-joiner after the virama keeps it explicit", false, {0x0915, 0x094D, 0x200C, 0x0937},
       {0x0915, 0x094D, 0x0937}, {0x01, 0x02, 0x01}, {0, 0}},
      {"a bare virama at the end of a word", false, {0x0915, 0x094D}, {0x0915, 0x094D}, {0x01, 0x02},
       {0}},
      {"RA and virama form the reph", false, {0x0930, 0x094D, 0x0915, 0x093F},
       {0x0930, 0x094D, 0x0915, 0x093F}, {0x71, 0x71, 0x01, 0x04}, {2, 2, 2}},
      {"below-base form pair", false, {0x0915, 0x094D, 0x0930}, {0x0915, 0x094D, 0x0930},
       {0x01, 0x61, 0x61}, {2, 2}},
      {"Oriya AU splits into two signs", false, {0x0B15, 0x0B4C}, {0x0B15, 0x0B47, 0x0B57},
       {0x41, 0x04, 0x14}, {2, 2}},
      {"nukta after a consonant", false, {0x0915, 0x093C, 0x093E}, {0x0915, 0x093C, 0x093E},
       {0x01, 0x35, 0x14}, {2, 2}},
      {"Khmer two-part vowel gets its pre-base part", true, {0x1780, 0x17BE}, {0x1780, 0x17C1, 0x17BE},
       {0x41, 0x04, 0x24}, {2, 2}},
      {"Khmer register shifter before an above vowel sits below", true, {0x1780, 0x17C9, 0x17B7},
       {0x1780, 0x17C9, 0x17B7}, {0x41, 0x35, 0x24}, {2, 2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TextRun* run = resolvedRun(c.codes);
    int32_t n = TextRun::itemCount(run);
    int32_t end = c.khmer ? analyzeKhmer(run, 0, n) : analyzeIndic(run, 0, n);
    EXPECT_EQ(end, int32_t(c.after.size()));
    EXPECT_EQ(itemCodes(run), c.after);
    EXPECT_EQ(perItem(run, TextRun::itemShapingClass), c.classes);
    EXPECT_EQ(innerLevels(run), c.levels);
    EXPECT_EQ(TextRun::errorCode(run), 0);
    TextRun::destroy(run);
  }
}

TEST(IndicEngine, EngineChoiceAndSplitVowels) {
  for (int32_t script : {4, 14, 21, 22, 33, 38, 43, 49, 55, 56}) {
    EXPECT_EQ(shapingEngine(script).analyze, analyzeIndic) << script;
    EXPECT_EQ(shapingEngine(script).shape, shapeIndic) << script;
  }
  EXPECT_EQ(shapingEngine(32).analyze, analyzeKhmer);
  EXPECT_EQ(shapingEngine(61).shape, shapeTibetan);
  TextRun* run = runOfCodes({0x0CCB, 0x0915});
  EXPECT_EQ(splitVowel(run, 0, 0x0CCB), 2);
  EXPECT_EQ(itemCodes(run), (V{0x0CC6, 0x0CC2, 0x0CD5, 0x0915}));
  EXPECT_EQ(splitVowel(run, 3, 0x0915), 0);
  TextRun::destroy(run);
}

TEST(TibetanEngine, DecompositionAndMarkOrder) {
  struct Case {
    const char* what;
    V codes;
    V after;
  };
  const Case kCases[] = {
      {"marks of a stack in their order", {0x0F40, 0x0FB2, 0x0F74, 0x0F71}, {0x0F40, 0x0FB2, 0x0F71, 0x0F74}},
      {"a two-part vowel decomposes", {0x0F40, 0x0F73}, {0x0F40, 0x0F71, 0x0F72}},
      {"equal orders keep their sequence", {0x0F40, 0x0F72, 0x0F7A}, {0x0F40, 0x0F72, 0x0F7A}},
      {"the first item is never moved", {0x0F74, 0x0F71, 0x0F39}, {0x0F74, 0x0F39, 0x0F71}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TextRun* run = resolvedRun(c.codes);
    int32_t end = analyzeTibetan(run, 0, TextRun::itemCount(run));
    EXPECT_EQ(end, int32_t(c.after.size()));
    EXPECT_EQ(itemCodes(run), c.after);
    TextRun::destroy(run);
  }
}

// Glyph ids of whole words through the shaping pass equal hb-shape's with
// the engine's features forced on and the rest off.
struct OracleCase {
  const char* font;
  const char* script;  // hb-shape's script
  const char* features;
  std::vector<const char*> words;
};

void expectGlyphsOfHbShape(const OracleCase& c) {
  testing::OpenedFont font(c.font);
  if (font.font == nullptr) GTEST_SKIP() << c.font << " is not installed";
  for (const char* word : c.words) {
    V expected = testing::oracleGlyphs(c.font, word, c.features, c.script);
    if (expected.empty()) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) is not installed";
    std::string text = word;
    int32_t status = 0;
    TextRun* run = TextRun::create(heapClient(), &status, 0);
    TextRun::appendText(run, text.data(), 0, int32_t(text.size()), nextUtf8, 0);
    resolveCharacterProperties(run, 0, TextRun::itemCount(run));
    float em = float(Font::unitsPerEm(font.font));
    for (int32_t k = 0; k < TextRun::itemCount(run); ++k) {
      TextRun::setItemFont(run, k, font.font);
      TextRun::setItemScale(run, k, em);
    }
    shapeItems(run, 0, TextRun::itemCount(run), nullptr, 0);
    EXPECT_EQ(itemCodes(run), expected) << word;
    EXPECT_EQ(TextRun::errorCode(run), 0) << word;
    TextRun::destroy(run);
  }
}

// hb-shape applies the script's own features by syllable position: forcing
// one on every glyph would change its reordering, so they keep its
// defaults, and of the general features those the engine applies too.
constexpr const char* kIndicFeatures = "+ccmp,+locl,+rlig,+liga,+clig";

// Words with conjuncts, rephs, split and pre-base vowel signs in each
// script the engines serve.
TEST(IndicEngineOracle, AgreesWithHbShape) {
  const OracleCase kCases[] = {
      {"/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf", "deva", kIndicFeatures,
       {"\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", "\xE0\xA4\x95\xE0\xA4\xBF",
        "\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\x95\xE0\xA4\xBF",
        "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80",
        "\xE0\xA4\xA7\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAE", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB0",
        "\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA5\x80",
        "\xE0\xA4\xB5\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xAE", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF"}},
      {"/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf", "beng", kIndicFeatures, {"\xE0\xA6\xAC\xE0\xA6\xBE\xE0\xA6\x82\xE0\xA6\xB2\xE0\xA6\xBE", "\xE0\xA6\x95\xE0\xA6\xB0\xE0\xA7\x8D\xE0\xA6\xAE", "\xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xB7", "\xE0\xA6\x95\xE0\xA7\x8B", "\xE0\xA6\xAA\xE0\xA7\x8D\xE0\xA6\xB0", "\xE0\xA6\xAD\xE0\xA6\xBE\xE0\xA6\xB7\xE0\xA6\xBE"}},
      {"/usr/share/fonts/truetype/noto/NotoSansTamil-Regular.ttf", "taml", kIndicFeatures, {"\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D", "\xE0\xAE\x95\xE0\xAF\x8A", "\xE0\xAE\x95\xE0\xAF\x8D\xE0\xAE\xB7", "\xE0\xAE\x95\xE0\xAF\x88"}},
      {"/usr/share/fonts/truetype/noto/NotoSansKannada-Regular.ttf", "knda", kIndicFeatures, {"\xE0\xB2\x95\xE0\xB2\xA8\xE0\xB3\x8D\xE0\xB2\xA8\xE0\xB2\xA1", "\xE0\xB2\x95\xE0\xB3\x8A", "\xE0\xB2\xB0\xE0\xB3\x8D\xE0\xB2\x95", "\xE0\xB2\x95\xE0\xB3\x8D\xE0\xB2\xAF"}},
      {"/usr/share/fonts/truetype/noto/NotoSansTelugu-Regular.ttf", "telu", kIndicFeatures, {"\xE0\xB0\xA4\xE0\xB1\x86\xE0\xB0\xB2\xE0\xB1\x81\xE0\xB0\x97\xE0\xB1\x81", "\xE0\xB0\x95\xE0\xB1\x8D\xE0\xB0\xB7", "\xE0\xB0\x95\xE0\xB1\x88", "\xE0\xB0\xB0\xE0\xB1\x8D\xE0\xB0\x95"}},
      {"/usr/share/fonts/truetype/noto/NotoSansMalayalam-Regular.ttf", "mlym", kIndicFeatures, {"\xE0\xB4\xAE\xE0\xB4\xB2\xE0\xB4\xAF\xE0\xB4\xBE\xE0\xB4\xB3\xE0\xB4\x82", "\xE0\xB4\x95\xE0\xB5\x8A", "\xE0\xB4\x95\xE0\xB5\x8D\xE0\xB4\xB0"}},
      {"/usr/share/fonts/truetype/noto/NotoSansOriya-Regular.ttf", "orya", kIndicFeatures, {"\xE0\xAC\x93\xE0\xAC\xA1\xE0\xAC\xBC\xE0\xAC\xBF\xE0\xAC\x86", "\xE0\xAC\x95\xE0\xAD\x8C", "\xE0\xAC\x95\xE0\xAD\x8D\xE0\xAC\xB0"}},
      {"/usr/share/fonts/truetype/noto/NotoSansGujarati-Regular.ttf", "gujr", kIndicFeatures, {"\xE0\xAA\x97\xE0\xAB\x81\xE0\xAA\x9C\xE0\xAA\xB0\xE0\xAA\xBE\xE0\xAA\xA4\xE0\xAB\x80", "\xE0\xAA\xB0\xE0\xAB\x8D\xE0\xAA\x95"}},
      {"/usr/share/fonts/truetype/noto/NotoSansGurmukhi-Regular.ttf", "guru", kIndicFeatures, {"\xE0\xA8\xAA\xE0\xA9\xB0\xE0\xA8\x9C\xE0\xA8\xBE\xE0\xA8\xAC\xE0\xA9\x80", "\xE0\xA8\x95\xE0\xA9\x8D\xE0\xA8\xB0"}},
      {"/usr/share/fonts/truetype/noto/NotoSansSinhala-Regular.ttf", "sinh", kIndicFeatures, {"\xE0\xB7\x83\xE0\xB7\x92\xE0\xB6\x82\xE0\xB7\x84\xE0\xB6\xBD", "\xE0\xB6\x9A\xE0\xB7\x9D"}},
      {"/usr/share/fonts/truetype/noto/NotoSansKhmer-Regular.ttf", "khmr", kIndicFeatures, {"\xE1\x9E\x97\xE1\x9E\xB6\xE1\x9E\x9F\xE1\x9E\xB6\xE1\x9E\x81\xE1\x9F\x92\xE1\x9E\x98\xE1\x9F\x82\xE1\x9E\x9A", "\xE1\x9E\x80\xE1\x9E\xBE", "\xE1\x9E\x80\xE1\x9F\x92\xE1\x9E\x9A"}},
      {"/usr/share/fonts/truetype/tibetan-machine/TibetanMachineUni.ttf", "tibt", "+ccmp,+locl,+abvs,+blws,+abvm,+blwm",
       {"\xE0\xBD\x96\xE0\xBD\xBC\xE0\xBD\x91\xE0\xBC\x8B\xE0\xBD\xA1\xE0\xBD\xB2\xE0\xBD\x82", "\xE0\xBD\xA6\xE0\xBE\x92\xE0\xBE\xB2\xE0\xBD\xB4\xE0\xBD\x96", "\xE0\xBD\x80\xE0\xBE\xB2\xE0\xBD\xB4"}},
  };
  for (const OracleCase& c : kCases) {
    SCOPED_TRACE(c.script);
    expectGlyphsOfHbShape(c);
  }
}

}  // namespace
}  // namespace mtext::cts
