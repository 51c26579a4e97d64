#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/jbig2/jbig2_internal.h"

namespace quorrin::jbig2 {

// One line of a Huffman table: prefix length (0: the line has no code),
// range length and range low.
struct JBIG2HuffmanLine {
  int32_t prefixLength;
  int32_t rangeLength;
  int32_t rangeLow;
};

// A Huffman table of symbol dictionaries and text regions. Prefix codes are
// assigned from the prefix lengths in line order (shorter codes first) and
// decoded canonically: per length the first code and the number of codes, so
// that no table ever needs room exponential in its longest code.
class JBIG2HuffmanTable {
 public:
  // A user or standard table; the lines end with the lower range line, the
  // upper range line and, with `oob`, the out-of-band line. Null when a
  // prefix is 32 bits or longer or the lengths do not form a prefix code.
  [[nodiscard]] static std::unique_ptr<JBIG2HuffmanTable> build(const JBIG2HuffmanLine* lines,
                                                               size_t count, int32_t htLow,
                                                               bool oob);
  // The symbol ID code table of a text region: code lengths only; decoding
  // yields the line index. Null as for build.
  [[nodiscard]] static std::unique_ptr<JBIG2HuffmanTable> buildSymbolIdTable(
      const uint8_t* codeLengths, size_t count);

  // Decodes one value; sets `oob` for the out-of-band line. Raises the data
  // error at the end of the data and {"quorrin_runtime", 2} for a code that
  // is not in the table.
  int32_t decode(JBIG2ByteReader& reader, bool& oob) const;
  // The line index of the next code, or -1 when no code of the table matches.
  int64_t decodeSymbolId(JBIG2ByteReader& reader) const;

  [[nodiscard]] size_t lineCount() const { return m_lines.size(); }

 private:
  struct Line {
    int32_t rangeLength;
    int32_t rangeLow;
    bool lower;
    bool outOfBand;
  };
  // The line of the code that follows, or -1.
  int64_t findLine(JBIG2ByteReader& reader) const;

  std::vector<Line> m_lines;
  std::vector<uint32_t> m_codeOrder;  // line indexes sorted by code
  uint32_t m_firstCode[33] = {};
  uint32_t m_count[33] = {};
  uint32_t m_start[33] = {};
  int32_t m_maxLength = 0;
};

// Reference counting of the fifteen standard tables B.1 to B.15: the first
// acquire builds them, the last release frees them. A release without a
// matching acquire does nothing.
void JBIG2AcquireStandardTables();
void JBIG2ReleaseStandardTables();
// Standard table `number` (1-15); null when the tables are not acquired.
// Raises {"quorrin_runtime", 2} for a number outside 1-15.
[[nodiscard]] const JBIG2HuffmanTable* JBIG2StandardTable(int number);
// The number of references the standard tables have.
[[nodiscard]] int JBIG2StandardTableReferences();

// The table a Huffman selection field names: 0, 1 or 2 the standard table
// numbered in `standard` for that value (0 there raises), 3 the next user
// table (the cursor advances; null when none is left). Any other selection
// raises {"quorrin_runtime", 2}.
[[nodiscard]] const JBIG2HuffmanTable* JBIG2SelectHuffmanTable(
    int selection, size_t& userCursor, const std::vector<const JBIG2HuffmanTable*>& userTables,
    const int (&standard)[3]);

}  // namespace quorrin::jbig2
