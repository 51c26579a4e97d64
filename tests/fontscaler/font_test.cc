/*
 * Checks the font object and the table readers under it, first on tiny fonts built in memory and
 * then on installed fonts. The built fonts start from a head and a cmap table and add whatever a
 * test is about, so defaults, fallbacks and refusals can be worked out by hand. For the installed
 * fonts a script based on fonttools prints the expected glyphs, metrics, kerning and names, which
 * are parsed and compared with the font's answers. Streams, windows and readers are destroyed by
 * hand unless OpenedFont holds them, with users going before what they use.
 */
#include "fontscaler/font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fontscaler/character_map.h"
#include "fontscaler/font_instance.h"
#include "fontscaler/kern_reader.h"
#include "fontscaler/metric_reader.h"
#include "fontscaler/name_table.h"
#include "fontscaler/table_readers.h"
#include "sfnt_builder.h"
#include "test_support.h"

namespace mtext::cts {
namespace {

using testing::Bytes;

ClientMemory* memory() { return mallocClientMemory(); }

// A stream and font over bytes the fixture keeps alive.
struct OpenedFont {
  // The stream reads these bytes in place. Members are released after the destructor body has run,
  // so the bytes outlast both the font and the stream.
  Bytes bytes;
  FontStream* stream = nullptr;
  Font* font = nullptr;
  int32_t status = 0;

