/*
 * Tests the CFF scaler from number conversion up to rendered outlines, mostly on fonts assembled
 * in memory. CffParts describes a table, buildCff serializes it, and CffRenderer wraps it in an
 * OpenType font, opens it and renders glyphs from it. Malformed input is checked by its exact
 * status code, either from opening the font or from rendering a glyph. The darkening, BlueZones
 * and HintMap tests skip the font and feed values straight to those parts. Coordinates and scales
 * are mostly 16.16, so 0x10000 is 1.0 and 786 is about 0.012.
 */
#include "fontscaler/cff_font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "fontscaler/blue_zones.h"
#include "fontscaler/font.h"
#include "fontscaler/font_instance.h"
#include "fontscaler/hint_map.h"
#include "fontscaler/type2_interpreter.h"
#include "sfnt_builder.h"

namespace mtext::cts {
namespace {

using testing::Bytes;

ClientMemory* memory() { return mallocClientMemory(); }

// 5-byte DICT integer, so that offsets do not change the DICT's length.
void dictInt(Bytes& b, int32_t v) {
  // Operator 29 takes four bytes whatever the value, so an operand is 5 bytes long and buildCff
  // can size the Top DICT before it knows the offsets.
  b.push_back(29);
  testing::put32(b, uint32_t(v));
}

Bytes index(const std::vector<Bytes>& entries) {
  Bytes b;
  testing::put16(b, uint32_t(entries.size()));
  // An empty INDEX is its two count bytes alone, with no offset size and no offsets.
  if (entries.empty()) return b;
  b.push_back(4);
  // Offsets count from the byte before the data, so the first is 1. There is one more offset than
  // entries: entries of 3 and 5 bytes give 1, 4, 9.
  uint32_t offset = 1;
  testing::put32(b, offset);
  for (const Bytes& e : entries) testing::put32(b, offset += uint32_t(e.size()));
  for (const Bytes& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

struct CffParts {
  Bytes topExtra;      // operators of the Top DICT besides CharStrings and Private
  Bytes privateExtra;  // operators of the Private DICT besides Subrs
  // By default the font has a single glyph that consists of endchar (14).
  std::vector<Bytes> charStrings = {{14}};
  std::vector<Bytes> globalSubrs;
  std::vector<Bytes> localSubrs;
  Bytes charset;  // empty: the predefined ISOAdobe charset
  uint32_t privateSize = 0;  // the size the Top DICT gives; 0: the Private DICT's own
};

// Lays the table out as header, names, Top DICT, strings, global subroutines, CharStrings, Private
// DICT, local subroutines and charset. The offsets are sums over the parts in that order, so
// moving a part at the end means changing the sums as well.
Bytes buildCff(const CffParts& p) {
  Bytes header = {1, 0, 4, 4};
  Bytes names = index({{'T'}});
  Bytes strings = index({});
  Bytes globals = index(p.globalSubrs);
  Bytes charStrings = index(p.charStrings);
  Bytes locals = index(p.localSubrs);
  Bytes privateDict = p.privateExtra;
  if (!p.localSubrs.empty()) {
    // The Subrs offset counts from the start of the Private DICT. The 6 covers this operand and
    // its operator, so the local subroutines begin right behind the DICT.
    dictInt(privateDict, int32_t(privateDict.size() + 6));
    privateDict.push_back(19);
  }
  // Top DICT: extra operators, then CharStrings (6 bytes) and Private (11 bytes).
  size_t topSize = p.topExtra.size() + 6 + 11 + (p.charset.empty() ? 0 : 6);
  // Count, offset size, two 4-byte offsets, then the DICT. With no extras topSize is 17 and the
  // INDEX 28 bytes, which puts CharStrings at 4 + 12 + 28 + 2 + 2 = 48.
  size_t topIndexSize = 2 + 1 + 8 + topSize;
  uint32_t charStringsAt = uint32_t(header.size() + names.size() + topIndexSize + strings.size() + globals.size());
  uint32_t privateAt = charStringsAt + uint32_t(charStrings.size());
  Bytes top = p.topExtra;
  if (!p.charset.empty()) {
    // The locals count here even when there are none, because their empty INDEX is still written
    // and takes two bytes.
    dictInt(top, int32_t(privateAt + privateDict.size() + locals.size()));
    top.push_back(15);
  }
  dictInt(top, int32_t(charStringsAt));
  top.push_back(17);
  // Private takes its size first and its offset second. A privateSize override changes only the
  // stated size, not the bytes written.
  dictInt(top, int32_t(p.privateSize != 0 ? p.privateSize : privateDict.size()));
  dictInt(top, int32_t(privateAt));
  top.push_back(18);
  Bytes out = header;
  for (const Bytes* part : {&names}) out.insert(out.end(), part->begin(), part->end());
  Bytes tops = index({top});
  for (const Bytes* part : std::initializer_list<const Bytes*>{&tops, &strings, &globals, &charStrings, &privateDict, &locals, &p.charset}) {
    out.insert(out.end(), part->begin(), part->end());
  }
  return out;
}

// An OpenType font around a CFF table, with one renderer.
struct CffRenderer {
  Bytes bytes;
  FontStream* stream = nullptr;
  Font* font = nullptr;
  FontInstance* instance = nullptr;
  int32_t status = 0;

  // The cmap delta sends U+0041 to glyph 1 (0x41 - 0x41 + 1), but the tests here select glyphs by
  // index. If opening fails, instance stays null and status holds the code the tests compare.
  explicit CffRenderer(const CffParts& parts, int32_t flags = 0)
      : bytes(testing::buildSfnt({{"head", testing::headTable(1000)},
                                  {"cmap", testing::cmapFormat4({{0x41, 0x41, -0x41 + 1}})},
                                  {"CFF ", buildCff(parts)}})) {
    stream = FontStream::create(memory(), &status, bytes.data(), bytes.size(), 0, nullptr);
    font = Font::open(memory(), &status, stream, 0);
    if (font != nullptr) instance = FontInstance::create(memory(), &status, font, memory(), 1, flags);
  }
  // Tears down in reverse order of creation, since the instance was made from the font and the
  // font from the stream. For a refused font, instance is null here.
  ~CffRenderer() {
    FontInstance::destroy(instance);
    Font::close(font);
    stream->destroy();
  }
  // Renders glyph 0 as an outline in font units; returns the status.
  int32_t outline(GlyphOutline* out, uint32_t glyph = 0) {
    int32_t s = 0;
    // A scale of 1000 at 1000 units per em makes one font unit 65536 in the result, so an edge at
    // 210 reads back as 210 << 16. The caller frees out->buffer.
    instance->renderGlyphOutline(&s, glyph, {1000 << 16, 0, 0, 1000 << 16, 0, 0}, out);
    return s;
  }
};

TEST(CffNumbers, DecimalConversionPicksTheType) {
  int32_t status = 0;
  // The stack keeps the address of status and reports later pop errors through it.
  OperandStack* stack = OperandStack::create(memory(), &status);
  struct Case {
    uint32_t mantissa;
    int32_t exponent;
    bool negative;
    OperandStack::Type type;
    int32_t value;
  };
  // 123456.5 is beyond the 16.16 range and becomes an integer, with halves rounded upwards:
  // 123457, but -123456 for the negative. 0.001 becomes a 2.30 fraction, 0.001 * 2^30 = 1073742,
  // which keeps digits that 16.16 would lose.
  const Case cases[] = {
      {10, 0, false, OperandStack::kFixed, 10 << 16},           // 1e1
      {1, -3, false, OperandStack::kFraction, 1073742},         // 0.001
      {1234565, -1, false, OperandStack::kInteger, 123457},     // 123456.5
      {1234565, -1, true, OperandStack::kInteger, -123456},     // -123456.5
      {5, -1, false, OperandStack::kFixed, 0x8000},             // 0.5: low 16 bits zero
      {1, -19, false, OperandStack::kFixed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mantissa) + "e" + std::to_string(c.exponent));
    stack->clear();
    decimalToNumber(c.mantissa, c.exponent, c.negative, stack);
    ASSERT_EQ(stack->count(), 1u);
    EXPECT_EQ(stack->typeAt(0), c.type);
    EXPECT_EQ(c.type == OperandStack::kInteger ? stack->popInteger() : c.type == OperandStack::kFraction ? stack->popFraction() : stack->popFixed(), c.value);
  }
  EXPECT_EQ(status, 0);
  // Popping does not convert between types: a 16.16 value taken as an integer yields 0 and sets
  // the status. The failure cases below expect this same code from a DICT and from callsubr.
  stack->pushFixed(1);
  EXPECT_EQ(stack->popInteger(), 0);
  EXPECT_EQ(status, 0x00623302);
  stack->destroy();
}

TEST(CffFont, DictValuesAndRealOperands) {
  CffParts parts;
  // FontMatrix 0.001 0 0 0.001 0 0 written as reals; CharstringType 3.
  for (int i = 0; i < 6; ++i) {
    if (i == 0 || i == 3) parts.topExtra.insert(parts.topExtra.end(), {30, 0x0A, 0x00, 0x1F});
    else parts.topExtra.push_back(139);
  }
  // One-byte operands are stored as value + 139, so 142 is the CharstringType 3.
  parts.topExtra.insert(parts.topExtra.end(), {12, 7, 142, 12, 6});
  // StdVW 1e1; BlueValues with 16 operands; defaultWidthX -200 (28 0xFF 0x38).
  parts.privateExtra = {30, 0x1B, 0x1F, 11};
  // More operands than the 14 blue values that are kept; the font must open all the same.
  for (int i = 0; i < 16; ++i) parts.privateExtra.push_back(139 + 1);
  parts.privateExtra.push_back(6);
  parts.privateExtra.insert(parts.privateExtra.end(), {28, 0xFF, 0x38, 20});
  CffRenderer r(parts);
  ASSERT_NE(r.instance, nullptr) << std::hex << r.status;
  GlyphOutline outline;
  EXPECT_EQ(r.outline(&outline), 0);
  // The glyph is a bare endchar without a width operand, so its advance is defaultWidthX.
  EXPECT_EQ(outline.penX, -200 * 65536);
  std::free(outline.buffer);
}

// Delta arrays of the Private DICT (here BlueValues) are running sums; sums
// past the 16.16 range saturate instead of overflowing.
TEST(CffFont, DeltaArraysSaturate) {
  struct Case {
    const char* name;
    std::vector<int32_t> deltas;
    std::vector<int32_t> values;  // fixed
  } cases[] = {
      {"plain", {-15, 15, 480, 15}, {-15 * 65536, 0, 480 * 65536, 495 * 65536}},
      {"past the top", {30000, 30000, -1, 5}, {30000 * 65536, 0x7FFFFFFF, 0x7FFFFFFF - 0x10000, 0x7FFFFFFF}},
      {"past the bottom", {-30000, -30000, 1}, {-30000 * 65536, -0x7FFFFFFF - 1, -0x7FFFFFFF - 1 + 0x10000}},
  };
  // Each sum starts from the clamped one before it. Past the top, 30000 + 30000 stops at
  // 0x7FFFFFFF, -1 then takes 0x10000 off that limit rather than giving 59999, and 5 runs into the
  // limit again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CffParts parts;
    for (int32_t d : c.deltas) dictInt(parts.privateExtra, d);
    parts.privateExtra.push_back(6);
    Bytes cff = buildCff(parts);
    int32_t status = 0;
    TableWindow* window = TableWindow::createOverMemory(memory(), &status, cff.data(), int64_t(cff.size()), false);
    ASSERT_NE(window, nullptr);
    CffReader reader;
    // Opens the CFF table directly, without the OpenType wrapper, to get at privateValues(). The
    // font is destroyed before the window it reads through.
    reader.init(window, &status);
    CffFont* font = CffFont::open(memory(), &status, &reader);
    ASSERT_NE(font, nullptr) << std::hex << status;
    const CffPrivate& p = font->privateValues();
    EXPECT_EQ(std::vector<int32_t>(p.blueValues, p.blueValues + p.blueCount), c.values);
    CffFont::destroy(font);
    window->destroy();
  }
}

// A nonzero openStatus means the font must be refused, and glyphStatus is then ignored. Otherwise
// the font must open and rendering glyph 0 must return glyphStatus.
struct FailureCase {
  const char* name;
  CffParts parts;
  int32_t openStatus;
  int32_t glyphStatus;
};

TEST(CffFont, OpenAndGlyphFailures) {
  std::vector<FailureCase> cases;
  {
    FailureCase c{"integer operator given 1e1", {}, 0x00623302, 0};
    // 1e1 is a whole number, but as a real it converts to a 16.16 operand, and operator 13 wants
    // an integer.
    c.parts.topExtra = {30, 0x1B, 0x1F, 13};
    cases.push_back(c);
  }
  {
    // Said to run past the table (and to 2 GB): the real number is cut off
    // at the table's end, not read on byte by byte to the stated end.
    FailureCase c{"a real number in a Private DICT past the table", {}, 0x02CF2D07, 0};
    c.parts.privateExtra = {30, 0x11};
    // Still positive as a 32-bit integer, but adding the DICT's offset of 60 passes INT32_MAX.
    c.parts.privateSize = 0x7FFFFFF0;
    cases.push_back(c);
  }
  {
    FailureCase c{"CharstringType 1", {}, 0x033A2D07, 0};
    c.parts.topExtra = {140, 12, 6};
    cases.push_back(c);
  }
  {
    FailureCase c{"endchar with four operands", {}, 0, 0x05292C0F};
    c.parts.charStrings = {{139, 139, 139, 139, 14}};
    cases.push_back(c);
  }
  {
    FailureCase c{"callsubr with a 16.16 index", {}, 0, 0x00623302};
    // 255 introduces a 16.16 number, so the operand is refused for its type even though its value
    // is 0.
    c.parts.charStrings = {{255, 0, 0, 0, 0, 10, 14}};
    c.parts.localSubrs = {{11}};
    cases.push_back(c);
  }
  {
    FailureCase c{"put with a negative index", {}, 0, 0x038C2C0F};
    // 138 is -1, the index that put (12 20) pops from above the value 0.
    c.parts.charStrings = {{139, 138, 12, 20, 14}};
    cases.push_back(c);
  }
  {
    FailureCase c{"get above 31", {}, 0, 0x038C2C0F};
    c.parts.charStrings = {{139 + 32, 12, 21, 14}};
    cases.push_back(c);
  }
  {
    FailureCase c{"return at depth 0", {}, 0, 0x031F2C0F};
    c.parts.charStrings = {{11}};
    cases.push_back(c);
  }
  {
    FailureCase c{"blend without masters reads missing operands", {}, 0, 0x00A43302};
    c.parts.charStrings = {{139, 12, 39, 14}};
    cases.push_back(c);
  }
  {
    FailureCase c{"97 stems for a hint mask", {}, 0, 0x00632C0F};
    Bytes cs;
    for (int i = 0; i < 48; ++i) cs.insert(cs.end(), {140, 140});
    cs.push_back(1);  // 48 horizontal stems
    // No vstem operator follows: hintmask (19) takes the pairs left on the stack as vertical
    // stems. That makes 48 + 49 = 97, one more than the 96 stems Type 2 allows.
    for (int i = 0; i < 49; ++i) cs.insert(cs.end(), {140, 140});
    cs.insert(cs.end(), {19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 14});  // and 49 vertical ones
    c.parts.charStrings = {cs};
    cases.push_back(c);
  }
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    CffRenderer r(c.parts);
    if (c.openStatus != 0) {
      EXPECT_EQ(r.instance, nullptr);
      EXPECT_EQ(r.status, c.openStatus);
      continue;
    }
    ASSERT_NE(r.instance, nullptr) << std::hex << r.status;
    GlyphOutline outline;
    EXPECT_EQ(r.outline(&outline), c.glyphStatus);
    // Also reached after a failed render, so a failure must leave buffer either null or owned by
    // the caller.
    std::free(outline.buffer);
  }
}

TEST(CffInterpreter, SubroutineDepthAndBias) {
  // The counts lie on both sides of the two limits where the bias changes, 1240 and 33900.
  EXPECT_EQ(subroutineBias(1239), 107);
  EXPECT_EQ(subroutineBias(1240), 1131);
  EXPECT_EQ(subroutineBias(33899), 1131);
  EXPECT_EQ(subroutineBias(33900), 32768);
  // Local subroutine k calls k + 1; the last one draws a line and returns.
  for (int depth : {16, 17}) {
    SCOPED_TRACE(depth);
    CffParts parts;
    for (int k = 0; k < depth; ++k) {
      // callsubr adds the bias of 107 back, so the operand for subroutine 1 is -106, stored as
      // byte 33.
      int32_t next = k + 1 - 107;
      if (k + 1 < depth) parts.localSubrs.push_back({uint8_t(139 + next), 10, 11});
      else parts.localSubrs.push_back({139, 139, 21, 239, 139, 5, 11});
    }
    // Byte 32 is -107, the lowest one-byte operand, and calls subroutine 0. The glyph's own
    // charstring is not counted as a level: 16 nested subroutines draw and the 17th fails.
    parts.charStrings = {{uint8_t(139 - 107), 10, 14}};
    CffRenderer r(parts);
    ASSERT_NE(r.instance, nullptr);
    GlyphOutline outline;
    EXPECT_EQ(r.outline(&outline), depth == 16 ? 0 : 0x02FE2C0F);
    if (depth == 16) {
      EXPECT_EQ(outline.lines, 2);  // the line and the closing line
    }
    std::free(outline.buffer);
  }
}

TEST(CffInterpreter, MissingEndcharAndFallbackGlyph) {
  CffParts parts;
  // Glyph 0 stops after its rlineto without endchar. It must still end normally with its contour
  // closed, which accounts for the second line.
  parts.charStrings = {{139, 139, 21, 239, 139, 5}, {14}};
  CffRenderer r(parts);
  ASSERT_NE(r.instance, nullptr);
  GlyphOutline outline;
  EXPECT_EQ(r.outline(&outline, 0), 0);
  EXPECT_EQ(outline.moves, 1);
  EXPECT_EQ(outline.lines, 2);
  std::free(outline.buffer);
}

TEST(CffInterpreter, AccentedCharacterDrawsBaseAndAccent) {
  CffParts parts;
  // Glyph 1 'A': a 100-unit square; glyph 2 'acute': a 10-unit square;
  // glyph 3: endchar with adx 200, ady 300, 'A' (65) and 'acute' (194).
  const Bytes square100 = {139, 139, 21, 239, 6, 239, 7, 39, 6, 14};
  // Three sides are drawn, 10 right, 10 up and 10 left; closing the contour adds the fourth.
  const Bytes square10 = {139, 139, 21, 149, 6, 149, 7, 129, 6, 14};
  // Operands above 107 take two bytes: 247, 92 is 92 + 108 = 200, and 247, 192 is 300.
  Bytes accented = {247, 92, 247, 192, 204, 247, 86, 14};  // 200 300 65 194 endchar
  parts.charStrings = {{14}, square100, square10, accented};
  // The accent operands are StandardEncoding codes, not glyph indices. Codes 65 and 194 name SIDs
  // 34 and 125, which this charset assigns to glyphs 1 and 2. Glyph 0 is never listed in a
  // charset.
  parts.charset = {0, 0, 34, 0, 125, 1, 0};  // format 0: SIDs 34 (A), 125 (acute), 256
  CffRenderer r(parts);
  ASSERT_NE(r.instance, nullptr) << std::hex << r.status;
  GlyphOutline outline;
  ASSERT_EQ(r.outline(&outline, 3), 0);
  EXPECT_EQ(outline.moves, 2);
  EXPECT_EQ(outline.x0, 0);
  EXPECT_EQ(outline.y0, 0);
  // The accent's square spans 0 to 10 and is moved by (200, 300), so the joint box ends at 210 and
  // 310.
  EXPECT_EQ(outline.x1, 210 << 16);
  EXPECT_EQ(outline.y1, 310 << 16);
  std::free(outline.buffer);
}

TEST(CffDarkening, CurveAndBold) {
  // Starts at -1 so that the zeros expected below must have been written by the call.
  int32_t amount = -1;
  EXPECT_EQ(cffDarkeningAmount(0x10000, 12 << 16, 75 << 16, 0, false, &amount), 0x10000);
  EXPECT_EQ(amount, 0);
  cffDarkeningAmount(654, 12 << 16, 75 << 16, 0, true, &amount);
  EXPECT_EQ(amount, 0);
  cffDarkeningAmount(0x10000, 12 << 16, 75 << 16, 20 << 16, false, &amount);
  // The amount is half of the added weight, here 20 / 2, with the darkening curve switched off.
  EXPECT_EQ(amount, 10 << 16);
  // s = 75, t = 900 at 12 ppem: d = 525/12 - 75/4 = 25.0; amount = d / 2.
  cffDarkeningAmount(0x10000, 12 << 16, 75 << 16, 0, true, &amount);
  EXPECT_NEAR(amount / 65536.0, 12.5, 0.001);
  // t beyond 2333: no darkening.
  cffDarkeningAmount(0x10000, 48 << 16, 75 << 16, 0, true, &amount);
  EXPECT_EQ(amount, 0);
  // t = 600: 350/12 - 50 x 0.1.
  EXPECT_NEAR(trueTypeDarkeningAmount(12 << 16, 50 << 16) / 65536.0, 350.0 / 12 - 5, 0.001);
}

// The last two values are the top and bottom of the em box, used by the ideographic case below.
BlueZoneInputs zoneInputs(const CffPrivate& p, int32_t scale) {
  return BlueZoneInputs{&p, scale, 0, false, 1000, 800, -200};
}

TEST(BlueZones, TwelvePixelsPerEmExample) {
  CffPrivate p;
  const int32_t values[] = {-10, 0, 500, 510, 540, 550};
  for (int32_t v : values) p.blueValues[p.blueCount++] = v * 65536;
  BlueZones zones;
  zones.init(zoneInputs(p, 786));  // 0.012
  ASSERT_EQ(zones.count(), 3u);
  EXPECT_TRUE(zones.suppressOvershoot());
  EXPECT_NEAR(zones.boost() / 65536.0, 0.418, 0.002);
  // In the first pair, -10 to 0, the flat edge is the upper value; in the other pairs it is the
  // lower one.
  EXPECT_EQ(zones.zone(0).dsFlat, 0);
  EXPECT_EQ(zones.zone(1).dsFlat, 6 << 16);
  // The boost decides this zone: 540 * 0.012 is 6.48 and would round to 6, but with 0.418 added it
  // is 6.89 and rounds to 7. The zone at 500 only reaches 6.41 and stays at 6.
  EXPECT_EQ(zones.zone(2).dsFlat, 7 << 16);
}

TEST(BlueZones, CaptureAndOvershoot) {
  CffPrivate p;
  for (int32_t v : {-15, 0, 480, 495}) p.blueValues[p.blueCount++] = v * 65536;
  BlueZones small, large;
  small.init(zoneInputs(p, 786));
  large.init(zoneInputs(p, 0x10000));
  struct Case {
    const BlueZones* zones;
    int32_t cs;
    int32_t want;
  };
  const Case cases[] = {
      {&small, -12, 0},            // suppressed overshoot: exactly the flat edge
      {&large, -15, -15 * 65536},    // a real overshoot stays at least a pixel below
      {&large, -5, -5 * 65536},      // within BlueShift: only rounded
      {&large, -16, -16 * 65536},    // BlueFuzz: one unit outside is still captured
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cs);
    HintEdge bottom{HintEdge::kPairBottom, 0, c.cs * 65536, fixedMul(c.cs * 65536, c.zones == &small ? 786 : 0x10000), 0};
    HintEdge top{HintEdge::kPairTop, 0, (c.cs + 50) * 65536, 0, 0};
    // The top edge is 50 units above the bottom one and falls in neither zone, so the capture is
    // due to the bottom edge alone. Both edges must end up locked, or later adjustment could
    // change the stem.
    top.dsCoord = bottom.dsCoord + (50 << 16);
    EXPECT_EQ(c.zones->capture(&bottom, &top), 1);
    EXPECT_EQ(bottom.dsCoord, c.want);
    EXPECT_TRUE(bottom.isLocked() && top.isLocked());
  }
  // 15 units below the zone, well past the one unit of BlueFuzz, so nothing is captured.
  HintEdge outside{HintEdge::kPairBottom, 0, -30 * 65536, -30 * 65536, 0}, none{};
  EXPECT_EQ(large.capture(&outside, &none), 0);

