#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "font_test_support.h"
#include "fonts/sfnt_font_program.h"
#include "raster/path.h"

namespace quorrin::fonts {
namespace {

using testing::FontTest;
using testing::raisedCode;
using testing::readFile;
using testing::runScript;

class SfntProgramTest : public FontTest {
 protected:
};

TEST_F(SfntProgramTest, NamesAndCodeMapMatchFonttools) {
  for (const char* font : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf"}) {
    SCOPED_TRACE(font);
    std::vector<uint8_t> bytes = readFile(font);
    if (bytes.empty()) continue;
    std::istringstream oracle(runScript("sfnt_tables_oracle.py", std::string("'") + font + "'"));
    std::string line;
    std::getline(oracle, line);
    ASSERT_EQ(line, "names");
    auto program = openSfnt(bytes);
    TransientHeapMark mark(context.transientHeap());
    const char* const* names = program->getGlyphNames();
    ASSERT_NE(names, nullptr);
    uint32_t glyph = 0;
    while (std::getline(oracle, line) && line != "codes") {
      ASSERT_LT(glyph, program->getGlyphCount());
      // The engine names three standard Macintosh glyphs by their code.
      // fonttools tells repeated names apart with a "#n" suffix.
      if (size_t hash = line.find('#'); hash != std::string::npos && hash > 0) line.resize(hash);
      if (line == ".null") line = "uni0000";
      if (line == "nonmarkingreturn") line = "uni000D";
      if (line == "nonbreakingspace") line = "uni00A0";
      EXPECT_STREQ(names[glyph], line.c_str()) << glyph;
      ++glyph;
    }
    EXPECT_EQ(glyph, program->getGlyphCount());
    const uint16_t* codes = program->getCodeToGlyphTable(3, false, nullptr);
    for (int code = 0; code < 256 && std::getline(oracle, line); ++code) {
      EXPECT_EQ(codes[code], std::stoi(line)) << code;
    }
    EXPECT_TRUE(program->hasBuiltinCodeMap());
    EXPECT_EQ(program->getProgramKind(), kProgramSfnt);
  }
}

// A minimal sfnt: the tables given, in order, each padded to 4 bytes.
std::vector<uint8_t> sfnt(const std::vector<std::pair<std::string, std::string>>& tables) {
  std::string out;
  auto u16 = [&](uint32_t v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
  };
  auto u32 = [&](uint32_t v) {
    u16(v >> 16);
    u16(v & 0xffff);
  };
  u32(0x00010000);
  u16(static_cast<uint32_t>(tables.size()));
  u16(0), u16(0), u16(0);
  uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
  for (const auto& [tag, data] : tables) {
    out += tag;
    u32(0);
    u32(offset);
    u32(static_cast<uint32_t>(data.size()));
    offset += (static_cast<uint32_t>(data.size()) + 3) & ~3u;
  }
  for (const auto& [tag, data] : tables) {
    out += data;
    out.append((4 - data.size() % 4) % 4, '\0');
  }
  return std::vector<uint8_t>(out.begin(), out.end());
}

std::string head(uint32_t magic, uint32_t unitsPerEm) {
  std::string h(54, '\0');
  h[12] = static_cast<char>(magic >> 24), h[13] = static_cast<char>(magic >> 16);
  h[14] = static_cast<char>(magic >> 8), h[15] = static_cast<char>(magic);
  h[18] = static_cast<char>(unitsPerEm >> 8), h[19] = static_cast<char>(unitsPerEm);
  return h;
}

std::string maxp(uint32_t version, uint32_t glyphs) {
  std::string m(32, '\0');
  m[0] = static_cast<char>(version >> 24), m[1] = static_cast<char>(version >> 16);
  m[4] = static_cast<char>(glyphs >> 8), m[5] = static_cast<char>(glyphs);
  return m;
}

std::string post(uint32_t version) {
  std::string p(32, '\0');
  p[0] = static_cast<char>(version >> 24), p[1] = static_cast<char>(version >> 16);
  return p;
}

TEST_F(SfntProgramTest, HeaderFaults) {
  const uint32_t kMagic = 0x5F0F3CF5;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> tables;
    int code;
  };
  const Case cases[] = {
      {"no 'head'", {{"maxp", maxp(0x00010000, 3)}}, kMalformedData},
      {"unitsPerEm 0", {{"head", head(kMagic, 0)}, {"maxp", maxp(0x00010000, 3)}}, kMalformedData},
      {"CFF-style 'maxp'", {{"head", head(kMagic, 1000)}, {"maxp", maxp(0x00005000, 3)}},
       kMalformedData},
      {"no glyphs", {{"head", head(kMagic, 1000)}, {"maxp", maxp(0x00010000, 0)}}, kMalformedData},
      // Without the magic number the rest of 'head' is not read: the font
      // loads, draws nothing and divides by nothing.
      {"no magic", {{"head", head(0, 0)}, {"maxp", maxp(0x00010000, 3)}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = sfnt(c.tables);
    EXPECT_EQ(raisedCode([&] {
                auto program = openSfnt(bytes);
                EXPECT_FALSE(program->hasBuiltinCodeMap());
                EXPECT_TRUE(std::isfinite(program->getFontMatrix().a));
                TransientHeapMark mark(context.transientHeap());
                imaging::Path path(context.transientHeap());
                imaging::Matrix residual;
                program->getGlyphOutline(path, residual, 1, imaging::Matrix{0.012f, 0, 0, 0.012f, 0, 0});
                EXPECT_EQ(path.count(), 0);
              }),
              c.code);
  }
}

TEST_F(SfntProgramTest, PostTableVersions) {
  const uint32_t kMagic = 0x5F0F3CF5;
  auto names = [&](uint32_t version, uint32_t glyphs) -> const char* {
    std::vector<uint8_t> bytes = sfnt({{"head", head(kMagic, 1000)},
                                       {"maxp", maxp(0x00010000, glyphs)},
                                       {"post", post(version)}});
    auto program = openSfnt(bytes);
    const char* const* all = program->getGlyphNames();
    return all == nullptr ? "null" : all[1];
  };
  EXPECT_STREQ(names(0x00010000, 258), "uni0000");
  EXPECT_EQ(raisedCode([&] { (void)names(0x00010000, 259); }), kMalformedData);
  EXPECT_STREQ(names(0x00030000, 10), "null");
}

std::string be16(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += {static_cast<char>(v >> 8), static_cast<char>(v)};
  return out;
}

// A font whose glyph 1 is the square (100, 0) - (600, 700) of four on-curve
// points (34 bytes), with `loca` in the short format and one long metric
// record.
std::vector<uint8_t> squareFont(const std::string& loca) {
  const uint32_t kMagic = 0x5F0F3CF5;
  std::string hhea(36, '\0');
  hhea[35] = 1;  // one long record
  std::string square = be16({1, 100, 0, 600, 700, 3, 0}) + std::string(4, '\x01') +
                       be16({100, 0, 500, 0}) + be16({0, 700, 0, -700});
  return sfnt({{"head", head(kMagic, 1000)},
               {"hhea", hhea},
               {"maxp", be16({1, 0, 3, 4, 1}) + std::string(22, '\0')},
               {"loca", loca},
               {"glyf", square},
               {"hmtx", be16({500, 20})}});  // last: nothing follows
}

// Embedded subsets may end 'hmtx' after the long records, without the
// bearings of the glyphs past them: those read as 0 (the bytes past the
// table belong to the next table, or lie past the file).
TEST_F(SfntProgramTest, BearingsCutFromMetricsReadAsZero) {
  const std::vector<uint8_t> bytes = squareFont(be16({0, 0, 17, 17}));
  auto program = openSfnt(bytes);
  for (uint32_t glyph : {1u, 2u}) {
    SCOPED_TRACE(glyph);
    TransientHeapMark mark(context.transientHeap());
    imaging::Path path(context.transientHeap());
    imaging::Matrix residual;
    EXPECT_EQ(raisedCode([&] {
                program->getGlyphOutline(path, residual, glyph, imaging::Matrix{0.012f, 0, 0, 0.012f, 0, 0});
              }),
              -1);
    // The square: a move, four lines; the empty glyph: its start alone.
    EXPECT_EQ(path.count() > 1, glyph == 1) << path.count();
  }
}

// A glyph's points are read from its own bytes: a 'loca' entry that ends the
// square 4 bytes early (the rest given to glyph 2) is malformed data, not a
// square drawn with glyph 2's bytes.
TEST_F(SfntProgramTest, GlyphPointsStayInsideTheGlyph) {
  const struct {
    const char* what;
    std::string loca;
    int code;
  } cases[] = {
      {"whole glyph", be16({0, 0, 17, 17}), -1},
      {"glyph cut by its location", be16({0, 0, 15, 17}), kMalformedData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = squareFont(c.loca);  // the source reads it in place
    auto program = openSfnt(bytes);
    TransientHeapMark mark(context.transientHeap());
    imaging::Path path(context.transientHeap());
    imaging::Matrix residual;
    EXPECT_EQ(raisedCode([&] {
                program->getGlyphOutline(path, residual, 1, imaging::Matrix{0.012f, 0, 0, 0.012f, 0, 0});
              }),
              c.code);
  }
}

TEST_F(SfntProgramTest, SubpixelSteps) {
  std::vector<uint8_t> bytes = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (bytes.empty()) GTEST_SKIP();
  auto program = openSfnt(bytes);
  const std::pair<imaging::Matrix, SubpixelSteps> cases[] = {
      {{10, 0, 0, 10, 0, 0}, {4, 1}},
      {{0, 30, -30, 0, 0, 0}, {1, 2}},
      {{0.7f, 0.7f, -0.7f, 0.7f, 0, 0}, {1, 1}},
      {{40, 0, 0, 40, 0, 0}, {1, 1}},
  };
  for (const auto& [m, want] : cases) EXPECT_EQ(program->getSubpixelSteps(m), want);
}

}  // namespace
}  // namespace quorrin::fonts
