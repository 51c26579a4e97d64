// CCITT Group 3 and Group 4 facsimile decoding (ITU-T T.4 and T.6): one- and
// two-dimensional rows, EOL handling and resynchronisation, and the
// uncompressed mode of both recommendations.
#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/jbig2/t4_codes.h"
#include "pdf/store/decode_stream.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::filters {

namespace {

// Rows wider than this are refused: no facsimile or scanned page comes near,
// and the row and changing-element buffers stay small whatever the input.
constexpr int32_t kMaxColumns = 1 << 20;

// ---------------------------------------------------------------------------
// Code tables: the T.4 run-length codes (shared with the JBIG2 MMR decoder)
// and the mode and EOL codes; the look-up tables below are built once.

using RunCode = fax::T4Code;

constexpr const char kEolBits[] = "000000000001";
// Entry into uncompressed mode where a run code (1-D) or a mode code (2-D)
// is expected.
constexpr const char kUncompressed1D[] = "000000001111";
constexpr const char kUncompressed2D[] = "0000001111";

enum Kind : uint8_t { kInvalid, kTerminating, kMakeUp, kEol, kUncompressed, kPass, kHorizontal, kVertical };

struct Entry {
  int16_t value = 0;  // run length, or the vertical offset
  uint8_t bits = 0;
  Kind kind = kInvalid;
};

// Codes are looked up through the next 13 bits (the longest code).
constexpr int kLookupBits = 13;
using Table = std::array<Entry, 1 << kLookupBits>;

void enter(Table& table, const char* bits, Entry entry) {
  size_t length = std::strlen(bits);
  uint32_t code = 0;
  for (size_t i = 0; i < length; ++i) code = code * 2 + static_cast<uint32_t>(bits[i] - '0');
  entry.bits = static_cast<uint8_t>(length);
  uint32_t first = code << (kLookupBits - length);
  uint32_t count = 1u << (kLookupBits - length);
  for (uint32_t i = 0; i < count; ++i) table[first + i] = entry;
}

Table runTable(const RunCode* codes, size_t count) {
  Table table{};
  for (size_t i = 0; i < count; ++i) {
    enter(table, codes[i].bits, {codes[i].value, 0, codes[i].value < 64 ? kTerminating : kMakeUp});
  }
  for (const RunCode& code : fax::kT4ExtendedCodes) enter(table, code.bits, {code.value, 0, kMakeUp});
  enter(table, kEolBits, {0, 0, kEol});
  enter(table, kUncompressed1D, {0, 0, kUncompressed});
  return table;
}

Table modeTable() {
  Table table{};
  enter(table, "0001", {0, 0, kPass});
  enter(table, "001", {0, 0, kHorizontal});
  enter(table, "1", {0, 0, kVertical});
  enter(table, "011", {1, 0, kVertical});
  enter(table, "000011", {2, 0, kVertical});
  enter(table, "0000011", {3, 0, kVertical});
  enter(table, "010", {-1, 0, kVertical});
  enter(table, "000010", {-2, 0, kVertical});
  enter(table, "0000010", {-3, 0, kVertical});
  enter(table, kUncompressed2D, {0, 0, kUncompressed});
  enter(table, kEolBits, {0, 0, kEol});
  return table;
}

struct Tables {
  Table white = runTable(fax::kT4WhiteCodes, std::size(fax::kT4WhiteCodes));
  Table black = runTable(fax::kT4BlackCodes, std::size(fax::kT4BlackCodes));
  Table modes = modeTable();
};

const Tables& tables() {
  static const Tables instance;
  return instance;
}

// ---------------------------------------------------------------------------

struct FaxParameters {
  int32_t k = 0;
  bool endOfLine = false;
  bool encodedByteAlign = false;
  int32_t columns = 1728;
  int32_t rows = 0;
  bool endOfBlock = true;
  bool blackIs1 = false;
  int32_t damagedRowsBeforeError = 0;
};

int32_t integerParameter(const store::Dictionary& parameters, std::string_view key, int32_t fallback) {
  store::Object value = parameters.get(key);
  if (value.isNull()) return fallback;
  if (!value.is(store::ObjectType::kInteger) && !value.is(store::ObjectType::kBoxedInteger)) {
    raiseMalformedData();
  }
  return value.integerValue();
}

bool booleanParameter(const store::Dictionary& parameters, std::string_view key, bool fallback) {
  store::Object value = parameters.get(key);
  if (value.isNull()) return fallback;
  return value.booleanValue();  // code 2 for another type
}

FaxParameters readParameters(const store::Object& object) {
  FaxParameters result;
  if (object.isNull()) return result;
  store::Dictionary parameters(object);  // code 2 when not a dictionary
  result.k = integerParameter(parameters, "K", 0);
  result.endOfLine = booleanParameter(parameters, "EndOfLine", false);
  result.encodedByteAlign = booleanParameter(parameters, "EncodedByteAlign", false);
  result.columns = integerParameter(parameters, "Columns", 1728);
  result.rows = integerParameter(parameters, "Rows", 0);
  result.endOfBlock = booleanParameter(parameters, "EndOfBlock", true);
  result.blackIs1 = booleanParameter(parameters, "BlackIs1", false);
  result.damagedRowsBeforeError = integerParameter(parameters, "DamagedRowsBeforeError", 0);
  return result;
}

// A growable list of changing elements (pixel positions where the colour
// changes), from the memory context.
class ChangeList {
 public:
  explicit ChangeList(AppContext& context) : m_context(context) { grow(64); }
  ~ChangeList() { freeBlock(m_context, m_items); }
  ChangeList(const ChangeList&) = delete;
  ChangeList& operator=(const ChangeList&) = delete;

