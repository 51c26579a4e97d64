/*
 * Checks how a region of horizontal bands is built from rows of spans and then painted. Rows are
 * added from top to bottom: equal neighbours extend the last band, and rows without visible spans
 * become an empty band once a first band exists. Painting shifts the region by an origin, cuts the
 * spans and calls the painter span by span, so a recording painter is enough to compare
 * coordinates.
 */
#include "raster/band_region.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

using RasterBandRegionTest = RasterTest;

// Ignores the pixel pointer, so the contents of the row buffer play no part in the results.
class RecordingPainter final : public BandPainter {
 public:
  void paintSpan(int32_t x0, int32_t x1, int32_t row, uint8_t*) override { spans.emplace_back(x0, x1, row); }
  std::vector<std::tuple<int32_t, int32_t, int32_t>> spans;
};

TEST_F(RasterBandRegionTest, EqualRowsMergeAndGapsGetEmptyBands) {
  SpanList spans(heap);
  spans.append(2, 6, true);
  BandRegion merged(context);
  merged.addRows(0, 1, spans);
  merged.addRows(1, 2, spans);
  ASSERT_EQ(merged.bandCount(), 1);
  EXPECT_EQ(merged.band(0).y1, 2);

  SpanList invisible(heap);
  // Neither span covers anything: the first is not visible and the second is empty.
  invisible.append(0, 9, false);
  invisible.append(4, 4, true);
  BandRegion gapped(context);
  gapped.addRows(0, 1, invisible);  // no band yet, no gap either
  EXPECT_EQ(gapped.bandCount(), 0);
  gapped.addRows(0, 1, spans);
  gapped.addRows(1, 3, invisible);
  gapped.addRows(3, 4, spans);
  ASSERT_EQ(gapped.bandCount(), 3);
  EXPECT_EQ(gapped.band(1).y0, 1);
  EXPECT_EQ(gapped.band(1).y1, 3);
  EXPECT_EQ(gapped.band(1).spans->count(), 0);
  EXPECT_EQ(gapped.band(2).y0, 3);
  EXPECT_EQ(raisedCode([&] { (void)gapped.band(3); }), kMalformedData);
}

TEST_F(RasterBandRegionTest, PaintingShiftsAndClamps) {
  SpanList a(heap);
  a.append(0, 3, true);
  a.append(5, 8, true);
  SpanList b(heap);
  b.append(1, 2, true);
  b.append(4, 9, false);
  BandRegion region(context);
  // Alternating the lists keeps neighbouring rows different, so none of them merge.
  for (int32_t y = 0; y < 12; ++y) region.addRows(y, y + 1, y % 2 == 0 ? a : b);  // 12 bands, two chunks
  EXPECT_EQ(region.bandCount(), 12);
  RecordingPainter painter;
  std::vector<uint8_t> rows(64);
  // The origin pushes region rows 0..2 to device rows -2..0: painting starts at row 0.
  region.paint(-1, -2, IntRect{0, 0, 10, 5}, painter, 6, rows.data(), 4);
  // Columns move left by one: span 0..3 becomes -1..2 and is cut to 0..2, and 5..8 becomes 4..7
  // and is cut to 4..6. The rectangle counts in region rows, so the last row painted is region row
  // 4, at device row 2.
  const std::vector<std::tuple<int32_t, int32_t, int32_t>> want = {
      {0, 2, 0}, {4, 6, 0},  // row 0 shows region row 2 (spans a), cut to columns 0..6
      {0, 1, 1},             // region row 3 (spans b)
      {0, 2, 2}, {4, 6, 2}};
  EXPECT_EQ(painter.spans, want);
}

}  // namespace
}  // namespace quorrin::imaging
