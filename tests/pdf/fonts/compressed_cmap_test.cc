/*
 * Expands compressed CMap tables to CMap program text and compares the result with expected
 * strings. Small tables are assembled bit by bit with a builder, which shows the layout: two-bit
 * tags introduce literals, keywords, mapping blocks and the end. The predefined tables are then
 * looked up by collection and name, and, where the published resources are installed, expanded and
 * compared with them after both texts are brought to one form.
 */
#include "pdf/fonts/compressed_cmap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../runtime/raised_code.h"
#include "pdf/fonts/predefined_cmaps.h"
#include "runtime/app_context.h"

namespace quorrin::pdf::text {
namespace {

using quorrin::testing::raisedCode;

// Builds compressed tables bit by bit, most significant bit first.
class Bits {
 public:
  // Appends the low `count` bits of `value`; higher bits are dropped. The count may not exceed 32,
  // as a longer shift of a 32-bit value is undefined.
  Bits& put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) m_bits.push_back((value >> i) & 1);
    return *this;
  }
  // Tag 1, an 8-bit length and the bytes themselves. A text of more than 255 characters would lose
  // the high bits of its length.
  Bits& literal(const std::string& text) {
    put(1, 2).put(static_cast<uint32_t>(text.size()), 8);
    for (char c : text) put(static_cast<uint8_t>(c), 8);
    return *this;
  }
  // Tag 2 and a 6-bit index, hence 0 to 63. The expanded keyword brings its own blanks: index 3
  // after the literal "12" gives "12 begincidrange" and a line feed.
  Bits& keyword(uint32_t index) { return put(2, 2).put(index, 6); }
  // Tag 3 and the block's header. `hex` selects destinations printed as hex strings instead of
  // decimal numbers, and `ranges` entries with a first and last code instead of a single code. The
  // caller appends the field sizes and entries with put().
  Bits& block(bool hex, bool ranges, uint32_t entries) {
    return put(3, 2).put(hex, 1).put(ranges, 1).put(entries, 8);
  }
  Bits& end() { return put(0, 2); }
  // Packs the bits into bytes, the first bit on top, and fills the last byte up with zero bits: 34
  // bits take 5 bytes with 6 bits of padding.
  [[nodiscard]] std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out((m_bits.size() + 7) / 8);
    for (size_t i = 0; i < m_bits.size(); ++i) out[i / 8] |= m_bits[i] << (7 - i % 8);
    return out;
  }

 private:
  std::vector<int> m_bits;
};

// Joins the blocks until a null one comes, so the result does not depend on where the stream cuts
// its output. It also checks that the stream then reports its end.
std::string expand(AppContext& context, const uint8_t* table, size_t size) {
  CompressedCMapStream stream(context, table, size);
  std::string text;
  while (BlockRef block = stream.nextBlock()) {
    text.append(reinterpret_cast<const char*>(block->data()), block->length());
  }
  EXPECT_TRUE(stream.atEnd());
  return text;
}

std::string expand(AppContext& context, const std::vector<uint8_t>& table) {
  return expand(context, table.data(), table.size());
}