  CffPrivate many;
  for (int i = 0; i < 14; ++i) many.blueValues[many.blueCount++] = (i * 10) << 16;  // the DICT keeps 14 of 16
  BlueZones z;
  z.init(zoneInputs(many, 0x10000));
  EXPECT_EQ(z.count(), 7u);
  // Zones come from pairs, so the unpaired 13th value is dropped.
  many.blueCount = 13;
  z.init(zoneInputs(many, 0x10000));
  EXPECT_EQ(z.count(), 6u);

  CffPrivate ideographic;
  ideographic.languageGroup = 1;
  z.init(BlueZoneInputs{&ideographic, 786, 0, false, 1000, 880, -120});
  EXPECT_TRUE(z.useEmBoxEdges());
  // The em box edges are rounded and then pushed half a pixel outwards: -1.44 gives -1 - 0.5, and
  // 10.55 gives 11 + 0.5.
  EXPECT_EQ(z.emBoxBottom().dsCoord, roundPixel(fixedMul(-120 * 65536, 786)) - 0x8000);
  EXPECT_EQ(z.emBoxTop().dsCoord, roundPixel(fixedMul(880 << 16, 786)) + 0x8000);
}

// A map with free stem pairs placed at the given device positions.
struct MapCase {
  const char* name;
  double bottom, top;  // device positions before adjustment
  double wantBottom, wantTop;
};

