// Paragraphs of the speed engine set in DejaVu Sans at its units per em, so
// that every advance is the font's own number, against hb-shape with its
// features off (one glyph per character), a greedy breaker at spaces over
// its advances, and fribidi's visual order of right-to-left text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "composed_lines.h"
#include "face_context.h"
#include "foundation/buffer.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"
#include "textlayout/glyph_set.h"
#include "textlayout/locale.h"
#include "textlayout/speed_fonts.h"
#include "textlayout/text_context.h"
#include "textlayout/text_engine.h"

namespace mtext {
namespace {

namespace atoms = uft::atoms;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Line widths in these tests are written in ems and multiplied by this.
constexpr float kUnitsPerEm = 2048;

uft::Value atom(uft::AtomIndex a) { return uft::predefinedAtom(a); }
uft::Value text(const std::string& s) { return uft::String::fromBytes(s.data(), s.size()); }

// hbShape fills the advance; glyphsOf leaves it at 0, so glyphs read back from the engine are
// compared by id and x.
struct Glyph {
  uint32_t id;
  float x;
  float advance = 0;
};

// hb-shape's glyphs of a text in logical order, x from the advances.
std::vector<Glyph> hbShape(const std::string& s) {
  // The text travels in a file, so quotes and other shell characters in it need no escaping. Each
  // call overwrites the same scratch file.
  const std::string path = testio::scratchPath("speed_engine_shape.txt");
  testio::writeFile(path, s);
  const std::string out = testio::commandOutput(
      "hb-shape --features=-kern,-liga,-ccmp,-locl,-mark,-mkmk --no-glyph-names --direction=ltr "
      "--text-file='" + path + "' " + kDejaVu + " 2>/dev/null");
  std::vector<Glyph> glyphs;
  const std::string line = out.substr(0, out.find('\n'));
  float x = 0;
  // Starts at 1 to step over the opening bracket. Without any output the line is empty, the loop
  // does not run and the end entry below is the sole result.
  for (size_t at = 1; at < line.size();) {
    // The last item has no bar after it: find gives npos for the bar, and the minimum picks the
    // closing bracket.
    const size_t end = std::min(line.find('|', at), line.find(']', at));
    const std::string item = line.substr(at, end - at);  // gid=cluster+advance
    // The parse stops at the first character that is not a digit, so "68=1+1255" gives id 68, and
    // the part after the plus gives the advance 1255.
    const uint32_t id = uint32_t(std::stoul(item));
    const float advance = std::stof(item.substr(item.find('+') + 1));
    glyphs.push_back({id, x, advance});
    x += advance;
    at = end + 1;
  }
  // Entry n of an n-glyph text holds its total advance, so the x at the end of a word or of the
  // whole text can be read without a special case. Callers that compare sizes must allow for it.
  glyphs.push_back({0, x});  // the end
  return glyphs;
}

struct Line {
  std::vector<Glyph> glyphs;  // of the line's runs, display order of the sets
  std::string text;
  // The width reported by composing. The justification test relies on it leaving out the line's
  // trailing spaces.
  float width = 0;
};

// Holds one context with DejaVu Sans and one font value for all runs of a test. A test makes runs
// and a list with paragraph, breaks the list with lines, and compares the copied glyphs and texts
// with an outside reference.
class SpeedParagraphs : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bytes = testio::readFile(kDejaVu);
    // A skip raised in SetUp also keeps the test body from running, so the tests need not check
    // the font themselves.
    if (bytes.empty()) GTEST_SKIP() << "DejaVu Sans missing";
    context = textlayout_test::emptyTextContext(4343);
    textlayout_test::addFace(context, "DejaVu", bytes.data(), bytes.size(), "file:///DejaVuSans.ttf");
    font = textlayout_test::cssFont(context, "DejaVu", uft::Value::fromDouble(kUnitsPerEm));
    engine = min::getTextEngine();
  }

  // A null engine means the speed engine. The run is also kept in the fixture's vector, since
  // callers hand appendItem a bare pointer taken from the returned reference.
  Ref<GlyphRun> run(const std::string& s, uft::Value map = uft::Value(), TextEngine* by = nullptr,
                    float letterSpacing = 0, const char* language = "en") {
    GlyphRunSettings settings;
    settings.letterSpacing = letterSpacing;
    settings.locale = parseLocale(text(language));
    settings.font = font;
    settings.text = text(s);
    settings.sourceMap = map;
    settings.writingMode = atom(atoms::k_horizontal_tb);
    runs.push_back((by != nullptr ? by : engine)->createGlyphRun(context, settings));
    return runs.back();
  }

  Ref<ListOfGlyphRuns> createList(bool justify = false, TextEngine* by = nullptr) {
    return (by != nullptr ? by : engine)
        ->createListOfGlyphRuns(atom(justify ? atoms::k_justify : atoms::k_off), context, atom(atoms::k_horizontal_tb),
                                atom(atoms::k_normal), parseLocale(text("en")));
  }