TEST(CompressedCMapStream, ExpandsCommands) {
  AppContext context;
  struct Case {
    const char* name;
    Bits table;
    const char* text;
  };
  // In the entries a destination delta is a magnitude followed by a sign bit, 1 meaning negative.
  // In the range case the first entry starts at 0x20 with destination 1 and ends at 0x20 + 0x5E =
  // 0x7E. The second starts at 0x7F + 1 = 0x80; its destination base is 1 + 0x5E = 95, and the
  // delta -1 makes it 94. Its range length 0 gives the same first and last code.
  const Case cases[] = {
      {"keywords end with their line feeds",
       Bits().keyword(9).keyword(3).keyword(7).keyword(39).end(),
       " begincmap begincidrange\n endcidrange\n\n /CIDInit"},
      {"an empty literal produces nothing",
       Bits().literal("").literal("12").keyword(3).end(), "12 begincidrange\n"},
      // code length 2, destination size 2, code delta 8 bits (the code
      // starts at 0x20), destination delta 1 bit, range length 8 bits (+0x5E);
      // the second entry continues from 0x7F and destination 1 + 0x5E.
      {"range entries are deltas from the previous range's end",
       Bits().block(false, true, 2)
           .put(1, 1).put(1, 2).put(1, 3).put(1, 2)   // code length 2
           .put(2, 2).put(1, 3).put(1, 2)             // destination size 2
           .put(1, 2).put(6, 3)                       // code delta 8 bits
           .put(2, 2).put(3, 3)                       // destination delta 1 bit
           .put(3, 2).put(6, 3).put(0, 2)             // range length 8 bits
           .put(0x20, 8).put(1, 1).put(0, 1).put(0x5E, 8)
           .put(0, 1).put(1, 8).put(1, 1).put(1, 1).put(0, 8)
           .end(),
       "<0020><007E>1\n<0080><0080>94\n"},
      {"a destination of 3 bytes prints six hex digits",
       Bits().block(true, false, 1)
           .put(1, 1).put(1, 2).put(1, 3).put(0, 2)   // code length 1
           .put(2, 2).put(1, 3).put(3, 2).put(3, 5)   // destination size 3
           .put(2, 2).put(7, 3).put(0, 2)             // destination delta 16 bits
           .put(0x1234, 16).put(0, 1).end(),
       "<00><001234>\n"},
      {"a destination of 5 or more bytes is literal",
       Bits().block(true, false, 1)
           .put(1, 1).put(1, 2).put(1, 3).put(1, 2)
           .put(2, 2).put(1, 3).put(3, 2).put(5, 5).put(0, 2)
           .put(0xD8, 8).put(0x3D, 8).put(0xDE, 8).put(0x00, 8).put(0x41, 8).end(),
       "<0000><D83DDE0041>\n"},
      {"a negative destination delta, printed in decimal",
       Bits().block(false, false, 1)
           .put(1, 1).put(1, 2).put(1, 3).put(0, 2)   // code length 1
           .put(2, 2).put(3, 3).put(0, 2)             // destination delta 1 bit
           .put(1, 1).put(1, 1).end(),
       "<00>-1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary byte vector lives until the end of this statement, so the table stays valid
    // for the whole expansion.
    EXPECT_EQ(expand(context, c.table.bytes()), c.text);
  }
}

TEST(CompressedCMapStream, RefusesATableCutShort) {
  AppContext context;
  std::vector<uint8_t> table = Bits().literal("abc").bytes();
  // The literal takes 2 + 8 + 24 = 34 bits, so the fifth byte holds the last two bits of "c".
  // Without that byte the table ends inside the literal.
  table.pop_back();
  EXPECT_EQ(raisedCode([&] { expand(context, table); }), kMalformedData);
}

TEST(CompressedCMapStream, RewindsToTheStart) {
  AppContext context;
  std::vector<uint8_t> table = Bits().literal("ab").keyword(13).end().bytes();
  CompressedCMapStream stream(context, table.data(), table.size());
  // Moves the stream off its start, so a rewind without effect would show up in the next block.
  // That block is expected to hold the whole text.
  BlockRef first = stream.nextBlock();
  stream.rewind();
  BlockRef again = stream.nextBlock();
  ASSERT_TRUE(again);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again->data()), again->length()), "ab def");
}

// The 77 predefined CMaps by collection, as the lists are searched.
const std::pair<int32_t, std::vector<const char*>> kPredefined[] = {
    {kCollectionJapan1,
     {"83pv-RKSJ-H", "90ms-RKSJ-H", "90ms-RKSJ-V", "90msp-RKSJ-H", "90msp-RKSJ-V",
      "90pv-RKSJ-H", "Add-RKSJ-H", "Add-RKSJ-V", "Adobe-Japan1-UCS2", "EUC-H", "EUC-V",
      "Ext-RKSJ-H", "Ext-RKSJ-V", "H", "UniJIS-UCS2-H", "UniJIS-UCS2-HW-H", "UniJIS-UCS2-HW-V",
      "UniJIS-UCS2-V", "UniJIS-UTF16-H", "UniJIS-UTF16-V", "V"}},
    {kCollectionCNS1,
     {"Adobe-CNS1-UCS2", "B5pc-H", "B5pc-V", "CNS-EUC-H", "CNS-EUC-V", "ETHK-B5-H",
      "ETHK-B5-V", "ETen-B5-H", "ETen-B5-V", "ETenms-B5-H", "ETenms-B5-V", "HKdla-B5-H",
      "HKdla-B5-V", "HKdlb-B5-H", "HKdlb-B5-V", "HKgccs-B5-H", "HKgccs-B5-V", "HKm314-B5-H",
      "HKm314-B5-V", "HKm471-B5-H", "HKm471-B5-V", "HKscs-B5-H", "HKscs-B5-V", "UniCNS-UCS2-H",
      "UniCNS-UCS2-V", "UniCNS-UTF16-H", "UniCNS-UTF16-V"}},
    {kCollectionGB1,
     {"Adobe-GB1-UCS2", "GB-EUC-H", "GB-EUC-V", "GBK-EUC-H", "GBK-EUC-V", "GBK2K-H", "GBK2K-V",
      "GBKp-EUC-H", "GBKp-EUC-V", "GBT-EUC-H", "GBT-EUC-V", "GBpc-EUC-H", "GBpc-EUC-V",
      "UniGB-UCS2-H", "UniGB-UCS2-V", "UniGB-UTF16-H", "UniGB-UTF16-V"}},
    {kCollectionKorea1,
     {"Adobe-Korea1-UCS2", "KSC-EUC-H", "KSC-EUC-V", "KSCms-UHC-HW-H", "KSCms-UHC-HW-V",
      "KSCms-UHC-V", "KSCms-UHC-H", "KSCpc-EUC-H", "UniKS-UCS2-H", "UniKS-UCS2-V",
      "UniKS-UTF16-H", "UniKS-UTF16-V"}},
};

