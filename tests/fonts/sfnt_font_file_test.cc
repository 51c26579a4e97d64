/*
 * Checks openFontFile and the SfntFontFile behind its reference against what fonttools reads from
 * the same fonts, then refusals, UTF-8 lookup and lifetimes. In the comparison, a script writes a
 * font to a scratch file and prints its figures, and the test opens that written file, so both
 * sides describe the same bytes. The refusal cases come mostly from patching the table directory
 * of good fonts in memory. Fonts are read from their installed paths, and one that cannot be read
 * is skipped instead of failing the test.
 */
#include "fonts/sfnt_font_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "font_test_support.h"
#include "foundation/buffer.h"
#include "raster/path.h"

namespace quorrin::fonts {
namespace {

using testing::readFile;
using testing::runScript;

uft::Value bufferOf(const std::vector<uint8_t>& bytes) {
  return uft::Buffer::fromBytes(bytes.data(), uint32_t(bytes.size()));
}

// The cast is unchecked, so pass only references that came from openFontFile. The pointer owns
// nothing and needs a live reference beside it.
SfntFontFile* sfntOf(const mtext::FontFileRef& ref) { return static_cast<SfntFontFile*>(ref.get()); }

// What fonttools reads from a font (font_file_oracle.py).
struct OracleFont {
  std::string path;  // the font as written by the oracle
  int upem = 0;
  // Font units with y upwards: x at indices 0 and 2, y at 1 and 3.
  int bbox[4] = {};
  int typo[3] = {};
  int os2Version = 0;
  int xHeight = 0;
  int panose[10] = {};
  int numberOfHMetrics = 0;
  std::vector<int> advances;
  // Code point to glyph id. A code that is absent here is expected to give glyph 0.
  std::map<uint32_t, uint32_t> map;
};

// Runs the script and parses its keyword-led output. Figures the output lacks keep their zero
// defaults, so a failed run shows up as upem 0, which the caller asserts against. The caller also
// has to delete the file at `path`.
OracleFont askOracle(const std::string& source, int face, const std::string& extra = "") {
  OracleFont font;
  // The face and `extra` keep variants of one source apart: face -1 with "groups" gives
  // font_file_-1groupsDejaVuSans.ttf, beside font_file_-1DejaVuSans.ttf for the plain case.
  font.path = testio::scratchPath("font_file_" + std::to_string(face) + extra + source.substr(source.rfind('/') + 1));
  std::istringstream in(runScript("font_file_oracle.py", "'" + source + "' " +
                                                             std::to_string(face) + " '" +
                                                             font.path + "' " + extra));
  std::string word;
  while (in >> word) {
    if (word == "upem") {
      in >> font.upem;
    } else if (word == "bbox") {
      for (int& v : font.bbox) in >> v;
    } else if (word == "typo") {
      for (int& v : font.typo) in >> v;
    } else if (word == "xheight") {
      in >> font.os2Version >> font.xHeight;
    } else if (word == "panose") {
      for (int& v : font.panose) in >> v;
    } else if (word == "advances") {
      in >> font.numberOfHMetrics;
      // The advances carry no count of their own; the end of the line ends the list, so the script
      // must print them all on one line.
      std::string line;
      std::getline(in, line);
      std::istringstream values(line);
      for (int v; values >> v;) font.advances.push_back(v);
    } else if (word == "map") {
      // Here a count comes first, so exactly that many code and glyph pairs are consumed before
      // the next keyword is looked for.
      size_t count = 0;
      in >> count;
      for (size_t i = 0; i < count; ++i) {
        uint32_t code = 0, glyph = 0;
        in >> code >> glyph;
        font.map[code] = glyph;
      }
    }
  }
  return font;
}

TEST(SfntFontFileTest, AgreesWithFonttools) {
  const std::string corpus =
#ifdef BOOKENGINE_CORPUS_DIR
      BOOKENGINE_CORPUS_DIR "/fonts/";
#else
      "";
#endif
  struct Case {
    std::string source;
    int face;
    const char* extra;
  };
  std::vector<Case> cases = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", -1, ""},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", -1, ""},
      {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", -1, ""},
      {"/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf", -1, ""},
      {"/usr/share/fonts/opentype/urw-base35/C059-Roman.otf", -1, ""},
      {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf", -1, ""},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 1, ""},
      // A (3,10) format-12 subtable of 70000 groups beside the (3,1) one.
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", -1, "groups"},
  };
  if (!corpus.empty()) {
    for (const char* name : {"OldStandard-Regular.otf", "Ahem.ttf", "UbuntuMono-R.ttf",
                             "NotoSansSC-Regular.subset.otf"}) {
      cases.push_back({corpus + name, -1, ""});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " " + c.extra);
    if (readFile(c.source).empty()) continue;
    const OracleFont oracle = askOracle(c.source, c.face, c.extra);
    ASSERT_GT(oracle.upem, 0);
    mtext::FontFileRef ref = openFontFile(bufferOf(readFile(oracle.path)));
    // Deleted before the assertion on `ref`, which returns from the test on failure and would
    // leave the file behind. The bytes have been read by now.
    std::remove(oracle.path.c_str());
    ASSERT_TRUE(ref);
    SfntFontFile* file = sfntOf(ref);
    const float em = float(oracle.upem);
    float box[4];
    file->fontBBox(box);
    EXPECT_FLOAT_EQ(box[0], oracle.bbox[0] / em);
    // The engine's y axis points down and its unit is the em: with 1000 units per em, a yMin of
    // -200 is expected as 0.2 and a yMax of 800 as -0.8.
    EXPECT_FLOAT_EQ(box[1], -oracle.bbox[1] / em);
    EXPECT_FLOAT_EQ(box[2], oracle.bbox[2] / em);
    EXPECT_FLOAT_EQ(box[3], -oracle.bbox[3] / em);
    float ascent, descent, gap;
    file->verticalMetrics(&ascent, &descent, &gap);
    EXPECT_FLOAT_EQ(ascent, -oracle.typo[0] / em);
    EXPECT_FLOAT_EQ(descent, -oracle.typo[1] / em);
    // The gap is a distance, not a position, so unlike the ascent and descent it keeps its sign.
    EXPECT_FLOAT_EQ(gap, oracle.typo[2] / em);
    // An 'OS/2' table of version 0 or 1, or a stored height of 0, makes the engine fall back to
    // half an em.
    const bool hasXHeight = oracle.os2Version > 1 && oracle.xHeight != 0;
    EXPECT_FLOAT_EQ(file->xHeight(), hasXHeight ? oracle.xHeight / em : 0.5f);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(file->panose()[i], oracle.panose[i]) << i;
    // Two ids past the glyph count take the last record too.
    for (size_t g = 0; g < oracle.advances.size(); ++g) {
      ASSERT_FLOAT_EQ(file->advanceWidth(uint32_t(g)), oracle.advances[g] / em) << g;
    }
    // The extension of the source stands for its outline format: the .otf fonts and the .ttc face
    // are expected to report false.
    EXPECT_EQ(file->isTrueType(), c.source.find(".ttf") != std::string::npos);
    size_t mismatches = 0;
    for (uint32_t code = 0; code < 0x110000; ++code) {
      auto found = oracle.map.find(code);
      const uint32_t expected = found != oracle.map.end() ? found->second : 0;
      // The increment runs for every mismatch, but only the first four are printed; a wholly wrong
      // map would otherwise flood the log with up to 0x110000 failures.
      if (file->glyphForCodePoint(code) != expected && ++mismatches < 5) {
        ADD_FAILURE() << "U+" << std::hex << code << ": " << file->glyphForCodePoint(code)
                      << " against " << expected;
      }
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

// The bytes of a font file with one table's tag or contents changed.
std::vector<uint8_t> withTable(std::vector<uint8_t> bytes, const char* tag, const char* newTag,
                               bool zeroContents) {
  // The big-endian table count sits at byte 4. Records of 16 bytes follow the 12-byte header: tag,
  // checksum, offset at 8 and length at 12.
  const uint32_t tables = uint32_t(bytes[4]) << 8 | bytes[5];
  for (uint32_t i = 0; i < tables; ++i) {
    uint8_t* record = bytes.data() + 12 + i * 16;
    if (std::string(reinterpret_cast<char*>(record), 4) != tag) continue;
    // Only the tag changes. Checksum, offset, length and the record's place in the directory stay,
    // so a renamed table still points at its old contents.
    if (newTag != nullptr) std::copy(newTag, newTag + 4, record);
    if (zeroContents) {
      const uint32_t offset = uint32_t(record[8]) << 24 | record[9] << 16 | record[10] << 8 | record[11];
      const uint32_t length = uint32_t(record[12]) << 24 | record[13] << 16 | record[14] << 8 | record[15];
      std::fill(bytes.begin() + offset, bytes.begin() + offset + length, 0);
    }
  }
  return bytes;
}

TEST(SfntFontFileTest, RefusedFilesGiveNull) {
  const std::vector<uint8_t> otf = readFile("/usr/share/fonts/opentype/urw-base35/C059-Roman.otf");
  const std::vector<uint8_t> ttf = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (otf.empty() || ttf.empty()) GTEST_SKIP() << "fonts missing";
  std::vector<uint8_t> shortOs2 = withTable(ttf, "OS/2", nullptr, false);
  std::vector<uint8_t> outside = ttf;
  // 12 skips the header and 8 reaches the offset field; 0x7f in its top byte makes the offset at
  // least 0x7f000000, about 2 GiB.
  outside[12 + 8] = 0x7f;  // the first table's offset far past the end
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The directory cut to 40 bytes holds the header (12), one whole record (16) and 12 bytes of the
  // second, while the header still announces the full table count.
  const std::vector<Case> cases = {
      {"OTTO with a broken CFF", withTable(otf, "CFF ", nullptr, true)},
      {"TrueType with a CFF table", withTable(ttf, "post", "CFF ", false)},
      {"TrueType with a CFF table first", withTable(ttf, "FFTM", "CFF ", false)},
      {"a collection", readFile("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")},
      {"no cmap", withTable(ttf, "cmap", "cmaq", false)},
      {"bad head magic", withTable(ttf, "head", nullptr, true)},
      {"a table outside the file", outside},
      {"the directory cut short", std::vector<uint8_t>(ttf.begin(), ttf.begin() + 40)},
      {"a Type 1 file", std::vector<uint8_t>{'t', 'y', 'p', '1', 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An unreadable collection would otherwise be tested as an empty buffer, which says nothing
    // about collections.
    if (c.bytes.empty()) continue;
    EXPECT_FALSE(openFontFile(bufferOf(c.bytes)));
  }
  EXPECT_FALSE(openFontFile(uft::Value()));
  // The control: the unpatched font opens, so the broken CFF case is refused because of its zeroed
  // table.
  EXPECT_TRUE(openFontFile(bufferOf(otf)));
}

TEST(SfntFontFileTest, DecodesOneUtf8CharacterAtATime) {
  const std::vector<uint8_t> ttf = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (ttf.empty()) GTEST_SKIP() << "DejaVu Sans missing";
  mtext::FontFileRef ref = openFontFile(bufferOf(ttf));
  ASSERT_TRUE(ref);
  struct Case {
    std::vector<uint8_t> text;
    size_t available;
    uint32_t codePoint;  // 0xFFFFFFFF: no character
    size_t consumed;
  };
  // Sequences cut short use up all the bytes available: a lone 0xE2 consumes 1, and 0xF0 0x9D
  // consumes 2. Of the whole ones, 0xC3 0xA9 gives 3 << 6 | 0x29 = 0xE9 and leaves the 'x' unread.
  const std::vector<Case> cases = {
      {{'A', 'B'}, 2, 'A', 1},
      {{0xC3, 0xA9, 'x'}, 3, 0xE9, 2},
      {{0xE2, 0x82, 0xAC}, 3, 0x20AC, 3},
      {{0xE2}, 1, 0xFFFFFFFF, 1},
      {{0xF0, 0x9D, 0x90, 0x80}, 4, 0x1D400, 4},
      {{0xF0, 0x9D}, 2, 0xFFFFFFFF, 2},
  };
  for (const Case& c : cases) {
    // No case expects 99, so a call that leaves `consumed` unwritten fails.
    size_t consumed = 99;
    const uint32_t glyph = ref->glyphForUtf8(c.text.data(), c.available, &consumed);
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(glyph, sfntOf(ref)->glyphForCodePoint(c.codePoint));
  }
  size_t consumed = 0;
  // The loop compares two lookups with each other and would pass if both gave 0 throughout; 'A'
  // has to reach a real glyph.
  EXPECT_NE(ref->glyphForUtf8(reinterpret_cast<const uint8_t*>("A"), 1, &consumed), 0u);
}

TEST(SfntFontFileTest, ReferencesArePointerSizedAndProgramsOutliveTheirFile) {
  const std::vector<uint8_t> otf = readFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  if (otf.empty()) GTEST_SKIP() << "Nimbus Sans missing";
  AppContext& context = defaultAppContext();
  // Declared outside the block so that it is still held after the file references in there are
  // released.
  RCPtr<FontProgram> program;
  uint32_t glyph = 0;
  {
    mtext::FontFileRef ref = openFontFile(bufferOf(otf));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->refCount(), 1);
    mtext::FontFileRef copy = ref;
    EXPECT_EQ(ref->refCount(), 2);
    // A move hands over the reference: `copy` becomes empty and the count stays at 2.
    mtext::FontFileRef moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(ref->refCount(), 2);
    // Compared relative to this count, because the file may hold references to its program itself.
    const uint32_t before = ref->program()->refCount();
    program = ref.program();
    EXPECT_EQ(program->refCount(), before + 1);
    EXPECT_EQ(program->getProgramKind(), kProgramCff);
    size_t consumed = 0;
    glyph = ref->glyphForUtf8(reinterpret_cast<const uint8_t*>("g"), 1, &consumed);
    uint8_t* work = sfntOf(ref)->workArea();
    for (size_t i = SfntFontFile::kWorkAreaBytes - 128; i < SfntFontFile::kWorkAreaBytes; ++i) {
      ASSERT_EQ(work[i], 0) << i;
    }
  }
  // The file and its buffer are gone; the program still reads the bytes.
  TransientHeapMark mark(context.transientHeap());
  // Declared after the heap mark, so it is destroyed before the mark is.
  imaging::Path path(context.transientHeap());
  imaging::Matrix residual;
  program->getGlyphOutline(path, residual, glyph, imaging::Matrix{1, 0, 0, 1, 0, 0});
  EXPECT_GT(path.count(), 0);
}

}  // namespace
}  // namespace quorrin::fonts
