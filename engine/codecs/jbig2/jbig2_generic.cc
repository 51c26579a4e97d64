#include "codecs/jbig2/jbig2_generic.h"

#include <cstring>

namespace quorrin::jbig2 {

namespace {

inline uint32_t bitAt(const uint8_t* row, int64_t x) {
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Context of the typical-prediction bit SLTP per template.
constexpr uint32_t kTypicalContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};

// One adaptive pixel: its row (null above the bitmap) and column offset.
struct AdaptivePixel {
  const uint8_t* row;
  int32_t dx;
};

// The layout of a template's context: the current row's pixels left of x in
// bits [0, currentBits), x - 1 at bit 0; a run of row y - 1 at bits
// [aboveShift, aboveShift + aboveBits) and one of row y - 2 likewise, each
// with its newest column x + lead at its lowest bit; and the adaptive
// pixels read on their own at their bits. With the adaptive pixels at their
// nominal places they lie at the ends of the rows' runs: the shape then
// takes them into the runs and reads none on its own.
struct TemplateShape {
  int currentBits;
  int aboveShift, aboveBits, aboveLead;
  int above2Shift, above2Bits, above2Lead;  // no bits in template 3
  int atCount;
  int atShift[4];
};

// Templates 0-3 with any adaptive pixels, then with the nominal ones.
constexpr TemplateShape kShapes[8] = {
    {4, 5, 5, 2, 12, 3, 1, 4, {4, 10, 11, 15}},
    {3, 4, 5, 2, 9, 4, 2, 1, {3, 0, 0, 0}},
    {2, 3, 4, 1, 7, 3, 1, 1, {2, 0, 0, 0}},
    {4, 5, 5, 1, 0, 0, 0, 1, {4, 0, 0, 0}},
    {4, 4, 7, 3, 11, 5, 2, 0, {}},
    {3, 3, 6, 3, 9, 4, 2, 0, {}},
    {2, 2, 5, 2, 7, 3, 1, 0, {}},
    {4, 4, 6, 2, 0, 0, 0, 0, {}},
};
constexpr int kFirstNominalShape = 4;

// The nominal adaptive pixels of each template (A1 alone for templates 1-3).
constexpr int32_t kNominalAtX[4][4] = {{3, -3, 2, -2}, {3}, {2}, {2}};
constexpr int32_t kNominalAtY[4][4] = {{-1, -1, -2, -2}, {-1}, {-1}, {-1}};

// The bits of a field [start, start + bits) that a shift keeps in it.
constexpr uint32_t keptByShift(int start, int bits) { return bits > 1 ? ((1u << bits) - 2) << start : 0; }

// One row of a generic region. Moving one column on shifts the fields of
// the context with the three new pixels put in; the rows above are read a
// byte pair at a time (the bitmap's zero margin covers the byte after a
// row). Adaptive pixels read on their own are bounds-tested (0 outside the
// region); one on the current row reads what this row has stored, so
// pixels are then stored one by one, else a byte at a time.
template <int S>
void decodeRow(JBIG2MQDecoder& decoder, JBIG2ContextTable& contexts, const JBIG2GenericParams& params,
               JBIG2Bitmap& region, int32_t y) {
  constexpr TemplateShape s = kShapes[S];
  constexpr uint32_t kKept =
      keptByShift(0, s.currentBits) | keptByShift(s.aboveShift, s.aboveBits) | keptByShift(s.above2Shift, s.above2Bits);
  const int64_t width = params.width;
  const uint8_t* above = region.row(y - 1);
  const uint8_t* above2 = region.row(y - 2);
  uint8_t* current = region.row(y);
  AdaptivePixel at[4] = {};
  for (int i = 0; i < s.atCount; ++i) {
    int64_t ay = int64_t{y} + params.atY[i];
    at[i] = {ay >= 0 && ay < region.height() ? region.row(ay) : nullptr, params.atX[i]};
  }
  uint8_t* states = contexts.states();
  uint8_t* mps = contexts.mps();
  JBIG2MQDecoder::Run run(decoder);
  // The context one column before x = 0: the rows' first columns, one
  // place short of where column 0 needs them.
  uint32_t fixed = 0;
  for (int col = 0; col < s.aboveLead; ++col) fixed |= bitAt(above, col) << (s.aboveShift + s.aboveLead - 1 - col);
  for (int col = 0; col < s.above2Lead; ++col) {
    fixed |= bitAt(above2, col) << (s.above2Shift + s.above2Lead - 1 - col);
  }
  uint32_t d = 0;
  for (int64_t x0 = 0; x0 < width; x0 += 8) {
    const int64_t b = x0 >> 3;
    // Columns x0..x0+15 of each row above, x0 at bit 15.
    const uint32_t line1 = (uint32_t{above[b]} << 8) | above[b + 1];
    const uint32_t line2 = (uint32_t{above2[b]} << 8) | above2[b + 1];
    const int count = width - x0 < 8 ? static_cast<int>(width - x0) : 8;
    uint32_t out = 0;
    for (int k = 0; k < count; ++k) {
      const int64_t x = x0 + k;
      fixed = ((fixed << 1) & kKept) | d | (((line1 >> (15 - s.aboveLead - k)) & 1) << s.aboveShift);
      if constexpr (s.above2Bits > 0) fixed |= ((line2 >> (15 - s.above2Lead - k)) & 1) << s.above2Shift;
      d = 0;
      if (params.useSkip && params.skip->pixel(x, y)) continue;
      uint32_t context = fixed;
      for (int i = 0; i < s.atCount; ++i) {
        const int64_t ax = x + at[i].dx;
        if (at[i].row != nullptr && static_cast<uint64_t>(ax) < static_cast<uint64_t>(width)) {
          context |= bitAt(at[i].row, ax) << s.atShift[i];
        }
      }
      d = static_cast<uint32_t>(run.decodeBit(states + context, mps + context));
      if constexpr (s.atCount > 0) {
        if (d) current[b] |= static_cast<uint8_t>(0x80 >> k);
      } else {
        out |= d << (7 - k);
      }
    }
    if constexpr (s.atCount == 0) current[b] |= static_cast<uint8_t>(out);
  }
}

// A region header reads as many adaptive pixels as the template's shape uses.
static_assert(kShapes[0].atCount == JBIG2GenericAdaptivePixelCount(0) &&
              kShapes[1].atCount == JBIG2GenericAdaptivePixelCount(1) &&
              kShapes[2].atCount == JBIG2GenericAdaptivePixelCount(2) &&
              kShapes[3].atCount == JBIG2GenericAdaptivePixelCount(3));

bool nominalPixels(const JBIG2GenericParams& p) {
  const int count = kShapes[p.gbTemplate].atCount;
  for (int i = 0; i < count; ++i) {
    if (p.atX[i] != kNominalAtX[p.gbTemplate][i] || p.atY[i] != kNominalAtY[p.gbTemplate][i]) return false;
  }
  return true;
}

using RowDecoder = void (*)(JBIG2MQDecoder&, JBIG2ContextTable&, const JBIG2GenericParams&,
                            JBIG2Bitmap&, int32_t);
constexpr RowDecoder kRowDecoders[8] = {decodeRow<0>, decodeRow<1>, decodeRow<2>, decodeRow<3>,
                                        decodeRow<4>, decodeRow<5>, decodeRow<6>, decodeRow<7>};

}  // namespace

void JBIG2GenericDecode(JBIG2MQDecoder& decoder, JBIG2ContextTable& contexts,
                        const JBIG2GenericParams& params, JBIG2Bitmap& region) {
  if (params.gbTemplate < 0 || params.gbTemplate > 3) fail(kStatusInvalid);
  if (params.width != region.width() || params.height != region.height()) fail(kStatusInvalid);
  if (params.useSkip && params.skip == nullptr) fail(kStatusInvalid);
  RowDecoder decodeOne = kRowDecoders[params.gbTemplate + (nominalPixels(params) ? kFirstNominalShape : 0)];
  uint32_t typical = kTypicalContext[params.gbTemplate];
  int ltp = 0;
  for (int32_t y = 0; y < params.height; ++y) {
    if (params.tpgdon) {
      ltp ^= decoder.decodeBit(contexts, typical);
      if (ltp) {
        std::memcpy(region.row(y), region.row(y - 1), region.rowBytes());
        continue;
      }
    }
    decodeOne(decoder, contexts, params, region, y);
  }
}

namespace {

// Pixel x of a row of `width` pixels; 0 outside it or for a row outside
// its bitmap (null).
inline uint32_t bitOrZero(const uint8_t* row, int64_t x, int64_t width) {
  return row != nullptr && static_cast<uint64_t>(x) < static_cast<uint64_t>(width) ? bitAt(row, x) : 0;
}

// Three pixels of a row: bit 0 column c + 1, bit 1 column c, bit 2 column
// c - 1, moved one column on with the pixel that enters.
inline uint32_t shiftWindow(uint32_t window, uint32_t entering) { return ((window << 1) | entering) & 7; }

bool nominalRefinementPixels(const JBIG2RefinementParams& p) {
  return p.grTemplate != 0 || (p.atX[0] == -1 && p.atY[0] == -1 && p.atX[1] == -1 && p.atY[1] == -1);
}

// One row of a generic refinement region (T.88 6.3.5). The fixed pixels of
// the context come from windows of three columns: `above` over row y - 1 of
// the region, `ref[0..2]` over rows ry - 1, ry, ry + 1 of the reference,
// each moved one column per pixel; the adaptive pixels of template 0 off
// their nominal places (-1, -1) are read each on their own. With `typical`
// (TPGRON in a typical row) a pixel whose 3x3 reference neighbourhood is
// uniform takes its value without a decision.
void decodeRefinementRow(JBIG2MQDecoder& decoder, JBIG2ContextTable& contexts, const JBIG2RefinementParams& p,
                         JBIG2Bitmap& region, int32_t y, bool typical) {
  const JBIG2Bitmap& reference = *p.reference;
  const int64_t width = p.width;
  const int64_t refWidth = reference.width();
  const int64_t ry = int64_t{y} - p.dy;
  const uint8_t* above = region.row(y - 1);
  uint8_t* current = region.row(y);
  const uint8_t* refRows[3];
  for (int i = 0; i < 3; ++i) {
    const int64_t r = ry - 1 + i;
    refRows[i] = r >= 0 && r < reference.height() ? reference.row(r) : nullptr;
  }
  const bool nominal = nominalRefinementPixels(p);
  const bool template0 = p.grTemplate == 0;
  uint8_t* states = contexts.states();
  uint8_t* mps = contexts.mps();
  JBIG2MQDecoder::Run run(decoder);
  // The windows one column before x = 0.
  const int64_t rx0 = -int64_t{p.dx};
  uint32_t windowAbove = bitOrZero(above, 0, width);
  uint32_t windowRef[3];
  for (int i = 0; i < 3; ++i) {
    windowRef[i] = bitOrZero(refRows[i], rx0 - 1, refWidth) << 1 | bitOrZero(refRows[i], rx0, refWidth);
  }
  uint32_t left = 0;
  for (int64_t x = 0; x < width; ++x) {
    const int64_t rx = x + rx0;
    windowAbove = shiftWindow(windowAbove, bitOrZero(above, x + 1, width));
    for (int i = 0; i < 3; ++i) windowRef[i] = shiftWindow(windowRef[i], bitOrZero(refRows[i], rx + 1, refWidth));
    uint32_t value;
    if (typical && (windowRef[0] & windowRef[1] & windowRef[2]) == 7) {
      value = 1;
    } else if (typical && (windowRef[0] | windowRef[1] | windowRef[2]) == 0) {
      value = 0;
    } else {
      uint32_t context;
      if (template0) {
        context = left | windowAbove << 1 | windowRef[2] << 4 | windowRef[1] << 7 | windowRef[0] << 10;
        if (!nominal) {
          context &= ~((1u << 3) | (1u << 12));
          context |= static_cast<uint32_t>(region.pixel(x + p.atX[0], int64_t{y} + p.atY[0])) << 3;
          context |= static_cast<uint32_t>(reference.pixel(rx + p.atX[1], ry + p.atY[1])) << 12;
        }
      } else {
        context =
            left | windowAbove << 1 | (windowRef[2] & 3) << 4 | windowRef[1] << 6 | ((windowRef[0] >> 1) & 1) << 9;
      }
      value = static_cast<uint32_t>(run.decodeBit(states + context, mps + context));
    }
    if (value) current[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    left = value;
  }
}

}  // namespace

void JBIG2RefinementDecode(JBIG2MQDecoder& decoder, JBIG2ContextTable& contexts,
                           const JBIG2RefinementParams& params, JBIG2Bitmap& region) {
  if (params.reference == nullptr || !params.reference->hasPixels()) fail(kStatusInvalid);
  if (params.width != region.width() || params.height != region.height()) fail(kStatusInvalid);
  uint32_t typical = params.grTemplate == 0 ? 0x0100 : 0x0080;
  int ltp = 0;
  for (int32_t y = 0; y < params.height; ++y) {
    if (params.tpgron) ltp ^= decoder.decodeBit(contexts, typical);
    decodeRefinementRow(decoder, contexts, params, region, y, ltp != 0);
  }
}

}  // namespace quorrin::jbig2
