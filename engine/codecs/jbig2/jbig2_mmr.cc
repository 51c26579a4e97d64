#include "codecs/jbig2/jbig2_mmr.h"

#include <array>
#include <cstring>

namespace quorrin::jbig2 {

namespace {

// A code of a T.4/T.6 table: its bits as text and the value it stands for.
struct Code {
  const char* bits;
  int16_t value;
};

enum Mode : int16_t { kPass, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3, kEndOfBlock };

constexpr Code kModeCodes[] = {
    {"0001", kPass},   {"001", kHorizontal}, {"1", kV0},         {"011", kVR1},
    {"000011", kVR2},  {"0000011", kVR3},    {"010", kVL1},      {"000010", kVL2},
    {"0000010", kVL3}, {"000000000001", kEndOfBlock},
};

constexpr Code kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},
    {"1011", 4},         {"1100", 5},         {"1110", 6},         {"1111", 7},
    {"10011", 8},        {"10100", 9},        {"00111", 10},       {"01000", 11},
    {"001000", 12},      {"000011", 13},      {"110100", 14},      {"110101", 15},
    {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},
    {"0101000", 24},     {"0101011", 25},     {"0010011", 26},     {"0100100", 27},
    {"0011000", 28},     {"00000010", 29},    {"00000011", 30},    {"00011010", 31},
    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},    {"00010100", 35},
    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},
    {"00101101", 44},    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},
    {"00001011", 48},    {"01010010", 49},    {"01010011", 50},    {"01010100", 51},
    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},    {"01011000", 55},
    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},
    {"11011", 64},       {"10010", 128},      {"010111", 192},     {"0110111", 256},
    {"00110110", 320},   {"00110111", 384},   {"01100100", 448},   {"01100101", 512},
    {"01101000", 576},   {"01100111", 640},   {"011001100", 704},  {"011001101", 768},
    {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},    {"010011011", 1728},
};

constexpr Code kBlackCodes[] = {
    {"0000110111", 0},     {"010", 1},            {"11", 2},             {"10", 3},
    {"011", 4},            {"0011", 5},           {"0010", 6},           {"00011", 7},
    {"000101", 8},         {"000100", 9},         {"0000100", 10},       {"0000101", 11},
    {"0000111", 12},       {"00000100", 13},      {"00000111", 14},      {"000011000", 15},
    {"0000010111", 16},    {"0000011000", 17},    {"0000001000", 18},    {"00001100111", 19},
    {"00001101000", 20},   {"00001101100", 21},   {"00000110111", 22},   {"00000101000", 23},
    {"00000010111", 24},   {"00000011000", 25},   {"000011001010", 26},  {"000011001011", 27},
    {"000011001100", 28},  {"000011001101", 29},  {"000001101000", 30},  {"000001101001", 31},
    {"000001101010", 32},  {"000001101011", 33},  {"000011010010", 34},  {"000011010011", 35},
    {"000011010100", 36},  {"000011010101", 37},  {"000011010110", 38},  {"000011010111", 39},
    {"000001101100", 40},  {"000001101101", 41},  {"000011011010", 42},  {"000011011011", 43},
    {"000001010100", 44},  {"000001010101", 45},  {"000001010110", 46},  {"000001010111", 47},
    {"000001100100", 48},  {"000001100101", 49},  {"000001010010", 50},  {"000001010011", 51},
    {"000000100100", 52},  {"000000110111", 53},  {"000000111000", 54},  {"000000100111", 55},
    {"000000101000", 56},  {"000001011000", 57},  {"000001011001", 58},  {"000000101011", 59},
    {"000000101100", 60},  {"000001011010", 61},  {"000001100110", 62},  {"000001100111", 63},
    {"0000001111", 64},    {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576},  {"0000001001010", 640},  {"0000001001011", 704},
    {"0000001001100", 768},  {"0000001001101", 832},  {"0000001110010", 896},
    {"0000001110011", 960},  {"0000001110100", 1024}, {"0000001110101", 1088},
    {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472},
    {"0000001011010", 1536}, {"0000001011011", 1600}, {"0000001100100", 1664},
    {"0000001100101", 1728},
};