  void clear() { m_count = 0; }
  [[nodiscard]] size_t count() const { return m_count; }
  [[nodiscard]] int32_t operator[](size_t i) const { return m_items[i]; }
  [[nodiscard]] int32_t last() const { return m_items[m_count - 1]; }
  void pop() { --m_count; }
  void push(int32_t position) {
    if (m_count + 2 >= m_capacity) grow(m_count + 65 + m_count / 2);
    m_items[m_count++] = position;
  }
  // Terminates the list with two entries at `columns`, so that searches
  // past the last change find the row's end.
  void terminate(int32_t columns) {
    push(columns);
    push(columns);
    m_count -= 2;
  }
  void swap(ChangeList& other) {
    std::swap(m_items, other.m_items);
    std::swap(m_count, other.m_count);
    std::swap(m_capacity, other.m_capacity);
  }

 private:
  void grow(size_t capacity) {
    auto* items = static_cast<int32_t*>(allocOrRaise(m_context, capacity * sizeof(int32_t)));
    if (m_items != nullptr) {
      std::memcpy(items, m_items, m_count * sizeof(int32_t));
      freeBlock(m_context, m_items);
    }
    m_items = items;
    m_capacity = capacity;
  }

  AppContext& m_context;
  int32_t* m_items = nullptr;
  size_t m_count = 0;
  size_t m_capacity = 0;
};

// Decodes T.4 / T.6 data row by row and hands out packed rows (most
// significant bit first; white 1 unless BlackIs1; the last byte padded with
// 0 bits). Damaged data is resynchronised at the next EOL where the
// parameters allow it, and otherwise ends the output; what was decoded stays
// delivered.
class CCITTFaxDecodeStream final : public DecodeStream {
 public:
  CCITTFaxDecodeStream(BlockStream& upstream, const FaxParameters& parameters)
      : DecodeStream(upstream), m_p(parameters), m_coding(context()), m_reference(context()) {
    if (m_p.columns > INT32_MAX - 7) raiseRuntimeError(kSizeOverflow);
    if (m_p.columns > kMaxColumns) raiseRuntimeError(kSizeOverflow);
    m_rowBytes = m_p.columns > 0 ? static_cast<size_t>(m_p.columns + 7) / 8 : 0;
    if (m_rowBytes != 0) {
      m_row = static_cast<uint8_t*>(allocOrRaise(context(), m_rowBytes));
      m_lastGood = static_cast<uint8_t*>(allocOrRaise(context(), m_rowBytes));
    }
    (void)tables();
    resetState();
  }
  ~CCITTFaxDecodeStream() override {
    freeBlock(context(), m_row);
    freeBlock(context(), m_lastGood);
  }

