#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../test_io.h"
#include "font_test_support.h"
#include "fonts/sfnt_font_program.h"
#include "raster/path.h"

namespace quorrin::fonts {
namespace {

using testing::normalised;
using testing::Outline;
using testing::pathOutline;
using testing::readFile;
using testing::scaled;

// FreeType's hinted outlines (the font's own instructions) at `ppem` with
// interpreter `version`, in em units.
std::vector<std::pair<int, Outline>> hintedOracle(const std::string& font, int ppem, int first,
                                                  int count, int version) {
  // The same text format as the unhinted oracle: reuse its reader through a
  // temporary file of the script's output.
  const std::string text =
      testing::runScript("hinted_oracle.py", "'" + font + "' " + std::to_string(ppem) + " " +
                                                 std::to_string(first) + " " +
                                                 std::to_string(count) + " " +
                                                 std::to_string(version));
  return testing::parseOutlines(text);
}

// The largest coordinate difference of two outlines with the same contours
// and points beyond what the engine's integer arithmetic on 26.6 values
// gives when it raises quadratic segments to cubic ones (a 64th of a pixel
// on implied on-curve midpoints, two on cubic controls); infinity when their
// structure differs.
double deviation(const Outline& want, const Outline& got) {
  const Outline a = normalised(want, 1e-6), b = normalised(got, 1e-6);
  if (a.size() != b.size()) return std::numeric_limits<double>::infinity();
  double worst = 0;
  for (size_t c = 0; c < a.size(); ++c) {
    if (a[c].size() != b[c].size()) return std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < a[c].size(); ++i) {
      const double d = std::max(std::fabs(a[c][i].x - b[c][i].x), std::fabs(a[c][i].y - b[c][i].y));
      worst = std::max(worst, std::max(0.0, d - (a[c][i].on ? 1.0 : 2.0) / 64));
    }
  }
  return worst;
}

// The offset of the table directory record of `tag` in sfnt `bytes`, or 0
// when the font has no such table.
size_t tableRecord(const std::vector<uint8_t>& bytes, uint32_t tag) {
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]); };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  for (uint32_t i = 0; i < u16(4); ++i) {
    const size_t record = 12 + 16 * size_t{i};
    if (u32(record) == tag) return record;
  }
  return 0;
}

constexpr uint32_t kFpgmTag = 0x6670676D;  // 'fpgm'
constexpr uint32_t kPrepTag = 0x70726570;  // 'prep'

using SfntHintingTest = testing::FontTest;

// Hinted outlines of real fonts against FreeType's classic interpreter at
// the same hinting size. A glyph agrees when every point lies within what
// the engine's integer degree elevation allows; the figures (hinting-space
// pixels) are printed per font and size, and each case asks for the share
// of agreeing glyphs measured here.
TEST_F(SfntHintingTest, ClassicHintingMatchesFreeType) {
  struct Case {
    std::string font;
    int first, count;
    std::vector<int> sizes;  // requested pixels per em; hinted at four times
    double share;            // of the glyphs that must agree
    double bound;            // pixels no glyph may differ by
  };
  const std::vector<Case> cases = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1, 300, {3, 6, 12}, 0.88, 0.1},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 1, 150, {4}, 0.85, 2.0},
      {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 1, 200, {3, 12}, 0.8, 1.0},
      {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf", 1, 150, {4}, 0.75, 1.0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = readFile(c.font);
    if (bytes.empty()) continue;
    auto program = openSfnt(bytes);
    for (int ppem : c.sizes) {
      auto glyphs = hintedOracle(c.font, 4 * ppem, c.first, c.count, 35);
      ASSERT_FALSE(glyphs.empty()) << c.font;
      int exact = 0, compared = 0, bins[4] = {};  // agree, 1/64, 1 px, more
      double worst = 0;
      int worstGlyph = -1;
      for (const auto& [glyph, want] : glyphs) {
        const double d = deviation(scaled(want, 4.0 * ppem),
                                   engineOutline(*program, glyph, static_cast<float>(ppem), true));
        ++compared;
        if (d <= 1e-6) ++exact;
        bins[d <= 1e-6 ? 0 : d <= 1.0 / 64 + 1e-6 ? 1 : d <= 1 ? 2 : 3]++;
        if (d > worst) {
          worst = d;
          worstGlyph = glyph;
        }
      }
      std::printf("hinted %s at %d ppem: %d of %d glyphs agree; beyond: %d within 1/64 px, "
                  "%d within 1 px, %d more; worst %.4f px (glyph %d)\n",
                  c.font.c_str(), 4 * ppem, bins[0], compared, bins[1], bins[2], bins[3], worst,
                  worstGlyph);
      EXPECT_GE(exact, c.share * compared) << c.font << " at " << 4 * ppem << " ppem";
      EXPECT_LE(worst, c.bound) << c.font << " at " << 4 * ppem << " ppem, glyph " << worstGlyph;
    }
  }
}