// Make-up codes shared by both colours.
constexpr Code kExtendedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},
    {"000000010010", 1984}, {"000000010011", 2048}, {"000000010100", 2112},
    {"000000010101", 2176}, {"000000010110", 2240}, {"000000010111", 2304},
    {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

static_assert(std::size(kWhiteCodes) + std::size(kExtendedCodes) == 104);
static_assert(std::size(kBlackCodes) + std::size(kExtendedCodes) == 104);

constexpr int kLookupBits = 13;

// Every kLookupBits-bit prefix mapped to the code it starts with.
struct Entry {
  int16_t value;
  uint8_t length;  // 0: no code starts so
};
using Lookup = std::array<Entry, size_t{1} << kLookupBits>;

void addCodes(Lookup& lookup, const Code* codes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    size_t length = std::strlen(codes[i].bits);
    uint32_t code = 0;
    for (size_t b = 0; b < length; ++b) code = (code << 1) | (codes[i].bits[b] == '1');
    uint32_t first = code << (kLookupBits - length);
    uint32_t span = 1u << (kLookupBits - length);
    for (uint32_t j = 0; j < span; ++j) lookup[first + j] = {codes[i].value, static_cast<uint8_t>(length)};
  }
}

struct Lookups {
  Lookup modes{}, white{}, black{};
  Lookups() {
    addCodes(modes, kModeCodes, std::size(kModeCodes));
    addCodes(white, kWhiteCodes, std::size(kWhiteCodes));
    addCodes(white, kExtendedCodes, std::size(kExtendedCodes));
    addCodes(black, kBlackCodes, std::size(kBlackCodes));
    addCodes(black, kExtendedCodes, std::size(kExtendedCodes));
  }
};

const Lookups& lookups() {
  static const Lookups tables;
  return tables;
}

// Bit cursor over the reader's remaining bytes.
class BitCursor {
 public:
  explicit BitCursor(const JBIG2ByteReader& reader)
      : m_data(reader.position()), m_bits(uint64_t{reader.remaining()} * 8) {}
  [[nodiscard]] uint32_t peek13() const {
    uint32_t value = 0;
    for (uint64_t i = m_offset >> 3; i < (m_offset >> 3) + 3; ++i) {
      value = (value << 8) | (i < (m_bits >> 3) ? m_data[i] : 0);
    }
    return (value >> (24 - kLookupBits - (m_offset & 7))) & ((1u << kLookupBits) - 1);
  }
  void consume(unsigned n) {
    if (m_offset + n > m_bits) JBIG2RaiseDataError();
    m_offset += n;
  }
  int16_t read(const Lookup& lookup) {
    Entry e = lookup[peek13()];
    if (e.length == 0) {
      if (m_offset >= m_bits) JBIG2RaiseDataError();
      JBIG2RaiseTableError();
    }
    consume(e.length);
    return e.value;
  }
  [[nodiscard]] uint64_t remainingBits() const { return m_bits - m_offset; }
  [[nodiscard]] size_t bytesUsed() const { return static_cast<size_t>((m_offset + 7) >> 3); }

 private:
  const uint8_t* m_data;
  uint64_t m_bits;
  uint64_t m_offset = 0;
};

int32_t readRun(BitCursor& bits, const Lookup& lookup) {
  int32_t run = 0;
  for (;;) {
    int16_t value = bits.read(lookup);
    run += value;
    if (value < 64) return run;
    if (run > (1 << 30)) JBIG2RaiseTableError();
  }
}

void setBlack(uint8_t* row, int32_t from, int32_t to) {
  for (int32_t x = from; x < to;) {
    if ((x & 7) == 0 && to - x >= 8) {
      row[x >> 3] = 0xFF;
      x += 8;
    } else {
      row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      ++x;
    }
  }
}