  explicit OpenedFont(Bytes data, uint32_t face = 0) : bytes(std::move(data)) {
    stream = FontStream::create(memory(), &status, bytes.data(), bytes.size(), 0, nullptr);
    // Both checks are needed: a stream can be returned along with an error status, as happens for
    // data that is too short. font stays null then, and status keeps the reason.
    if (stream != nullptr && status == 0) font = Font::open(memory(), &status, stream, face);
  }
  ~OpenedFont() {
    // The font goes first because it was opened on the stream.
    Font::close(font);
    if (stream != nullptr) stream->destroy();
  }
};

// The two tables that opening cannot do without. The map covers A to Z with delta -29, so A (65)
// is glyph 36.
std::map<std::string, Bytes> minimalTables(uint32_t upem = 1000) {
  return {{"head", testing::headTable(upem)}, {"cmap", testing::cmapFormat4({{0x41, 0x5A, -29}})}};
}

// With no hhea or OS/2 table the metrics are fixed shares of the em. The descender shows the
// rounding: 0.273 * 2048 is 559.1, and -559.1 + 0.5 truncated toward zero is -558.
TEST(Font, EmDefaultsWithoutMetricTables) {
  OpenedFont f(testing::buildSfnt(minimalTables(2048)));
  ASSERT_NE(f.font, nullptr) << std::hex << f.status;
  int32_t a, d, g;
  f.font->verticalMetrics(&a, &d, &g);
  EXPECT_EQ(a, 1481);
  EXPECT_EQ(d, -558);
  EXPECT_EQ(g, 410);
  EXPECT_EQ(f.font->xHeight(), 897);
  int32_t status = 0;
  // The second entry is the middle between ascender and descender: (1481 - 558) / 2 is 461.5, cut
  // to 461.
  const int32_t want[6] = {1481, 461, -558, 0, 1481, -558};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(f.font->baseline(&status, i, 0), want[i]) << i;
  // Six is one past the last baseline, which gives 0 and an error status.
  EXPECT_EQ(f.font->baseline(&status, 6, 0), 0);
  EXPECT_EQ(status, 0x05230603);
  EXPECT_EQ(f.font->weightClass(), -1);
  // Without vertical metrics each glyph advances by the em size.
  EXPECT_EQ(f.font->verticalAdvance(&status, 3), 2048u);
  EXPECT_EQ(f.font->outlineKind(), 0);

  OpenedFont thousand(testing::buildSfnt(minimalTables(1000)));
  thousand.font->verticalMetrics(&a, &d, &g);
  EXPECT_EQ(d, -272);  // -273.0000019 + 0.5 truncated toward zero
}

// A version 2 OS/2 table with weight 700, a line gap of 90 and an x-height of 500. The mask stores
// negative values as 16-bit two's complement, so -200 becomes 0xFF38.
Bytes os2Table(int32_t typoAscender, int32_t typoDescender) {
  Bytes b(96, 0);
  testing::set16(b, 0, 2);
  testing::set16(b, 4, 700);
  testing::set16(b, 68, uint32_t(typoAscender) & 0xFFFF);
  testing::set16(b, 70, uint32_t(typoDescender) & 0xFFFF);
  testing::set16(b, 72, 90);
  testing::set16(b, 86, 500);
  b[36] = 7;  // high-contrast PANOSE
  return b;
}

// metrics goes to offset 34, the number of long records in hmtx. The tests here pass 0, as they
// build no hmtx.
Bytes hheaTable(int32_t ascender, int32_t descender, uint32_t metrics) {
  Bytes b(36, 0);
  testing::set16(b, 0, 1);
  testing::set16(b, 4, uint32_t(ascender) & 0xFFFF);
  testing::set16(b, 6, uint32_t(descender) & 0xFFFF);
  testing::set16(b, 8, 67);
  testing::set16(b, 34, metrics);
  return b;
}

TEST(Font, VerticalMetricsChoice) {
  struct Case {
    const char* name;
    bool os2;
    int32_t typoA, typoD;
    int32_t wantA, wantD;
  };
  const Case cases[] = {
      {"typo metrics", true, 800, -200, 800, -200},
      {"zero typo metrics fall back to hhea", true, 0, 0, 900, -250},
      {"positive typo descender is negated", true, 750, 250, 750, -250},
      {"no OS/2", false, 0, 0, 900, -250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tables are built afresh for each row; otherwise the OS/2 table of one row would still be
    // there in the row that must have none.
    auto tables = minimalTables();
    // Each row gets the same hhea values, 900 and -250, so those numbers in a result show that the
    // font fell back to hhea.
    tables["hhea"] = hheaTable(900, -250, 0);
    if (c.os2) tables["OS/2"] = os2Table(c.typoA, c.typoD);
    OpenedFont f(testing::buildSfnt(tables));
    ASSERT_NE(f.font, nullptr);
    int32_t a, d, g;
    f.font->verticalMetrics(&a, &d, &g);
    EXPECT_EQ(a, c.wantA);
    EXPECT_EQ(d, c.wantD);
  }
}

// The request alone turns synthetic bold on, even though the font already states weight 700. At
// 1000 units per em the strokes grow by 30 across but only 10 upward, because of the high-contrast
// PANOSE byte.
TEST(Font, SyntheticBoldEmboldening) {
  auto tables = minimalTables();
  tables["OS/2"] = os2Table(800, -200);
  Bytes data = testing::buildSfnt(tables);
  int32_t status = 0;
  FontStream* stream = FontStream::create(memory(), &status, data.data(), data.size(), 0, nullptr);
  StyleRequest bold;
  bold.bold = 1;
  Font* font = Font::openStyled(memory(), &status, stream, 0, &bold);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->syntheticBold(), 1);
  EXPECT_EQ(font->emboldenX(), 30);
  EXPECT_EQ(font->emboldenY(), 10);  // high contrast
  EXPECT_EQ(font->weightClass(), 700);
  EXPECT_EQ(font->xHeight(), 500);
  // The clone takes its own style flags, here bold off and italic on, and so loses the emboldening
  // of its source. It is a separate font and needs its own close, before the stream goes.
  Font* copy = Font::cloneStyled(&status, font, false, true);
  EXPECT_EQ(copy->emboldenX(), 0);
  EXPECT_EQ(copy->syntheticItalic(), 1);
  Font::close(copy);
  Font::close(font);
  stream->destroy();
}

// Each cause has its own status code, so a test can tell which check refused the font.
TEST(Font, OpenFailures) {
  struct Case {
    const char* name;
    std::map<std::string, Bytes> tables;
    int32_t want;
  };
  auto noHead = minimalTables();
  noHead.erase("head");
  auto noCmap = minimalTables();
  noCmap.erase("cmap");
  auto macOnly = minimalTables();
  // Platform 1, encoding 0 is the Macintosh Roman map. The subtable is well formed, but a font
  // that has no other map does not open.
  macOnly["cmap"] = testing::cmapFormat4({{0x41, 0x5A, -29}}, 1, 0);
  const Case cases[] = {
      {"no head", noHead, 0x00FD0607},
      {"no cmap", noCmap, 0x00310503},
      {"no usable subtable", macOnly, 0x00C50607},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedFont f(testing::buildSfnt(c.tables));
    EXPECT_EQ(f.font, nullptr);
    EXPECT_EQ(f.status, c.want);
  }
}

// Each segment adds its delta to the code: 0xE9 is 233, and 233 - 97 + 100 is glyph 236. Codes
// next to a segment and codes above 16 bits give glyph 0, and neither counts as an error.
TEST(CharacterMap, Format4Segments) {
  // [0x20], [0x41-0x5A] delta -29, [0x61-0x17F], [0xFFFF].
  OpenedFont f(testing::buildSfnt(
      {{"head", testing::headTable(1000)},
       {"cmap", testing::cmapFormat4({{0x20, 0x20, -31}, {0x41, 0x5A, -29}, {0x61, 0x17F, -0x61 + 100}})}}));
  ASSERT_NE(f.font, nullptr);
  int32_t status = 0;
  EXPECT_EQ(f.font->glyphForChar(&status, 'A'), 36u);
  EXPECT_EQ(f.font->glyphForChar(&status, 0x20), 1u);
  EXPECT_EQ(f.font->glyphForChar(&status, 0xE9), 0xE9u - 0x61 + 100);
  EXPECT_EQ(f.font->glyphForChar(&status, 0x17F), 0x17Fu - 0x61 + 100);
  EXPECT_EQ(f.font->glyphForChar(&status, 0x180), 0u);
  EXPECT_EQ(f.font->glyphForChar(&status, 0x1F600), 0u);
  EXPECT_EQ(status, 0);
}

TEST(CharacterMap, DeltaWrapsAndSymbolFonts) {
  // (3, 0) symbol map with only U+F041, whose delta wraps below zero.
  OpenedFont f(testing::buildSfnt(
      {{"head", testing::headTable(1000)}, {"cmap", testing::cmapFormat4({{0xF041, 0xF041, -0xF041 + 5}}, 3, 0)}}));
  ASSERT_NE(f.font, nullptr);
  int32_t status = 0;
  // The delta is added modulo 65536, so 0xF041 - 0xF041 + 5 comes out as glyph 5.
  EXPECT_EQ(f.font->isSymbolFont(), 1);
  EXPECT_EQ(f.font->glyphForChar(&status, 0xF041), 5u);
  // A code below 0x100 moves up to 0xF000 only if the font maps the result. 0xF042 has no glyph,
  // so 0x42 stays as it is, and 0x141 stays although its low byte is 0x41.
  EXPECT_EQ(f.font->symbolCharacter(&status, 0x41), 0xF041u);
  EXPECT_EQ(f.font->symbolCharacter(&status, 0x42), 0x42u);
  EXPECT_EQ(f.font->symbolCharacter(&status, 0x141), 0x141u);
}

// Wraps one subtable as the Windows Unicode map (3, 1). It starts at 12, after a 4-byte header and
// one 8-byte record.
Bytes cmapWithSubtable(const Bytes& subtable) {
  Bytes b = testing::bytesOf({0, 1, 3, 1});
  testing::put32(b, 12);
  b.insert(b.end(), subtable.begin(), subtable.end());
  return b;
}

TEST(CharacterMap, OtherFormatsAndRefusals) {
  // The length 262 is a 6-byte header plus one glyph byte for each of 256 codes, so code 256 is
  // the first one outside.
  Bytes format0 = testing::bytesOf({0, 262, 0});
  for (int i = 0; i < 256; ++i) format0.push_back(uint8_t(i == 'A' ? 9 : 0));
  Bytes format6 = testing::bytesOf({6, 14, 0, 0x41, 2, 7, 8});
  Bytes format12 = testing::bytesOf({12, 0});
  testing::put32(format12, 28);
  testing::put32(format12, 0);
  testing::put32(format12, 1);
  testing::put32(format12, 0x1F600);
  testing::put32(format12, 0x1F64F);
  // The group's first glyph: 0x1F601 is one past the group's start and so gives 41.
  testing::put32(format12, 40);
  // Format 8: the 8192-byte is32 bitmap (all 16-bit codes here) before the groups.
  Bytes format8 = testing::bytesOf({8, 0});
  // The length is 12 bytes of header, the 8192-byte bitmap, a 4-byte group count and one 12-byte
  // group.
  testing::put32(format8, 8220);
  testing::put32(format8, 0);
  format8.resize(format8.size() + 8192, 0);
  testing::put32(format8, 1);
  testing::put32(format8, 0x41);
  testing::put32(format8, 0x5A);
  testing::put32(format8, 40);
  Bytes format13 = testing::bytesOf({13, 0, 0, 28});
  // Claims 400 bytes while holding 12. The font must be refused on opening, before any lookup
  // relies on that length.
  Bytes past = testing::bytesOf({6, 400, 0, 0x41, 1, 7});
  struct Case {
    const char* name;
    Bytes subtable;
    uint32_t code, glyph;
    int32_t openStatus;
  };
  const Case cases[] = {
      {"format 0", format0, 'A', 9, 0},
      {"format 0 code 256", format0, 256, 0, 0},
      {"format 6", format6, 0x42, 8, 0},
      {"format 8", format8, 0x42, 41, 0},
      {"format 8 past the group", format8, 0x5B, 0, 0},
      {"format 12", format12, 0x1F601, 41, 0},
      {"format 13 refused", format13, 0, 0, 0x02380504},
      {"subtable past the table", past, 0, 0, 0x02420506},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedFont f(testing::buildSfnt({{"head", testing::headTable(1000)}, {"cmap", cmapWithSubtable(c.subtable)}}));
    EXPECT_EQ(f.status, c.openStatus);
    // Refused rows have no font to look anything up in.
    if (c.openStatus != 0) continue;
    ASSERT_NE(f.font, nullptr);
    int32_t status = 0;
    EXPECT_EQ(f.font->glyphForChar(&status, c.code), c.glyph);
    EXPECT_EQ(status, 0);
  }
}

TEST(MetricReaders, LongMetricsGlyphBoxesAndKerning) {
  int32_t status = 0;
  // hmtx: 3 long records then bearings.
  Bytes hmtx = testing::bytesOf({500, 1, 600, 2, 700, 3});
  // The values count up from 100, so a wrong index shows in the number that is read.
  for (uint32_t i = 0; i < 20; ++i) testing::put16(hmtx, 100 + i);
  TableWindow* w = TableWindow::createOverMemory(memory(), &status, hmtx.data(), int64_t(hmtx.size()), false);
  MetricReader* m = MetricReader::create(memory(), &status, w, 3);
  // Glyphs past the long records share the last advance, here 700.
  EXPECT_EQ(m->advance(&status, 10), 700u);
  EXPECT_EQ(m->sideBearing(&status, 1), 2);
  // Bearings after the 12 bytes of long records take 2 bytes each. Glyph 10 is the eighth glyph
  // without a long record, so it reads index 7, which is 107.
  EXPECT_EQ(m->sideBearing(&status, 10), int32_t(100 + (26 - 12) / 2));  // offset 26
  m->destroy();
  w->destroy();

  // Short loca offsets are doubled; equal entries give an empty box.
  Bytes loca = testing::bytesOf({0, 0, 5});
  // Contour count, then xMin, yMin, xMax and yMax. 0xFFF6 is -10 and 0xFFEC is -20 as signed
  // 16-bit values.
  Bytes glyf = testing::bytesOf({1, 0xFFF6, 0xFFEC, 300, 400});
  TableWindow* lw = TableWindow::createOverMemory(memory(), &status, loca.data(), 6, false);
  TableWindow* gw = TableWindow::createOverMemory(memory(), &status, glyf.data(), 10, false);
  GlyphBoxReader* boxes = GlyphBoxReader::create(memory(), &status, lw, gw);
  GlyphBox empty = GlyphBoxReader::glyphBox(&status, boxes, false, 0);
  EXPECT_EQ(empty.xMax, 0);
  GlyphBox box = GlyphBoxReader::glyphBox(&status, boxes, false, 1);
  EXPECT_EQ(box.xMin, -10);
  EXPECT_EQ(box.yMax, 400);
  EXPECT_EQ(status, 0);
  boxes->destroy();
  lw->destroy();
  gw->destroy();
}

// Builds a kern table with one format 0 subtable. Its length is 14 bytes of header plus 6 for each
// pair: left glyph, right glyph and value. Callers give the pairs in ascending order, as the
// format requires.
Bytes kernFormat0(uint32_t coverage, std::vector<std::array<uint32_t, 3>> pairs) {
  Bytes sub = testing::bytesOf({0, uint32_t(14 + 6 * pairs.size()), coverage, uint32_t(pairs.size()), 0, 0, 0});
  for (auto& p : pairs) {
    testing::put16(sub, p[0]);
    testing::put16(sub, p[1]);
    testing::put16(sub, p[2] & 0xFFFF);
  }
  Bytes b = testing::bytesOf({0, 1});
  b.insert(b.end(), sub.begin(), sub.end());
  return b;
}

TEST(KernReader, CoverageAndPairs) {
  struct Case {
    const char* name;
    Bytes table;
    bool reader;
    int32_t want;
  };
  Bytes apple = testing::bytesOf({1, 0, 0, 1});
  // Apple format 2: classes for left glyphs 4-5 and right glyphs 10-11.
  Bytes sub = testing::bytesOf({0, 0, 2, 0, 8, 14, 22, 0});
  // header at +8: rowWidth, leftClassTable (14), rightClassTable (22), array (30)
  sub.resize(14);
  testing::set16(sub, 8, 4);
  testing::set16(sub, 10, 14);
  testing::set16(sub, 12, 22);
  // The left table fills bytes 14 to 21 and the right one bytes 22 to 29, so the values start at
  // 30, the row offset given to both left glyphs. The lookup below uses left glyph 5, which is
  // covered, and right glyph 300, which is not.
  for (uint32_t v : {4u, 2u, 30u, 30u}) testing::put16(sub, v);           // left: first 4, two glyphs, row 30
  for (uint32_t v : {10u, 2u, 0u, 2u}) testing::put16(sub, v);            // right: first 10, two glyphs
  for (uint32_t v : {0xFFCEu, 0u}) testing::put16(sub, v);                // kerning values -50, 0
  testing::set16(sub, 2, uint32_t(sub.size()));
  apple.insert(apple.end(), sub.begin(), sub.end());
  const Case cases[] = {
      {"horizontal format 0", kernFormat0(0x0001, {{5, 300, uint32_t(-40)}, {6, 7, 12}}), true, -40},
      {"cross-stream not used", kernFormat0(0x0005, {{5, 300, 10}}), false, 0},
      {"no pairs", kernFormat0(0x0001, {}), true, 0},
      {"apple format 2 out of the right range", apple, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t status = 0;
    TableWindow* w = TableWindow::createOverMemory(memory(), &status, c.table.data(), int64_t(c.table.size()), false);
    KernReader* k = KernReader::create(memory(), &status, w);
    // Coverage 0x0005 sets the cross-stream bit, and no reader is made. A table with nothing
    // usable is not an error, so status stays 0. An empty pair list still gets a reader, which
    // answers 0.
    EXPECT_EQ(k != nullptr, c.reader);
    if (k != nullptr) {
      // Both start at 1, so the zeros expected below must have been written by the call.
      int32_t value = 1, cross = 1;
      k->kerning(&status, 5, 300, &value, &cross);
      EXPECT_EQ(value, c.want);
      EXPECT_EQ(cross, 0);
      k->destroy();
    }
    EXPECT_EQ(status, 0);
    w->destroy();
  }
}

TEST(TableReaders, VorgHdmxAndNames) {
  int32_t status = 0;
  // Version 1.0, a default origin of 0xFF88, which is -120, and one entry that gives glyph 7 the
  // origin 900. Glyph 3 has no entry and takes the default.
  Bytes vorg = testing::bytesOf({1, 0, 0xFF88, 1, 7, 900});
  TableWindow* v = TableWindow::createOverMemory(memory(), &status, vorg.data(), int64_t(vorg.size()), false);
  EXPECT_EQ(vorgOrigin(v, &status, 3), -120);
  EXPECT_EQ(vorgOrigin(v, &status, 7), 900);
  v->destroy();
  // One 6-byte record: 12 pixels per em, a maximum width byte of 0, then the width 9 for glyph 0
  // and a padding byte.
  Bytes hdmx = testing::bytesOf({1, 1, 0, 6, 0x0C00, 0x0900});
  TableWindow* h = TableWindow::createOverMemory(memory(), &status, hdmx.data(), int64_t(hdmx.size()), false);
  EXPECT_EQ(hdmxWidth(h, 0, 12), -1);  // version 1
  h->destroy();
  // Clears the low byte of the version, turning 1 into 0. The same record that was refused is then
  // read.
  hdmx[1] = 0;
  h = TableWindow::createOverMemory(memory(), &status, hdmx.data(), int64_t(hdmx.size()), false);
  EXPECT_EQ(hdmxWidth(h, 0, 12), 9);
  h->destroy();
  EXPECT_EQ(status, 0);

  // Five bytes are one short of the name table's 6-byte header, so the search ends with a status
  // before it reads a record.
  const uint8_t tiny[5] = {0, 0, 0, 1, 0};
  uint32_t length = 0;
  EXPECT_EQ(findNameRecord({tiny, 5}, &status, 3, 1, 1033, 1, &length), nullptr);
  EXPECT_EQ(status, 7);
  const uint8_t mac[] = {0xBD, 0xF0, 0x80, 'A', 0xFF};
  uint16_t out[5];
  macRomanToUnicode(mac, 5, out);
  // 0xBD becomes the ohm sign U+2126, not the Greek letter U+03A9, and 0xF0 goes to a private use
  // code. ASCII passes through unchanged.
  EXPECT_EQ(out[0], 0x2126);
  EXPECT_EQ(out[1], 0xE0F0);
  EXPECT_EQ(out[2], 0x00C4);
  EXPECT_EQ(out[3], 'A');
  EXPECT_EQ(out[4], 0x02C7);
}

// Format 0 with one record: Macintosh, Roman, name 5, the version string. The text starts at 18,
// after a 6-byte header and one 12-byte record, and takes one byte a character.
Bytes nameTableWithMacVersion(const std::string& version) {
  Bytes b = testing::bytesOf({0, 1, 18, 1, 0, 0, 5, uint32_t(version.size()), 0});
  for (char c : version) b.push_back(uint8_t(c));
  return b;
}

// The rows vary the opening word, the Core number and what follows it. Core 1.0.18 and the string
// that breaks off after "C" expect 0; the higher Core numbers expect 1, whether the string opens
// with OTF or Version.
TEST(Font, ToolQuirkRules) {
  struct Case {
    std::string version;
    int32_t want;
  };
  const Case cases[] = {
      {"OTF 1.0;PS 1.0;Core 1.0.22;trovink.lib1.5", 1},
      {"Version 1.0;PS 1;Core 1.0.35;trovink.lib1.5", 1},
      {"OTF 1.0;PS 1.0;Core 1.0.18", 0},
      {"OTF 1.0;PS 1.0;C", 0},  // 15 bytes
      {"OTF 1.0;PS 1.0;Core 1.0.31;other", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    auto tables = minimalTables();
    tables["name"] = nameTableWithMacVersion(c.version);
    OpenedFont f(testing::buildSfnt(tables));
    ASSERT_NE(f.font, nullptr);
    EXPECT_EQ(f.font->toolQuirk(), c.want);
    int32_t status = 0;
    uint16_t buffer[64];
    // The result counts UTF-16 units. Each Macintosh byte turns into one unit, so it equals the
    // length of the version string.
    EXPECT_EQ(f.font->nameString(&status, 5, buffer, 64), c.version.size());
    EXPECT_EQ(buffer[0], 'O' == c.version[0] ? 'O' : 'V');
  }
}

Bytes baseTable(int32_t romn) {
  // BASE with a horizontal axis: tag list [romn], one DFLT script whose
  // BaseValues give romn.
  Bytes b = testing::bytesOf({1, 0, 8, 0});           // version, HorizAxis at 8, no VertAxis
  // Offsets count from the axis, 8 bytes into the table. The tag list takes 4 to 9 and the script
  // list 10 to 17, which puts BaseScript at 10 + 8 and BaseValues 6 bytes after that. The
  // coordinate added at the end sits 6 bytes into BaseValues.
  Bytes axis = testing::bytesOf({4, 10});             // tag list at +4, script list at +10
  axis.insert(axis.end(), {0, 1, 'r', 'o', 'm', 'n'});  // tag list
  axis.insert(axis.end(), {0, 1, 'D', 'F', 'L', 'T', 0, 8});  // script list, BaseScript at +8
  axis.insert(axis.end(), {0, 6, 0, 0, 0, 0});        // BaseScript: BaseValues at +6
  axis.insert(axis.end(), {0, 0, 0, 1, 0, 6});        // BaseValues: default 0, 1 coord at +6
  testing::put16(axis, 1);
  testing::put16(axis, uint32_t(romn) & 0xFFFF);
  b.insert(b.end(), axis.begin(), axis.end());
  return b;
}

// The romn value moves the ascender and descender with it: 800 - 120 is 680 and -200 - 120 is
// -320. On the vertical axis, which the table lacks, the shift is minus the descender, so 800 +
// 200 is 1000 and the -120 plays no part.
TEST(Font, BaseRomanShiftsHorizontalBaselines) {
  auto tables = minimalTables();
  tables["hhea"] = hheaTable(800, -200, 0);
  tables["BASE"] = baseTable(-120);
  OpenedFont f(testing::buildSfnt(tables));
  ASSERT_NE(f.font, nullptr) << std::hex << f.status;
  int32_t status = 0;
  EXPECT_EQ(f.font->baseline(&status, kRoman, 0), -120);
  EXPECT_EQ(f.font->baseline(&status, kAscenderLine, 0), 680);
  EXPECT_EQ(f.font->baseline(&status, kDescenderLine, 0), -320);
  EXPECT_EQ(f.font->baseline(&status, kRoman, 1), 200);  // no vertical axis: minus the descender
  EXPECT_EQ(f.font->baseline(&status, kAscenderLine, 1), 1000);
  EXPECT_EQ(status, 0);
}

// --- real fonts against fonttools ------------------------------------------

struct OracleData {
  uint32_t glyphs = 0, unitsPerEm = 0;
  std::map<uint32_t, uint32_t> cmap;
  std::vector<std::array<int32_t, 3>> advances, verticalAdvances, kerning;
  std::map<uint32_t, std::vector<uint16_t>> names;
};

// Parses the script's output, where each line is a letter, a space and then numbers. Returns false
// when no glyph count arrived, which is also what empty output leads to.
bool runOracle(const std::string& path, uint32_t face, OracleData* data) {
  std::string text = testing::runOracleScript("font_oracle.py", "'" + path + "' " + std::to_string(face));
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Skips the letter and the space. substr throws on a line shorter than two characters, so the
    // script must not print blank lines.
    std::istringstream fields(line.substr(2));
    int64_t a = 0, b = 0, c = 0;
    switch (line[0]) {
      case 'G': fields >> data->glyphs; break;
      case 'E': fields >> data->unitsPerEm; break;
      case 'M': fields >> a >> b; data->cmap[uint32_t(a)] = uint32_t(b); break;
      case 'A': fields >> a >> b >> c; data->advances.push_back({int32_t(a), int32_t(b), int32_t(c)}); break;
      case 'V': fields >> a >> b >> c; data->verticalAdvances.push_back({int32_t(a), int32_t(b), int32_t(c)}); break;
      case 'K': fields >> a >> b >> c; data->kerning.push_back({int32_t(a), int32_t(b), int32_t(c)}); break;
      case 'N': {
        fields >> a;
        // Units are hexadecimal and run to the end of the line, so no count is needed.
        std::string unit;
        while (fields >> unit) data->names[uint32_t(a)].push_back(uint16_t(std::stoul(unit, nullptr, 16)));
        break;
      }
    }
  }
  return data->glyphs > 0;
}

void checkAgainstOracle(const std::string& path, uint32_t face) {
  SCOPED_TRACE(path + " face " + std::to_string(face));
  Bytes bytes = testing::readFile(path);
  // This has to come before the bytes are moved into the font below. The skip, like a failed fatal
  // check, leaves only this function, so a caller that loops over files goes on to the next.
  if (bytes.empty()) GTEST_SKIP() << path << " is not installed";
  OracleData want;
  ASSERT_TRUE(runOracle(path, face, &want)) << "fonttools could not read the font";
  OpenedFont f(std::move(bytes), face);
  ASSERT_NE(f.font, nullptr) << std::hex << f.status;
  EXPECT_EQ(Font::unitsPerEm(f.font), want.unitsPerEm);
  int32_t status = 0;
  // Glyph count: `maxp` for TrueType renderers, the CharStrings INDEX for CFF ones.
  FontInstance* renderer = FontInstance::create(memory(), &status, f.font, memory(), FontInstance::kGray, 1);
  ASSERT_NE(renderer, nullptr) << std::hex << status;
  EXPECT_EQ(renderer->glyphCount(), want.glyphs);
  FontInstance::destroy(renderer);
  // One entry for each Unicode code point. Zero stands for unmapped, which is also the glyph the
  // font must give for such codes, so stray mappings are caught as well as missing ones.
  std::vector<uint32_t> expectedGlyphs(0x110000, 0);
  for (const auto& [code, glyph] : want.cmap) {
    if (code < expectedGlyphs.size()) expectedGlyphs[code] = glyph;
  }
  uint32_t mismatches = 0;
  // Every mapped code, every code of planes 0-3 and 14, and a sample of the
  // unassigned planes.
  for (uint32_t code = 0; code <= 0x10FFFF; ++code) {
    bool dense = code < 0x40000 || (code >= 0xE0000 && code < 0xF0000);
    if (!dense && expectedGlyphs[code] == 0 && code % 97 != 0) continue;
    uint32_t expected = expectedGlyphs[code];
    uint32_t got = f.font->glyphForChar(&status, code);
    // The counter moves only when the glyphs differ, since && stops early. The first five are
    // printed in full and the rest just counted, and the total is checked after the loop.
    if (got != expected && mismatches++ < 5) ADD_FAILURE() << "code " << std::hex << code << ": " << got << " != " << expected;
  }
  EXPECT_EQ(mismatches, 0u);
  for (const auto& a : want.advances) {
    ASSERT_EQ(f.font->horizontalAdvance(&status, uint32_t(a[0])), uint32_t(a[1])) << "glyph " << a[0];
    ASSERT_EQ(f.font->leftSideBearing(&status, uint32_t(a[0])), a[2]) << "glyph " << a[0];
  }
  // Shows that the script listed every glyph; a short list would make the loop above pass without
  // testing them all.
  EXPECT_EQ(want.advances.size(), want.glyphs);
  // Does nothing when the script reports no vertical metrics.
  for (const auto& v : want.verticalAdvances) {
    ASSERT_EQ(f.font->verticalAdvance(&status, uint32_t(v[0])), uint32_t(v[1])) << "glyph " << v[0];
    ASSERT_EQ(f.font->topSideBearing(&status, uint32_t(v[0])), v[2]) << "glyph " << v[0];
  }
  for (const auto& k : want.kerning) {
    int32_t value = 0, cross = 0;
    f.font->kerning(&status, uint32_t(k[0]), uint32_t(k[1]), &value, &cross);
    ASSERT_EQ(value, k[2]) << "pair " << k[0] << " " << k[1];
  }
  int32_t value = 0;
  // The cross-stream output may be null, and a pair without kerning writes 0.
  f.font->kerning(&status, 0, 0, &value, nullptr);
  EXPECT_EQ(value, 0);
  for (const auto& [id, units] : want.names) {
    // Holds one unit more than the expected name. The resize below drops it, so the two vectors
    // can be compared whole.
    std::vector<uint16_t> got(units.size() + 1);
    EXPECT_EQ(f.font->nameString(&status, id, got.data(), uint32_t(got.size())), units.size()) << "name " << id;
    got.resize(units.size());
    EXPECT_EQ(got, units) << "name " << id;
  }
  // The lookups since the renderer was made share this status, so one that left an error behind
  // fails here even if its value was right.
  EXPECT_EQ(status, 0);
}

// face picks one font of a collection, as with face 3 of the serif CJK file, and is 0 for a file
// with a single font.
struct FontFile {
  const char* path;
  uint32_t face;
};

const FontFile kSystemFonts[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 0},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf", 0},
    {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 0},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0},
    {"/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc", 3},
    {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0},
    {"/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf", 0},
    {"/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrepagella-regular.otf", 0},
};

class SystemFontOracle : public ::testing::TestWithParam<FontFile> {};

TEST_P(SystemFontOracle, MatchesFonttools) { checkAgainstOracle(GetParam().path, GetParam().face); }

// Makes a separate test of each font, so one that is not installed skips only itself.
INSTANTIATE_TEST_SUITE_P(Fonts, SystemFontOracle, ::testing::ValuesIn(kSystemFonts));

#ifdef BOOKENGINE_CORPUS_DIR
TEST(CorpusFontOracle, MatchesFonttools) {
  // Here the files share one test: a missing one marks the whole test as skipped, though the loop
  // still checks the others.
  for (const char* name : {"UbuntuMono-R.ttf", "OldStandard-Regular.otf", "NotoSansSC-Regular.subset.otf", "Ahem.ttf"}) {
    checkAgainstOracle(std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/" + name, 0);
  }
}
#endif

}  // namespace
}  // namespace mtext::cts
