/*
 * Builds prefix-code tables from lists of lines and decodes integers and symbol ids with them. The
 * build step assigns canonical codes and stores, per code length, the first code, the count and
 * the position in a code-ordered list of lines; lookup then needs only one comparison per bit
 * read. The fifteen standard tables are constant data built once into a shared, reference-counted
 * set, so a caller has to acquire them before looking one up and release them afterwards.
 * User-supplied tables are picked in order through a cursor.
 */
#include "codecs/jbig2/jbig2_huffman.h"

#include <array>

namespace quorrin::jbig2 {

namespace {

struct StandardTable {
  const JBIG2HuffmanLine* lines;
  size_t count;
  bool oob;
};

// Tables B.1 to B.15 of ITU-T T.88: ordinary lines, then the lower range
// line, the upper range line and, for tables with out-of-band, that line.
constexpr JBIG2HuffmanLine kB1[] = {{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {0, 32, -1}, {3, 32, 65808}};
// Each line is prefix length, range length, lowest value. A prefix length of 0 gives a line no
// code, as for the lower range line here. The out-of-band line has to stay last, since build
// recognises it by position.
constexpr JBIG2HuffmanLine kB2[] = {{1, 0, 0}, {2, 0, 1},   {3, 0, 2},  {4, 3, 3},
                                    {5, 6, 11}, {0, 32, -1}, {6, 32, 75}, {6, 0, 0}};
// The first line must hold the table's lowest ordinary value, because it is passed to build as
// htLow. Here that is -256, so the line at -257 is the one taken as the lower range.
constexpr JBIG2HuffmanLine kB3[] = {{8, 8, -256}, {1, 0, 0},     {2, 0, 1},   {3, 0, 2}, {4, 3, 3},
                                    {5, 6, 11},   {8, 32, -257}, {7, 32, 75}, {6, 0, 0}};
constexpr JBIG2HuffmanLine kB4[] = {{1, 0, 1}, {2, 0, 2},  {3, 0, 3},  {4, 3, 4},
                                    {5, 6, 12}, {0, 32, -1}, {5, 32, 76}};
constexpr JBIG2HuffmanLine kB5[] = {{7, 8, -256}, {1, 0, 1},  {2, 0, 2},     {3, 0, 3},
                                    {4, 3, 4},    {5, 6, 12}, {7, 32, -257}, {6, 32, 76}};
constexpr JBIG2HuffmanLine kB6[] = {
    {5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256}, {5, 6, -128},
    {5, 5, -64},    {4, 5, -32},   {2, 7, 0},    {3, 7, 128},  {3, 8, 256},
    {4, 9, 512},    {4, 10, 1024}, {6, 32, -2049}, {6, 32, 2048}};
constexpr JBIG2HuffmanLine kB7[] = {
    {4, 9, -1024}, {3, 8, -512}, {4, 7, -256}, {5, 6, -128}, {5, 5, -64},
    {4, 5, -32},   {4, 5, 0},    {5, 5, 32},   {5, 6, 64},   {4, 7, 128},
    {3, 8, 256},   {3, 9, 512},  {3, 10, 1024}, {5, 32, -1025}, {5, 32, 2048}};
constexpr JBIG2HuffmanLine kB8[] = {
    {8, 3, -15}, {9, 1, -7},  {8, 1, -5},  {9, 0, -3},   {7, 0, -2},    {4, 0, -1},   {2, 1, 0},
    {5, 0, 2},   {6, 0, 3},   {3, 4, 4},   {6, 1, 20},   {4, 4, 22},    {4, 5, 38},   {5, 6, 70},
    {5, 7, 134}, {6, 7, 262}, {7, 8, 390}, {6, 10, 646}, {9, 32, -16},  {9, 32, 1670}, {2, 0, 0}};
constexpr JBIG2HuffmanLine kB9[] = {
    {8, 4, -31},  {9, 2, -15},  {8, 2, -11},  {9, 1, -7},    {7, 1, -5},   {4, 1, -3},
    {3, 1, -1},   {3, 1, 1},    {5, 1, 3},    {6, 1, 5},     {3, 5, 7},    {6, 2, 39},
    {4, 5, 43},   {4, 6, 75},   {5, 7, 139},  {5, 8, 267},   {6, 8, 523},  {7, 9, 779},
    {6, 11, 1291}, {9, 32, -32}, {9, 32, 3339}, {2, 0, 0}};
constexpr JBIG2HuffmanLine kB10[] = {
    {7, 4, -21},  {8, 0, -5},   {7, 0, -4},   {5, 0, -3},   {2, 2, -2},   {5, 0, 2},
    {6, 0, 3},    {7, 0, 4},    {8, 0, 5},    {2, 6, 6},    {5, 5, 70},   {6, 5, 102},
    {6, 6, 134},  {6, 7, 198},  {6, 8, 326},  {6, 9, 582},  {6, 10, 1094}, {7, 11, 2118},
    {8, 32, -22}, {8, 32, 4166}, {2, 0, 0}};
constexpr JBIG2HuffmanLine kB11[] = {{1, 0, 1},  {2, 1, 2},  {4, 0, 4},  {4, 1, 5},  {5, 1, 7},
                                     {5, 2, 9},  {6, 2, 13}, {7, 2, 17}, {7, 3, 21}, {7, 4, 29},
                                     {7, 5, 45}, {7, 6, 77}, {0, 32, 0}, {7, 32, 141}};
constexpr JBIG2HuffmanLine kB12[] = {{1, 0, 1},  {2, 0, 2},  {3, 1, 3},  {5, 0, 5},  {5, 1, 6},
                                     {6, 1, 8},  {7, 0, 10}, {7, 1, 11}, {7, 2, 13}, {7, 3, 17},
                                     {7, 4, 25}, {8, 5, 41}, {0, 32, 0}, {8, 32, 73}};
constexpr JBIG2HuffmanLine kB13[] = {{1, 0, 1},  {3, 0, 2},  {4, 0, 3},  {5, 0, 4},  {4, 1, 5},
                                     {3, 3, 7},  {6, 1, 15}, {6, 2, 17}, {6, 3, 21}, {6, 4, 29},
                                     {6, 5, 45}, {7, 6, 77}, {0, 32, 0}, {7, 32, 141}};
constexpr JBIG2HuffmanLine kB14[] = {{3, 0, -2}, {3, 0, -1}, {1, 0, 0},
                                     {3, 0, 1},  {3, 0, 2},  {0, 32, 0}, {0, 32, 0}};
constexpr JBIG2HuffmanLine kB15[] = {{7, 4, -24}, {6, 2, -8}, {5, 1, -4}, {4, 0, -2}, {3, 0, -1},
                                     {1, 0, 0},   {3, 0, 1},  {4, 0, 2},  {5, 1, 3},  {6, 2, 5},
                                     {7, 4, 9},   {7, 32, -25}, {7, 32, 25}};

template <size_t N>
constexpr StandardTable standard(const JBIG2HuffmanLine (&lines)[N], bool oob) {
  return {lines, N, oob};
}

// Index i holds table B.(i + 1); the flag must be true exactly for tables that end in an
// out-of-band line.
constexpr std::array<StandardTable, 15> kStandardTables{{
    standard(kB1, false), standard(kB2, true), standard(kB3, true), standard(kB4, false),
    standard(kB5, false), standard(kB6, false), standard(kB7, false), standard(kB8, true),
    standard(kB9, true), standard(kB10, true), standard(kB11, false), standard(kB12, false),
    standard(kB13, false), standard(kB14, false), standard(kB15, false),
}};

// One set for the whole process; the table pointers are null while references is 0.
struct SharedTables {
  std::array<std::unique_ptr<JBIG2HuffmanTable>, 15> tables;
  int references = 0;
};

SharedTables& shared() {
  static SharedTables tables;
  return tables;
}

// The per-length arrays of a table are indexed up to this length. It also keeps codes within
// uint32_t, as the running code never passes 2^31.
constexpr int32_t kMaxPrefixLength = 31;

}  // namespace

// Returns null, without raising, for a prefix length outside 0 to 31 or for more codes than a
// length can hold; callers have to test for it. Lines with rangeLow below htLow count downwards
// when decoded.
std::unique_ptr<JBIG2HuffmanTable> JBIG2HuffmanTable::build(const JBIG2HuffmanLine* lines,
                                                            size_t count, int32_t htLow, bool oob) {
  auto table = std::unique_ptr<JBIG2HuffmanTable>(new JBIG2HuffmanTable());
  table->m_lines.reserve(count);
  std::vector<uint8_t> lengths(count);
  for (size_t i = 0; i < count; ++i) {
    // Checked before the narrowing to uint8_t, where 256 would turn into 0 and silently drop the
    // line.
    if (lines[i].prefixLength < 0 || lines[i].prefixLength > kMaxPrefixLength) return nullptr;
    lengths[i] = static_cast<uint8_t>(lines[i].prefixLength);
    table->m_lines.push_back({lines[i].rangeLength, lines[i].rangeLow, lines[i].rangeLow < htLow,
                              oob && i + 1 == count});
  }
  // The codes: canonical by length, in line order within one length.
  uint32_t code = 0;
  uint32_t start = 0;
  for (int32_t length = 1; length <= kMaxPrefixLength; ++length) {
    uint32_t n = 0;
    for (size_t i = 0; i < count; ++i) {
      if (lengths[i] == length) {
        table->m_codeOrder.push_back(static_cast<uint32_t>(i));
        ++n;
      }
    }
    code <<= 1;
    if (n > 0) {
      // Three lines of length 1 would need codes 0 to 2 where only two exist, so the table is
      // refused.
      if (uint64_t{code} + n > (uint64_t{1} << length)) return nullptr;
      table->m_maxLength = length;
    }
    table->m_firstCode[length] = code;
    table->m_count[length] = n;
    table->m_start[length] = start;
    code += n;
    start += n;
  }
  return table;
}

// Makes symbol i line i with no range bits, so the line index that findLine returns is the symbol
// id. Symbols of length 0 can never be decoded.
std::unique_ptr<JBIG2HuffmanTable> JBIG2HuffmanTable::buildSymbolIdTable(const uint8_t* codeLengths,
                                                                         size_t count) {
  std::vector<JBIG2HuffmanLine> lines(count);
  for (size_t i = 0; i < count; ++i) lines[i] = {codeLengths[i], 0, 0};
  return build(lines.data(), count, 0, false);
}

int64_t JBIG2HuffmanTable::findLine(JBIG2ByteReader& reader) const {
  uint32_t code = 0;
  for (int32_t length = 1; length <= m_maxLength; ++length) {
    code = (code << 1) | static_cast<uint32_t>(reader.readBit());
    // Wraps when code is below the first code, so the test below compares the two before trusting
    // offset.
    uint32_t offset = code - m_firstCode[length];
    if (code >= m_firstCode[length] && offset < m_count[length]) {
      return m_codeOrder[m_start[length] + offset];
    }
  }
  return -1;
}

int32_t JBIG2HuffmanTable::decode(JBIG2ByteReader& reader, bool& oob) const {
  oob = false;
  int64_t index = findLine(reader);
  if (index < 0) JBIG2RaiseTableError();
  const Line& line = m_lines[static_cast<size_t>(index)];
  // Tested before the range bits and the lower flag, neither of which applies to this line.
  if (line.outOfBand) {
    oob = true;
    return 0;
  }
  uint32_t offset = line.rangeLength > 0 ? reader.readBits(line.rangeLength > 32 ? 32 : line.rangeLength) : 0;
  // Unsigned arithmetic lets extreme 32-bit offsets wrap instead of overflowing. The lower range
  // line of table B.3 with offset 5 gives -257 - 5 = -262.
  uint32_t low = static_cast<uint32_t>(line.rangeLow);
  return static_cast<int32_t>(line.lower ? low - offset : low + offset);
}

// Unlike decode, hands an unmatched code back as -1, so the caller must check before using it as
// an index.
int64_t JBIG2HuffmanTable::decodeSymbolId(JBIG2ByteReader& reader) const { return findLine(reader); }

void JBIG2AcquireStandardTables() {
  SharedTables& s = shared();
  if (s.references++ > 0) return;
  for (size_t i = 0; i < kStandardTables.size(); ++i) {
    const StandardTable& t = kStandardTables[i];
    s.tables[i] = JBIG2HuffmanTable::build(t.lines, t.count, t.lines[0].rangeLow, t.oob);
  }
}

// The last release frees the tables, so pointers from JBIG2StandardTable must not outlive the
// caller's reference. A release at count 0 does nothing.
void JBIG2ReleaseStandardTables() {
  SharedTables& s = shared();
  if (s.references == 0) return;
  if (--s.references > 0) return;
  for (auto& table : s.tables) table.reset();
}

int JBIG2StandardTableReferences() { return shared().references; }

// Takes the table number 1 to 15 and raises for others; returns null while nobody holds a
// reference.
const JBIG2HuffmanTable* JBIG2StandardTable(int number) {
  if (number < 1 || number > 15) JBIG2RaiseTableError();
  return shared().tables[static_cast<size_t>(number - 1)].get();
}

// Selections 0 to 2 go through the caller's list of standard table numbers; 3 takes the next user
// table and advances the cursor. Calls must therefore follow the order in which the tables are
// meant to be used. Null means the user tables have run out.
const JBIG2HuffmanTable* JBIG2SelectHuffmanTable(
    int selection, size_t& userCursor, const std::vector<const JBIG2HuffmanTable*>& userTables,
    const int (&standard)[3]) {
  if (selection >= 0 && selection <= 2) return JBIG2StandardTable(standard[selection]);
  if (selection != 3) JBIG2RaiseTableError();
  if (userCursor >= userTables.size()) return nullptr;
  return userTables[userCursor++];
}

}  // namespace quorrin::jbig2
