/*
 * Checks how CFF font data is opened and how Type 2 charstrings become path records. The tests
 * assemble a small font in memory, open it through the fixture, then look at parsed DICT values,
 * charset and names, or at glyph 1's outline written as text. Faults are tested by the code they
 * raise: bad DICT data while the font opens, bad charstrings when the outline is requested. A
 * CID-keyed font, which needs font DICTs and an FDSelect, is put together by a separate function
 * and written straight into the fixture's buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cff_builder.h"
#include "font_test_support.h"
#include "fonts/cff_dict.h"
#include "fonts/cff_font_program.h"
#include "fonts/font_stream.h"
#include "raster/path.h"

namespace quorrin::fonts {
namespace {

using testing::CffBuilder;
using testing::dictInt;
using testing::esc;
using testing::FontTest;
using testing::num;
using testing::op;
using testing::raisedCode;

// Takes bytes as integers so that zero bytes survive; a plain string literal would be cut at the
// first one.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// Fixture that turns a CffBuilder into an open font and a glyph into comparable text. Glyph 1 is
// the one drawn, because glyph 0 is .notdef.
class CffProgramTest : public FontTest {
 protected:
  RCPtr<CffFontProgram> open(const CffBuilder& builder) {
    data = builder.build();
    return openCff(data, false);
  }
  // Covers the opening step alone, so a fault expected here has to surface before any outline is
  // requested.
  int openCode(const CffBuilder& builder) {
    return raisedCode([&] { (void)open(builder); });
  }
  // The path records of glyph 1 under `m`, as "kind x y" lines.
  std::string outline(CffFontProgram& program, const imaging::Matrix& m,
                      imaging::Matrix* residual = nullptr) {
    // The path draws its storage from the transient heap under this mark; the returned text is an
    // ordinary string and does not depend on it.
    TransientHeapMark mark(context.transientHeap());
    imaging::Path path(context.transientHeap());
    imaging::Matrix rest;
    program.getGlyphOutline(path, rest, 1, m);
    if (residual != nullptr) *residual = rest;
    std::string text;
    path.forEach([&](const imaging::PathPoint& p) {
      char line[64];
      // The kinds seen in the expected texts are 0 for a moveto, 1 for a line, 2 for a curve point
      // (three per curve) and 3 for a close, which prints as "3 0 0". %g drops trailing zeros, so
      // whole coordinates compare as plain integers.
      std::snprintf(line, sizeof line, "%d %g %g\n", p.kind, p.x, p.y);
      text += line;
    });
    return text;
  }
  // A font whose glyph 1 is `charstring`.
  RCPtr<CffFontProgram> glyph(const std::string& charstring, CffBuilder builder = {}) {
    // The builder is a copy, so the caller's stays unchanged. It must still hold just .notdef, or
    // the charstring would not land at index 1.
    builder.charStrings.push_back(charstring);
    return open(builder);
  }

  // Replaced by each open(); as a member, the bytes outlive the call that opened the font.
  std::vector<uint8_t> data;
};

TEST_F(CffProgramTest, DictNumbers) {
  struct Case {
    std::string operand;
    float nominalWidthX;
  };
  // One-byte integers are offset by 139, so 8b is 0, and the two-byte forms start at 108 and -108.
  // In a real, nibble a is the decimal point, e the minus sign and f the end: 1e a2 5f reads .25
  // and 1e e1 a5 ff reads -1.5. A second f merely fills the last byte.
  const Case cases[] = {
      {bytes({0x1c, 0x00, 0x64}), 100}, {bytes({0x8b}), 0},
      {bytes({0xf7, 0x00}), 108},       {bytes({0xfb, 0x00}), -108},
      {bytes({0x1e, 0xa2, 0x5f}), 0.25f}, {bytes({0x1e, 0x12, 0xff}), 12},
      {bytes({0x1e, 0xe1, 0xa5, 0xff}), -1.5f}, {bytes({0x1e, 0xe1, 0x5f}), -15},
      {bytes({0x1d, 0xff, 0xff, 0xff, 0xfe}), -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.operand));
    CffBuilder builder;
    // Operator 21 stores its operand in nominalWidthX, a float, so integers and reals can be
    // checked through the same field.
    builder.privateDict = c.operand + op(21);
    auto program = open(builder);
    EXPECT_EQ(program->fontDicts()[0].nominalWidthX, c.nominalWidthX);
  }
  // Integers and reals stay apart where an integer is required.
  for (const auto& [operand, isReal] : {std::pair{bytes({0x1e, 0x12, 0xff}), false},
                                        std::pair{bytes({0x1e, 0xe1, 0x5f}), false},
                                        std::pair{bytes({0x1e, 0xa2, 0x5f}), true}}) {
    // parseReal starts after the 1e prefix, and its end pointer is the end of the operand. The
    // flag starts out true, so the integer cases pass only if the parser clears it.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(operand.data()) + 1;
    bool real = true;
    CffDict::parseReal(p, p + operand.size() - 1, real);
    EXPECT_EQ(real, isReal);
  }
}

TEST_F(CffProgramTest, DictFaultsRaiseMalformedData) {
  std::string operands49;
  // 8c is the one-byte integer 1; 49 of them are one more than the 48 operands CFF allows before
  // an operator.
  for (int i = 0; i < 49; ++i) operands49 += bytes({0x8c});
  const std::string cases[] = {
      bytes({0x8c, 0x0c, 0x06}),              // CharstringType 1
      bytes({0x8c, 0x0c, 0x10}),              // lenIV other than -1
      bytes({0x1e, 0xaa, 0xff, 0x15}),        // a second decimal point
      bytes({0x1e, 0x1e, 0xff, 0x15}),        // a minus sign after a digit
      bytes({0x1e, 0x1d, 0xff, 0x15}),        // the reserved nibble
      bytes({0x1e, 0x12}),                    // no end nibble
      bytes({0x16}),                          // a reserved byte
      bytes({0x0c, 0x14}),                    // SyntheticBase
      bytes({0x1e, 0xa5, 0xff, 0x0c, 0x26}),  // a real where an integer is needed
      bytes({0x0c, 0x26}),                    // an empty stack
      operands49 + bytes({0x15}),             // 49 operands
  };
  for (const std::string& dict : cases) {
    SCOPED_TRACE(::testing::PrintToString(dict));
    CffBuilder builder;
    builder.privateDict = dict;
    EXPECT_EQ(openCode(builder), kMalformedData);
  }
}

TEST_F(CffProgramTest, DictArraysAndDefaults) {
  CffBuilder builder;
  // BlueValues are stored as differences, so each entry is the running sum. Operands 15 and 16 do
  // not fit the 14 entries and are dropped without a fault.
  for (int i = 1; i <= 16; ++i) builder.privateDict += num(i);
  builder.privateDict += op(6);
  auto program = open(builder);
  const CffPrivateDict& dict = program->fontDicts()[0];
  ASSERT_EQ(dict.blueValues.count, 14);
  EXPECT_EQ(dict.blueValues.values[0], 1);
  EXPECT_EQ(dict.blueValues.values[13], 105);  // 1 + 2 + ... + 14
  EXPECT_EQ(dict.flags & 1, 1u);
  EXPECT_EQ(dict.blueScale, 0.039625f);

  // An empty Private DICT keeps every default and marks the record.
  auto empty = open(CffBuilder{});
  EXPECT_EQ(empty->fontDicts()[0].flags & 1, 1u);
  EXPECT_EQ(empty->fontDicts()[0].blueShift, 7);
  // FontBBox 0 0 0 0 with the standard matrix: the box's minimum extent.
  const FloatRect& box = empty->getFontBBox();
  EXPECT_EQ(box.x0, -0.25f);
  EXPECT_EQ(box.y0, -0.25f);
  EXPECT_EQ(box.x1, 0.75f);
  EXPECT_EQ(box.y1, 0.75f);
  CffBuilder wide;
  // The box is given in glyph units and scaled by the default matrix of 0.001: -300 becomes -0.3
  // and 1200 becomes 1.2.
  wide.topDict = num(-100) + num(-300) + num(1200) + num(900) + op(5);
  auto widened = open(wide);
  const FloatRect& big = widened->getFontBBox();
  EXPECT_FLOAT_EQ(big.y0, -0.3f);
  EXPECT_FLOAT_EQ(big.x1, 1.2f);
}

TEST_F(CffProgramTest, HugeExponentsEndQuickly) {
  // The exponent loop stops once the float can no longer change.
  const std::string operand = bytes({0x1e, 0x1b, 0x21, 0x47, 0x48, 0x36, 0x4f});
  // The nibbles spell 1E214748364. A loop that stepped through the whole exponent would run some
  // 214 million times; the value overflows to infinity, which is returned and not raised as a
  // fault.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(operand.data()) + 1;
  bool real = false;
  double value = CffDict::parseReal(p, p + operand.size() - 1, real);
  EXPECT_TRUE(real);
  EXPECT_TRUE(std::isinf(value));
}

TEST_F(CffProgramTest, CharstringPathRecords) {
  const imaging::Matrix unit{1, 0, 0, 1, 0, 0};
  struct Case {
    const char* what;
    std::string charstring;
    const char* records;
  };
  // Operands are relative to the current point and a contour is closed by the next moveto or by
  // endchar. In "two movetos", 5 5 rmoveto then 7 hmoveto gives 5 5 and 12 5. The rrcurveto deltas
  // add up to 1 2, 4 6 and 9 12. A line with no moveto starts a contour at the origin, and a lone
  // number before endchar is a width and draws nothing. The flex case's last operand, 50, is the
  // flex depth and not a coordinate.
  const Case cases[] = {
      {"empty charstring", "", ""},
      {"line before any moveto", num(10) + num(20) + op(5) + op(14), "0 0 0\n1 10 20\n3 0 0\n"},
      {"two movetos", num(5) + num(5) + op(21) + num(7) + op(22) + op(14),
       "0 5 5\n3 0 0\n0 12 5\n3 0 0\n"},
      {"endchar with a width", num(300) + op(14), ""},
      {"rlineto pairs and hlineto", num(1) + num(1) + op(21) + num(2) + num(3) + op(5) + num(4) +
                                        num(5) + op(6) + op(14),
       "0 1 1\n1 3 4\n3 0 0\n"},
      {"rrcurveto", num(0) + op(22) + num(1) + num(2) + num(3) + num(4) + num(5) + num(6) + op(8) +
                        op(14),
       "0 0 0\n2 1 2\n2 4 6\n2 9 12\n3 0 0\n"},
      {"division by zero pushes 0", num(0) + op(22) + num(7) + num(0) + esc(12) + num(3) + op(5) +
                                         op(14),
       "0 0 0\n1 0 3\n3 0 0\n"},
      {"flex draws both curves", num(0) + op(22) + num(1) + num(1) + num(1) + num(1) + num(1) +
                                     num(1) + num(1) + num(-1) + num(1) + num(-1) + num(1) +
                                     num(-1) + num(50) + esc(35) + op(14),
       "0 0 0\n2 1 1\n2 2 2\n2 3 3\n2 4 2\n2 5 1\n2 6 0\n3 0 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto program = glyph(c.charstring);
    std::string got = outline(*program, unit);
    // "line before any moveto" lines: the hlineto after rlineto goes on.
    if (std::string(c.what) == "rlineto pairs and hlineto") {
      // hlineto alternates direction: from 3 4, the operand 4 goes across to 7 4 and 5 goes up to
      // 7 9.
      EXPECT_EQ(got, "0 1 1\n1 3 4\n1 7 4\n1 7 9\n3 0 0\n");
    } else {
      EXPECT_EQ(got, c.records);
    }
  }
}

TEST_F(CffProgramTest, SubroutineNestingLimit) {
  // Local subroutine i (biased number i - 107) calls subroutine i + 1; the
  // last one draws a line and returns.
  auto nested = [&](int depth) {
    CffBuilder builder;
    // The bias is 107 while there are fewer than 1240 subroutines. Calling -107 enters subroutine
    // 0, and in the chain of 11 the last call pushes 10 - 107 = -97.
    for (int i = 0; i < depth - 1; ++i) builder.localSubrs.push_back(num(i + 1 - 107) + op(10) + op(11));
    builder.localSubrs.push_back(num(0) + op(22) + num(5) + num(5) + op(5) + op(11));
    auto program = glyph(num(-107) + op(10) + op(14), builder);
    return raisedCode([&] { (void)outline(*program, imaging::Matrix{1, 0, 0, 1, 0, 0}); });
  };
  // Ten nested calls are accepted and the eleventh is refused; -1 means that nothing was raised.
  EXPECT_EQ(nested(10), -1);
  EXPECT_EQ(nested(11), kMalformedData);
}

TEST_F(CffProgramTest, CharstringFaultsRaiseMalformedData) {
  std::string stems;
  for (int i = 0; i < 97; ++i) stems += num(10) + num(5);
  // The mask has one bit per stem, so 97 stems take 13 bytes and the mask itself is complete. The
  // number case has one byte after ff where four are needed, and the real for callsubr is 1 / 2 =
  // 0.5.
  const std::pair<const char*, std::string> cases[] = {
      {"97 stems and a hint mask", stems + op(1) + op(19) + std::string(13, '\xff') + op(14)},
      {"return without a caller", op(11)},
      {"odd rlineto", num(1) + num(2) + num(3) + op(5)},
      {"short rrcurveto", num(1) + num(2) + op(8)},
      {"number past the end", std::string("\xff\x00", 2)},
      {"callsubr with a real", num(1) + num(2) + esc(12) + op(10)},
      {"blend without weights", num(1) + num(1) + num(1) + num(1) + num(1) + op(16)},
  };
  for (const auto& [what, charstring] : cases) {
    SCOPED_TRACE(what);
    // Opening stays outside raisedCode: a bad charstring must not stop the font from opening, and
    // the fault belongs to the outline call.
    auto program = glyph(charstring);
    EXPECT_EQ(raisedCode([&] { (void)outline(*program, imaging::Matrix{1, 0, 0, 1, 0, 0}); }),
              kMalformedData);
  }
}

TEST_F(CffProgramTest, HintFrameAndResidualMatrix) {
  auto program = glyph(num(10) + num(20) + op(21) + op(14));
  struct Case {
    imaging::Matrix m;
    imaging::Matrix residual;
    const char* records;
  };
  // Applying the residual to the recorded points gives the same result as the full matrix. For {2,
  // 0, 0, -3}, point 10 20 is recorded as 20 60 and the flip of y is left over. With the axes
  // swapped the scales still come out, leaving a quarter turn. A matrix that mixes x and y has no
  // such split, so the points stay in glyph units and the residual is the whole matrix.
  const Case cases[] = {
      {{2, 0, 0, -3, 0, 0}, {1, 0, 0, -1, 0, 0}, "0 20 60\n3 0 0\n"},
      {{0, 2, -3, 0, 0, 0}, {0, 1, -1, 0, 0, 0}, "0 20 60\n3 0 0\n"},
      {{1, 1, -1, 1, 0, 0}, {1, 1, -1, 1, 0, 0}, "0 10 20\n3 0 0\n"},
  };
  for (const Case& c : cases) {
    imaging::Matrix residual;
    EXPECT_EQ(outline(*program, c.m, &residual), c.records);
    EXPECT_EQ(residual, c.residual);
  }
}

TEST_F(CffProgramTest, AccentedGlyphFromEndchar) {
  // Charset 0: glyph g has string identifier g, so code 65 ('A', SID 34) is
  // glyph 34 and code 194 (acute, SID 125) glyph 125.
  CffBuilder builder;
  // Glyphs up to 129 must exist so that index 125 is valid below.
  for (int g = 1; g < 130; ++g) builder.charStrings.push_back(op(14));
  builder.charStrings[34] = num(0) + op(22) + num(100) + op(6) + op(14);
  builder.charStrings[125] = num(0) + op(22) + num(0) + num(30) + op(5) + op(14);
  // With four operands, endchar composes two glyphs: accent offset 200 300, base code 65, accent
  // code 194. The accent's records come first, moved by the offset, then the base at the origin.
  builder.charStrings[1] = num(200) + num(300) + num(65) + num(194) + op(14);
  auto program = open(builder);
  EXPECT_EQ(program->glyphForStandardCode(65), 34u);
  EXPECT_EQ(program->glyphForStandardCode(20), 0u);
  EXPECT_EQ(outline(*program, imaging::Matrix{1, 0, 0, 1, 0, 0}),
            "0 200 300\n1 200 330\n3 0 0\n0 0 0\n1 100 0\n3 0 0\n");
  // An accent that is itself accented is refused.
  builder.charStrings[125] = num(0) + num(0) + num(65) + num(65) + op(14);
  auto nested = open(builder);
  EXPECT_EQ(raisedCode([&] { (void)outline(*nested, imaging::Matrix{1, 0, 0, 1, 0, 0}); }),
            kMalformedData);
}

TEST_F(CffProgramTest, CharsetsNamesAndLocations) {
  // A format 0 charset with identifiers 5, 3, 9 for glyphs 1-3.
  CffBuilder builder;
  for (int g = 1; g < 4; ++g) builder.charStrings.push_back(op(14));
  builder.strings = {"custom"};
  builder.trailer = bytes({0, 0, 5, 0, 3, 0x01, 0x87});  // format 0: 5, 3, 391
  builder.topDict = dictInt(0) + op(15);
  // The first build only measures. dictInt takes five bytes for any value, so putting in the real
  // offset leaves the size unchanged, and the trailer is the last thing in the file.
  const auto charsetAt = static_cast<int32_t>(builder.build().size() - builder.trailer.size());
  builder.topDict = dictInt(charsetAt) + op(15);
  auto program = open(builder);
  const CharsetRange* ranges = program->charset();
  // Entries are glyph, identifier, count, sorted by identifier and not by glyph, so identifier 3
  // (glyph 2) precedes 5 (glyph 1). The list ends with the glyph count 4, identifier -1 and count
  // 0.
  const CharsetRange want[] = {{0, 0, 1}, {2, 3, 1}, {1, 5, 1}, {3, 391, 1}, {4, -1, 0}};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ranges[i].firstGlyph, want[i].firstGlyph);
    EXPECT_EQ(ranges[i].firstId, want[i].firstId);
    EXPECT_EQ(ranges[i].count, want[i].count);
  }
  const char* const* names = program->getGlyphNames();
  // CFF has 391 standard strings, 0 to 390, so identifier 391 is the font's own first string,
  // "custom".
  EXPECT_STREQ(names[1], "dollar");
  EXPECT_STREQ(names[2], "quotedbl");
  EXPECT_STREQ(names[3], "custom");
  // Predefined charset 0: glyph 1 "space"; code 91 finds "bracketleft".
  CffBuilder standard;
  // 228 glyphs plus .notdef fill the predefined charset exactly, so glyph 228 is its last name and
  // 229 is the first invalid index.
  for (int g = 1; g < 229; ++g) standard.charStrings.push_back(op(14));
  auto isoAdobe = open(standard);
  EXPECT_STREQ(isoAdobe->getGlyphNames()[1], "space");
  EXPECT_STREQ(isoAdobe->getGlyphNames()[228], "zcaron");
  EXPECT_STREQ(isoAdobe->getGlyphNames()[isoAdobe->glyphForStandardCode(91)], "bracketleft");
  EXPECT_STREQ(isoAdobe->getBuiltinEncoding()[65], "A");
  FontStream stream(*source);
  EXPECT_EQ(raisedCode([&] { (void)isoAdobe->getCharstringLocation(stream, 229); }), kMalformedData);
  // The Expert encoding.
  standard.topDict = num(1) + op(16);
  // Operator 16 with value 1 selects the predefined Expert encoding, where code 87 is "fi" and not
  // "W".
  auto expert = open(standard);
  EXPECT_STREQ(expert->getBuiltinEncoding()[0], ".notdef");
  EXPECT_STREQ(expert->getBuiltinEncoding()[32], "space");
  EXPECT_STREQ(expert->getBuiltinEncoding()[87], "fi");
}

// A CID-keyed font of glyphs .notdef and 1 over one Font DICT, the Top
// DICT's FontMatrix `topMatrix` (empty: none) and the Font DICT's own
// `fdMatrix` (empty: none).
std::vector<uint8_t> cidKeyedFont(const std::string& topMatrix, const std::string& fdMatrix) {
  // The length is passed because the header contains a zero byte.
  const std::string header("\x01\x00\x04\x04", 4);
  const std::string names = CffBuilder::index({"Test"});
  // These two strings get identifiers 391 and 392, which the Top DICT names as registry and
  // ordering.
  const std::string strings = CffBuilder::index({"Adobe", "Identity"});
  const std::string globals = CffBuilder::index({});
  const std::string charStrings =
      CffBuilder::index({op(14), num(0) + num(0) + op(21) + num(1000) + num(0) + op(5) + op(14)});
  const std::string charset = bytes({2, 0, 1, 0, 0});       // format 2: CIDs 1 to 1
  // The final 0, 2 is the sentinel, the glyph index just past the last range; it must equal the
  // number of glyphs.
  const std::string fdSelect = bytes({3, 0, 1, 0, 0, 0, 0, 2});  // format 3: glyphs 0 to 1 in FD 0
  // The Top DICT's offsets are 5-byte integers: its size does not depend
  // on them.
  const auto topDict = [&](size_t charStringsAt) {
    // Each offset is the previous table's end, so this order must match the order in which the
    // data is joined below.
    const size_t charsetAt = charStringsAt + charStrings.size();
    const size_t fdSelectAt = charsetAt + charset.size();
    const size_t fdArrayAt = fdSelectAt + fdSelect.size();
    // The registry, ordering and supplement operator (12 30) marks the font as CID-keyed and has
    // to come first in the Top DICT.
    return num(391) + num(392) + num(0) + esc(30) + topMatrix + dictInt(static_cast<int32_t>(charStringsAt)) +
           op(17) + dictInt(static_cast<int32_t>(charsetAt)) + op(15) + dictInt(static_cast<int32_t>(fdSelectAt)) +
           esc(37) + dictInt(static_cast<int32_t>(fdArrayAt)) + esc(36);
  };
  // topDict(0) is built just for its size, which fixes where the charstrings start; the second
  // call then writes the real offsets.
  const std::string top = topDict(header.size() + names.size() + CffBuilder::index({topDict(0)}).size() +
                                  strings.size() + globals.size());
  // A Private DICT of size 0 at offset 0, so its values are left to the defaults.
  const std::string fd = fdMatrix + dictInt(0) + dictInt(0) + op(18);
  const std::string fdArray = CffBuilder::index({fd});
  const std::string data = header + names + CffBuilder::index({top}) + strings + globals + charStrings + charset +
                           fdSelect + fdArray;
  return std::vector<uint8_t>(data.begin(), data.end());
}

// A Font DICT without a FontMatrix takes the Top DICT's; one with its own
// applies it under the Top DICT's.
TEST_F(CffProgramTest, FontDictWithoutMatrixTakesTheTopDicts) {
  // 1/2048 as a DICT real: 4.8828125E-4.
  const std::string small = bytes({30, 0x4a, 0x88, 0x28, 0x12, 0x5c, 0x4f});
  const std::string matrix = small + num(0) + num(0) + small + num(0) + num(0) + esc(7);
  const std::string thousandth = bytes({30, 0xa0, 0x01, 0xff});  // .001
  const std::string unit = num(1) + num(0) + num(0) + num(1) + num(0) + num(0) + esc(7);
  const std::string fdThousandth = thousandth + num(0) + num(0) + thousandth + num(0) + num(0) + esc(7);
  // With neither matrix given, the default 0.001 applies. With both, they multiply: 1/2048 above
  // 0.001 gives 0.001 / 2048, with no rescaling to a usual size.
  const struct {
    std::string top;
    std::string fd;
    float scale;
  } cases[] = {
      {matrix, "", 1.0f / 2048},
      {"", "", 0.001f},
      {unit, fdThousandth, 0.001f},
      {matrix, fdThousandth, 0.001f / 2048},
  };
  for (const auto& c : cases) {
    data = cidKeyedFont(c.top, c.fd);
    // Opened with false, like the name-keyed fonts in these tests, yet it must still be recognised
    // as CID-keyed.
    RCPtr<CffFontProgram> program = openCff(data, false);
    ASSERT_TRUE(program->isCidKeyed());
    // The Font DICT's stored matrix already includes the Top DICT's, so applying the latter again
    // would scale twice.
    EXPECT_FLOAT_EQ(program->fontDicts()[0].fontMatrix.a, c.scale);
    EXPECT_FLOAT_EQ(program->getFontMatrix().d, c.scale);
  }
}

}  // namespace
}  // namespace quorrin::fonts