  [[nodiscard]] bool atEnd() const override { return m_done && m_rowPosition >= m_rowBytes; }

 protected:
  size_t decode(uint8_t* out, size_t capacity) override {
    size_t written = 0;
    while (written < capacity) {
      if (m_rowPosition < m_rowBytes) {
        size_t n = std::min(capacity - written, m_rowBytes - m_rowPosition);
        std::memcpy(out + written, m_row + m_rowPosition, n);
        written += n;
        m_rowPosition += n;
        continue;
      }
      if (m_done || !nextRow()) {
        m_done = true;
        setEnd();
        break;
      }
      m_rowPosition = 0;
    }
    return written;
  }
  [[nodiscard]] bool endsWithInput() const override { return false; }
  void resetState() override {
    m_bits = 0;
    m_bitCount = 0;
    m_realBits = 0;
    m_inputEnded = false;
    m_done = m_rowBytes == 0;
    m_rowPosition = m_rowBytes;
    m_rowsDecoded = 0;
    m_damagedRows = 0;
    m_damagedSinceGood = 0;
    m_firstRow = true;
    m_resync = false;
    m_eolTaken = false;
    m_lastGoodValid = false;
    m_reference.clear();
    m_reference.terminate(m_p.columns);
  }
  [[nodiscard]] size_t ownCost() const override { return 256 + 2 * m_rowBytes; }

 private:
  // --- bit reader ----------------------------------------------------------
  // The next `count` bits (at most 25) without consuming them. Past the end of
  // the input, zero bits are supplied.
  uint32_t peek(int count) {
    while (m_bitCount < count) {
      uint32_t byte = 0;
      if (inputLeft() == 0 && !m_inputEnded && !fetchInput()) m_inputEnded = true;
      if (inputLeft() != 0) {
        byte = *m_input++;
        m_realBits += 8;
      }
      m_bits = (m_bits << 8) | byte;
      m_bitCount += 8;
    }
    return static_cast<uint32_t>(m_bits >> (m_bitCount - count)) & ((1u << count) - 1);
  }
  void consume(int count) {
    m_bitCount -= count;
    m_realBits = std::max(0, std::min(m_realBits - count, m_bitCount));
    m_bits &= (uint64_t{1} << m_bitCount) - 1;
  }
  uint32_t readBit() {
    uint32_t bit = peek(1);
    consume(1);
    return bit;
  }
  // True when every real bit has been consumed and the input has ended.
  bool exhausted() {
    if (m_realBits > 0) return false;
    if (inputLeft() == 0 && !m_inputEnded && !fetchInput()) m_inputEnded = true;
    return m_inputEnded && inputLeft() == 0;
  }
  void alignToByte() { consume(m_bitCount % 8); }

  // Consumes zero bits up to the next 1 bit (left unread) or the end of the
  // data; answers how many were consumed.
  int64_t skipZeros() {
    int64_t zeros = 0;
    for (;;) {
      if (exhausted()) return zeros;
      if (peek(1) != 0) return zeros;
      consume(1);
      ++zeros;
    }
  }

  // Looks for the next EOL (11 or more zero bits and a 1 bit) from the
  // current position, `zeros` zero bits having been consumed just before;
  // consumes it. False at the end of the data.
  bool findEol(int64_t zeros) {
    for (;;) {
      zeros += skipZeros();
      if (exhausted()) return false;
      consume(1);  // the 1 bit
      if (zeros >= 11) return true;
      zeros = 0;
    }
  }

  // --- rows ----------------------------------------------------------------
  enum class RowStart { kRow, kEnd, kDamaged };

