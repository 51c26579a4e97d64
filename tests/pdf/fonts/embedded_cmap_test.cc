/*
 * Reads CMap programs into EmbeddedCMap objects and checks what successive lookups consume and
 * return. Short programs cover codespaces, ranges, lists, writing mode, memory charges and errors;
 * they arrive in small blocks, so the parser has to carry tokens across block ends. For the
 * predefined CMaps a separate, simple reader collects the mappings from installed resource files,
 * and the codes it finds are looked up in a CMap built from the matching compressed table.
 */
#include "pdf/fonts/embedded_cmap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../store/pdf_test_support.h"
#include "pdf/fonts/compressed_cmap.h"
#include "pdf/fonts/predefined_cmaps.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::ChoppedStream;
using store::testing::raisedCode;

// One looked-up code: bytes consumed and the values (one, or a list).
struct Lookup {
  // Matters as much as the value, because the next code starts where this one ended.
  size_t consumed;
  // A single value gives one element. A list holds the 16-bit units of the destination, so
  // <00660069> gives 0x66 and 0x69.
  std::vector<uint32_t> values;
  friend bool operator==(const Lookup& a, const Lookup& b) {
    return a.consumed == b.consumed && a.values == b.values;
  }
};

// Lets the test framework print a Lookup in failure messages. Values are in hex, and the stream
// goes back to decimal for the byte counts.
std::ostream& operator<<(std::ostream& out, const Lookup& l) {
  out << "{" << l.consumed << ":";
  for (uint32_t v : l.values) out << " " << std::hex << v << std::dec;
  return out << "}";
}

// lookup() moves `cursor` past the code through the reference, so the start has to be kept to work
// out the bytes consumed.
Lookup lookupOne(const EmbeddedCMap& cmap, const uint8_t*& cursor, const uint8_t* end,
                 bool* space = nullptr) {
  const uint8_t* start = cursor;
  MappedValue mapped = cmap.lookup(cursor, end, space);
  Lookup result{static_cast<size_t>(cursor - start), {}};
  // A non-null list takes precedence; otherwise the single value counts, which is 0 for a code
  // without a mapping.
  if (mapped.listBegin != nullptr) {
    result.values.assign(mapped.listBegin, mapped.listEnd);
  } else {
    result.values.push_back(mapped.value);
  }
  return result;
}

// Every code of `bytes`, looked up one after the other.
std::vector<Lookup> lookupAll(const EmbeddedCMap& cmap, const std::string& bytes) {
  const auto* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* end = cursor + bytes.size();
  // The loop ends only because a lookup moves the cursor on even when nothing matches: a byte
  // outside the codespace or a code cut off by the end of the input still takes one byte.
  std::vector<Lookup> out;
  while (cursor < end) out.push_back(lookupOne(cmap, cursor, end));
  return out;
}

class EmbeddedCMapTest : public ::testing::Test {
 protected:
  // A CMap read from `program`, handed out in blocks of 7 bytes.
  RCPtr<EmbeddedCMap> build(const std::string& program, EmbeddedCMap::Mode mode) {
    // Blocks of 7 bytes are shorter than operators such as begincidchar with its 12 letters, so
    // those are split between blocks.
    RCPtr<ChoppedStream> stream = newCounted<ChoppedStream>(context, context, program, 7);
    return newCounted<EmbeddedCMap>(context, context, *stream, mode);
  }
  AppContext context;
};

// The two modes differ in the destinations they read: numbers in cid sections, hex strings in bf
// sections.
constexpr auto kCid = EmbeddedCMap::kCodeToCid;
constexpr auto kUnicode = EmbeddedCMap::kCodeToUnicode;

