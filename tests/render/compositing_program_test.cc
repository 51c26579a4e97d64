/*
 * Runs runCompositeProgram over small buffers and compares each byte with a scalar calculation
 * built on moveTowards. ScriptedCoverage feeds the program chosen coverage bytes, split into
 * empty, full and partial runs, while Memory supplies random pixels for destinations, sources and
 * shapes. Each test copies the destination before compositing, because the program writes in place
 * and the expected value depends on the old byte. The first test crosses layouts with source and
 * shape kinds; the others pin down run handling, failure on a source without outputs, the empty
 * rectangle and the level table.
 */
#include "raster/compositing_program.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../runtime/raised_code.h"
#include "composite_test_support.h"
#include "raster/pixel_stages.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace image {
namespace {

using quorrin::testing::raisedCode;

namespace imaging = quorrin::imaging;
using imaging::PixelLayout;
using imaging::PixelStage;
using imaging::RasterView;
using imaging::RowCursor;

using compositetest::moveTowards;

// A coverage given byte by byte for each row: runs of 0 are the zero
// constant, runs of 255 the unit constant, others a row of coverage bytes.
class ScriptedCoverage final : public PixelStage {
 public:
  // Needs at least one row, and rows of equal length: m_partial keeps a pointer to the buffer of
  // m_bytes, which a longer row could move. The size is read from m_rows because `rows` has
  // already been moved from.
  ScriptedCoverage(std::vector<std::vector<uint8_t>> rows, int32_t x0)
      : m_rows(std::move(rows)), m_x0(x0), m_bytes(m_rows[0].size()) {
    const int32_t width = int32_t(m_bytes.size());
    m_zero = RowCursor{imaging::zeroSample(), *imaging::zeroPlane()};
    m_full = RowCursor{imaging::fullSample(), *imaging::fullPlane()};
    // The row stride is 0 because each row is copied into this same buffer by setRow.
    m_partial = RowCursor{m_bytes.data(), RasterView{m_bytes.data(), {x0, 0, x0 + width, 1}, PixelLayout{-1, 0, 0, 1, 0, 1}}};
    // The order of the triples must match the numbers kindAt returns, as run uses them directly as
    // output indices.
    m_triples[0] = {nullptr, nullptr, &m_zero};
    m_triples[1] = {nullptr, nullptr, &m_full};
    m_triples[2] = {nullptr, nullptr, &m_partial};
    outputCount = 3;
    outputs = m_triples;
  }
  // Has to be called before the first run, since until then m_bytes holds zeros and not row 0.
  void setRow(int32_t y) override {
    m_row = y;
    // The pipeline moves on past its last row.
    if (y >= 0 && size_t(y) < m_rows.size()) m_bytes = m_rows[size_t(y)];
  }
  void nextRow() override { setRow(m_row + 1); }
  // Returns the end of the longest stretch of one kind, always at least x + 1 so that the caller
  // advances. The row {0, 128, 255, 64} splits into four runs with outputs 0, 2, 1, 2, while
  // neighbouring partial bytes share a run even when they differ. Expects x to lie inside the row.
  int32_t run(int32_t x, int32_t xLimit) override {
    const int32_t kind = kindAt(x);
    int32_t end = x + 1;
    while (end < xLimit && kindAt(end) == kind) ++end;
    currentOutput = kind;
    return end;
  }