// A font whose control value program fails (opcode 0x7B) draws its glyphs
// unhinted: the same outlines as with grid fitting turned off by the
// program, and not those of the intact font.
TEST_F(SfntHintingTest, FailingProgramsFallBackToUnhinted) {
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::vector<uint8_t> intact = readFile(font);
  if (intact.empty()) return;
  auto patched = [&](std::vector<uint8_t> program) {
    std::vector<uint8_t> bytes = intact;
    const size_t record = tableRecord(bytes, kPrepTag);
    const size_t offset = static_cast<size_t>(bytes[record + 8]) << 24 |
                          static_cast<size_t>(bytes[record + 9]) << 16 |
                          static_cast<size_t>(bytes[record + 10]) << 8 | bytes[record + 11];
    std::copy(program.begin(), program.end(), bytes.begin() + static_cast<long>(offset));
    return bytes;
  };
  const std::vector<uint8_t> failing = patched({0x7B});
  const std::vector<uint8_t> off = patched({0xB1, 1, 1, 0x8E, 0xB8, 0x7F, 0xFF, 0x1C});
  RCPtr<BlockSource> sources[3];
  RCPtr<SfntFontProgram> programs[3];
  const std::vector<uint8_t>* fonts[3] = {&intact, &failing, &off};
  for (int i = 0; i < 3; ++i) {
    programs[i] = openSfnt(*fonts[i]);
    sources[i] = source;
  }
  int differ = 0;
  for (int glyph : {36, 43, 68, 82, 193}) {
    const Outline hinted = engineOutline(*programs[0], glyph, 3, true);
    const Outline fallback = engineOutline(*programs[1], glyph, 3, true);
    const Outline unhinted = engineOutline(*programs[2], glyph, 3, true);
    EXPECT_EQ(deviation(unhinted, fallback), 0) << glyph;
    if (deviation(hinted, fallback) > 0.1) ++differ;
  }
  EXPECT_GE(differ, 4);
}

// A directory entry whose length runs far past the end of the data (here
// the font program's, claiming 4 GiB) is cut at the end of the font: the
// glyph is still drawn, without allocating or reading bytes that are not
// there.
TEST_F(SfntHintingTest, TableLengthPastTheEndIsCut) {
  std::vector<uint8_t> bytes = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (bytes.empty()) return;
  const size_t record = tableRecord(bytes, kFpgmTag);
  ASSERT_NE(record, 0u);
  std::fill(bytes.begin() + static_cast<long>(record) + 12,
            bytes.begin() + static_cast<long>(record) + 16, 0xFF);
  RCPtr<SfntFontProgram> program = openSfnt(bytes);
  EXPECT_FALSE(engineOutline(*program, 36, 3, true).empty());
}

// Composites that place a hinted glyph under a scaling, stretching or
// rotating component transform (fonts made from DejaVu Sans and Liberation
// Sans by scaled_composites.py) against FreeType's classic interpreter: the
// component is hinted at the size and then transformed (drawn unhinted,
// its points lie up to half a pixel off).
TEST_F(SfntHintingTest, ScaledComponentsMatchFreeType) {
  for (const std::string source : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"}) {
    if (readFile(source).empty()) continue;
    const std::string font = testio::scratchPath("scaled_composites.ttf");
    const std::string made =
        testing::runScript("scaled_composites.py", "'" + source + "' '" + font + "'");
    ASSERT_FALSE(made.empty()) << source;
    const int first = std::atoi(made.c_str());
    const std::vector<uint8_t> bytes = readFile(font);
    ASSERT_FALSE(bytes.empty());
    auto program = openSfnt(bytes);
    for (int ppem : {3, 6, 12}) {
      auto glyphs = hintedOracle(font, 4 * ppem, first, 5, 35);
      ASSERT_EQ(glyphs.size(), 5u);
      for (const auto& [glyph, want] : glyphs) {
        const double d = deviation(scaled(want, 4.0 * ppem),
                                   engineOutline(*program, glyph, static_cast<float>(ppem), true));
        std::printf("scaled component glyph %d of %s at %d ppem: %.4f px\n", glyph,
                    source.c_str(), 4 * ppem, d);
        EXPECT_LE(d, 0.1) << source << " glyph " << glyph << " at " << 4 * ppem << " ppem";
      }
    }
    std::remove(font.c_str());
  }
}