  // List and runs are made by the same engine, so a test can set one text with either engine by
  // changing one argument. No spans give an empty list.
  Ref<ListOfGlyphRuns> paragraph(const std::vector<std::string>& spans, bool justify = false,
                                 TextEngine* by = nullptr, const char* language = "en") {
    if (by == nullptr) by = engine;
    Ref<ListOfGlyphRuns> list = createList(justify, by);
    for (const std::string& span : spans) list->appendItem(run(span, uft::Value(), by, 0, language).get());
    return list;
  }

  // Reads the positions as they are at the time of the call. After a reordering the x values are
  // the display positions, while the index of a glyph still follows the logical order of the text.
  static std::vector<Glyph> glyphsOf(GlyphRun& glyphRun) {
    std::vector<Glyph> glyphs;
    forEachGlyphSet(glyphRun, [&glyphs](const uft::Value& set, const GlyphSetAccessor& accessor) {
      for (int32_t g = 0; g < accessor.getGlyphCount(set); ++g) {
        glyphs.push_back({accessor.getGlyphID(set, g), accessor.getGlyphX(set, g)});
      }
    });
    return glyphs;
  }

  std::vector<Line> lines(Ref<ListOfGlyphRuns> list, float width, float tabStart = 0, float tabInterval = 0) {
    std::vector<Line> out;
    auto readLine = [&out](const Ref<ListOfGlyphRuns>& line, float lineWidth) {
      Line read;
      read.width = lineWidth;
      for (int32_t i = 0; i < line->getItemCount(); ++i) {
        Ref<LineItem> item = line->getItem(i);
        // The cast below is valid only for glyph runs, so other items are passed over first.
        if (!item->isGlyphRun()) continue;
        auto* glyphRun = static_cast<GlyphRun*>(item.get());
        for (const Glyph& g : glyphsOf(*glyphRun)) read.glyphs.push_back(g);
        uft::Value t = glyphRun->getText();
        // The length is passed along because the copy must not depend on a terminating zero.
        read.text += std::string(uft::String::data(t), uft::String::length(t));
      }
      out.push_back(read);
    };
    forEachComposedLine(std::move(list), width, tabStart, tabInterval, keep, readLine);
    return out;
  }

  uft::Value context;
  uft::Value font;
  TextEngine* engine = nullptr;
  // The test of cut runs empties this on purpose, to leave a list as the sole holder of its run.
  std::vector<Ref<GlyphRun>> runs;
  // Handed to forEachComposedLine by lines. It belongs to the fixture, so whatever is put in it
  // stays referenced until the test ends.
  std::vector<Ref<ListOfGlyphRuns>> keep;
};

TEST_F(SpeedParagraphs, GlyphsAndAdvancesAgreeWithHbShape) {
  const Glyph question = hbShape("?")[0];
  // The literal with the private character is split before its b, because b is a hex digit and
  // would otherwise be read as part of the preceding escape.
  for (const std::string s : {"Hello, world!", "na\xC3\xAFve caf\xC3\xA9 \xE2\x80\x94 12.5%",
                              "a\xEE\x80\x80" "b",  // a private character no face has: "?"
                              "(x) [y] \xE2\x80\x9Cq\xE2\x80\x9D",
                              "plain words"}) {
    SCOPED_TRACE(s);
    const std::vector<Glyph> expected = hbShape(s);
    // More than the end entry must have come back; a failed hb-shape would leave just that one.
    ASSERT_GT(expected.size(), 1u);
    Ref<ListOfGlyphRuns> list = paragraph({s});
    const std::vector<Line> composed = lines(list, 1e9f);
    ASSERT_EQ(composed.size(), 1u);
    const std::vector<Glyph>& glyphs = composed[0].glyphs;
    // The expected list is longer by its end entry.
    ASSERT_EQ(glyphs.size() + 1, expected.size());
    // A glyph the font lacks is drawn and advanced as "?".
    float x = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const Glyph& e = expected[i].id == 0 ? question : expected[i];
      // The position is compared before the glyph's own advance is added. It is summed here
      // instead of taken from expected[i].x, because a substituted "?" changes the position of
      // everything after it.
      EXPECT_FLOAT_EQ(glyphs[i].x, x) << i;
      EXPECT_EQ(glyphs[i].id, e.id) << i;
      x += e.advance;
    }
    float start, end, trailing;
    list->getItem(0)->extent(&start, &end, &trailing);
    EXPECT_FLOAT_EQ(end - start, x);
  }
}

