#include "codecs/jpeg2000/jp2k_code_block.h"

#include <cstring>

#include "codecs/jpeg2000/jp2k_memory_funcs.h"
#include "codecs/jpeg2000/jp2k_mq_decoder.h"

namespace quorrin::jp2k {

namespace {

enum : uint16_t {
  kSig = 1,      // significant
  kNeg = 2,      // significant and negative
  kVisited = 4,  // coded by this bit-plane's first two passes
  kRefined = 8,  // refined at least once
  // The significance of the eight neighbours and the signs of the four
  // direct ones, kept up to date as samples become significant, so that a
  // context is one table look-up.
  kSigW = 1 << 4,
  kSigE = 1 << 5,
  kSigN = 1 << 6,
  kSigS = 1 << 7,
  kSigNW = 1 << 8,
  kSigNE = 1 << 9,
  kSigSW = 1 << 10,
  kSigSE = 1 << 11,
  kNegW = 1 << 12,
  kNegE = 1 << 13,
  kNegN = 1 << 14,
  kNegS = 1 << 15,
};
constexpr uint16_t kNeighbours = 0xFF0;

// Zero-coding labels indexed by orientation and the eight neighbour bits
// (flags >> 4) (ITU-T T.800 Table D.1); HL swaps the roles of the
// horizontal and vertical counts.
struct ZeroCodingTable {
  uint8_t label[4][256];
};

int32_t llLabel(int32_t h, int32_t v, int32_t d) {
  if (h == 2) return 8;
  if (h == 1) return v >= 1 ? 7 : (d >= 1 ? 6 : 5);
  if (v == 2) return 4;
  if (v == 1) return 3;
  return d >= 2 ? 2 : d;
}

int32_t hhLabel(int32_t hv, int32_t d) {
  if (d >= 3) return 8;
  if (d == 2) return hv >= 1 ? 7 : 6;
  if (d == 1) return hv >= 2 ? 5 : (hv == 1 ? 4 : 3);
  return hv >= 2 ? 2 : hv;
}

constexpr int32_t orientationCount = 4;

int32_t bitOf(int32_t neighbours, uint16_t flag) { return (neighbours << 4 & flag) != 0 ? 1 : 0; }

const ZeroCodingTable& zeroCoding() {
  static const ZeroCodingTable table = [] {
    ZeroCodingTable t{};
    for (int32_t o = 0; o < orientationCount; ++o) {
      for (int32_t n = 0; n < 256; ++n) {
        const int32_t h = bitOf(n, kSigW) + bitOf(n, kSigE);
        const int32_t v = bitOf(n, kSigN) + bitOf(n, kSigS);
        const int32_t d = bitOf(n, kSigNW) + bitOf(n, kSigNE) + bitOf(n, kSigSW) + bitOf(n, kSigSE);
        int32_t label;
        if (o == kJP2KBandHH) {
          label = hhLabel(h + v, d);
        } else if (o == kJP2KBandHL) {
          label = llLabel(v, h, d);
        } else {
          label = llLabel(h, v, d);
        }
        t.label[o][n] = static_cast<uint8_t>(label);
      }
    }
    return t;
  }();
  return table;
}

// Sign-coding label and XOR bit by horizontal and vertical contribution + 1
// (ITU-T T.800 Table D.3), and both looked up by the direct neighbours'
// significance and sign bits.
constexpr uint8_t kSignLabel[3][3] = {{13, 12, 11}, {10, 9, 10}, {11, 12, 13}};
constexpr uint8_t kSignXor[3][3] = {{1, 1, 1}, {1, 0, 0}, {0, 0, 0}};

struct SignCodingTable {
  uint8_t labelAndXor[256];  // label << 1 | xor, by the bits of signIndex
};

// W, E, N, S significance then their signs: eight bits.
int32_t signIndex(uint16_t f) { return ((f >> 4) & 0xF) | ((f >> 8) & 0xF0); }

const SignCodingTable& signCoding() {
  static const SignCodingTable table = [] {
    SignCodingTable t{};
    for (int32_t i = 0; i < 256; ++i) {
      auto contribution = [i](int32_t k) {
        if ((i >> k & 1) == 0) return 0;
        return (i >> (k + 4) & 1) != 0 ? -1 : 1;
      };
      int32_t h = contribution(0) + contribution(1);
      int32_t v = contribution(2) + contribution(3);
      h = h < -1 ? -1 : (h > 1 ? 1 : h);
      v = v < -1 ? -1 : (v > 1 ? 1 : v);
      t.labelAndXor[i] = static_cast<uint8_t>(kSignLabel[h + 1][v + 1] << 1 | kSignXor[h + 1][v + 1]);
    }
    return t;
  }();
  return table;
}

// Half the weight of bit-plane `plane`, in the type of the sample: the
// mid-point offset of a value whose lowest decoded plane it is. Integers
// round it down, so plane 0 adds nothing.
float halfWeight(float, uint8_t plane) { return static_cast<float>(uint32_t{1} << plane) * 0.5f; }
int32_t halfWeight(int32_t, uint8_t plane) { return static_cast<int32_t>((uint32_t{1} << plane) >> 1); }

}  // namespace

int32_t JP2KSegmentMaxPasses(uint8_t style, int32_t firstPass) {
  if ((style & kJP2KStyleTermAll) != 0) return 1;
  if ((style & kJP2KStyleBypass) != 0) {
    if (firstPass < 10) return 10 - firstPass;
    const int32_t type = (firstPass - 1) % 3;
    return type == 0 ? 2 : 1;
  }
  return 1 << 30;
}

bool JP2KPassIsRaw(uint8_t style, int32_t pass) {
  return (style & kJP2KStyleBypass) != 0 && pass >= 10 && (pass - 1) % 3 != 2;
}

// The flags of a code-block are kept by stripe column: the four samples of
// one column of a stripe are neighbours in memory, so a pass tests a whole
// column at once. Stripe rows -1 and one past the last, and columns -1 and
// width, are a border that only receives neighbour bits.
struct FlagLayout {
  int32_t stripeStride;  // (width + 2) * 4

