/*
 * Checks how the character codes of a glyph become code points, and how a shown string's glyphs
 * reach a text sink. The first tests call buildGlyphCharacters on its own, covering its folding
 * options and its limit on characters. The run tests then pass bytes through emitGlyphs with a
 * decoder and a text map, and compare the sink's log and the glyph counter that the shared state
 * keeps. The last test looks up the Latin folding table directly, at the ends of its ranges and at
 * entries that stay as they are.
 */
#include "pdf/text/glyph_emitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../runtime/raised_code.h"
#include "pdf/fonts/font.h"
#include "pdf/fonts/text_map.h"
#include "runtime/app_context.h"
#include "text/latin_folding.h"

namespace quorrin::pdf::text {
namespace {

std::vector<uint32_t> characters(std::vector<uint32_t> units, EmitOptions options = {}) {
  GlyphCharacters out;
  buildGlyphCharacters(units.data(), units.size(), options, out);
  return std::vector<uint32_t>(out.codePoints, out.codePoints + out.count);
}

TEST(GlyphEmitterTest, CharactersOfOneGlyph) {
  EmitOptions caseFold;
  caseFold.foldCase = true;
  EmitOptions latin;
  latin.foldLatin = true;
  EmitOptions quotes;
  quotes.foldQuotes = true;
  EmitOptions all{true, true, true};
  struct Case {
    const char* label;
    std::vector<uint32_t> units;
    EmitOptions options;
    std::vector<uint32_t> want;
  };
  // A surrogate pair joins into one code point: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. A
  // surrogate without its partner passes through unchanged, and so does the letter after it.
  const Case cases[] = {
      {"plain letter", {'a'}, {}, {'a'}},
      {"ffi ligature", {0xFB03}, {}, {'f', 'f', 'i'}},
      {"ff fl ffl", {0xFB00, 0xFB02, 0xFB04}, {}, {'f', 'f', 'f', 'l', 'f', 'f', 'l'}},
      {"fi", {0xFB01}, {}, {'f', 'i'}},
      {"long s t and s t", {0xFB05, 0xFB06}, {}, {'s', 't', 's', 't'}},
      {"IJ ij", {0x132, 0x133}, {}, {'I', 'J', 'i', 'j'}},
      // Case folding expands the ligature itself; the ligature step is skipped.
      {"ffi case-folded", {0xFB03}, caseFold, {'f', 'f', 'i'}},
      {"capital case-folded", {'A', 0xC9}, caseFold, {'a', 0xE9}},
      {"sharp s case-folded", {0xDF}, caseFold, {'s', 's'}},
      {"soft hyphen dropped", {'c', 'o', 0xAD}, {}, {'c', 'o'}},
      {"surrogate pair", {0xD83D, 0xDE00}, {}, {0x1F600}},
      {"lone high surrogate", {0xD83D}, {}, {0xD83D}},
      {"high surrogate before a letter", {0xD83D, 'a'}, {}, {0xD83D, 'a'}},
      {"lone low surrogate", {0xDE00}, {}, {0xDE00}},
      {"curly quotes kept", {0x201C, 0x2019}, {}, {0x201C, 0x2019}},
      {"curly quotes folded", {0x2018, 0x2019, 0x201C, 0x201D}, quotes, {'\'', '\'', '"', '"'}},
      {"low quote unchanged", {0x201E}, quotes, {0x201E}},
      {"Latin folding off", {0xC9}, {}, {0xC9}},
      {"E acute", {0xC9}, latin, {'E'}},
      {"AE", {0xC6}, latin, {'A', 'E'}},
      {"thorn unchanged", {0xFE}, latin, {0xFE}},
      {"outside the table", {0x250}, latin, {0x250}},
      {"extended block", {0x1EA0}, latin, {'A'}},
      // Case folding first (E acute to e acute), then Latin folding.
      {"all folds", {0xC9, 0x201D, 0xFB01}, all, {'e', '"', 'f', 'i'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(characters(c.units, c.options), c.want) << c.label;
  }
}

TEST(GlyphEmitterTest, MoreThan255CharactersRaise) {
  const std::vector<uint32_t> units(86, 0xFB03);  // 258 letters
  GlyphCharacters out;
  EXPECT_EQ(testing::raisedCode([&] { buildGlyphCharacters(units.data(), units.size(), {}, out); }),
            kLimitExceeded);
  // 85 ligatures of three letters make exactly 255, the greatest count accepted. The output that
  // the raising call was given is used again, so this also shows that a raise does not spoil it
  // for the next call.
  const std::vector<uint32_t> fits(85, 0xFB03);
  buildGlyphCharacters(fits.data(), fits.size(), {}, out);
  EXPECT_EQ(out.count, 255u);
}

// Records the sink calls as text.
class RecordingSink final : public TextSink {
 public:
  // The decoder and the two numbers after it are not logged, so no expected log depends on them.
  bool beginString(size_t first, size_t end, const GlyphDecoder&, uint8_t, uint8_t) override {
    log += "S" + std::to_string(first) + "-" + std::to_string(end);
    return acceptString;
  }
  void stopExtraction() override { log += " stop"; }
  bool beginGlyph(bool last) override {
    log += last ? " [last" : " [";
    return true;
  }
  void endGlyph() override { log += "]"; }
  void addChar(uint32_t codePoint, bool last) override {
    // Raises before the character is logged, so a stopped log ends with the open bracket of the
    // glyph and not with its letter.
    if (stopAt == codePoint) raiseStopExtraction();
    log += ' ';
    // The cast keeps one byte, which suits the ASCII letters these tests let through.
    log += static_cast<char>(codePoint);
    if (last) log += '*';
  }
  std::string log;
  bool acceptString = true;
  uint32_t stopAt = 0;
};

class GlyphEmitterRunTest : public ::testing::Test {
 protected:
  GlyphEmitterRunTest() : map(makeIdentityTextMap(context, true)) {
    // Each byte maps to its own value, so the letters in a log are those of the input bytes.
    for (int c = 0; c < 256; ++c) map->values()[c] = static_cast<uint16_t>(c);
    map->values()[0xAD] = 0xAD;
  }
  // Members are built in this order and destroyed in reverse: the context must exist before the
  // constructor makes the map with it, and it outlives the map.
  AppContext context;
  SimpleGlyphDecoder decoder;
  RCPtr<EncodingTextMap> map;
  EmitterState state;
};

TEST_F(GlyphEmitterRunTest, GlyphsAndCharactersReachTheSink) {
  const uint8_t bytes[] = {'a', 0xAD, 'b'};
  RecordingSink sink;
  // The star marks the last character of the string, not of a glyph: 'a' is alone in its glyph and
  // has none, while 'b' has one.
  emitGlyphs(sink, state, bytes, 0, 3, 3, decoder, *map, 1, 1);
  // The soft hyphen's glyph gives no character but still counts.
  EXPECT_EQ(sink.log, "S0-3 [ a] [] [last b*]");
  EXPECT_EQ(state.glyphCounter, 3u);
}

TEST_F(GlyphEmitterRunTest, RefusedStringGetsNoGlyphCalls) {
  const uint8_t bytes[] = {'a', 'b'};
  RecordingSink sink;
  sink.acceptString = false;
  // With the string refused, the log ends after the string's range, and the counter stays at 0
  // because no glyph was emitted.
  emitGlyphs(sink, state, bytes, 0, 2, 2, decoder, *map, 1, 1);
  EXPECT_EQ(sink.log, "S0-2");
  EXPECT_EQ(state.glyphCounter, 0u);
}

TEST_F(GlyphEmitterRunTest, StopRequestFinishesTheSinkAndPassesOn) {
  const uint8_t bytes[] = {'a', 'b', 'c'};
  RecordingSink sink;
  sink.stopAt = 'b';
  bool stopped = false;
  try {
    emitGlyphs(sink, state, bytes, 0, 3, 3, decoder, *map, 1, 1);
  } catch (const ErrorRecord& error) {
    // Other errors arrive as the same type, so the record itself is tested for being the stop
    // request.
    stopped = isStopExtraction(error);
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(sink.log, "S0-3 [ a] [ stop");
  // Only the glyph of 'a' was finished. The glyph of 'b' was begun but is not counted, and 'c' was
  // never reached.
  EXPECT_EQ(state.glyphCounter, 1u);
}

TEST(LatinFoldingTest, TableEdges) {
  struct Case {
    uint32_t in;
    uint32_t first;
    uint32_t second;
  };
  // A second value of 0 means the fold gives one character. 0x133 stays whole here, since its
  // split into i and j belongs to the ligature step of buildGlyphCharacters, while 0x152 does fold
  // to two letters.
  const Case cases[] = {{0xBF, 0xBF, 0}, {0xC0, 'A', 0}, {0xE9, 'e', 0}, {0xDF, 's', 's'}, {0x152, 'O', 'E'},
                        {0x142, 'l', 0}, {0x1EF9, 'y', 0}, {0x250, 0x250, 0}, {0x1E00, 'A', 0}, {0x1EFF, 'y', 0},
                        {0x133, 0x133, 0}, {0x192, 'f', 0}, {0x1A2, 'O', 'I'}, {0x1EFD, 0x1EFD, 0}};
  for (const Case& c : cases) {
    const unicode::LatinFold fold = unicode::foldLatinToAscii(c.in);
    EXPECT_EQ(fold.first, c.first) << std::hex << c.in;
    EXPECT_EQ(fold.second, c.second) << std::hex << c.in;
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