// A greedy breaker at spaces over hb-shape's advances: words are taken
// while they fit without their trailing spaces; the first word of a line
// always.
std::vector<std::string> greedyLines(const std::string& s, float width) {
  // Byte offsets serve directly as glyph indices below, so the text must be ASCII.
  const std::vector<Glyph> glyphs = hbShape(s);  // one per byte of ASCII text
  std::vector<std::string> out;
  size_t lineStart = 0;
  size_t at = 0;
  while (at < s.size()) {
    size_t end = lineStart;
    size_t next = lineStart;
    bool first = true;
    while (next < s.size()) {
      size_t wordEnd = s.find(' ', next);
      if (wordEnd == std::string::npos) wordEnd = s.size();
      // All spaces after a word belong to its line, so the next line starts at a letter.
      size_t after = s.find_first_not_of(' ', wordEnd);
      if (after == std::string::npos) after = s.size();
      // Measures from the line start to the end of the word, without the space after it. With
      // letters of 1000 and spaces of 500, "aa bb" needs 4500 and fits a width of 4600 although
      // its trailing space would reach 5000. At the end of the text wordEnd is the index of the
      // end entry.
      if (!first && glyphs[wordEnd].x - glyphs[lineStart].x > width) break;
      end = after;
      next = after;
      first = false;
    }
    out.push_back(s.substr(lineStart, end - lineStart));
    // The first word is taken whatever its width, so every pass moves on and the loop ends.
    lineStart = at = end;
  }
  return out;
}

TEST_F(SpeedParagraphs, LinesBreakAsAGreedyBreakerAtSpaces) {
  const std::string text =
      "The quick brown fox jumps over the lazy dog while five boxing wizards jump quickly "
      "and a wizard job is to vex chumps quickly in fog.";
  for (float ems : {3.0f, 7.5f, 12.0f, 30.0f}) {
    SCOPED_TRACE(ems);
    const float width = ems * kUnitsPerEm;
    const std::vector<std::string> expected = greedyLines(text, width);
    // One run, and one run a word: the same lines.
    std::vector<std::string> spans;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find(' ', at);
      // The test for npos has to come before the addition: npos + 1 wraps to 0 and would start the
      // text over.
      end = end == std::string::npos ? text.size() : end + 1;
      spans.push_back(text.substr(at, end - at));
      at = end;
    }
    for (const auto& items : {std::vector<std::string>{text}, spans}) {
      const std::vector<Line> composed = lines(paragraph(items), width);
      ASSERT_EQ(composed.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(composed[i].text, expected[i]);
        ASSERT_FALSE(composed[i].glyphs.empty());
        // Every line starts at 0, so the part of a run cut off for the next line must have its
        // positions moved back.
        EXPECT_FLOAT_EQ(composed[i].glyphs[0].x, 0);
      }
    }
  }
}

TEST_F(SpeedParagraphs, LineCountsStayWithinOneOfTheQualityEngine) {
  std::string text;
  for (int i = 0; i < 120; ++i) {
    static const char* const kWords[] = {"reading", "a", "typeset", "page", "of", "quietly",
                                         "measured", "lines", "without", "hyphens"};
    // 7 and 10 share no factor, so the index runs through all ten words before it repeats: 0, 7,
    // 4, 1, 8, 5, 2, 9, 6, 3.
    text += std::string(i > 0 ? " " : "") + kWords[(i * 7) % 10];
  }
  for (float ems : {8.0f, 15.0f, 30.0f, 45.0f}) {
    const size_t speed = lines(paragraph({text}), ems * kUnitsPerEm).size();
    const size_t quality = lines(paragraph({text}, false, cts::getTextEngine()), ems * kUnitsPerEm).size();
    // The counts are unsigned, so the smaller is taken from the larger; a plain difference could
    // wrap around.
    EXPECT_LE(std::max(speed, quality) - std::min(speed, quality), 1u) << ems;
  }
}

TEST_F(SpeedParagraphs, AsciiGlyphsAreLookedUpOncePerFontFile) {
  const std::string bytes = testio::readFile(kDejaVu);
  FontFileRef ref = quorrin::fonts::openFontFile(uft::Buffer::fromBytes(bytes.data(), uint32_t(bytes.size())));
  ASSERT_TRUE(ref);
  auto& file = *static_cast<quorrin::fonts::SfntFontFile*>(ref.get());
  // The work area starts with one 32-bit glyph id for each ASCII code. 128 ids of 4 bytes fill the
  // first 512 bytes, and a byte for each code follows them.
  auto* glyphs = reinterpret_cast<uint32_t*>(file.workArea());
  const auto glyph = [&](const char* s, size_t n, size_t* consumed) {
    return min::glyphForText(file, reinterpret_cast<const uint8_t*>(s), n, consumed);
  };
  size_t consumed = 0;
  // This first lookup fills the entry for A, which the test then overwrites with a number the font
  // would not give for it.
  const uint32_t a = glyph("A", 1, &consumed);
  EXPECT_EQ(a, hbShape("A")[0].id);
  glyphs[size_t('A')] = 7777;  // a second lookup reads the cache, not the font
  EXPECT_EQ(glyph("AB", 2, &consumed), 7777u);
  // Two bytes were offered but one character is one lookup: consumed tells the caller how many
  // bytes to step over.
  EXPECT_EQ(consumed, 1u);
  EXPECT_EQ(glyph("\x01", 1, &consumed), 0u);  // no glyph, cached as 0
  // Id 0 could also mean an entry not filled yet, so the byte at 512 plus the code is what marks
  // the lookup as done.
  EXPECT_EQ(file.workArea()[512 + 1], 1);
  // The soft hyphen draws as the word joiner, also with text after it.
  EXPECT_EQ(glyph("\xC2\xAD" "x", 3, &consumed), file.glyphForCodePoint(0x2060));
  EXPECT_EQ(consumed, 2u);
  // The two bytes decode as 3 * 64 + 0x29 = 0xE9. The code is past ASCII, so the result is
  // compared with the font's own mapping.
  EXPECT_EQ(glyph("\xC3\xA9", 2, &consumed), file.glyphForCodePoint(0xE9));
  EXPECT_EQ(consumed, 2u);
}