  static int64_t cells(int32_t width, int32_t height) {
    return JP2KCheckedSize((static_cast<int64_t>(height) + 3) / 4 + 2, (static_cast<int64_t>(width) + 2) * 4);
  }
  [[nodiscard]] int64_t index(int32_t x, int32_t y) const {
    return (static_cast<int64_t>(y >> 2) + 1) * stripeStride + (x + 1) * 4 + (y & 3);
  }
};

// The four flags of a stripe column as one word, and masks of one flag bit
// in all four.
uint64_t columnOf(const uint16_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
constexpr uint64_t inAllFour(uint16_t bits) { return uint64_t{bits} * 0x0001000100010001ull; }
// Bit kSig of each sample of the column that is significant or visited.
constexpr uint64_t significantOrVisited(uint64_t column) { return (column | column >> 2) & inAllFour(kSig); }
static_assert(kVisited == kSig << 2, "significantOrVisited shifts kVisited onto kSig");

// The passes of one code-block over the decoder's scratch planes.
struct JP2KCodeBlockDecoder::Pass {
  uint16_t* flags;
  uint32_t* magnitude;
  uint8_t* lastPlane;
  FlagLayout layout;
  int32_t width;
  int32_t height;
  bool causal;
  JP2KMQDecoder mq;
  JP2KSegmentReader reader;

  const uint8_t* zc;
  const uint8_t* sc;

  int32_t zeroLabel(const uint16_t* p) const { return zc[(*p & kNeighbours) >> 4]; }

  using Registers = JP2KMQDecoder::Registers;

  int32_t decodeSign(const uint16_t* p, bool raw, Registers& r) {
    if (raw) return reader.readRawBit();
    const int32_t entry = sc[signIndex(*p)];
    return mq.decode(r, entry >> 1) ^ (entry & 1);
  }

  // Marks sample (x, y), at p, significant and tells its neighbours. With
  // causal contexts the rows of the stripe above do not see the first row
  // of a stripe.
  void becomeSignificant(uint16_t* p, int32_t x, int32_t y, int32_t plane, bool raw, Registers& r) {
    const bool negative = decodeSign(p, raw, r) != 0;
    *p |= static_cast<uint16_t>(kSig | (negative ? kNeg : 0));
    p[-4] |= static_cast<uint16_t>(kSigE | (negative ? kNegE : 0));
    p[4] |= static_cast<uint16_t>(kSigW | (negative ? kNegW : 0));
    uint16_t* below = (y & 3) != 3 ? p + 1 : p + layout.stripeStride - 3;
    below[0] |= static_cast<uint16_t>(kSigN | (negative ? kNegN : 0));
    below[-4] |= kSigNE;
    below[4] |= kSigNW;
    if (!(causal && (y & 3) == 0)) {
      uint16_t* above = (y & 3) != 0 ? p - 1 : p - layout.stripeStride + 3;
      above[0] |= static_cast<uint16_t>(kSigS | (negative ? kNegS : 0));
      above[-4] |= kSigSE;
      above[4] |= kSigSW;
    }
    const int32_t index = y * width + x;
    magnitude[index] = uint32_t{1} << plane;
    lastPlane[index] = static_cast<uint8_t>(plane);
  }

  // Calls visit(p, x, y) for the samples of every stripe column whose four
  // flags pass the column test.
  template <typename ColumnTest, typename Visit>
  void forEachColumn(ColumnTest columnTest, Visit visit) {
    for (int32_t y0 = 0; y0 < height; y0 += 4) {
      const int32_t rows = height - y0 < 4 ? height - y0 : 4;
      uint16_t* column = flags + layout.index(0, y0);
      for (int32_t x = 0; x < width; ++x, column += 4) {
        if (!columnTest(columnOf(column), rows)) continue;
        visit(column, x, y0, rows);
      }
    }
  }

  // The MQ registers live in locals for the length of a pass; a raw pass
  // reads its bits from the reader alone.
  template <typename Body>
  void withRegisters(bool raw, Body body) {
    Registers r{};
    if (!raw) r = mq.take();
    body(r);
    if (!raw) mq.give(r);
  }

  void significancePass(int32_t plane, bool raw) {
    withRegisters(raw, [&](Registers& r) {
      // A column none of whose samples has a significant neighbour, or
      // whose samples are all significant, has nothing to code.
      auto open = [](uint64_t c, int32_t) {
        return (c & inAllFour(kNeighbours)) != 0 && (c & inAllFour(kSig)) != inAllFour(kSig);
      };
      forEachColumn(open, [&](uint16_t* column, int32_t x, int32_t y0, int32_t rows) {
        for (int32_t k = 0; k < rows; ++k) {
          uint16_t* p = column + k;
          if ((*p & kSig) != 0 || (*p & kNeighbours) == 0) continue;
          *p |= kVisited;
          const int32_t bit = raw ? reader.readRawBit() : mq.decode(r, zeroLabel(p));
          if (bit != 0) becomeSignificant(p, x, y0 + k, plane, raw, r);
        }
      });
    });
  }

  void refinementPass(int32_t plane, bool raw) {
    withRegisters(raw, [&](Registers& r) {
      // Only samples significant before this bit-plane are refined.
      forEachColumn([](uint64_t c, int32_t) { return (c & ~(c >> 2) & inAllFour(kSig)) != 0; },
                    [&](uint16_t* column, int32_t x, int32_t y0, int32_t rows) {
                      for (int32_t k = 0; k < rows; ++k) {
                        uint16_t* p = column + k;
                        if ((*p & (kSig | kVisited)) != kSig) continue;
                        int32_t bit;
                        if (raw) {
                          bit = reader.readRawBit();
                        } else {
                          int32_t label = kJP2KRefineLabel + 2;
                          if ((*p & kRefined) == 0) {
                            label = (*p & kNeighbours) != 0 ? kJP2KRefineLabel + 1 : kJP2KRefineLabel;
                          }
                          bit = mq.decode(r, label);
                        }
                        *p |= kRefined;
                        const int32_t index = (y0 + k) * width + x;
                        if (bit != 0) magnitude[index] |= uint32_t{1} << plane;
                        lastPlane[index] = static_cast<uint8_t>(plane);
                      }
                    });
    });
  }

  void cleanupPass(int32_t plane) {
    withRegisters(false, [&](Registers& r) {
      // A column whose samples are all significant or visited has nothing
      // left to code.
      forEachColumn([](uint64_t c, int32_t) { return significantOrVisited(c) != inAllFour(kSig); },
                    [&](uint16_t* column, int32_t x, int32_t y0, int32_t rows) {
                      int32_t k = 0;
                      // Run-length mode: a full column with nothing significant,
                      // visited or next to significance.
                      if (rows == 4 && (columnOf(column) & inAllFour(kSig | kVisited | kNeighbours)) == 0) {
                        if (mq.decode(r, kJP2KRunLengthLabel) == 0) return;
                        k = mq.decode(r, kJP2KUniformLabel) << 1;
                        k |= mq.decode(r, kJP2KUniformLabel);
                        becomeSignificant(column + k, x, y0 + k, plane, false, r);
                        ++k;
                      }
                      for (; k < rows; ++k) {
                        uint16_t* p = column + k;
                        if ((*p & (kSig | kVisited)) != 0) continue;
                        if (mq.decode(r, zeroLabel(p)) != 0) becomeSignificant(p, x, y0 + k, plane, false, r);
                      }
                    });
    });
    const int64_t cells = FlagLayout::cells(width, height);
    for (int64_t i = 0; i < cells; ++i) flags[i] = static_cast<uint16_t>(flags[i] & ~kVisited);
  }
};

JP2KCodeBlockDecoder::~JP2KCodeBlockDecoder() {
  if (m_flags != nullptr) JP2KFree(m_flags);
  if (m_magnitude != nullptr) JP2KFree(m_magnitude);
  if (m_lastPlane != nullptr) JP2KFree(m_lastPlane);
}

void JP2KCodeBlockDecoder::reserve(int32_t width, int32_t height) {
  const int64_t cells = FlagLayout::cells(width, height);
  if (cells > m_capacity) {
    if (m_flags != nullptr) JP2KFree(m_flags);
    if (m_magnitude != nullptr) JP2KFree(m_magnitude);
    if (m_lastPlane != nullptr) JP2KFree(m_lastPlane);
    m_flags = nullptr;
    m_magnitude = nullptr;
    m_lastPlane = nullptr;
    m_capacity = 0;
    m_flags = static_cast<uint16_t*>(JP2KMalloc(JP2KCheckedSize(cells, sizeof(uint16_t))));
    m_magnitude = static_cast<uint32_t*>(JP2KMalloc(JP2KCheckedSize(cells, sizeof(uint32_t))));
    m_lastPlane = static_cast<uint8_t*>(JP2KMalloc(cells));
    m_capacity = cells;
  }
  std::memset(m_flags, 0, static_cast<size_t>(cells) * sizeof(uint16_t));
  std::memset(m_magnitude, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t));
  m_width = width;
  m_height = height;
}

void JP2KCodeBlockDecoder::run(const JP2KCodeBlockParams& full) {
  reserve(full.width, full.height);
  m_droppedPlanes = 0;
  if (full.bitPlanes <= 0 || full.width <= 0 || full.height <= 0) return;
  // Magnitudes hold 31 bit-planes: of a code-block with more, the most
  // significant 31 are decoded and the passes of the lower ones are left
  // out; write() scales the magnitudes back up.
  JP2KCodeBlockParams params = full;
  if (params.bitPlanes > kJP2KMaxBitPlanes) {
    m_droppedPlanes = params.bitPlanes - kJP2KMaxBitPlanes;
    params.bitPlanes = kJP2KMaxBitPlanes;
  }
  Pass pass{};
  pass.flags = m_flags;
  pass.magnitude = m_magnitude;
  pass.lastPlane = m_lastPlane;
  pass.layout = FlagLayout{(params.width + 2) * 4};
  pass.width = params.width;
  pass.height = params.height;
  pass.causal = (params.style & kJP2KStyleCausal) != 0;
  pass.zc = zeroCoding().label[params.orientation & 3];
  pass.sc = signCoding().labelAndXor;
  pass.mq.resetContexts();

  const uint8_t* segmentStart = params.data;
  int32_t passIndex = 0;
  const int32_t lastPass = 3 * params.bitPlanes - 2;  // passes beyond plane 0 do not exist
  for (int32_t s = 0; s < params.segmentCount && passIndex < lastPass; ++s) {
    const JP2KCodeBlockSegment& segment = params.segments[s];
    pass.reader.setWindow(segmentStart, segment.length);
    segmentStart += segment.length;
    bool mqReady = false;
    for (int32_t i = 0; i < segment.passes && passIndex < lastPass; ++i, ++passIndex) {
      const bool raw = JP2KPassIsRaw(params.style, passIndex);
      if (!raw && !mqReady) {
        pass.mq.init(&pass.reader);
        mqReady = true;
      }
      const int32_t type = passIndex == 0 ? 2 : (passIndex - 1) % 3;
      const int32_t plane = params.bitPlanes - 1 - (passIndex + 2) / 3;
      if (type == 0) {
        pass.significancePass(plane, raw);
      } else if (type == 1) {
        pass.refinementPass(plane, raw);
      } else {
        pass.cleanupPass(plane);
        if ((params.style & kJP2KStyleSegSymbols) != 0) {
          for (int32_t k = 0; k < 4; ++k) pass.mq.decode(kJP2KUniformLabel);
        }
      }
      if ((params.style & kJP2KStyleReset) != 0) pass.mq.resetContexts();
    }
  }
}

template <typename T>
void JP2KCodeBlockDecoder::write(const JP2KCodeBlockParams& params, T* out, int32_t stride) const {
  const FlagLayout layout{(params.width + 2) * 4};
  for (int32_t y = 0; y < params.height; ++y) {
    T* row = out + static_cast<int64_t>(y) * stride;
    const uint16_t* flag = m_flags + layout.index(0, y);
    for (int32_t x = 0; x < params.width; ++x, flag += 4) {
      const int32_t index = y * params.width + x;
      T v = 0;
      if ((*flag & kSig) != 0) {
        v = static_cast<T>(m_magnitude[index]);
        if (params.midPoint) v += halfWeight(v, m_lastPlane[index]);
        if (m_droppedPlanes > 0) v = scaleUp(v);
      }
      row[x] = (*flag & kNeg) != 0 ? -v : v;
    }
  }
}

void JP2KCodeBlockDecoder::decode(const JP2KCodeBlockParams& params, float* out, int32_t stride) {
  run(params);
  write(params, out, stride);
}

void JP2KCodeBlockDecoder::decode(const JP2KCodeBlockParams& params, int32_t* out, int32_t stride) {
  run(params);
  write(params, out, stride);
}

}  // namespace quorrin::jp2k