  // Decodes the next row into m_row; false at the end of the data.
  bool nextRow() {
    for (;;) {
      if (m_p.rows > 0 && m_rowsDecoded >= m_p.rows && !m_p.endOfBlock) return false;
      if (m_p.encodedByteAlign && !m_p.endOfLine) alignToByte();
      if (m_resync) {
        // Only rows with EOLs and K >= 0 get here (damagedRow).
        m_resync = false;
        if (!findEol(0)) return false;
        if (m_p.k > 0 && peek(1) == 0) {
          if (!damagedRow()) return false;
          continue;
        }
        m_eolTaken = true;
      } else if (m_firstRow && m_p.endOfLine) {
        if (!findEol(0)) return false;
        m_eolTaken = true;
      }
      m_firstRow = false;
      RowStart start = checkEol();
      if (start == RowStart::kEnd) return false;
      if (start == RowStart::kDamaged) {
        return damagedRow();  // true: the substituted row
      }
      bool twoDimensional = m_p.k < 0 || (m_p.k > 0 && readBit() == 0);
      bool decoded = twoDimensional ? decodeTwoDimensional() : decodeOneDimensional();
      if (m_rowEndsData) {
        // A bad row of data without a row count ends the output; what the
        // row had decoded is kept.
        m_rowEndsData = false;
        if (m_a0 <= 0) return false;
        finishPartialRow();
        m_done = true;
        return true;
      }
      if (!decoded) {
        if (!damagedRow()) {
          if (m_a0 <= 0) return false;
          finishPartialRow();
          m_done = true;
          return true;
        }
        return true;
      }
      finishRow();
      return true;
    }
  }

  // The EOL check at the start of a row (steps of the EOL rules of T.4).
  RowStart checkEol() {
    if (!m_eolTaken) {
      if (peek(11) != 0) return m_p.endOfLine ? RowStart::kDamaged : RowStart::kRow;
      skipZeros();  // fill bits before the EOL's 1 bit
      if (exhausted()) return dataEndsAtEol();
      consume(1);
    }
    m_eolTaken = false;
    // Count the EOLs that follow directly (with K > 0 each carries its tag).
    int count = 1;
    int tagBits = m_p.k > 0 ? 1 : 0;
    while (count < 6) {
      uint32_t next = peek(12 + tagBits) & 0xfff;
      if (next != 1) break;
      consume(12 + tagBits);
      ++count;
    }
    if (count == 1) return RowStart::kRow;
    if (m_p.k < 0) return RowStart::kEnd;  // EOFB
    if (count >= 6) return RowStart::kEnd;  // RTC
    if (count >= 3 && m_p.damagedRowsBeforeError > 0) return RowStart::kEnd;
    skipZeros();
    if (exhausted()) return dataEndsAtEol();
    return RowStart::kDamaged;
  }

  RowStart dataEndsAtEol() const {
    return m_p.endOfBlock && m_p.damagedRowsBeforeError <= 0 ? RowStart::kDamaged : RowStart::kEnd;
  }

  // Counts a damaged row. False when the data ends here; otherwise m_row
  // holds the substituted row (the last good row, or white) and decoding
  // resynchronises at the next EOL.
  bool damagedRow() {
    markDamaged();
    ++m_damagedRows;
    ++m_damagedSinceGood;
    if (m_damagedSinceGood > m_p.damagedRowsBeforeError || m_p.k < 0 || !m_p.endOfLine) return false;
    if (m_lastGoodValid && m_damagedSinceGood == 1) {
      std::memcpy(m_row, m_lastGood, m_rowBytes);
    } else {
      fillWhite();
    }
    m_reference.clear();
    m_reference.terminate(m_p.columns);
    ++m_rowsDecoded;
    m_resync = true;
    return true;
  }

  void fillWhite() {
    std::memset(m_row, m_p.blackIs1 ? 0x00 : 0xff, m_rowBytes);
    padLastByte();
  }
  void padLastByte() {
    int used = m_p.columns % 8;
    if (used != 0) m_row[m_rowBytes - 1] &= static_cast<uint8_t>(0xff << (8 - used));
  }

  // Adds a colour change at `position` to the coding line; false when it lies
  // before the last change or beyond the row.
  bool addChange(int32_t position) {
    if (position > m_p.columns) return false;
    if (m_coding.count() != 0) {
      int32_t last = m_coding.last();
      if (position < last) return false;
      if (position == last) {
        m_coding.pop();  // two changes at one place cancel
        return true;
      }
    }
    m_coding.push(position);
    return true;
  }