TEST(HintMap, AdjustmentMovesPairsToThePixelGrid) {
  // A pair moves as a whole, so its width is kept, and takes the shortest move that puts one edge
  // on the grid. For 10.2/12.6 that is 0.2 down rather than 0.4 up; at 10.5/12.5 both moves are
  // 0.5 and up wins.
  const MapCase cases[] = {
      {"10.3/12.3 moves down", 10.3, 12.3, 10.0, 12.0},
      {"10.2/12.6 moves down by the smaller fraction", 10.2, 12.6, 10.0, 12.4},
      {"halves move up", 10.5, 12.5, 11.0, 13.0},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t status = 0;
    GrowableArray moves;
    moves.init(memory(), &status, sizeof(HintMove));
    HintContext context{nullptr, 0, true};
    HintMap map;
    map.init(&context, nullptr, &moves, 0x10000);
    // At scale 1.0 the font and device coordinates agree. The edges carry no lock flag, so
    // adjustEdges is free to move them.
    HintEdge bottom{HintEdge::kPairBottom, 0, int32_t(c.bottom * 65536), int32_t(c.bottom * 65536), 0x10000};
    HintEdge top{HintEdge::kPairTop, 0, int32_t(c.top * 65536), int32_t(c.top * 65536), 0x10000};
    map.insertEdges(&bottom, &top);
    map.adjustEdges();
    ASSERT_EQ(map.count(), 2u);
    EXPECT_NEAR(map.edge(0).dsCoord / 65536.0, c.wantBottom, 1e-4);
    EXPECT_NEAR(map.edge(1).dsCoord / 65536.0, c.wantTop, 1e-4);
    moves.release();
  }
}