 private:
  int32_t kindAt(int32_t x) const {
    const uint8_t v = m_bytes[size_t(x - m_x0)];
    return v == 0 ? 0 : v == 255 ? 1 : 2;
  }
  std::vector<std::vector<uint8_t>> m_rows;
  int32_t m_x0;
  int32_t m_row = 0;
  std::vector<uint8_t> m_bytes;
  RowCursor m_zero{}, m_full{}, m_partial{};
  imaging::CursorTriple m_triples[3]{};
};

// Pixel memory of `rows` rows holding `channels` interleaved bytes per
// pixel, and views of some of those channels.
struct Memory {
  // Draws from the caller's generator, so the order in which memories are built decides their
  // content; a fixed seed makes a failure repeatable.
  Memory(int32_t x0, int32_t width, int32_t rows, int32_t channels, std::mt19937& random)
      : x0(x0), width(width), channels(channels), bytes(size_t(width * rows * channels)) {
    for (uint8_t& b : bytes) b = uint8_t(random());
  }
  // The rectangle is 100 rows tall whatever the memory holds, so the composited rectangle must
  // itself stay within the allocated rows.
  RasterView view(int32_t first, int32_t count, int32_t step = 1) {
    return RasterView{bytes.data(), {x0, 0, x0 + width, 100},
                      PixelLayout{count == 1 ? -1 : count, first, step, channels, width * channels, 0}};
  }
  // x is a device coordinate starting at x0, whereas rows count from 0.
  uint8_t at(int32_t x, int32_t y, int32_t channel) const {
    return bytes[size_t(((y * width) + (x - x0)) * channels + channel)];
  }
  int32_t x0, width, channels;
  std::vector<uint8_t> bytes;
};

TEST(CompositingProgramTest, EveryLayoutCompositesByTheCoverageShapeAndSourceAlpha) {
  quorrin::AppContext& context = quorrin::defaultAppContext();
  const int32_t x0 = 5, width = 23, rows = 2;
  // Destinations: which channels of the interleaved pixel hold colour
  // (first, count, step), alpha and shape (-1: none); grey packed planes take
  // the byte kernels, the others the general one.
  struct Destination {
    const char* name;
    int32_t channels, first, count, step, alpha, shape;
  };
  const Destination destinations[] = {
      {"grey", 1, 0, 1, 1, -1, -1},       {"RGBA", 4, 0, 3, 1, 3, -1}, {"BGRA", 4, 2, 3, -1, 3, -1},
      {"ARGB", 4, 1, 3, 1, 0, -1},        {"RGB", 3, 0, 3, 1, -1, -1}, {"grey, alpha, shape", 3, 2, 1, 1, 1, 0},
  };
  enum Colour { kPerPixel, kHeld, kPerPixelWithAlpha };
  enum Shape { kNoShape, kHalf, kPerPixelShape };
  // A fixed seed gives the same bytes on each run.
  std::mt19937 random(7);
  // Coverage rows with empty, full and partial runs, the partial ones
  // including 1 and 254.
  std::vector<std::vector<uint8_t>> coverage(rows, std::vector<uint8_t>(width));
  for (auto& row : coverage) {
    // Columns repeat in sevens: two empty, two full, three random. A random byte may itself be 0
    // or 255 and then counts as empty or full.
    for (int32_t i = 0; i < width; ++i) row[size_t(i)] = i % 7 < 2 ? 0 : i % 7 < 4 ? 255 : uint8_t(random());
    // Column 21 would otherwise be empty, so 254 also lengthens the partial run that ends at
    // column 20.
    row[20] = 1, row[21] = 254;
  }
  for (const Destination& d : destinations) {
    for (Colour colourKind : {kPerPixel, kHeld, kPerPixelWithAlpha}) {
      for (Shape shapeKind : {kNoShape, kHalf, kPerPixelShape}) {
        SCOPED_TRACE(std::string(d.name) + " colour " + std::to_string(colourKind) + " shape " +
                     std::to_string(shapeKind));
        // Opened for each combination, so transient allocations do not pile up over the 54 of
        // them.
        quorrin::TransientHeapMark mark(context.transientHeap());
        Memory target(x0, width, rows, d.channels, random);
        const Memory before = target;
        RasterView colourView = target.view(d.first, d.count, d.step);
        // Where the offset is -1 these views are built but not passed on; the triple below gets a
        // null pointer instead.
        RasterView alphaView = target.view(d.alpha, 1), shapeView = target.view(d.shape, 1);
        const imaging::PlaneTriple planes{d.shape >= 0 ? &shapeView : nullptr, d.alpha >= 0 ? &alphaView : nullptr,
                                          &colourView};

        // Sources: colour samples 0..count-1 and a source alpha at `count`.
        Memory source(x0, width, rows, d.count + 1, random);
        RasterView sourceColour = source.view(0, d.count), sourceAlpha = source.view(d.count, 1);
        const uint8_t held[3] = {200, 17, 99};
        // Constant full planes for shape and alpha mean that this source takes nothing off the
        // weight.
        imaging::RasterPlanesStage perPixel({imaging::fullPlane(), imaging::fullPlane(), &sourceColour});
        imaging::RasterPlanesStage withAlpha({imaging::fullPlane(), &sourceAlpha, &sourceColour});
        // Reads only the first d.count held bytes, so the grey layouts use 200 alone.
        imaging::SolidColorSource heldColour(held, d.count);
        PixelStage* colour = colourKind == kPerPixel ? static_cast<PixelStage*>(&perPixel)
                             : colourKind == kHeld   ? static_cast<PixelStage*>(&heldColour)
                                                     : static_cast<PixelStage*>(&withAlpha);
        Memory shapeMemory(x0, width, rows, 1, random);
        RasterView shapeAlpha = shapeMemory.view(0, 1);
        // Carries its values in the alpha plane and has no colour, since a shape only scales the
        // weight.
        imaging::RasterPlanesStage perPixelShape({imaging::fullPlane(), &shapeAlpha, nullptr});
        const uint8_t none = 0;
        imaging::SolidColorSource half(&none, 1, 128);
        PixelStage* shape = shapeKind == kNoShape ? nullptr : shapeKind == kHalf ? static_cast<PixelStage*>(&half)
                                                                                  : &perPixelShape;
        ScriptedCoverage cover(coverage, x0);
        runCompositeProgram(context, {x0, 0, x0 + width, rows}, nullptr,
                            CompositeInputs{planes, &cover, shape, colour, nullptr, nullptr});

        for (int32_t y = 0; y < rows; ++y) {
          for (int32_t x = x0; x < x0 + width; ++x) {
            // Weight 255 returns the coverage byte unchanged. The factors then follow in a fixed
            // order, coverage, shape, source alpha, with rounding to a byte after each. Grouping
            // them differently can change the result: coverage 1 with 128 and 128 stays 1 step by
            // step, but 128 by 128 is 64, and 1 by 64 rounds to 0.
            int w = moveTowards(0, coverage[size_t(y)][size_t(x - x0)], 255);
            if (shapeKind == kHalf) w = moveTowards(0, w, 128);
            if (shapeKind == kPerPixelShape) w = moveTowards(0, w, shapeMemory.at(x, y, 0));
            if (colourKind == kPerPixelWithAlpha) w = moveTowards(0, w, source.at(x, y, d.count));
            for (int32_t c = 0; c < d.count; ++c) {
              const int32_t at = d.first + c * d.step;
              const int s = colourKind == kHeld ? held[c] : source.at(x, y, c);
              ASSERT_EQ(target.at(x, y, at), moveTowards(before.at(x, y, at), s, w)) << x << "," << y << " c" << c;
            }
            // Alpha and shape move towards 255 by the same weight as the colour, even where the
            // source's own alpha has reduced it.
            for (int32_t at : {d.alpha, d.shape}) {
              if (at < 0) continue;
              ASSERT_EQ(target.at(x, y, at), moveTowards(before.at(x, y, at), 255, w)) << x << "," << y;
            }
          }
        }
      }
    }
  }
}

TEST(CompositingProgramTest, RunsWithoutCoverageKeepTheDestinationAndFullRunsCopyTheSource) {
  quorrin::AppContext& context = quorrin::defaultAppContext();
  quorrin::TransientHeapMark mark(context.transientHeap());
  std::mt19937 random(3);
  const int32_t width = 6;
  Memory target(0, width, 1, 4, random);
  const Memory before = target;
  RasterView colourView = target.view(0, 3), alphaView = target.view(3, 1);
  Memory source(0, width, 1, 3, random);
  RasterView sourceColour = source.view(0, 3);
  imaging::RasterPlanesStage rgb({imaging::fullPlane(), imaging::fullPlane(), &sourceColour});
  // Columns 2 to 4 are fully covered and the rest are empty, so each byte must be either an exact
  // copy of the source or untouched, with no rounding in between.
  ScriptedCoverage cover({{0, 0, 255, 255, 255, 0}}, 0);
  runCompositeProgram(context, {0, 0, width, 1}, nullptr,
                      CompositeInputs{{nullptr, &alphaView, &colourView}, &cover, nullptr, &rgb, nullptr, nullptr});
  for (int32_t x = 0; x < width; ++x) {
    const bool covered = x >= 2 && x <= 4;
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(target.at(x, 0, c), covered ? source.at(x, 0, c) : before.at(x, 0, c));
    EXPECT_EQ(target.at(x, 0, 3), covered ? 255 : before.at(x, 0, 3));
  }

  // A source without outputs cannot be composited.
  imaging::RasterPlanesStage noCases({nullptr, nullptr, nullptr});
  // Set after construction so that it replaces whatever count the constructor chose.
  noCases.outputCount = 0;
  EXPECT_EQ(raisedCode([&] {
              runCompositeProgram(context, {0, 0, width, 1}, nullptr,
                                  CompositeInputs{{nullptr, &alphaView, &colourView}, &cover, nullptr, &noCases,
                                                  nullptr, nullptr});
            }),
            quorrin::kMalformedData);

  // An empty rectangle writes nothing.
  const Memory painted = target;
  // Full coverage in each column, so only the empty x range from 3 to 3 can keep the bytes as they
  // are.
  ScriptedCoverage all({std::vector<uint8_t>(width, 255)}, 0);
  runCompositeProgram(context, {3, 0, 3, 1}, nullptr,
                      CompositeInputs{{nullptr, &alphaView, &colourView}, &all, nullptr, &rgb, nullptr, nullptr});
  EXPECT_EQ(target.bytes, painted.bytes);
}

TEST(CompositingProgramTest, TheBlendFormMapsPartlyCoveredColourThroughTheLevelTable) {
  quorrin::AppContext& context = quorrin::defaultAppContext();
  quorrin::TransientHeapMark mark(context.transientHeap());
  uint8_t table[256];
  // An inverting table makes each wrong lookup visible: the kept 10 would turn into 245 and the
  // fully covered 250 into 5.
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
  std::vector<uint8_t> grey = {10, 10, 10, 10};
  RasterView view{grey.data(), {0, 0, 4, 1}, PixelLayout{-1, 0, 1, 1, 4, 0}};
  const uint8_t white = 250;
  imaging::SolidColorSource colour(&white, 1);
  // Column by column: 0 keeps 10; 128 blends 10 and 250 to 130, which the table turns into 125;
  // 255 stores 250 directly; 64 blends to 70, which becomes 185.
  ScriptedCoverage cover({{0, 128, 255, 64}}, 0);
  runCompositeProgram(context, {0, 0, 4, 1}, nullptr,
                      CompositeInputs{{nullptr, nullptr, &view}, &cover, nullptr, &colour, nullptr, table});
  // No coverage keeps 10, full coverage takes the colour itself, partial
  // coverage the table's entry for the blended value.
  EXPECT_EQ(grey, (std::vector<uint8_t>{10, uint8_t(255 - moveTowards(10, 250, 128)), 250,
                                        uint8_t(255 - moveTowards(10, 250, 64))}));
}

}  // namespace
}  // namespace image