TEST_F(SpeedParagraphs, JustifiedLinesSpreadTheRemainingWidthOverTheirSpaces) {
  const std::string text = "aa bb cc dd ee ff gg hh ii jj kk ll mm nn";
  const float width = 7 * kUnitsPerEm;
  const std::vector<Line> plain = lines(paragraph({text}), width);
  const std::vector<Line> justified = lines(paragraph({text}, true), width);
  ASSERT_EQ(plain.size(), justified.size());
  // At least three lines, so there are several justified ones before the last.
  ASSERT_GT(plain.size(), 2u);
  for (size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(plain[i].text, justified[i].text);
    const std::string& t = plain[i].text;
    // For "aa bb " the last letter is at 4, so 6 - 4 - 1 = 1 space trails, and the count below
    // finds the one space between the words.
    const size_t trailing = t.size() - t.find_last_not_of(' ') - 1;
    const float spaces = float(std::count(t.begin(), t.end() - std::ptrdiff_t(trailing), ' '));
    // The last line stays unjustified. For the others the rest is shared equally: a width of 14336
    // and a plain line of 12336 with 4 inner spaces give 500 a space.
    const float extra = i + 1 < plain.size() ? (width - plain[i].width) / spaces : 0;
    int32_t seen = 0;
    for (size_t g = 0; g < t.size(); ++g) {
      // A glyph moves by one share for each space before it. A space is counted after its own
      // check, so it does not move itself.
      EXPECT_NEAR(justified[i].glyphs[g].x, plain[i].glyphs[g].x + float(seen) * extra, 0.01f) << g;
      if (t[g] == ' ' && g + 1 < t.size()) ++seen;
    }
  }
}

// The visual order of a line: its characters sorted by display x, a
// bracket drawn with another glyph than its own read as its partner.
std::string visualOrder(const std::string& s, const std::vector<Glyph>& glyphs) {
  // Static, so the file is read and opened at the first call and reused for every later line.
  static const std::string bytes = testio::readFile(kDejaVu);
  static const FontFileRef font =
      quorrin::fonts::openFontFile(uft::Buffer::fromBytes(bytes.data(), uint32_t(bytes.size())));
  std::vector<std::pair<float, std::string>> placed;
  // Walks the text one character for each glyph, which holds only if the glyphs are in logical
  // order and each character has exactly one.
  size_t at = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    size_t end = at + 1;
    while (end < s.size() && (uint8_t(s[end]) & 0xC0) == 0x80) ++end;
    std::string character = s.substr(at, end - at);
    // A character of several bytes is not found in this string, so just the four ASCII brackets
    // can be replaced.
    const size_t bracket = std::string("()[]").find(character);
    if (bracket != std::string::npos &&
        glyphs[i].id != static_cast<quorrin::fonts::SfntFontFile*>(font.get())->glyphForCodePoint(uint8_t(character[0]))) {
      // The partner stands at the same index: "(" is 0 in the first string and ")" is 0 in this
      // one.
      character = std::string(1, ")(]["[bracket]);
    }
    placed.emplace_back(glyphs[i].x, character);
    at = end;
  }
  // Characters with equal x keep their logical order, which a plain sort would not promise.
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& p : placed) out += p.second;
  return out;
}