  // Reads one run of `black` pixels (make-up codes, then a terminating code);
  // an EOL or a bad code is left unread.
  enum class RunResult { kRun, kBad, kEol, kUncompressed };
  RunResult readRun(bool black, int32_t& run) {
    const Table& table = black ? tables().black : tables().white;
    run = 0;
    for (;;) {
      // Missing bits read as zeros, which are no code: the loop ends.
      const Entry& entry = table[peek(kLookupBits)];
      switch (entry.kind) {
        case kInvalid: return RunResult::kBad;
        case kEol: return RunResult::kEol;
        case kUncompressed:
          consume(entry.bits);
          return RunResult::kUncompressed;
        default: break;
      }
      consume(entry.bits);
      run += entry.value;
      if (run > m_p.columns) return RunResult::kBad;
      if (entry.kind == kTerminating) return RunResult::kRun;
    }
  }

  // Outcome of a bad code: a damaged row when Rows is given, else the end.
  bool badCode() {
    markDamaged();
    if (m_p.rows == 0) m_rowEndsData = true;
    return false;
  }
  bool eolInRow() {
    if (m_a0 == m_p.columns) return true;
    return badCode();
  }

  bool decodeOneDimensional() {
    m_coding.clear();
    m_a0 = 0;
    bool black = false;
    while (m_a0 < m_p.columns) {
      int32_t run = 0;
      switch (readRun(black, run)) {
        case RunResult::kBad: return badCode();
        case RunResult::kEol: return eolInRow();
        case RunResult::kUncompressed:
          if (!uncompressed(black)) return badCode();
          continue;
        case RunResult::kRun: break;
      }
      if (!addChange(m_a0 + run)) return badCode();
      m_a0 += run;
      black = !black;
    }
    return true;
  }

  bool decodeTwoDimensional() {
    m_coding.clear();
    m_a0 = -1;
    bool black = false;
    size_t b = 0;  // search start in the reference line
    while (m_a0 < m_p.columns) {
      // b1: the first change of the reference line right of a0 towards the
      // colour opposite to a0's; b2 the change after it.
      int32_t start = m_a0;
      while (b < m_reference.count() && (m_reference[b] <= start || (b % 2 == 1) != black)) ++b;
      int32_t b1 = b < m_reference.count() ? m_reference[b] : m_p.columns;
      int32_t b2 = b + 1 < m_reference.count() ? m_reference[b + 1] : m_p.columns;
      const Entry& entry = tables().modes[peek(kLookupBits)];
      switch (entry.kind) {
        case kPass:
          consume(entry.bits);
          if (b2 < std::max(m_a0, 0)) return badCode();
          m_a0 = b2;
          break;
        case kHorizontal: {
          consume(entry.bits);
          int32_t from = std::max(m_a0, 0);
          int32_t runs[2];
          for (int i = 0; i < 2; ++i) {
            switch (readRun(black != (i == 1), runs[i])) {
              case RunResult::kRun: break;
              case RunResult::kEol: return eolInRow();
              default: return badCode();
            }
          }
          if (!addChange(from + runs[0])) return badCode();
          if (!addChange(from + runs[0] + runs[1])) return badCode();
          m_a0 = from + runs[0] + runs[1];
          break;
        }
        case kVertical: {
          consume(entry.bits);
          int32_t a1 = b1 + entry.value;
          if (a1 < std::max(m_a0, 0)) return badCode();  // never behind a0
          if (!addChange(a1)) return badCode();
          m_a0 = a1;
          black = !black;
          break;
        }
        case kUncompressed:
          consume(entry.bits);
          if (!uncompressed(black)) return badCode();
          break;
        case kEol: return eolInRow();
        default: return badCode();
      }
      // The search may restart one change back: a0 moved at most to b1/b2.
      if (b > 0) --b;
    }
    return true;
  }

