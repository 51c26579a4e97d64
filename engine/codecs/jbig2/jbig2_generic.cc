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

// Shift registers of the fixed context pixels, bit 0 the newest column:
// `current` holds the decoded pixels left of x, `above` row y-1 and `above2`
// row y-2, each `lead` columns ahead of x. The layout per template:
struct TemplateShape {
  int currentBits;
  int aboveBits, aboveLead;
  int above2Bits, above2Lead;
  int atCount;
  // Bit positions in the context of: current, AT1, above, AT2, AT3, above2, AT4.
  int aboveShift, above2Shift;
  int atShift[4];
};

constexpr TemplateShape kShapes[4] = {
    {4, 5, 2, 3, 1, 4, 5, 12, {4, 10, 11, 15}},
    {3, 5, 2, 4, 2, 1, 4, 9, {3, 0, 0, 0}},
    {2, 4, 1, 3, 1, 1, 3, 7, {2, 0, 0, 0}},
    {4, 5, 1, 0, 0, 1, 5, 0, {4, 0, 0, 0}},
};

template <int T>
void decodeRow(JBIG2MQDecoder& decoder, JBIG2ContextTable& contexts,
               const JBIG2GenericParams& params, JBIG2Bitmap& region, int32_t y) {
  constexpr TemplateShape s = kShapes[T];
  const int64_t width = params.width;
  const uint8_t* above = region.row(y - 1);
  const uint8_t* above2 = region.row(y - 2);
  uint8_t* current = region.row(y);
  AdaptivePixel at[4];
  for (int i = 0; i < s.atCount; ++i) {
    int64_t ay = int64_t{y} + params.atY[i];
    at[i] = {ay >= 0 && ay < region.height() ? region.row(ay) : nullptr, params.atX[i]};
  }
  uint8_t* states = contexts.states();
  uint8_t* mps = contexts.mps();
  constexpr uint32_t currentMask = (1u << s.currentBits) - 1;
  constexpr uint32_t aboveMask = (1u << s.aboveBits) - 1;
  constexpr uint32_t above2Mask = (1u << s.above2Bits) - 1;
  uint32_t cur = 0, r1 = 0, r2 = 0;
  for (int i = 0; i < s.aboveLead; ++i) r1 = (r1 << 1) | bitAt(above, i);
  for (int i = 0; i < s.above2Lead; ++i) r2 = (r2 << 1) | bitAt(above2, i);
  for (int64_t x = 0; x < width; ++x) {
    r1 = ((r1 << 1) | bitAt(above, x + s.aboveLead)) & aboveMask;
    if constexpr (s.above2Bits > 0) r2 = ((r2 << 1) | bitAt(above2, x + s.above2Lead)) & above2Mask;
    uint32_t d = 0;
    if (!(params.useSkip && params.skip->pixel(x, y))) {
      uint32_t context = cur | (r1 << s.aboveShift);
      if constexpr (s.above2Bits > 0) context |= r2 << s.above2Shift;
      for (int i = 0; i < s.atCount; ++i) {
        int64_t ax = x + at[i].dx;
        if (at[i].row != nullptr && static_cast<uint64_t>(ax) < static_cast<uint64_t>(width)) {
          context |= bitAt(at[i].row, ax) << s.atShift[i];
        }
      }
      d = static_cast<uint32_t>(decoder.decodeBit(states + context, mps + context));
      if (d) current[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    cur = ((cur << 1) | d) & currentMask;
  }
}

// Template 0 with the adaptive pixels at their nominal places (3,-1), (-3,-1),
// (2,-2), (-2,-2): they lie inside the fixed pixels' runs of the rows above,
// so the context (the same as decodeRow<0> gives) is three contiguous fields,
// bits 0-3 the current row x-1..x-4, bits 4-10 row y-1 x+3..x-3 and bits 11-15
// row y-2 x+2..x-2, and moving one column is one shift with the three new
// pixels put in. The rows above are read a byte pair at a time (the bitmap's
// zero margin covers the byte after a row) and each decoded byte is stored
// once.
void decodeRowNominal0(JBIG2MQDecoder& decoder, JBIG2ContextTable& contexts,
                       const JBIG2GenericParams& params, JBIG2Bitmap& region, int32_t y) {
  constexpr uint32_t kKeptBits = 0xF7EE;  // all but the three new pixels' bits
  const int64_t width = params.width;
  const uint8_t* above = region.row(y - 1);
  const uint8_t* above2 = region.row(y - 2);
  uint8_t* current = region.row(y);
  uint8_t* states = contexts.states();
  uint8_t* mps = contexts.mps();
  // The context one column before x = 0: columns 0..2 of row y-1 and 0..1
  // of row y-2, one place short of where column 0 needs them.
  uint32_t context = ((bitAt(above, 0) << 2 | bitAt(above, 1) << 1 | bitAt(above, 2)) << 4) |
                     ((bitAt(above2, 0) << 1 | bitAt(above2, 1)) << 11);
  uint32_t d = 0;
  for (int64_t x0 = 0; x0 < width; x0 += 8) {
    const int64_t b = x0 >> 3;
    // Columns x0..x0+15 of each row above, x0 at bit 15.
    const uint32_t line1 = (uint32_t{above[b]} << 8) | above[b + 1];
    const uint32_t line2 = (uint32_t{above2[b]} << 8) | above2[b + 1];
    const int count = width - x0 < 8 ? static_cast<int>(width - x0) : 8;
    uint32_t out = 0;
    for (int k = 0; k < count; ++k) {
      context = ((context << 1) & kKeptBits) | d | (((line1 >> (12 - k)) & 1) << 4) |
                (((line2 >> (13 - k)) & 1) << 11);
      d = 0;
      if (!(params.useSkip && params.skip->pixel(x0 + k, y))) {
        d = static_cast<uint32_t>(decoder.decodeBit(states + context, mps + context));
        out |= d << (7 - k);
      }
    }
    current[b] |= static_cast<uint8_t>(out);
  }
}

bool nominalTemplate0(const JBIG2GenericParams& p) {
  return p.gbTemplate == 0 && p.atX[0] == 3 && p.atY[0] == -1 && p.atX[1] == -3 &&
         p.atY[1] == -1 && p.atX[2] == 2 && p.atY[2] == -2 && p.atX[3] == -2 && p.atY[3] == -2;
}

using RowDecoder = void (*)(JBIG2MQDecoder&, JBIG2ContextTable&, const JBIG2GenericParams&,
                            JBIG2Bitmap&, int32_t);
constexpr RowDecoder kRowDecoders[4] = {decodeRow<0>, decodeRow<1>, decodeRow<2>, decodeRow<3>};

}  // namespace

void JBIG2GenericDecode(JBIG2MQDecoder& decoder, JBIG2ContextTable& contexts,
                        const JBIG2GenericParams& params, JBIG2Bitmap& region) {
  if (params.gbTemplate < 0 || params.gbTemplate > 3) fail(kStatusInvalid);
  if (params.width != region.width() || params.height != region.height()) fail(kStatusInvalid);
  if (params.useSkip && params.skip == nullptr) fail(kStatusInvalid);
  RowDecoder decodeOne = nominalTemplate0(params) ? decodeRowNominal0 : kRowDecoders[params.gbTemplate];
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

// The context of refinement template 0 or 1 at (x, y).
uint32_t refinementContext(const JBIG2RefinementParams& p, const JBIG2Bitmap& region,
                           const JBIG2Bitmap& ref, int64_t x, int64_t y) {
  int64_t rx = x - p.dx;
  int64_t ry = y - p.dy;
  uint32_t c = region.pixel(x - 1, y);
  c |= region.pixel(x + 1, y - 1) << 1;
  c |= region.pixel(x, y - 1) << 2;
  if (p.grTemplate == 0) {
    c |= region.pixel(x + p.atX[0], y + p.atY[0]) << 3;
    c |= ref.pixel(rx + 1, ry + 1) << 4;
    c |= ref.pixel(rx, ry + 1) << 5;
    c |= ref.pixel(rx - 1, ry + 1) << 6;
    c |= ref.pixel(rx + 1, ry) << 7;
    c |= ref.pixel(rx, ry) << 8;
    c |= ref.pixel(rx - 1, ry) << 9;
    c |= ref.pixel(rx + 1, ry - 1) << 10;
    c |= ref.pixel(rx, ry - 1) << 11;
    c |= ref.pixel(rx + p.atX[1], ry + p.atY[1]) << 12;
  } else {
    c |= region.pixel(x - 1, y - 1) << 3;
    c |= ref.pixel(rx + 1, ry + 1) << 4;
    c |= ref.pixel(rx, ry + 1) << 5;
    c |= ref.pixel(rx + 1, ry) << 6;
    c |= ref.pixel(rx, ry) << 7;
    c |= ref.pixel(rx - 1, ry) << 8;
    c |= ref.pixel(rx, ry - 1) << 9;
  }
  return c;
}

// The value of the 3x3 reference neighbourhood around (x, y) when it is
// uniform, else -1.
int uniformNeighbourhood(const JBIG2Bitmap& ref, int64_t x, int64_t y) {
  int first = ref.pixel(x - 1, y - 1);
  for (int64_t dy = -1; dy <= 1; ++dy) {
    for (int64_t dx = -1; dx <= 1; ++dx) {
      if (ref.pixel(x + dx, y + dy) != first) return -1;
    }
  }
  return first;
}

}  // namespace

void JBIG2RefinementDecode(JBIG2MQDecoder& decoder, JBIG2ContextTable& contexts,
                           const JBIG2RefinementParams& params, JBIG2Bitmap& region) {
  if (params.reference == nullptr || !params.reference->hasPixels()) fail(kStatusInvalid);
  if (params.width != region.width() || params.height != region.height()) fail(kStatusInvalid);
  const JBIG2Bitmap& ref = *params.reference;
  uint32_t typical = params.grTemplate == 0 ? 0x0100 : 0x0080;
  int ltp = 0;
  for (int32_t y = 0; y < params.height; ++y) {
    if (params.tpgron) ltp ^= decoder.decodeBit(contexts, typical);
    for (int32_t x = 0; x < params.width; ++x) {
      int value = ltp ? uniformNeighbourhood(ref, int64_t{x} - params.dx, int64_t{y} - params.dy) : -1;
      if (value < 0) value = decoder.decodeBit(contexts, refinementContext(params, region, ref, x, y));
      if (value) region.setPixel(x, y, 1);
    }
  }
}

}  // namespace quorrin::jbig2