TEST_F(SpeedParagraphs, HebrewRunsReadInFribidisVisualOrder) {
  for (const std::string s : {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",
                              "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 123 \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D.",
                              "\xD7\x90 abc, def 4.5 \xD7\x91!",
                              "\xD7\xA1\xD7\xA4\xD7\xA8 (\xD7\x90) 2009-10"}) {
    SCOPED_TRACE(s);
    // The sample goes into single quotes on the command line, so it must not contain one itself.
    const std::string expected =
        testio::commandOutput("printf '%s' '" + s + "' | fribidi --nopad --nobreak --rtl");
    if (expected.empty()) GTEST_SKIP() << "fribidi missing";
    Ref<ListOfGlyphRuns> list = paragraph({s});
    std::vector<Line> composed = lines(list, 1e9f);
    ASSERT_EQ(composed.size(), 1u);
    // Reordering follows composing, and the result tells whether the line had anything to turn
    // around.
    EXPECT_TRUE(list->reorderRightToLeft());
    Ref<LineItem> item = list->getItem(0);
    const std::vector<Glyph> glyphs = glyphsOf(*static_cast<GlyphRun*>(item.get()));
    EXPECT_EQ(visualOrder(s, glyphs), expected);
  }
  // Text without Hebrew stays as it is, brackets unmirrored: Armenian
  // (U+0580) too, and text without letters (a bracket that SVG places
  // alone) in a left-to-right language; in Hebrew such text reads right to
  // left.
  for (const std::string s : {"plain (text) 12", "\xD6\x80\xD6\x81 (x)", "(", "[12] (3)"}) {
    // U+0580 is encoded with the lead byte D6, which it shares with the start of the Hebrew block
    // at U+0590. Judging by that byte alone would take Armenian for Hebrew.
    Ref<ListOfGlyphRuns> latin = paragraph({s});
    const std::vector<Line> composed = lines(latin, 1e9f);
    EXPECT_FALSE(latin->reorderRightToLeft()) << s;
    Ref<LineItem> item = latin->getItem(0);
    EXPECT_EQ(visualOrder(s, glyphsOf(*static_cast<GlyphRun*>(item.get()))), s);
  }
  // With no letter in the text, its direction comes from the language: "[12] (3)" above stays in
  // English, and this is reordered in Hebrew.
  Ref<ListOfGlyphRuns> digits = paragraph({"(12)"}, false, nullptr, "he");
  const std::vector<Line> digitLines = lines(digits, 1e9f);
  EXPECT_TRUE(digits->reorderRightToLeft());
  // Reordering again starts from the analysed positions.
  Ref<ListOfGlyphRuns> twice = paragraph({"\xD7\x90\xD7\x91 12"});
  const std::vector<Line> composed = lines(twice, 1e9f);
  Ref<LineItem> item = twice->getItem(0);
  twice->reorderRightToLeft();
  // glyphsOf copies the positions, so the second reordering cannot change what is compared here.
  const std::vector<Glyph> once = glyphsOf(*static_cast<GlyphRun*>(item.get()));
  twice->reorderRightToLeft();
  const std::vector<Glyph> again = glyphsOf(*static_cast<GlyphRun*>(item.get()));
  for (size_t i = 0; i < once.size(); ++i) EXPECT_FLOAT_EQ(again[i].x, once[i].x) << i;
}

#ifdef BOOKENGINE_CORPUS_DIR
// Every line of the Hebrew book's paragraphs, set at 20 em in DejaVu Sans
// (the face the book embeds), reads in fribidi's visual order of the
// line's text.
TEST_F(SpeedParagraphs, HebrewBookLinesReadInFribidisVisualOrder) {
  const std::string book = BOOKENGINE_CORPUS_DIR "/epub/israelsailing-hebrew.epub";
  std::istringstream paragraphs(testio::commandOutput(
      "/usr/bin/python3 " BOOKENGINE_TEST_DATA "/../textlayout/epub_paragraphs.py '" + book + "'"));
  std::vector<std::string> logical, visual;
  for (std::string text; std::getline(paragraphs, text);) {
    Ref<ListOfGlyphRuns> list = paragraph({text}, false, nullptr, "he");
    // Bounds a paragraph to 100 lines, so a split that made no progress could not loop forever.
    for (int guard = 0; guard < 100 && list; ++guard) {
      float width = 0;
      uft::Value point;
      const bool last = list->composeLine(20 * kUnitsPerEm, &width, nullptr, nullptr, &point, 0, 0);
      Ref<ListOfGlyphRuns> rest;
      int32_t moved = 0;
      bool cut = false;
      // After the split the list holds just the line composed, and the rest is composed in the
      // next pass.
      if (!last) rest = list->split(point, 0, &moved, &cut, 0);
      // Reordered after the split, because visual order is worked out for a line: words that
      // belong to the next one must not take part.
      list->reorderRightToLeft();
      // The paragraph was made from one span, so the first item holds the whole line.
      Ref<LineItem> item = list->getItem(0);
      auto* run = static_cast<GlyphRun*>(item.get());
      uft::Value t = run->getText();
      logical.emplace_back(uft::String::data(t), uft::String::length(t));
      visual.push_back(visualOrder(logical.back(), glyphsOf(*run)));
      if (last) break;
      list = rest;
    }
  }
  std::string all;
  for (const std::string& line : logical) all += line + "\n";
  const std::string path = testio::scratchPath("speed_engine_lines.txt");
  // One call of fribidi handles all lines. Its output is paired with them by index, so the order
  // of the file has to match the order of visual.
  testio::writeFile(path, all);
  std::istringstream expected(testio::commandOutput("fribidi --nopad --nobreak --rtl '" + path + "'"));
  size_t checked = 0;
  for (std::string line; std::getline(expected, line) && checked < visual.size(); ++checked) {
    EXPECT_EQ(visual[checked], line) << logical[checked];
  }
  // The loop stops at whichever side ends first, so this catches an output with fewer lines.
  EXPECT_EQ(checked, visual.size());
  // Without a lower bound, a book that gave no paragraphs would pass with 0 lines checked.
  EXPECT_GT(checked, 300u);
  EXPECT_GT(checked, 100u);
}
#endif