TEST(HintMap, StemsGhostsAndPlainScale) {
  int32_t status = 0;
  GrowableArray stems, vStems, moves;
  stems.init(memory(), &status, sizeof(StemHint));
  vStems.init(memory(), &status, sizeof(StemHint));
  moves.init(memory(), &status, sizeof(HintMove));
  const StemHint list[] = {{0, 100 << 16, 79 << 16, 0, 0},    // width -21: bottom ghost at max
                           {0, 300 << 16, 280 << 16, 0, 0},   // width -20: top ghost at min
                           {0, 500 << 16, 495 << 16, 0, 0}};  // width -5: inverted
  for (const StemHint& s : list) stems.push(&s);
  HintContext context{nullptr, 0, true};
  HintEdge b0 = HintMap::fromStem(&stems, 0, &context, 0, 0x10000, true);
  HintEdge t0 = HintMap::fromStem(&stems, 0, &context, 0, 0x10000, false);
  EXPECT_EQ(b0.flags, uint32_t(HintEdge::kGhostBottom));
  EXPECT_EQ(b0.csCoord, 79 << 16);
  // A ghost stem has a single edge; asking for the opposite one gives an invalid edge.
  EXPECT_FALSE(t0.isValid());
  HintEdge t1 = HintMap::fromStem(&stems, 1, &context, 0, 0x10000, false);
  EXPECT_EQ(t1.flags, uint32_t(HintEdge::kGhostTop));
  EXPECT_EQ(t1.csCoord, 300 << 16);
  // An inverted stem has its edges swapped back, so the bottom is the smaller value, 495.
  HintEdge b2 = HintMap::fromStem(&stems, 2, &context, 0, 0x10000, true);
  EXPECT_EQ(b2.csCoord, 495 << 16);

  // Without stems the initial map pins the baseline and 0 maps to 0.
  HintMap initial, current;
  // The initial map is given itself as its initial map, while current refers to it.
  initial.init(&context, &initial, &moves, 0x3000);
  current.init(&context, &initial, &moves, 0x3000);
  GrowableArray empty;
  empty.init(memory(), &status, sizeof(StemHint));
  HintMask mask;
  mask.init(&status);
  // Building current also builds the initial map, which is why initial has an edge below without a
  // build call of its own.
  current.build(&empty, &vStems, &mask, 0, false);
  ASSERT_EQ(initial.count(), 1u);
  EXPECT_EQ(initial.edge(0).csCoord, 0);
  EXPECT_EQ(current.map(0), 0);
  HintContext plain{nullptr, 0, false};
  HintMap unhinted;
  unhinted.init(&plain, nullptr, &moves, 0x3000);
  // The edge claims that 10 maps to 99. With hinting off it must have no effect, and 10 maps to 10
  // * 0.1875 = 1.875.
  HintEdge e{HintEdge::kGhostBottom, 0, 10 << 16, 99 << 16, 0x3000}, none{};
  unhinted.insertEdges(&e, &none);
  EXPECT_EQ(unhinted.map(10 << 16), fixedMul(10 << 16, 0x3000));
  EXPECT_EQ(status, 0);
  stems.release();
  vStems.release();
  moves.release();
}

}  // namespace
}  // namespace mtext::cts