TEST(PredefinedCMaps, FindsNamesInTheirCollection) {
  struct Case {
    int32_t collection;
    const char* name;
    bool found;
  };
  // A known collection limits the search to its own names, while kCollectionUnknown searches the
  // names of the four collections. The number 5 has no list, so even "H" is not found there. Names
  // are compared with their case.
  const Case cases[] = {
      {kCollectionJapan1, "H", true},         {kCollectionGB1, "H", false},
      {kCollectionUnknown, "H", true},        {kCollectionUnknown, "UniKS-UCS2-H", true},
      {kCollectionKorea1, "UniKS-UCS2-H", true}, {kCollectionCNS1, "UniKS-UCS2-H", false},
      {5, "H", false},                        {kCollectionUnknown, "Identity-H", false},
      {kCollectionJapan1, "h", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.collection) + " " + c.name);
    unsigned int size = 12345;
    const uint8_t* table = findPredefinedCMap(c.collection, c.name, size);
    EXPECT_EQ(table != nullptr, c.found);
    if (!c.found) {
      EXPECT_EQ(size, 12345u);  // set only on a hit
    }
  }
  for (const auto& [collection, names] : kPredefined) {
    for (const char* name : names) {
      unsigned int size = 0;
      EXPECT_NE(findPredefinedCMap(collection, name, size), nullptr) << name;
    }
  }
}

// The text of a CMap file with its mapping lines ("<...>" first) stripped of
// blanks and upper-cased: the expanded text prints them without spaces.
std::string normalise(const std::string& text) {
  std::istringstream lines(text);
  std::string out;
  // "<20> <7e> 231" becomes "<20><7E>231", while other lines keep their blanks and case. Since
  // getline drops the line feed and one is added back, a last line without a line feed compares
  // equal to one that has it.
  for (std::string line; std::getline(lines, line);) {
    size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '<') {
      std::string packed;
      for (char c : line) {
        // The cast keeps the argument of toupper in its valid range; a negative char would be
        // undefined.
        if (c != ' ' && c != '\t') packed += static_cast<char>(std::toupper(static_cast<uint8_t>(c)));
      }
      line = packed;
    }
    out += line + '\n';
  }
  return out;
}

// Debian's poppler-data (the published CMap resources the tables come from).
std::string cmapFile(const char* name) {
  // The first folder that has the file wins. An empty result stands for a file that is not there,
  // which the test below uses to detect the package.
  const char* root = "/usr/share/poppler/cMap";
  for (const char* folder : {"Adobe-Japan1", "Adobe-CNS1", "Adobe-GB1", "Adobe-Korea1"}) {
    std::ifstream in(std::string(root) + "/" + folder + "/" + name, std::ios::binary);
    if (in) return std::string(std::istreambuf_iterator<char>(in), {});
  }
  return "";
}

TEST(PredefinedCMaps, ExpandToThePublishedText) {
  // "H" serves as the probe: without it the whole test is skipped instead of failing for each
  // name.
  if (cmapFile("H").empty()) GTEST_SKIP() << "poppler-data is not installed";
  AppContext context;
  for (const auto& [collection, names] : kPredefined) {
    for (const char* name : names) {
      SCOPED_TRACE(name);
      unsigned int size = 0;
      const uint8_t* table = findPredefinedCMap(collection, name, size);
      ASSERT_NE(table, nullptr);
      std::string published = cmapFile(name);
      ASSERT_FALSE(published.empty());
      // Comments and header lines are part of the comparison, because normalise() changes nothing
      // but the blanks and case of mapping lines.
      EXPECT_EQ(normalise(expand(context, table, size)), normalise(published));
    }
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