TEST_F(SpeedParagraphs, HebrewPointsTakeNoAdvanceAndSitOnTheirLetter) {
  // Bet, qamats, gimel: the point adds nothing, and after reordering it
  // stands in the middle of the bet, which is right of the gimel.
  const std::string s = "\xD7\x91\xD6\xB8\xD7\x92";
  Ref<ListOfGlyphRuns> list = paragraph({s});
  std::vector<Line> composed = lines(list, 1e9f);
  const std::vector<Glyph> logical = composed[0].glyphs;
  // Shaped without the point: entry 1 is the advance of the bet and entry 2, the end, adds that of
  // the gimel.
  const std::vector<Glyph> shaped = hbShape("\xD7\x91\xD7\x92");
  ASSERT_EQ(logical.size(), 3u);
  // The point starts where the bet ends, and the gimel starts at the same x, so the point itself
  // advances by 0.
  EXPECT_FLOAT_EQ(logical[1].x, shaped[1].x);
  EXPECT_FLOAT_EQ(logical[2].x, shaped[1].x);
  list->reorderRightToLeft();
  Ref<LineItem> item = list->getItem(0);
  const std::vector<Glyph> display = glyphsOf(*static_cast<GlyphRun*>(item.get()));
  const float bet = shaped[1].x, gimel = shaped[2].x - shaped[1].x;
  // The index is still logical: 2 is the gimel, now leftmost at 0, and 0 is the bet to its right.
  EXPECT_FLOAT_EQ(display[2].x, 0);
  EXPECT_FLOAT_EQ(display[0].x, gimel);
  EXPECT_FLOAT_EQ(display[1].x, gimel + bet / 2);
}

// Letter spacing follows every character, the last included, but not a
// point that takes no advance: the glyphs move by it once per character
// before them and the line grows by it once per character.
TEST_F(SpeedParagraphs, LetterSpacingFollowsEveryCharacterButAPoint) {
  const struct {
    std::string text;
    std::vector<int> spacingsBefore;  // of each glyph
    int spacings;                     // in the run's advance
  } kCases[] = {
      {"Wave", {0, 1, 2, 3}, 4},
      {"\xD7\x91\xD6\xB8\xD7\x92", {0, 1, 1}, 2},  // bet, qamats, gimel
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // Both lists are filled by hand because paragraph has no parameter for letter spacing.
    Ref<ListOfGlyphRuns> plain = createList();
    plain->appendItem(run(c.text).get());
    Ref<ListOfGlyphRuns> spaced = createList();
    spaced->appendItem(run(c.text, uft::Value(), nullptr, 3.0f).get());
    const std::vector<Line> before = lines(plain, 1e9f), after = lines(spaced, 1e9f);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    ASSERT_EQ(after[0].glyphs.size(), c.spacingsBefore.size());
    for (size_t k = 0; k < c.spacingsBefore.size(); ++k) {
      // With a spacing of 3 the last letter of "Wave" moves by 3 * 3 = 9, while the line grows by
      // 4 * 3 = 12.
      EXPECT_FLOAT_EQ(after[0].glyphs[k].x, before[0].glyphs[k].x + 3.0f * float(c.spacingsBefore[k])) << k;
    }
    EXPECT_FLOAT_EQ(after[0].width, before[0].width + 3.0f * float(c.spacings));
  }
}

TEST_F(SpeedParagraphs, TextAfterATabStartsAtTheNextStop) {
  const float stop = 4 * kUnitsPerEm;
  struct Case {
    std::string text;
    float tabStart;
    float interval;
    float expected;  // x of the glyph after the tab
  };
  const float a = hbShape("a")[1].x;
  const std::vector<Case> cases = {
      {"a\tb", stop, stop, stop},
      {"aaaaaaaaaa\tb", stop, stop, 0},  // past the first stop: the next one
      {"a\tb", 0, 0, 1e30f},             // no interval, a tab past the origin
  };
  for (const Case& c : cases) {
    Ref<ListOfGlyphRuns> list = paragraph({c.text});
    const std::vector<Line> composed = lines(list, 1e9f, c.tabStart, c.interval);
    const std::vector<Glyph>& glyphs = composed[0].glyphs;
    float expected = c.expected;
    // An expected 0 marks the case computed here. If an a advances 1255, ten take 12550; divided
    // by the stop of 8192 this rounds up to 2, so the text continues at 16384.
    if (expected == 0) expected = stop * std::ceil((10 * a) / stop);
    // 1e30 is a marker too: without an interval there is no stop to compare with, so the glyph
    // need only lie beyond it.
    if (expected == 1e30f) {
      EXPECT_GT(glyphs.back().x, 1e30f);
    } else {
      EXPECT_FLOAT_EQ(glyphs.back().x, expected) << c.text;
    }
  }
}