TEST_F(EmbeddedCMapTest, MapsCodesThroughTheTrie) {
  struct Case {
    const char* name;
    const char* program;
    EmbeddedCMap::Mode mode;
    // Inputs with a zero byte are built with an explicit length, as the conversion from a plain
    // literal would stop at that byte.
    std::string input;
    std::vector<Lookup> want;
  };
  // A code's offset in its range is added to the destination: <817E> lies 0x3E = 62 after <8140>,
  // so 633 becomes 695. A range over two bytes is a rectangle: <8140> to <8241> holds 8140, 8141,
  // 8240 and 8241 with CIDs 10 to 13, and 8150 lies outside. For a string destination the last
  // 16-bit unit counts up, so DC00 becomes DC01 while D835 stays. With the full four-byte
  // codespace, "H" and "I" take one byte each; with the full two-byte one they form a single code.
  const Case cases[] = {
      {"one-byte codespace: mapped, default leaf, outside",
       "1 begincodespacerange <00> <80> endcodespacerange 1 begincidchar <41> 34 endcidchar",
       kCid, "\x41\x42\x90", {{1, {34}}, {1, {0}}, {1, {0}}}},
      {"two-byte codespace without mappings consumes whole codes",
       "1 begincodespacerange <8140> <9FFC> endcodespacerange", kCid, "\x81\x50\x81",
       {{2, {0}}, {1, {0}}}},
      {"cid range along the last byte",
       "1 begincodespacerange <8140> <9FFC> endcodespacerange "
       "1 begincidrange <8140> <817E> 633 endcidrange",
       kCid, "\x81\x40\x81\x7E\x81\x3F", {{2, {633}}, {2, {695}}, {2, {0}}}},
      {"a cid range is a rectangle of bytes",
       "1 begincidrange <8140> <8241> 10 endcidrange", kCid,
       std::string("\x81\x40\x81\x41\x82\x40\x82\x41\x81\x50", 10),
       {{2, {10}}, {2, {11}}, {2, {12}}, {2, {13}}, {2, {0}}}},
      {"bf range with a string destination counts the last unit",
       "1 beginbfrange <20> <22> <0041> endbfrange", kUnicode, "\x20\x21\x22",
       {{1, {0x41}}, {1, {0x42}}, {1, {0x43}}}},
      {"bf char to a string of two characters",
       "1 beginbfchar <0001> <00660069> endbfchar", kUnicode, std::string("\x00\x01", 2),
       {{2, {0x66, 0x69}}}},
      {"bf range with an array maps as far as the array goes",
       "1 beginbfrange <01> <03> [<0061> <0062>] endbfrange", kUnicode, "\x01\x02\x03",
       {{1, {0x61}}, {1, {0x62}}, {1, {0}}}},
      {"bf range with a surrogate pair destination",
       "1 beginbfrange <05> <06> <D835DC00> endbfrange", kUnicode, "\x05\x06",
       {{1, {0xD835, 0xDC00}}, {1, {0xD835, 0xDC01}}}},
      {"endbfchar maps every pair whatever its count says",
       "1 beginbfchar <01> <0041> <02> <0042> endbfchar", kUnicode, "\x01\x02",
       {{1, {0x41}}, {1, {0x42}}}},
      {"a code whose second byte has no entry gives the child's notdef",
       "1 beginbfchar <0102> <0041> endbfchar", kUnicode, "\x01\x03\x01\x02",
       {{2, {0}}, {2, {0x41}}}},
      {"notdef range",
       "1 begincodespacerange <00> <FF> endcodespacerange 1 beginnotdefrange <00> <1F> 1 "
       "endnotdefrange",
       kCid, std::string("\x00\x1F\x20", 3), {{1, {1}}, {1, {1}}, {1, {0}}}},
      // Sections longer than a block of the operand stack, in their order.
      {"long bf sections",
       "12 beginbfrange <01> <01> <0042> <02> <02> <0043> <03> <03> <0044> <04> <04> <0045> <05> <05> <0046>"
       " <06> <06> <0047> <07> <07> <0048> <08> <08> <0049> <09> <09> <004A> <0A> <0A> <004B> <0B> <0B> "
       "<004C> <0C> <0C> <004D> endbfrange 12 beginbfchar <0D> <006E> <0E> <006F> <0F> <0070> <10> <0071> "
       "<11> <0072> <12> <0073> <13> <0074> <14> <0075> <15> <0076> <16> <0077> <17> <0078> <18> <0079> "
       "endbfchar",
       kUnicode,
       "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18",
       {{1, {0x42}}, {1, {0x43}}, {1, {0x44}}, {1, {0x45}}, {1, {0x46}}, {1, {0x47}}, {1, {0x48}}, {1, {0x49}},
        {1, {0x4A}}, {1, {0x4B}}, {1, {0x4C}}, {1, {0x4D}}, {1, {0x6E}}, {1, {0x6F}}, {1, {0x70}}, {1, {0x71}},
        {1, {0x72}}, {1, {0x73}}, {1, {0x74}}, {1, {0x75}}, {1, {0x76}}, {1, {0x77}}, {1, {0x78}}, {1, {0x79}}}},
      {"long cid and notdef sections",
       "1 begincodespacerange <00> <FF> endcodespacerange 12 begincidchar <01> 101 <02> 102 <03> 103 <04> "
       "104 <05> 105 <06> 106 <07> 107 <08> 108 <09> 109 <0A> 110 <0B> 111 <0C> 112 endcidchar 6 "
       "beginnotdefrange <0D> <0D> 13 <0E> <0E> 14 <0F> <0F> 15 <10> <10> 16 <11> <11> 17 <12> <12> 18 "
       "endnotdefrange",
       kCid,
       "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12",
       {{1, {101}}, {1, {102}}, {1, {103}}, {1, {104}}, {1, {105}}, {1, {106}}, {1, {107}}, {1, {108}},
        {1, {109}}, {1, {110}}, {1, {111}}, {1, {112}}, {1, {13}}, {1, {14}}, {1, {15}}, {1, {16}}, {1, {17}},
        {1, {18}}}},
      {"later mappings replace earlier ones",
       "2 begincidchar <41> 1 <41> 2 endcidchar", kCid, "\x41", {{1, {1}}}},
      {"a second multi-byte codespace makes children",
       "2 begincodespacerange <8140> <9FFC> <E040> <FCFC> endcodespacerange", kCid,
       "\xE0\x40\xE0\x30", {{2, {0}}, {2, {0}}}},
      {"a codespace of every four-byte code leaves first bytes no mapping starts one byte long",
       "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange "
       "1 begincidrange <00000041> <0000005A> 36 endcidrange 1 begincidrange <20> <22> 1 endcidrange",
       kCid, std::string("\x00\x00\x00\x42\x21HI", 7), {{4, {37}}, {1, {2}}, {1, {0}}, {1, {0}}}},
      {"a two-byte codespace of every code keeps its codes whole",
       "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidchar <0041> 7 endcidchar", kCid,
       std::string("\x00\x41\x48\x49", 4), {{2, {7}}, {2, {0}}}},
      {"header, comments and dictionaries pass",
       "%!PS\n/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
       "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
       "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
       "1 beginbfchar <0003> <0020> endbfchar\n"
       "endcmap CMapName currentdict /CMap defineresource pop end end\n",
       kUnicode, std::string("\x00\x03", 2), {{2, {0x20}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RCPtr<EmbeddedCMap> cmap = build(c.program, c.mode);
    EXPECT_EQ(lookupAll(*cmap, c.input), c.want);
  }
}

TEST_F(EmbeddedCMapTest, SpaceFlagOnlyForTheOneByteCode32) {
  // Both codes map to U+0020, so the flag has to depend on the code and its length and not on the
  // value it maps to. The input is <20> followed by <0020>.
  RCPtr<EmbeddedCMap> cmap =
      build("2 beginbfchar <20> <0020> <0020> <0020> endbfchar", kUnicode);
  const std::string input("\x20\x00\x20", 3);
  const auto* cursor = reinterpret_cast<const uint8_t*>(input.data());
  const uint8_t* end = cursor + input.size();
  // Kept across the two calls on purpose: the second starts with true, so lookup() has to write
  // false and not merely leave the flag alone.
  bool space = false;
  (void)lookupOne(*cmap, cursor, end, &space);
  EXPECT_TRUE(space);
  (void)lookupOne(*cmap, cursor, end, &space);
  EXPECT_FALSE(space);
}

TEST_F(EmbeddedCMapTest, WritingModeAndMemoryCost) {
  EXPECT_TRUE(build("/WMode 1 def", kCid)->isVertical());
  EXPECT_FALSE(build("/WMode 0 def", kCid)->isVertical());
  // A 1 defined under another key must not turn the writing mode to vertical; without /WMode the
  // CMap is horizontal.
  EXPECT_FALSE(build("/CMapType 1 def", kCid)->isVertical());
  // Each node and value list is charged.
  size_t empty = build("", kUnicode)->memoryCost();
  // The first byte 01 needs one child node for the second byte. The single value 0x41 adds no
  // charge of its own.
  EXPECT_EQ(build("1 beginbfchar <0102> <0041> endbfchar", kUnicode)->memoryCost(),
            empty + sizeof(CMapNode));
  // A one-byte code adds no node, but its destination of two units is a list, charged as three
  // 32-bit words.
  EXPECT_EQ(build("1 beginbfchar <01> <00410042> endbfchar", kUnicode)->memoryCost(),
            empty + 3 * sizeof(uint32_t));
}

TEST_F(EmbeddedCMapTest, RefusesMalformedPrograms) {
  struct Case {
    const char* program;
    EmbeddedCMap::Mode mode;
    int code;
  };
  // A code has one to four bytes, so both <> and a five-byte code are refused. Other cases leave
  // an operand out, give one of the wrong type, put the low end above the high end, or have a
  // destination of three bytes, which is no whole number of 16-bit units. The last two are well
  // formed but too large: <000000> to <FFFFFF> covers 256 * 256 * 256 = 16777216 codes. A single
  // codespace of that kind is not the limit, as the trie test accepts one over four bytes.
  const Case cases[] = {
      {"2 begincidchar <41> 1 endcidchar", kCid, kMalformedData},
      {"1 begincodespacerange <00> endcodespacerange", kCid, kMalformedData},
      {"1 begincodespacerange <80> <00> endcodespacerange", kCid, kMalformedData},
      {"1 begincodespacerange <0000000000> <0000000001> endcodespacerange", kCid, kMalformedData},
      {"1 begincidchar <> 1 endcidchar", kCid, kMalformedData},
      {"1 begincidchar <0102030405> 1 endcidchar", kCid, kMalformedData},
      {"1 begincidchar <41> (x) endcidchar", kCid, kMalformedData},
      {"1 begincidrange <00> <01> endcidrange", kCid, kMalformedData},
      {"1 begincidrange 5 <01> 1 endcidrange", kCid, kMalformedData},
      {"1 beginbfchar <01> <004100> endbfchar", kUnicode, kMalformedData},
      {"1 beginbfchar <01> 65 endbfchar", kUnicode, kMalformedData},
      {"/WMode (1) def", kCid, kMalformedData},
      {"usecmap", kCid, kMalformedData},
      {"(H) usecmap", kCid, kMalformedData},
      {"dict", kCid, kMalformedData},
      {"1 begincidrange <000000> <FFFFFF> 0 endcidrange", kCid, kLimitExceeded},
      {"2 begincodespacerange <000000> <FFFFFF> <000000> <FFFFFF> endcodespacerange", kCid,
       kLimitExceeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // The constructor reads the whole program, so building the object is enough to raise the
    // error.
    EXPECT_EQ(raisedCode([&] { (void)build(c.program, c.mode); }), c.code);
  }
}

TEST_F(EmbeddedCMapTest, UsesAPredefinedCMap) {
  // The program's own mapping replaces that of the predefined CMap for <8140>, while <8141> and
  // <41> keep theirs. The unknown name at the end raises no error and leaves the mappings in
  // place.
  RCPtr<EmbeddedCMap> cmap = build(
      "/90ms-RKSJ-H usecmap 1 begincidchar <8140> 7 endcidchar /NoSuchCMap usecmap", kCid);
  EXPECT_EQ(lookupAll(*cmap, "\x81\x40\x81\x41\x41"),
            (std::vector<Lookup>{{2, {7}}, {2, {634}}, {1, {264}}}));
}

// The CMap resources of Debian's poppler-data, read here on their own: each
// mapping line's codes and values, following usecmap, later lines winning.
class ResourceReader {
 public:
  // Splits the file at white space, which suffices for resources that separate their tokens by
  // blanks. Outside a section just the last word is remembered, as the possible operand of
  // usecmap. Codespace and notdef sections are not opened, so their words pass by like header
  // words. Returns false if the file is missing or empty.
  bool read(const std::string& name) {
    std::string text = file(name);
    if (text.empty()) return false;
    std::istringstream words(text);
    std::string section;
    std::string previous;
    std::vector<std::string> pending;
    for (std::string word; words >> word;) {
      if (word[0] == '%') {
        // Drops the rest of the comment line; the loop then reads the next word over it.
        std::getline(words, word);
      } else if (section.empty()) {
        // The name comes before the operator, with its slash cut off here. The base CMap fills the
        // same `codes` at this point, so sections that follow in this file overwrite its entries.
        if (word == "usecmap") read(previous.substr(1));
        if (word == "begincidchar" || word == "beginbfchar" || word == "begincidrange" ||
            word == "beginbfrange") {
          section = word;
        }
        previous = word;
      } else if (word.rfind("end", 0) == 0) {
        section.clear();
      } else {
        pending.push_back(word);
        bool single = section == "begincidchar" || section == "beginbfchar";
        // A char entry is complete with two tokens, code and destination, and a range entry with
        // three.
        if (pending.size() == (single ? 2u : 3u)) {
          // A single code goes through as a range whose two ends are the same.
          map(pending[0], pending[single ? 0 : 1], pending.back());
          pending.clear();
        }
      }
    }
    return true;
  }

  // Keyed by the raw bytes of the code, so its length is part of the key: <20> and <0020> are
  // separate entries.
  std::map<std::string, std::vector<uint32_t>> codes;

 private:
  static std::string file(const std::string& name) {
    for (const char* folder : {"Adobe-Japan1", "Adobe-CNS1", "Adobe-GB1", "Adobe-Korea1"}) {
      std::ifstream in("/usr/share/poppler/cMap/" + std::string(folder) + "/" + name);
      if (in) return std::string(std::istreambuf_iterator<char>(in), {});
    }
    return "";
  }
  static std::string hexBytes(const std::string& token) {
    std::string bytes;
    // Starts after "<" and takes two digits at a time while two characters remain and the first is
    // not ">". "<8140>" gives the bytes 0x81 and 0x40.
    for (size_t i = 1; i + 2 < token.size() + 1 && token[i] != '>'; i += 2) {
      bytes += static_cast<char>(std::stoi(token.substr(i, 2), nullptr, 16));
    }
    return bytes;
  }
  void map(const std::string& low, const std::string& high, const std::string& destination) {
    std::string code = hexBytes(low);
    std::string last = hexBytes(high);
    // The loop below counts in the last byte alone, so the ends of a range have to agree in the
    // bytes before it. On a mismatch the assertion records a failure and returns from this
    // function without mapping anything.
    ASSERT_EQ(code.substr(0, code.size() - 1), last.substr(0, last.size() - 1));
    std::vector<uint32_t> value;
    if (destination[0] == '<') {
      std::string bytes = hexBytes(destination);
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The casts to uint8_t keep bytes from 0x80 up from being sign-extended and spoiling the
        // combined unit.
        value.push_back(static_cast<uint8_t>(bytes[i]) << 8 | static_cast<uint8_t>(bytes[i + 1]));
      }
    } else {
      value.push_back(static_cast<uint32_t>(std::stoul(destination)));
    }
    // Stores before it compares, so the last code is included and a range of one code is stored
    // once. Code and value advance together: <8140> <817E> 633 stores 63 codes, the last with 695.
    for (;;) {
      codes[code] = value;
      if (code == last) break;
      code.back() = static_cast<char>(code.back() + 1);
      value.back() += 1;
    }
  }
};

TEST_F(EmbeddedCMapTest, PredefinedCMapsMapAsTheirResourcesSay) {
  if (!ResourceReader().read("H")) GTEST_SKIP() << "poppler-data is not installed";
  for (const char* name : {"90ms-RKSJ-H", "90ms-RKSJ-V", "UniJIS-UTF16-H", "Adobe-Japan1-UCS2",
                           "Adobe-GB1-UCS2", "UniCNS-UCS2-V", "KSCms-UHC-HW-V", "GBK2K-H",
                           "HKscs-B5-V", "Adobe-Korea1-UCS2"}) {
    SCOPED_TRACE(name);
    // The names that begin with "Adobe-" map to Unicode values through bf sections; the others map
    // to CIDs. The mode has to match, as it decides how destinations are read.
    bool unicode = std::string(name).find("Adobe-") == 0;
    ResourceReader reader;
    ASSERT_TRUE(reader.read(name));
    unsigned int size = 0;
    // With kCollectionUnknown the name alone is enough to find the table.
    const uint8_t* table = findPredefinedCMap(kCollectionUnknown, name, size);
    // The stream expands the table to program text, which the CMap parses as it would an embedded
    // one, so a wrong mapping can come from either step.
    RCPtr<CompressedCMapStream> text = newCounted<CompressedCMapStream>(context, context, table, size);
    RCPtr<EmbeddedCMap> cmap =
        newCounted<EmbeddedCMap>(context, context, *text, unicode ? kUnicode : kCid);
    size_t wrong = 0;
    for (const auto& [code, values] : reader.codes) {
      const auto* cursor = reinterpret_cast<const uint8_t*>(code.data());
      // The end is computed from `cursor` before the call moves it, so it marks the end of this
      // code. Handing over just these bytes also shows a code that is taken as too short.
      Lookup got = lookupOne(*cmap, cursor, cursor + code.size());
      Lookup want{code.size(), values};
      if (got == want) continue;
      // Reports the first four differences of a CMap in detail and merely counts the rest, so a
      // broken table does not flood the output. The total is checked after the loop.
      if (++wrong < 5) ADD_FAILURE() << "code of " << code.size() << " bytes: " << got << " " << want;
    }
    EXPECT_EQ(wrong, 0u) << "of " << reader.codes.size();
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
