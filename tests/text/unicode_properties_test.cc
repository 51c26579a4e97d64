/*
 * Checks the character property lookups in two layers: small hand-picked tables that are compiled
 * in every build, and whole-code-space comparisons compiled only when BOOKENGINE_UNICODE_DIR is
 * defined. The second layer parses database files into one expected value per code point, patches
 * in the engine's departures, and hands the result with a lookup function to expectEveryCodePoint.
 * Class numbers come from word positions in the lists given to numbered, so those lists fix the
 * numbering the lookups must return. The parsed UnicodeData.txt is shared between tests through
 * unicodeData, which builds it on first use.
 */
#include "text/unicode_properties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifdef BOOKENGINE_UNICODE_DIR
#include "../test_io.h"
#include "unicode_data_files.h"
#endif

namespace mtext::cts {
namespace {

TEST(UnicodeProperties, LookupsOfSingleCharacters) {
  struct Case {
    int32_t (*lookup)(int32_t);
    int32_t cp;
    int32_t expected;
  };
  // The class numbers are the positions used by the database tests further down: 11 for U+0041 is
  // AL in the line-break list. Values outside 0..0x10FFFF must give class 0, while
  // mirroredCharacter returns its argument unchanged, even -5. U+094D is 4 as a plain break
  // property but 13 as a cluster class, so the two lookups are not interchangeable.
  const Case cases[] = {
      {defaultLineBreakClass, 0x0041, 11}, {defaultLineBreakClass, 0x0029, 1},
      {defaultLineBreakClass, 0x3041, 4},  {defaultLineBreakClass, 0xAC00, 21},
      {defaultLineBreakClass, 0xAC01, 22}, {defaultLineBreakClass, 0x00AD, 19},
      {defaultLineBreakClass, 0xFFFC, 26}, {defaultLineBreakClass, 0xE000, 35},
      {defaultLineBreakClass, -1, 0},      {defaultLineBreakClass, 0x110000, 0},
      {unicodeProperty4, 0x0027, 11},      {unicodeProperty4, 0x003A, 4},
      {unicodeProperty4, 0x002C, 5},       {unicodeProperty4, 0x005F, 0},
      {unicodeProperty4, 0x30A2, 2},       {graphemeClusterClass, 0x094D, 13},
      {graphemeClusterClass, 0x0915, 14},  {graphemeClusterClass, 0x1B44, 12},
      {graphemeClusterClass, 0xAC01, 9},   {graphemeClusterClass, 0xAC00, 8},
      {graphemeBreakProperty, 0x094D, 4},  {graphemeBreakProperty, 0x0915, 0},
      {graphemeBreakProperty, 0x1B44, 11}, {graphemeBreakProperty, 0xAC01, 9},
      {scriptCode, 0x0041, 35},            {scriptCode, 0x0627, 1},
      {scriptCode, 0x0E01, 60},            {scriptCode, 0x0020, 126},
      {scriptCode, 0x0300, 126},           {scriptCode, 0x2C80, 66},
      {bidiClass, 0x05D0, 14},             {bidiClass, 0x0627, 0},
      {bidiClass, 0x0660, 1},              {bidiClass, 0x202E, 16},
      {bidiClass, 0x05FF, 14},             {mirroredCharacter, 0x0028, 0x0029},
      {mirroredCharacter, 0x0029, 0x0028}, {mirroredCharacter, 0x003C, 0x003E},
      {mirroredCharacter, 0x003E, 0x003C}, {mirroredCharacter, 0x0041, 0x0041},
      {mirroredCharacter, -5, -5},         {generalCategory, 0x0101, 17},
      {generalCategory, 0x0100, 21},       {decimalDigitValue, 0x0667, 7},
      {decimalDigitValue, 0x0041, -1},     {isVariationSelector, 0xFE0F, 1},
      {isDefaultIgnorable, 0xFE0F, 0},     {isDefaultIgnorable, 0x200B, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lookup(c.cp), c.expected) << std::hex << "U+" << c.cp;
  }
}

TEST(UnicodeProperties, LatinTableAgreesWithTheRangeLookups) {
  const CharacterLookup lookup;
  // Negative values and both sides of 0xFFFF and 0x10FFFF are included because a table index or a
  // narrowed type would go wrong there first.
  std::vector<int32_t> codes = {-1, INT32_MIN, 0xFFFF, 0x10000, 0x10FFFF, 0x110000};
  // Running to 0x3FF crosses the end of Latin-1 at 0xFF, so the table and the fallback behind it
  // are both compared.
  for (int32_t c = 0; c < 0x400; ++c) codes.push_back(c);
  for (int32_t c : codes) {
    SCOPED_TRACE(c);
    EXPECT_EQ(lookup.lineBreakClass(c), defaultLineBreakClass(c));
    EXPECT_EQ(lookup.wordBreakClass(c), unicodeProperty4(c));
    EXPECT_EQ(lookup.graphemeClass(c), graphemeClusterClass(c));
    EXPECT_EQ(lookup.script(c), scriptCode(c));
    EXPECT_EQ(lookup.whiteSpace(c), isWhiteSpace(c));
    EXPECT_EQ(lookup.mirror(c), mirroredCharacter(c));
  }
}

TEST(UnicodeProperties, ComposesCanonicalAndHangulSequences) {
  struct Case {
    std::vector<int32_t> codes;
    int32_t expected;
  };
  // The whole sequence must collapse into one character, otherwise the result is -1. U+AC01
  // already has a trailing consonant and cannot take another, a lone U+0041 has nothing to compose
  // with, and a second U+0301 after U+1EA4 is left over. U+0340 and U+0341 must act as U+0300 and
  // U+0301, their canonical equivalents.
  const Case cases[] = {
      {{0x0041, 0x0300}, 0x00C0},         {{0x0041, 0x0340}, 0x00C0},
      {{0x0041, 0x0302, 0x0301}, 0x1EA4}, {{0x0041, 0x0302, 0x0341}, 0x1EA4},
      {{0x1100, 0x1161}, 0xAC00},         {{0x1100, 0x1161, 0x11A8}, 0xAC01},
      {{0xAC00, 0x11A8}, 0xAC01},         {{0xAC01, 0x11A8}, -1},
      {{0x0041, 0x0041}, -1},             {{0x0041}, -1},
      {{0x0041, 0x0302}, 0x00C2},         {{0x0041, 0x0302, 0x0301, 0x0301}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(composeSequence(c.codes.data(), static_cast<int32_t>(c.codes.size())), c.expected)
        << std::hex << "U+" << c.codes[0];
  }
}

TEST(UnicodeProperties, MaskedSearchIsSignedAndFallsBack) {
  // The entries ascend only when read as signed numbers: 0x80000001 is negative and comes first,
  // though it is the largest unsigned value. The mask compares the upper 16 bits, and a hit
  // returns the whole entry, lower bits included.
  const uint32_t table[] = {0x8000'0001u, 0x0000'0002u, 0x1000'0003u};
  EXPECT_EQ(findMaskedEntry(table, 3, 0xFFFF'0000u, 0x8000'0000u, 7), 0x8000'0001u);
  EXPECT_EQ(findMaskedEntry(table, 3, 0xFFFF'0000u, 0x1000'0000u, 7), 0x1000'0003u);
  // No entry has 0x2000 in its upper half, so the last argument comes back.
  EXPECT_EQ(findMaskedEntry(table, 3, 0xFFFF'0000u, 0x2000'0000u, 7), 7u);
}

#ifdef BOOKENGINE_UNICODE_DIR

// One past the last code point, so a Values of this size can be indexed directly by any code
// point.
constexpr int32_t kCodeSpace = 0x110000;
using Values = std::vector<int32_t>;

void codeRange(const std::string& field, int32_t* first, int32_t* last) {
  // Both ends are inclusive: "0041..005A" gives 0x41 and 0x5A, and a field without dots, such as
  // "00AD", gives 0xAD twice.
  size_t dots = field.find("..");
  *first = static_cast<int32_t>(std::stol(field.substr(0, dots), nullptr, 16));
  *last = dots == std::string::npos ? *first
                                    : static_cast<int32_t>(std::stol(field.substr(dots + 2), nullptr, 16));
}

// The property of a "range; value" file, mapped through names (missing names
// are a test failure), with `fallback` for unlisted code points.
Values rangeProperty(const std::string& file, const std::map<std::string, int32_t>& names,
                     int32_t fallback, size_t column = 1) {
  Values values(kCodeSpace, fallback);
  for (const auto& fields : dataLines(file)) {
    // A column above 1 needs a file whose rows are that long, since dataLines guarantees just two
    // fields.
    auto found = names.find(fields[column]);
    // Rows with a value outside names are skipped, and their code points keep the fallback.
    // PropList.txt depends on this, because it lists many properties and a caller asks for one.
    if (found == names.end()) continue;
    int32_t first = 0;
    int32_t last = 0;
    codeRange(fields[0], &first, &last);
    // If rows overlap, the later one wins.
    for (int32_t cp = first; cp <= last; ++cp) values[cp] = found->second;
  }
  return values;
}

// Maps each word to its position: "OP CL QU" gives 0, 1 and 2. Inserting or moving a word
// renumbers all that follow, so the order must match the lookup's codes.
std::map<std::string, int32_t> numbered(const char* names) {
  std::map<std::string, int32_t> result;
  std::stringstream in(names);
  std::string name;
  for (int32_t i = 0; in >> name; ++i) result[name] = i;
  return result;
}

// Code points without a row keep category "Cn" and digit -1. The decomposition holds the raw words
// of its field, so a compatibility mapping starts with a tag such as "<compat>" and a canonical
// one starts with a hexadecimal code.
struct UnicodeData {
  std::vector<std::string> category = std::vector<std::string>(kCodeSpace, "Cn");
  Values digit = Values(kCodeSpace, -1);
  std::map<int32_t, std::vector<std::string>> decomposition;
};

const UnicodeData& unicodeData() {
  // Parsed once on the first call and kept for the life of the process, so returned references
  // stay valid.
  static const UnicodeData* data = [] {
    auto* result = new UnicodeData;
    int32_t pending = 0;
    for (const auto& f : dataLines("UnicodeData.txt")) {
      int32_t cp = static_cast<int32_t>(std::stol(f[0], nullptr, 16));
      // Large blocks are given as two rows, First and then Last. The Last row fills the category
      // from the remembered start through itself, so the rows must be read in file order.
      if (f[1].find(", Last>") != std::string::npos) {
        for (int32_t c = pending; c <= cp; ++c) result->category[c] = f[2];
        continue;
      }
      if (f[1].find(", First>") != std::string::npos) {
        pending = cp;
        continue;
      }
      result->category[cp] = f[2];
      if (!f[6].empty()) result->digit[cp] = std::stoi(f[6]);
      // An empty field runs the loop below zero times and creates no map entry. Every stored
      // decomposition therefore has at least one word, which later code relies on when it reads
      // element 0.
      std::stringstream fields(f[5]);
      std::string field;
      while (fields >> field) result->decomposition[cp].push_back(field);
    }
    return result;
  }();
  return *data;
}

// Compares a lookup with the expected value of every code point; reports the
// first few differences.
void expectEveryCodePoint(const char* property, int32_t (*lookup)(int32_t),
                          const Values& expected) {
  int32_t failures = 0;
  // Stopping after five differences keeps one shifted range from producing thousands of messages.
  for (int32_t cp = 0; cp < kCodeSpace && failures < 5; ++cp) {
    if (lookup(cp) != expected[cp]) {
      ADD_FAILURE() << property << " of U+" << std::hex << cp << ": " << std::dec << lookup(cp)
                    << ", expected " << expected[cp];
      ++failures;
    }
  }
}

TEST(UnicodeDatabase, LineAndWordBreakClasses) {
  // XX is the last word, at position 35, the same value as the fallback, so listed and unlisted
  // unknowns agree.
  Values line = rangeProperty(
      "LineBreak.txt",
      numbered("OP CL QU GL NS EX SY IS PR PO NU AL ID IN HY BA BB B2 ZW CM WJ H2 H3 JL JV JT "
               "CB BK CR LF NL SP AI SA SG XX"),
      35);
  line[0x00AD] = 19;  // departure: the soft hyphen is a combining mark, not BA
  expectEveryCodePoint("line-break class", defaultLineBreakClass, line);
  expectEveryCodePoint("word-break class", unicodeProperty4,
                       rangeProperty("WordBreakProperty.txt",
                                     numbered("ExtendNumLet Format Katakana ALetter MidLetter "
                                              "MidNum Numeric Other CR LF Extend MidNumLet "
                                              "Newline"),
                                     7));
}

TEST(UnicodeDatabase, GraphemeAndSentenceClassesAndScripts) {
  auto grapheme = numbered("Other CR LF Control Extend L V T LV LVT Prepend SpacingMark");
  expectEveryCodePoint("grapheme class", graphemeBreakProperty,
                       rangeProperty("GraphemeBreakProperty.txt", grapheme, 0));
  expectEveryCodePoint("sentence-break class", sentenceBreakProperty,
                       rangeProperty("SentenceBreakProperty.txt",
                                     numbered("ATerm Close CR Extend Format OLetter LF Lower "
                                              "Numeric SContinue Sep Sp STerm Upper Other"),
                                     14));
  // "Coptic" is a placeholder that holds position 66, so that Cari starts at 67. Copt sits at
  // position 11 here and is moved to 66 below.
  auto codes = numbered(
      "None Arab Armn Bali Beng Bopo Brai Bugi Buhd Cans Cher Copt Cprt Cyrl Deva Dsrt Ethi "
      "Geor Glag Goth Grek Gujr Guru Hang Hani Hano Hebr Hira Hrkt Ital Kana Khar Khmr Knda "
      "Laoo Latn Limb Linb Mlym Mong Mymr Nkoo Ogam Orya Osma Phag Phnx Runr Shaw Sinh Sylo "
      "Syrc Tagb Tale Talu Taml Telu Tfng Tglg Thaa Thai Tibt Ugar Xpeo Xsux Yiii Coptic "
      "Cari Cham Kali Lepc Lyci Lydi Olck Rjng Saur Sund Vaii");
  codes["Copt"] = 66;  // departure: Coptic letters take the code after the 5.0 scripts
  // Common and inherited characters share one code, which is why both U+0020 and U+0300 give 126.
  codes["Zyyy"] = codes["Zinh"] = codes["Qaai"] = 126;
  std::map<std::string, int32_t> byLongName;
  // Scripts.txt spells out long names while the list above uses short ones, so the alias rows join
  // them: "sc; Latn; Latin" makes Latin 35. Scripts absent from the list get no entry and fall
  // back to 126.
  for (const auto& f : dataLines("PropertyValueAliases.txt")) {
    if (f[0] == "sc" && codes.count(f[1]) != 0) byLongName[f[2]] = codes[f[1]];
  }
  // Unlisted (unassigned) code points have no script of their own either.
  expectEveryCodePoint("script", scriptCode, rangeProperty("Scripts.txt", byLongName, 126));
  // The engine's conjunct classes: viramas, the spacing virama and the consonants.
  for (int32_t cp : {0x094D, 0x09CD, 0x0A4D, 0x0ACD, 0x0B4D, 0x0BCD, 0x0C4D, 0x0CCD, 0x0D4D,
                     0x0DCA, 0x1039, 0x17D2, 0x10A3F}) {
    // The list for the published property ends at 11, so classes 13 and 14 cannot be read from
    // that file and are checked on samples.
    EXPECT_EQ(graphemeClusterClass(cp), 13) << std::hex << cp;
  }
  for (int32_t cp : {0x0915, 0x0939, 0x0995, 0x0A15, 0x0B95, 0x0D9A, 0x1000, 0x1780, 0x1B13,
                     0x10A10}) {
    EXPECT_EQ(graphemeClusterClass(cp), 14) << std::hex << cp;
  }
  EXPECT_EQ(graphemeClusterClass(0x0905), 0);  // a vowel letter joins nothing
}

TEST(UnicodeDatabase, CategoriesAndDigits) {
  const UnicodeData& data = unicodeData();
  auto names = std::map<std::string, int32_t>{
      {"Cc", 9},  {"Cf", 10}, {"Cn", 11}, {"Co", 12}, {"Cs", 13}, {"Ll", 17}, {"Lm", 18},
      {"Lo", 19}, {"Lt", 20}, {"Lu", 21}, {"Mc", 25}, {"Me", 26}, {"Mn", 27}, {"Nd", 33},
      {"Nl", 34}, {"No", 35}, {"Pc", 41}, {"Pd", 42}, {"Pe", 43}, {"Pf", 44}, {"Pi", 45},
      {"Po", 46}, {"Ps", 47}, {"Sc", 49}, {"Sk", 50}, {"Sm", 51}, {"So", 52}, {"Zl", 57},
      {"Zp", 58}, {"Zs", 59}};
  Values category(kCodeSpace);
  Values digit(kCodeSpace, -1);
  Values nonSpacing(kCodeSpace);
  Values compatibility(kCodeSpace);
  for (int32_t cp = 0; cp < kCodeSpace; ++cp) {
    // Throws on a category missing from the map, so an unknown one fails the test rather than
    // passing as 0.
    category[cp] = names.at(data.category[cp]);
    nonSpacing[cp] = category[cp] == 27 ? 1 : 0;
    // Only category 33, Nd, carries a digit value; all others must give -1.
    if (category[cp] == 33) digit[cp] = data.digit[cp];
  }
  for (const auto& [cp, fields] : data.decomposition) {
    // Other tags and canonical decompositions count as 0.
    compatibility[cp] = fields[0] == "<compat>" || fields[0] == "<font>" ? 1 : 0;
  }
  expectEveryCodePoint("general category", generalCategory, category);
  expectEveryCodePoint("decimal digit", decimalDigitValue, digit);
  expectEveryCodePoint("non-spacing mark", isNonSpacingMark, nonSpacing);
  expectEveryCodePoint("compatibility", isCompatibilityCharacter, compatibility);
}

TEST(UnicodeDatabase, BidiWidthSpacesIgnorablesJoiningMirrors) {
  expectEveryCodePoint(
      "bidi class", bidiClass,
      rangeProperty("DerivedBidiClass.txt",
                    numbered("AL AN B BN CS EN ES ET L LRE LRO NSM ON PDF R RLE RLO S WS"), 8));
  expectEveryCodePoint("wide", isWide, rangeProperty("EastAsianWidth.txt", {{"W", 1}, {"F", 1}}, 0));
  expectEveryCodePoint("white space", isWhiteSpace,
                       rangeProperty("PropList.txt", {{"White_Space", 1}}, 0));
  Values selectors = rangeProperty("PropList.txt", {{"Variation_Selector", 1}}, 0);
  Values ignorable = rangeProperty("DerivedCoreProperties.txt",
                                   {{"Default_Ignorable_Code_Point", 1}}, 0);
  // Removes variation selectors from the ignorables: U+FE0F becomes 1 & 0 = 0, while U+200B stays
  // 1 & 1 = 1.
  for (int32_t cp = 0; cp < kCodeSpace; ++cp) ignorable[cp] &= selectors[cp] ^ 1;
  expectEveryCodePoint("variation selector", isVariationSelector, selectors);
  expectEveryCodePoint("default ignorable", isDefaultIgnorable, ignorable);

  // Joining types of the shaping data; departures: Mongolian and Phags-pa letters
  // are non-joining, and unlisted marks and format characters are transparent.
  Values joining = rangeProperty("ArabicShaping.txt",
                                 {{"U", 0}, {"C", 1}, {"T", 2}, {"D", 3}, {"L", 4}, {"R", 5}}, -1,
                                 2);
  const UnicodeData& data = unicodeData();
  for (int32_t cp = 0; cp < kCodeSpace; ++cp) {
    bool mark = data.category[cp] == "Mn" || data.category[cp] == "Me" || data.category[cp] == "Cf";
    bool letters = (cp >= 0x1800 && cp <= 0x18AF) || (cp >= 0xA840 && cp <= 0xA87F);
    // This touches listed characters only, so an unlisted mark inside these two ranges still
    // becomes transparent on the next line.
    if (letters && joining[cp] != -1) joining[cp] = 0;
    if (joining[cp] == -1) joining[cp] = mark ? 2 : 0;
  }
  expectEveryCodePoint("joining type", joiningType, joining);

  Values mirror(kCodeSpace);
  // Characters without a row must mirror to themselves.
  for (int32_t cp = 0; cp < kCodeSpace; ++cp) mirror[cp] = cp;
  for (const auto& f : dataLines("BidiMirroring.txt")) {
    mirror[std::stol(f[0], nullptr, 16)] = static_cast<int32_t>(std::stol(f[1], nullptr, 16));
  }
  expectEveryCodePoint("mirror", mirroredCharacter, mirror);
}

// Every precomposed BMP character composes back from its full canonical
// decomposition (to itself, or to an earlier character of the same decomposition).
// The Hebrew presentation forms above U+7FFF are composition exclusions and are
// left out of the trie; Hangul syllables compose arithmetically.
TEST(UnicodeDatabase, CompositionInvertsCanonicalDecomposition) {
  const UnicodeData& data = unicodeData();
  // Expands recursively until nothing canonical is left: U+1EA4 becomes U+00C2 U+0301, then U+0041
  // U+0302 U+0301. A compatibility tag ends the expansion, and the character stands for itself.
  std::function<void(int32_t, std::vector<int32_t>*)> full = [&](int32_t cp,
                                                                 std::vector<int32_t>* out) {
    auto found = data.decomposition.find(cp);
    if (found == data.decomposition.end() || found->second[0][0] == '<') {
      out->push_back(cp);
      return;
    }
    for (const std::string& part : found->second) full(static_cast<int32_t>(std::stol(part, nullptr, 16)), out);
  };
  int32_t checked = 0;
  for (const auto& [cp, fields] : data.decomposition) {
    std::vector<int32_t> sequence;
    full(cp, &sequence);
    // A length below 2 drops compatibility mappings, which expand to themselves, and characters
    // that decompose to a single other one.
    if (cp > 0x7FFF || sequence.size() < 2) continue;
    int32_t composed = composeSequence(sequence.data(), static_cast<int32_t>(sequence.size()));
    std::vector<int32_t> again;
    // A failed composition leaves this empty, so the comparison below reports it.
    if (composed >= 0) full(composed, &again);
    EXPECT_EQ(again, sequence) << std::hex << "U+" << cp << " composes to U+" << composed;
    EXPECT_LE(composed, cp);
    ++checked;
  }
  // Guards against a run that passes because few or no rows were read.
  EXPECT_GT(checked, 900);
  for (int32_t s = 0xAC00; s <= 0xD7A3; ++s) {
    int32_t index = s - 0xAC00;
    // Each leading consonant covers 588 = 21 * 28 syllables, and each vowel 28, the first without
    // a trailing consonant. U+AC01 has index 1 and gives U+1100, U+1161, U+11A8. For U+AC00 the
    // third value is U+11A7, which is not passed on because n is 2.
    int32_t jamo[3] = {0x1100 + index / 588, 0x1161 + index % 588 / 28, 0x11A7 + index % 28};
    int32_t n = index % 28 == 0 ? 2 : 3;
    // Stops at the first mismatch, as the loop covers 11172 syllables.
    ASSERT_EQ(composeSequence(jamo, n), s);
  }
}

// The committed tables are what the generator in the tree makes of the data.
TEST(UnicodeDatabase, CommittedTablesMatchTheGenerator) {
  std::string engine = std::string(BOOKENGINE_TEST_DATA) + "/../../engine/text/";
  for (std::string name : {"unicode_tables", "case_tables"}) {
    std::string output = testio::scratchPath(name + "_regenerated.inc");
    std::string generator = "generate_" + name + ".py ";
    std::string command = "python3 " + engine + generator + BOOKENGINE_UNICODE_DIR + " " + output;
    // Needs python3 on the path. A nonzero exit ends the test here, before output that may not
    // exist is read.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both tables in full.
    EXPECT_TRUE(testio::readFile(output) == testio::readFile(engine + name + ".inc")) << name;
    std::remove(output.c_str());
  }
}

#endif  // BOOKENGINE_UNICODE_DIR

}  // namespace
}  // namespace mtext::cts