TEST_F(SpeedParagraphs, CutRunsKeepTheirTailAliveAndSplitTheirSourceMaps) {
  // Without a map the offset is the byte itself. The numbers for {10, 4, 2} fit a start at 10 and
  // a gap of 2 after 4 bytes: byte 2 gives 10 + 2 = 12, and byte 6 gives 10 + 6 + 2 = 18.
  struct Case {
    std::vector<int32_t> map;
    size_t cut;  // byte of the text where the second line starts
    int32_t firstOffset;  // of the second line
  };
  const std::vector<Case> cases = {{{}, 5, 5}, {{10, 4, 2}, 2, 12}, {{10, 4, 2}, 6, 18}};
  for (const Case& c : cases) {
    std::vector<uft::Value> elements;
    for (int32_t v : c.map) elements.push_back(uft::Value::fromInt(v));
    // An empty map is passed as a null value, not as an empty tuple.
    uft::Value map = c.map.empty() ? uft::Value() : uft::Tuple::fromArray(elements.data(), elements.size());
    std::string s = "aaaaaaaaaaaa";
    // The one space stands just before the cut, so the only place to break is at the cut itself.
    s[c.cut - 1] = ' ';
    Ref<ListOfGlyphRuns> list =
        engine->createListOfGlyphRuns(atom(atoms::k_off), context, atom(atoms::k_horizontal_tb),
                                      atom(atoms::k_normal), parseLocale(text("en")));
    list->appendItem(run(s, map).get());
    runs.clear();  // the list alone holds the run now
    float width = 0;
    uft::Value point;
    // The first word is taken whatever the width, and the text after the space is too long to join
    // it. The result is false because more lines follow.
    ASSERT_FALSE(list->composeLine(float(c.cut) * 1000, &width, nullptr, nullptr, &point, 0, 0));
    int32_t moved = -1;
    bool cut = false;
    Ref<ListOfGlyphRuns> rest = list->split(point, 0, &moved, &cut, 0);
    EXPECT_TRUE(cut);
    // The count is of items that stay with the line, here the front part of the cut run. The edge
    // test below gets 2 when both items stay.
    EXPECT_EQ(moved, 1);
    ASSERT_EQ(rest->getItemCount(), 1);
    Ref<LineItem> tail = rest->getItem(0);
    auto* glyphRun = static_cast<GlyphRun*>(tail.get());
    uft::Value sets = glyphRun->getRenderingGlyphSets();
    const GlyphSetListAccessor* accessor = glyphSetListAccessorOf(sets);
    EXPECT_EQ(accessor->getTextOffsetOfCluster(sets, 0, 0, 0, false, 0), c.firstOffset);
    EXPECT_EQ(uft::String::length(glyphRun->getText()), s.size() - c.cut);
    // Set to 1 beforehand, so the 0 checked below must have been written by the call.
    float dx = 1, dy = 1;
    // One offset past the first one of the line is its second cluster: clusters count from the
    // start of the cut part, while offsets keep counting in the source.
    EXPECT_EQ(accessor->getClusterOfTextOffset(sets, uint32_t(c.firstOffset + 1), &dx, &dy), 1);
    EXPECT_EQ(dx, 0);
  }
}

TEST_F(SpeedParagraphs, EdgesOfComposingAndSplitting) {
  // An empty paragraph is one empty last line.
  Ref<ListOfGlyphRuns> empty = paragraph({});
  float width = -1;
  uft::Value point;
  EXPECT_TRUE(empty->composeLine(100, &width, nullptr, nullptr, &point, 0, 0));
  EXPECT_EQ(width, 0);
  // A word wider than the line is taken, and the width left is negative.
  Ref<ListOfGlyphRuns> wide = paragraph({"unbreakable"});
  EXPECT_TRUE(wide->composeLine(10, &width, nullptr, nullptr, &point, 0, 0));
  EXPECT_GT(width, 10);
  // Splits at word 0 and past the last word.
  Ref<ListOfGlyphRuns> two = paragraph({"one ", "two"});
  float widest = 0;
  EXPECT_TRUE(two->composeLine(1e9f, &width, nullptr, &widest, &point, 0, 0));
  EXPECT_GT(widest, 0);
  int32_t moved = 0;
  // Starts as true so that the check below shows split clearing it when no run is cut.
  bool cut = true;
  Ref<ListOfGlyphRuns> none = two->split(point, 0, &moved, &cut, 0);
  EXPECT_EQ(moved, 2);
  EXPECT_FALSE(cut);
  EXPECT_EQ(none->getItemCount(), 0);
  EXPECT_EQ(two->getItemCount(), 2);
  // Both results fit a comparison of the natural width N with the product of the arguments: N
  // exceeds 1 * (N - 1), but not 2 * (N / 2), which equals it.
  EXPECT_TRUE(two->isWiderThan(1, two->getNaturalWidth() - 1));
  EXPECT_FALSE(two->isWiderThan(2, two->getNaturalWidth() / 2));
  // Items appended after a composition are analysed too.
  Ref<ListOfGlyphRuns> grown = paragraph({"one "});
  EXPECT_TRUE(grown->composeLine(1e9f, &width, nullptr, nullptr, &point, 0, 0));
  grown->appendItem(run("two three").get());
  // "one two" has seven characters, so entry 7 is its end. One unit more lets it fit and leaves
  // "three" for the second line.
  const std::vector<Line> composed = lines(grown, hbShape("one two")[7].x + 1);
  ASSERT_EQ(composed.size(), 2u);
  EXPECT_EQ(composed[1].text, "three");
  // A mandatory break ends its line: a line separator, in one run or at
  // the end of one.
  for (const auto& spans : {std::vector<std::string>{"one\xE2\x80\xA8two three"},
                            std::vector<std::string>{"one\xE2\x80\xA8", "two three"}}) {
    const std::vector<Line> broken = lines(paragraph(spans), 1e9f);
    ASSERT_EQ(broken.size(), 2u);
    // The separator takes three bytes and stays in the text of the line it ends.
    EXPECT_EQ(broken[0].text, "one\xE2\x80\xA8");
    EXPECT_EQ(broken[1].text, "two three");
  }
  // A character cut short at the end of the text is one glyph, drawn as "?".
  Ref<GlyphRun> cutShort = run("ab\xE2");
  Ref<ListOfGlyphRuns> broken = paragraph({});
  broken->appendItem(cutShort.get());
  const std::vector<Line> brokenLines = lines(broken, 1e9f);
  ASSERT_EQ(brokenLines[0].glyphs.size(), 3u);
  EXPECT_EQ(brokenLines[0].glyphs[2].id, hbShape("?")[0].id);
  // An annotation's base items go into its paragraph, which it keeps.
  Ref<Annotation> annotation = paragraph({"base "})->beginAnnotation();
  annotation->appendBase(run("ruby").get(), 3);
  EXPECT_EQ(annotation->getGroup(), 3);
  EXPECT_EQ(annotation->getTextCount(), 0);
}