// The entry of the cache that holds a program: the first hinting set-up is
// charged as its cost (once), and every glyph call brings its size and the
// context's cached totals up to the program's footprint, which the set-up
// grew by the interpreter's arrays.
TEST_F(SfntHintingTest, OwningCacheEntryIsCharged) {
  const std::vector<uint8_t> bytes = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (bytes.empty()) return;
  auto program = openSfnt(bytes);
  CacheAccounting& caches = context.caches();
  CacheEntry entry;
  entry.entrySize = 100;
  caches.charge(entry);
  const uint32_t before = caches.cachedBytes();
  const size_t unprepared = program->getMemoryFootprint();
  program->setAccountingEntry(&entry);
  (void)engineOutline(*program, 36, 12, true);
  const int64_t cost = entry.cost;
  EXPECT_GT(cost, 0);
  EXPECT_GT(program->getMemoryFootprint(), unprepared);
  EXPECT_EQ(entry.entrySize, program->getMemoryFootprint());
  EXPECT_EQ(caches.cachedBytes(), before - 100 + entry.entrySize);
  EXPECT_GE(caches.peakCachedBytes(), caches.cachedBytes());
  (void)engineOutline(*program, 68, 24, true);
  EXPECT_EQ(entry.cost, cost);
  EXPECT_EQ(entry.entrySize, program->getMemoryFootprint());
  EXPECT_EQ(caches.cachedBytes(), before - 100 + entry.entrySize);
  program->setAccountingEntry(nullptr);
  caches.discharge(entry);
}

// The subpixel compatibility mode with a three times oversampled x axis
// against FreeType's subpixel interpreter (the engine hands x back three
// times wider). Both hint y to whole pixels, but each neutralises its own
// set of whole-pixel effects, and x is hinted on the engine's sixteen times
// finer grid where FreeType mostly ignores x moves: the shares and bounds
// are the measured ones.
TEST_F(SfntHintingTest, CompatibilityModeMatchesFreeTypeSubpixelHinting) {
  struct Case {
    std::string font;
    int first, count;
    int ppem;
    double share;  // of the glyphs whose y must agree
  };
  const Case cases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1, 200, 3, 0.6},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1, 200, 6, 0.75},
      {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 1, 200, 4, 0.85},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = readFile(c.font);
    if (bytes.empty()) continue;
    auto program = openSfnt(bytes);
    program->setCompatibilityMode(7, 3, 1);
    auto glyphs = hintedOracle(c.font, 4 * c.ppem, c.first, c.count, 40);
    ASSERT_FALSE(glyphs.empty()) << c.font;
    int yAgree = 0, compared = 0;
    double worstX = 0, worstY = 0;
    int worstGlyph = -1;
    for (const auto& [glyph, want] : glyphs) {
      Outline got = engineOutline(*program, glyph, static_cast<float>(c.ppem), true);
      const Outline a = normalised(scaled(want, 4.0 * c.ppem), 1e-6), b = normalised(got, 1e-6);
      ++compared;
      if (a.size() != b.size()) continue;
      double dx = 0, dy = 0;
      bool same = true;
      for (size_t k = 0; k < a.size() && same; ++k) {
        same = a[k].size() == b[k].size();
        for (size_t i = 0; same && i < a[k].size(); ++i) {
          const double slack = (a[k][i].on ? 1.0 : 2.0) / 64;
          dx = std::max(dx, std::fabs(a[k][i].x - b[k][i].x / 3) - slack);
          dy = std::max(dy, std::fabs(a[k][i].y - b[k][i].y) - slack);
        }
      }
      if (!same) continue;
      if (dy <= 1e-6) ++yAgree;
      if (dx > worstX) {
        worstX = dx;
        worstGlyph = glyph;
      }
      worstY = std::max(worstY, dy);
    }
    std::printf("subpixel %s at %d ppem: y agrees for %d of %d glyphs (worst %.4f px); "
                "x within %.4f px (glyph %d)\n",
                c.font.c_str(), 4 * c.ppem, yAgree, compared, worstY, worstX, worstGlyph);
    EXPECT_GE(yAgree, c.share * compared) << c.font;
    EXPECT_LE(worstY, 1.5) << c.font;
    EXPECT_LE(worstX, 1.5) << c.font;
  }
}

}  // namespace
}  // namespace quorrin::fonts
