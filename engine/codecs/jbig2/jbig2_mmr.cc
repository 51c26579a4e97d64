/*
 * Decodes MMR rows by coding each row's colour changes relative to the row above. Code tables are
 * expanded once into 13-bit lookups, which BitCursor indexes with the next bits of the data. For
 * each row, decode() reads mode codes, paints black runs straight into the bitmap and records the
 * change positions, which then become the reference for the next row. BitCursor keeps its own
 * offset, so the caller's reader moves only when decode() skips the bytes used.
 */
#include "codecs/jbig2/jbig2_mmr.h"

#include <array>
#include <cstring>

#include "codecs/jbig2/t4_codes.h"

namespace quorrin::jbig2 {

namespace {

// A code of a T.4/T.6 table: its bits as text and the value it stands for.
using Code = fax::T4Code;

// The order matters: kV0 to kVL3 index kOffsets in decode(), and the modes before and after them
// are handled separately.
enum Mode : int16_t { kPass, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3, kEndOfBlock };

constexpr Code kModeCodes[] = {
    {"0001", kPass},   {"001", kHorizontal}, {"1", kV0},         {"011", kVR1},
    {"000011", kVR2},  {"0000011", kVR3},    {"010", kVL1},      {"000010", kVL2},
    {"0000010", kVL3}, {"000000000001", kEndOfBlock},
};

// The T.4 run-length codes.
constexpr const auto& kWhiteCodes = fax::kT4WhiteCodes;
constexpr const auto& kBlackCodes = fax::kT4BlackCodes;
constexpr const auto& kExtendedCodes = fax::kT4ExtendedCodes;

// T.4 has 64 terminating codes, 27 make-up codes per colour and 13 extended make-up codes shared
// by both: 64 + 27 + 13 = 104.
static_assert(std::size(kWhiteCodes) + std::size(kExtendedCodes) == 104);
static_assert(std::size(kBlackCodes) + std::size(kExtendedCodes) == 104);

// The longest T.4 run code has 13 bits. A longer code would make the shifts in addCodes negative.
constexpr int kLookupBits = 13;

// Every kLookupBits-bit prefix mapped to the code it starts with.
struct Entry {
  int16_t value;
  uint8_t length;  // 0: no code starts so
};
using Lookup = std::array<Entry, size_t{1} << kLookupBits>;

// Fills every slot whose leading bits equal the code, so a single index finds it whatever bits
// follow. For "001", code is 1 and both first and span are 1 << 10, so slots 1024 to 2047 hold
// kHorizontal with length 3.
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
  // Three bytes suffice: at most 7 bits already used plus 13 wanted make 20 of 24. Bytes past the
  // end read as 0, so peeking never raises; consume() does the end check.
  [[nodiscard]] uint32_t peek13() const {
    uint32_t value = 0;
    for (uint64_t i = m_offset >> 3; i < (m_offset >> 3) + 3; ++i) {
      value = (value << 8) | (i < (m_bits >> 3) ? m_data[i] : 0);
    }
    return (value >> (24 - kLookupBits - (m_offset & 7))) & ((1u << kLookupBits) - 1);
  }
  void consume(unsigned n) {
    // Also rejects a code that matched only thanks to the zero padding after the data.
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

// Adds make-up codes (64 and up) until a terminating code below 64 closes the run; 200 is coded as
// 192 then 8. The limit on run keeps the sum within int32_t however many make-up codes follow each
// other.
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
    // Whole bytes are written at once, the ragged ends bit by bit, leftmost pixel in the top bit.
    // From 6 to 18 sets two bits of byte 0, all of byte 1 and two bits of byte 2.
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

void JBIG2MMRDecoder::decode(JBIG2ByteReader& reader, JBIG2Bitmap& bitmap, bool expectEndOfBlock) {
  const int32_t width = bitmap.width();
  if (static_cast<uint32_t>(width) >= 0xFFFFFFFCu || int64_t{width} + 4 >= (int64_t{1} << 30)) {
    fail(kStatusNoMemory);
  }
  if (int64_t{width} > kMaxDecodedPixels) fail(kStatusNoMemory);
  const Lookups& codes = lookups();
  BitCursor bits(reader);
  // Changing elements of the reference and coding lines, each closed by three
  // copies of the width.
  const size_t capacity = 2 * (static_cast<size_t>(width) + 4);
  JBIG2Array<int32_t> reference(capacity);
  JBIG2Array<int32_t> coding(capacity);
  // The row above the first one counts as all white, so it has no change before the right edge.
  reference[0] = reference[1] = reference[2] = width;
  bool ended = false;
  for (int32_t y = 0; y < bitmap.height() && !ended; ++y) {
    uint8_t* row = bitmap.row(y);
    size_t count = 0;
    auto push = [&](int32_t position) {
      // Leaves room for the three closing widths written after the row. At width 8 the capacity is
      // 24, so at most 21 changes fit.
      if (count + 3 >= capacity) fail(kStatusInvalid);
      coding[count++] = position;
    };
    // Starts left of the row so that a change at column 0 still counts as being to the right of
    // a0; painting uses start, which is 0 then.
    int32_t a0 = -1;
    int color = 0;
    size_t k = 0;
    while (a0 < width) {
      while (k > 0 && reference[k - 1] > a0) --k;
      while (reference[k] <= a0 && reference[k] < width) ++k;
      // Even entries change to black, odd ones to white, and b1 must change away from the current
      // colour. With changes 3 and 7, a0 = 4 and white, the search stops at 7 (index 1) and steps
      // on to the closing width. This step and the read of b2 are why three closing copies are
      // needed.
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
        // No change is recorded, because the run goes on in the same colour past b2.
        a0 = b2;
      } else if (mode == kHorizontal) {
        // The first run has the current colour and the second the opposite one, so color stays as
        // it was afterwards.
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
        // A change may land up to three columns past the right edge; only the part inside the row
        // is painted.
        fillRun(row, width, start, a1 > width ? width : a1, color);
        push(a1);
        a0 = a1;
        color = 1 - color;
      }
    }
    if (ended) break;
    // White runs are not bounded by fillRun, so positions past the edge are cut to the width
    // before they serve as reference.
    for (size_t i = 0; i < count; ++i) reference[i] = coding[i] > width ? width : coding[i];
    reference[count] = reference[count + 1] = reference[count + 2] = width;
  }
  if (!ended && expectEndOfBlock) {
    if (bits.read(codes.modes) != kEndOfBlock) {
      // The reader is moved past the wrong code before failing.
      reader.skip(bits.bytesUsed());
      fail(kStatusBadValue);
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
  // Rounds up to whole bytes: 17 bits used skip 3 bytes.
  reader.skip(bits.bytesUsed());
}

}  // namespace quorrin::jbig2