TEST_F(SpeedParagraphs, GlyphSetQueriesOutsideTheSetAreSafe) {
  Ref<GlyphRun> r = run("abc");
  Ref<ListOfGlyphRuns> list = paragraph({});
  list->appendItem(r.get());
  // Called for its effect on the run; the returned lines are not used.
  lines(list, 1e9f);
  uft::Value sets = r->getRenderingGlyphSets();
  const GlyphSetListAccessor* lists = glyphSetListAccessorOf(sets);
  EXPECT_TRUE(lists->getGlyphSet(sets, 1).isNull());
  EXPECT_TRUE(lists->getGlyphSet(sets, -1).isNull());
  uft::Value set = lists->getGlyphSet(sets, 0);
  const GlyphSetAccessor* accessor = glyphSetAccessorOf(set);
  // The set has the glyphs 0 to 2, so 3 is the first index past the end.
  EXPECT_EQ(accessor->getGlyphID(set, 3), 0u);
  EXPECT_EQ(accessor->getGlyphX(set, -1), 0);
  EXPECT_EQ(accessor->getClusterBottom(set, 9), std::numeric_limits<float>::max());
  float dx = 0, dy = 0;
  // A point left of the text gives the first cluster, with dx as the distance from it, here -3.
  // One far to the right gives the last cluster, 2.
  EXPECT_EQ(accessor->getClusterAtPoint(set, -3, 0, &dx, &dy), 0);
  EXPECT_EQ(dx, -3);
  EXPECT_EQ(accessor->getClusterAtPoint(set, 1e9f, 0, &dx, &dy), 2);
  // Offset 3 is the end of "abc" and still a valid position; 4 lies outside and gives -1.
  EXPECT_EQ(lists->getTextOffsetOfCluster(sets, 3, 0, 0, false, 0), 3);
  EXPECT_EQ(lists->getTextOffsetOfCluster(sets, 4, 0, 0, false, 0), -1);
  EXPECT_EQ(accessor->getGlyphMatrix(set)[0], kUnitsPerEm);
  EXPECT_TRUE(accessor->getRenderingFont(set));
}

TEST_F(SpeedParagraphs, FacesAndSizesShareOneInstanceRecord) {
  // One byte is enough for a face here, since the records are kept by face and size and no glyph
  // is asked for.
  uft::Value face = makeFontDict(uft::Buffer::fromBytes("x", 1), uft::Value());
  auto a = min::getInstanceData(face, 12.0f);
  EXPECT_EQ(min::getInstanceData(face, 12.0f), a);
  EXPECT_NE(min::getInstanceData(face, 12.5f), a);
  // Releasing drops the records only the cache holds.
  std::weak_ptr<min::InstanceData> unheld = min::getInstanceData(face, 13.0f);
  min::releaseUnusedInstanceData();
  EXPECT_TRUE(unheld.expired());
  // This one survives the release because a still holds it.
  EXPECT_EQ(min::getInstanceData(face, 12.0f), a);
  // Victims are taken in turn, held or not: once the free slots are filled,
  // 32 more pairs replace every slot.
  for (int i = 0; i < 64; ++i) (void)min::getInstanceData(face, float(100 + i));
  // The record was pushed out although a holds it, so the same face and size now get a new one. As
  // a keeps the old record alive, the new one cannot reuse its address and the comparison means
  // what it says.
  EXPECT_NE(min::getInstanceData(face, 12.0f), a);
}

}  // namespace
}  // namespace mtext