  // Uncompressed mode: literal pixels until an exit code, then the colour of
  // the next run in one bit. `black` is the colour of the current run and is
  // updated; m_a0 advances. False for a bad code or pixels past the row.
  bool uncompressed(bool& black) {
    int32_t a0 = std::max(m_a0, 0);
    auto pixel = [&](bool pixelBlack) {
      if (pixelBlack != black) {
        if (!addChange(a0)) return false;
        black = pixelBlack;
      }
      ++a0;
      return a0 <= m_p.columns;
    };
    for (;;) {
      int zeros = 0;
      while (zeros <= 10 && peek(1) == 0) {
        if (exhausted()) return false;
        consume(1);
        ++zeros;
      }
      if (zeros > 10) return false;
      consume(1);  // the 1 bit
      if (zeros <= 4) {
        for (int i = 0; i < zeros; ++i) {
          if (!pixel(false)) return false;
        }
        if (!pixel(true)) return false;
      } else if (zeros == 5) {
        for (int i = 0; i < 5; ++i) {
          if (!pixel(false)) return false;
        }
      } else {
        for (int i = 0; i < zeros - 6; ++i) {
          if (!pixel(false)) return false;
        }
        bool nextBlack = readBit() != 0;
        if (nextBlack != black) {
          if (!addChange(a0)) return false;
          black = nextBlack;
        }
        m_a0 = a0;
        return true;
      }
    }
  }

  // Packs the coding line into m_row; it becomes the reference line.
  void packRow() {
    bool bit = m_p.blackIs1;  // the value of the first (white) run's bits
    std::memset(m_row, 0, m_rowBytes);
    int32_t position = 0;
    for (size_t i = 0; i <= m_coding.count(); ++i) {
      int32_t end = i < m_coding.count() ? m_coding[i] : m_p.columns;
      if (!bit) setBits(position, end);
      position = end;
      bit = !bit;
    }
    padLastByte();
  }
  // Sets bits [from, to) of m_row.
  void setBits(int32_t from, int32_t to) {
    while (from < to && from % 8 != 0) {
      m_row[from / 8] |= static_cast<uint8_t>(0x80 >> (from % 8));
      ++from;
    }
    if (to - from >= 8) {
      std::memset(m_row + from / 8, 0xff, static_cast<size_t>((to - from) / 8));
      from += (to - from) / 8 * 8;
    }
    while (from < to) {
      m_row[from / 8] |= static_cast<uint8_t>(0x80 >> (from % 8));
      ++from;
    }
  }

  void finishRow() {
    packRow();
    std::memcpy(m_lastGood, m_row, m_rowBytes);
    m_lastGoodValid = true;
    m_damagedSinceGood = 0;
    m_coding.terminate(m_p.columns);
    m_reference.swap(m_coding);
    ++m_rowsDecoded;
  }
  // A row cut short by the end of the data: its decoded runs, the rest white.
  void finishPartialRow() {
    if (m_coding.count() % 2 == 1) (void)addChange(std::max(m_a0, 0));
    packRow();
    ++m_rowsDecoded;
  }

  FaxParameters m_p;
  size_t m_rowBytes = 0;
  uint8_t* m_row = nullptr;
  uint8_t* m_lastGood = nullptr;
  size_t m_rowPosition = 0;
  ChangeList m_coding;
  ChangeList m_reference;

  uint64_t m_bits = 0;
  int m_bitCount = 0;
  int m_realBits = 0;
  bool m_inputEnded = false;

  bool m_done = false;
  bool m_firstRow = true;
  bool m_resync = false;
  bool m_eolTaken = false;
  bool m_rowEndsData = false;
  bool m_lastGoodValid = false;
  int32_t m_a0 = 0;
  int32_t m_rowsDecoded = 0;
  int32_t m_damagedRows = 0;
  int32_t m_damagedSinceGood = 0;
};

}  // namespace

void createCCITTFaxDecode(RCPtr<BlockStream>& chain, const store::Object& parameters,
                          bool /*abbreviations*/) {
  FaxParameters read = readParameters(parameters);
  AppContext& context = chain->context();
  chain = RCPtr<BlockStream>::adopt(context, constructInBlock<CCITTFaxDecodeStream>(context, *chain, read));
}

}  // namespace quorrin::pdf::filters