// Fills [from, to) of the coding line with `color`; a black run must lie in
// the row.
void fillRun(uint8_t* row, int32_t width, int32_t from, int32_t to, int color) {
  if (to < from) JBIG2RaiseTableError();
  if (color == 0) return;
  if (from < 0 || to > width) JBIG2RaiseTableError();
  setBlack(row, from, to);
}

}  // namespace

int JBIG2MMRDecoder::decode(JBIG2ByteReader& reader, JBIG2Bitmap& bitmap, bool expectEndOfBlock) {
  const int32_t width = bitmap.width();
  if (static_cast<uint32_t>(width) >= 0xFFFFFFFCu || int64_t{width} + 4 >= (int64_t{1} << 30)) {
    return kStatusNoMemory;
  }
  if ((uint64_t{static_cast<uint32_t>(width)} + 4) * 4 * sizeof(int32_t) > kMaxBitmapBytes) {
    return kStatusNoMemory;
  }
  const Lookups& codes = lookups();
  BitCursor bits(reader);
  // Changing elements of the reference and coding lines, each closed by three
  // copies of the width.
  const size_t capacity = 2 * (static_cast<size_t>(width) + 4);
  JBIG2Array<int32_t> reference(capacity);
  JBIG2Array<int32_t> coding(capacity);
  reference[0] = reference[1] = reference[2] = width;
  bool ended = false;
  for (int32_t y = 0; y < bitmap.height() && !ended; ++y) {
    uint8_t* row = bitmap.row(y);
    size_t count = 0;
    auto push = [&](int32_t position) {
      if (count + 3 >= capacity) fail(kStatusInvalid);
      coding[count++] = position;
    };
    int32_t a0 = -1;
    int color = 0;
    size_t k = 0;
    while (a0 < width) {
      while (k > 0 && reference[k - 1] > a0) --k;
      while (reference[k] <= a0 && reference[k] < width) ++k;
      if (static_cast<int>(k & 1) != color) ++k;
      int32_t b1 = reference[k];
      int32_t b2 = reference[k + 1];
      int16_t mode = bits.read(codes.modes);
      int32_t start = a0 < 0 ? 0 : a0;
      if (mode == kEndOfBlock) {
        ended = true;
        break;
      }
      if (mode == kPass) {
        fillRun(row, width, start, b2, color);
        a0 = b2;
      } else if (mode == kHorizontal) {
        int32_t run1 = readRun(bits, color ? codes.black : codes.white);
        int32_t run2 = readRun(bits, color ? codes.white : codes.black);
        int32_t a1 = start + run1;
        int32_t a2 = a1 + run2;
        fillRun(row, width, start, a1, color);
        fillRun(row, width, a1, a2, 1 - color);
        push(a1);
        push(a2);
        a0 = a2;
      } else {
        static constexpr int32_t kOffsets[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
        int32_t a1 = b1 + kOffsets[mode];
        fillRun(row, width, start, a1 > width ? width : a1, color);
        push(a1);
        a0 = a1;
        color = 1 - color;
      }
    }
    if (ended) break;
    for (size_t i = 0; i < count; ++i) reference[i] = coding[i] > width ? width : coding[i];
    reference[count] = reference[count + 1] = reference[count + 2] = width;
  }
  if (!ended && expectEndOfBlock) {
    if (bits.read(codes.modes) != kEndOfBlock) {
      reader.skip(bits.bytesUsed());
      return kStatusBadValue;
    }
    ended = true;
  }
  if (ended) {
    // The end-of-block code is two end-of-line codes; take the second one too
    // when it is there.
    if (bits.remainingBits() >= 12) {
      Entry e = codes.modes[bits.peek13()];
      if (e.length != 0 && e.value == kEndOfBlock) bits.consume(e.length);
    }
  }
  reader.skip(bits.bytesUsed());
  return kStatusOk;
}

}  // namespace quorrin::jbig2
