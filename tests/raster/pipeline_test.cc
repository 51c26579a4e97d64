/*
 * Checks which bytes, runs and row calls come out of RasterPipeline::run when a pixel stage paints
 * a rectangle through an optional clip into shape, alpha and colour planes. Expected images are
 * built pixel by pixel from half-open rectangles and compared with the painted buffers, bytes that
 * must stay untouched included. A recording stage notes the spans and rows it is asked for, so
 * that clip cutting and row stepping show apart from pixel values. The clip walker, the transfer
 * choice and the rectangle switch are also called directly; the walker and the switch are given
 * their row by setRow before the first span.
 */
#include "raster/raster_pipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raster/clip_region.h"
#include "raster/pixel_stages.h"
#include "raster/plane_transfer.h"
#include "raster/surface.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

using RasterPipelineTest = RasterTest;

// Union of two rectangles: a region kept row by row.
ClipRegion twoRects(const IntRect& a, const IntRect& b) {
  return ClipRegion::combine(ClipRegion::kUnion, ClipRegion(a), ClipRegion(b));
}

bool inside(const IntRect& r, int32_t x, int32_t y) {
  // Half-open on both axes, so a rectangle with x0 == x1 or y0 == y1 holds no pixel.
  return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

// Paints a solid colour through a two-rectangle clip into a surface of every
// accepted layout and compares every byte (padding included) with the image
// built from the layout string.
TEST_F(RasterPipelineTest, SolidClippedFillsIntoEveryLayout) {
  const int32_t codes[] = {kFormatL,    kFormatRGB,  kFormatBGR,  kFormatARGB,
                           kFormatABGR, kFormatRGBA, kFormatBGRA, kFormatXRGB,
                           kFormatXBGR, kFormatRGBX, kFormatBGRX};
  // The area cuts both rectangles, which share pixel (3, 2). Row 1 is painted over x 1..3 from r1
  // alone, row 2 over 1..6 from both, rows 3 and 4 over 3..6 from r2 alone.
  const IntRect area{1, 1, 8, 5};
  const IntRect r1{0, 0, 4, 3};
  const IntRect r2{3, 2, 7, 6};
  for (uint8_t alpha : {uint8_t{255}, uint8_t{128}}) {
    for (int32_t code : codes) {
      const std::string layout = channelFormatString(code);
      SCOPED_TRACE(layout + " alpha " + std::to_string(alpha));
      const int32_t bpp = static_cast<int32_t>(layout.size());
      const int32_t width = 9;
      const int32_t height = 6;
      // Three bytes beyond the last pixel of each row, so an RGB row takes 9 * 3 + 3 = 30 bytes
      // and a write past the row's end changes padding.
      const int32_t stride = width * bpp + 3;
      std::vector<uint8_t> pixels(static_cast<size_t>(stride * height), 0x11);
      Surface surface(context, code, pixels.data(), stride, RasterBounds{0, 0, 0, height, 0, width}, false, false);
      const uint8_t rgb[3] = {10, 20, 30};
      const uint8_t gray = 40;
      SolidColorSource source(layout == "L" ? &gray : rgb, layout == "L" ? 1 : 3, alpha);
      ClipRegion clip = twoRects(r1, r2);
      RasterPipeline::run(context, area, surface.planes(), &clip, source);

      std::vector<uint8_t> want(pixels.size(), 0x11);
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
          bool painted = inside(area, x, y) && (inside(r1, x, y) || inside(r2, x, y));
          if (!painted) continue;
          for (int32_t i = 0; i < bpp; ++i) {
            uint8_t& b = want[static_cast<size_t>(y * stride + x * bpp + i)];
            switch (layout[static_cast<size_t>(i)]) {
              case 'R': b = 10; break;
              case 'G': b = 20; break;
              case 'B': b = 30; break;
              case 'L': b = 40; break;
              // Colour bytes are expected as given at alpha 128 too: the alpha is stored beside
              // them and neither scales nor blends them.
              case 'A': b = alpha; break;
              // An X byte is not written and keeps 0x11.
              default: break;
            }
          }
          // A layout without an A byte keeps its alpha in a plane of its own, with rows of width
          // bytes and no padding.
          if (!surface.hasAlpha()) {
            EXPECT_EQ(surface.alphaPlaneData()[y * width + x], alpha) << x << "," << y;
          }
        }
      }
      EXPECT_EQ(pixels, want);
      EXPECT_EQ(source.owner, nullptr);  // detached again
    }
  }
}

// A stage that records its runs and row calls.
class RecordingStage final : public PixelStage {
 public:
  // The constant layout makes each pixel read the one byte at colourByte, which the caller must
  // keep alive as long as the stage. outputs and m_triple hold addresses inside this object.
  explicit RecordingStage(uint8_t* colourByte) : m_colour{colourByte, RasterView{colourByte, kUnboundedRect, kConstantLayout}} {
    outputCount = 1;
    outputs = &m_triple;
  }
  void setRow(int32_t y) override { rows.push_back(y); }
  void nextRow() override { ++nextRows; }
  // Accepts the whole span offered, so any cut in the recorded runs comes from the caller and not
  // from the stage.
  int32_t run(int32_t x, int32_t xLimit) override {
    runs.push_back({x, xLimit});
    return xLimit;
  }

  std::vector<int32_t> rows;
  int nextRows = 0;
  std::vector<std::pair<int32_t, int32_t>> runs;

 private:
  RowCursor m_colour;
  CursorTriple m_triple{nullptr, nullptr, &m_colour};
};

TEST_F(RasterPipelineTest, RegionIntervalsCutTheRuns) {
  std::vector<uint8_t> colour(50, 0);
  std::vector<uint8_t> alpha(50, 0);
  RasterView colourView{colour.data(), IntRect{0, 0, 50, 1}, PixelLayout{-1, 0, 0, 1, 50, 0}};
  RasterView alphaView{alpha.data(), IntRect{0, 0, 50, 1}, PixelLayout{-1, 0, 0, 1, 50, 0}};
  uint8_t value = 9;
  RecordingStage stage(&value);
  ClipRegion clip = twoRects(IntRect{10, 0, 20, 1}, IntRect{30, 0, 40, 1});
  RasterPipeline::run(context, IntRect{0, 0, 50, 1}, PlaneTriple{nullptr, &alphaView, &colourView}, &clip, stage);
  const std::vector<std::pair<int32_t, int32_t>> want = {{10, 20}, {30, 40}};
  EXPECT_EQ(stage.runs, want);
  for (int32_t x = 0; x < 50; ++x) {
    bool in = (x >= 10 && x < 20) || (x >= 30 && x < 40);
    EXPECT_EQ(colour[static_cast<size_t>(x)], in ? 9 : 0) << x;
    // The stage offers no alpha plane, and a missing one counts as opaque: 255 is written within
    // the clip.
    EXPECT_EQ(alpha[static_cast<size_t>(x)], in ? 255 : 0) << x;
  }
  // The region walk on its own: successive next x 10, 20, 30, 40, then none.
  ClipRowWalker walker(clip);
  walker.setRow(0);
  std::vector<int32_t> next;
  // Each query must answer a next beyond x or the loop would not end. From x = 40 no interval is
  // left, and the cap at 50 stops the walk.
  for (int32_t x = 0; x < 50;) {
    ClipRowWalker::Probe p = walker.query(x);
    x = std::min(p.next, 50);
    next.push_back(x);
  }
  EXPECT_EQ(next, (std::vector<int32_t>{10, 20, 30, 40, 50}));
}

TEST_F(RasterPipelineTest, RectangularClipOutsideStillDrivesRows) {
  uint8_t value = 1;
  std::vector<uint8_t> plane(100, 0);
  RasterView view{plane.data(), IntRect{0, 0, 10, 10}, PixelLayout{-1, 0, 0, 1, 10, 0}};
  RecordingStage left(&value);
  ClipRegion beside(IntRect{20, 0, 30, 10});
  RasterPipeline::run(context, IntRect{0, 2, 10, 6}, PlaneTriple{nullptr, &view, &view}, &beside, left);
  // The clip shares rows 2..5 with the area but no column. The stage is still set to row 2 and
  // stepped once after each of the four rows, the last included, so a stage that counts rows keeps
  // its place.
  EXPECT_EQ(left.rows, std::vector<int32_t>{2});
  EXPECT_EQ(left.nextRows, 4);
  EXPECT_TRUE(left.runs.empty());
  RecordingStage above(&value);
  ClipRegion over(IntRect{0, 20, 10, 30});
  RasterPipeline::run(context, IntRect{0, 2, 10, 6}, PlaneTriple{nullptr, &view, &view}, &over, above);
  EXPECT_EQ(above.rows, std::vector<int32_t>{20});  // y0 moved to the clip, y1 = y0
  EXPECT_EQ(above.nextRows, 0);
}

TEST_F(RasterPipelineTest, TransferChoices) {
  std::vector<uint8_t> mem(64);
  // The views lie apart in mem: packed at 0..7, packed2 at 8..15, rgb at 16..39 with three bytes a
  // pixel, and the constant at 40.
  RasterView packed{mem.data(), IntRect{0, 0, 8, 1}, PixelLayout{-1, 0, 0, 1, 8, 0}};
  RasterView packed2{mem.data() + 8, IntRect{0, 0, 8, 1}, PixelLayout{-1, 0, 0, 1, 8, 0}};
  RasterView rgb{mem.data() + 16, IntRect{0, 0, 8, 1}, PixelLayout{3, 0, 1, 3, 24, 0}};
  RasterView constant{mem.data() + 40, kUnboundedRect, kConstantLayout};
  // Each call makes a new cursor, so equal planes have to be recognised by what the cursors hold,
  // not by their addresses. The loop below deletes them.
  auto cursor = [](RasterView* v) { return v ? new RowCursor{v->data, *v} : nullptr; };
  struct Case {
    const char* name;
    // In the order shape, alpha, colour, as in a PlaneTriple.
    RasterView* d[3];
    RasterView* s[3];
    TransferKind want;
  };
  // The short cuts need a destination without shape whose colour is one packed byte a pixel; an
  // rgb colour plane or a shape plane gives kAllPlanes. In "copy copy" the source planes are the
  // destination's exchanged, so both have to move.
  const Case cases[] = {
      {"same planes", {nullptr, &packed, &packed2}, {fullPlane(), &packed, &packed2}, TransferKind::kNothing},
      {"full const", {nullptr, &packed, &packed2}, {fullPlane(), fullPlane(), &constant}, TransferKind::kFullConst},
      {"absent full", {nullptr, &packed, &packed2}, {nullptr, nullptr, &constant}, TransferKind::kFullConst},
      {"full copy", {nullptr, &packed, &packed2}, {fullPlane(), fullPlane(), &packed}, TransferKind::kFullCopy},
      {"copy copy", {nullptr, &packed, &packed2}, {zeroPlane(), &packed2, &packed}, TransferKind::kCopyCopy},
      {"clear copy", {nullptr, &packed, &packed2}, {zeroPlane(), zeroPlane(), &packed}, TransferKind::kClearCopy},
      {"clear const", {nullptr, &packed, &packed2}, {zeroPlane(), zeroPlane(), &constant}, TransferKind::kClearConst},
      {"rgb", {nullptr, &packed, &rgb}, {fullPlane(), fullPlane(), &constant}, TransferKind::kAllPlanes},
      {"with shape", {&packed, &packed2, &packed2}, {fullPlane(), fullPlane(), &constant}, TransferKind::kAllPlanes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CursorTriple d{cursor(c.d[0]), cursor(c.d[1]), cursor(c.d[2])};
    CursorTriple s{cursor(c.s[0]), cursor(c.s[1]), cursor(c.s[2])};
    EXPECT_EQ(chooseTransferKind(d, s), c.want);
    for (int g = 0; g < 3; ++g) {
      delete d.group(g);
      delete s.group(g);
    }
  }
}

TEST_F(RasterPipelineTest, CopiedPlanesAndEmptyRuns) {
  // A gray-alpha buffer copied onto another through a planes stage.
  std::vector<uint8_t> srcAlpha(16), srcColour(16), dstAlpha(16, 7), dstColour(16, 7);
  // Source alphas are multiples of 10 and colours 185..200, so none equals the 7 that fills the
  // destination, and a pixel left out cannot pass for a copied one.
  for (int i = 0; i < 16; ++i) {
    srcAlpha[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 10);
    srcColour[static_cast<size_t>(i)] = static_cast<uint8_t>(200 - i);
  }
  auto view = [](std::vector<uint8_t>& v) {
    return RasterView{v.data(), IntRect{0, 0, 4, 4}, PixelLayout{-1, 0, 0, 1, 4, 0}};
  };
  RasterView sa = view(srcAlpha), sc = view(srcColour), da = view(dstAlpha), dc = view(dstColour);
  RasterPlanesStage planes(PlaneTriple{nullptr, &sa, &sc});
  // Changes only indexes 5, 6, 9 and 10; index 5, for one, gets alpha 50 and colour 195.
  RasterPipeline::run(context, IntRect{1, 1, 3, 3}, PlaneTriple{nullptr, &da, &dc}, nullptr, planes);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      size_t i = static_cast<size_t>(y * 4 + x);
      bool in = x >= 1 && x < 3 && y >= 1 && y < 3;
      EXPECT_EQ(dstAlpha[i], in ? srcAlpha[i] : 7);
      EXPECT_EQ(dstColour[i], in ? srcColour[i] : 7);
    }
  }
  // An empty rectangle paints nothing.
  std::vector<uint8_t> before = dstColour;
  // Two rows high but no column wide, and run with the stage already used above.
  RasterPipeline::run(context, IntRect{2, 2, 2, 4}, PlaneTriple{nullptr, &da, &dc}, nullptr, planes);
  EXPECT_EQ(dstColour, before);
}

TEST_F(RasterPipelineTest, RectSwitchShiftsOuterKinds) {
  uint8_t a = 1;
  uint8_t b = 2;
  RecordingStage outer(&a);
  RecordingStage inner(&b);
  // The inner stage's single output keeps kind 0 and the outer's kind 0 becomes 1, so
  // currentOutput tells which stage supplies the span.
  RectSwitchStage sw(heap, outer, inner, IntRect{4, 1, 8, 2});
  sw.setRow(0);
  EXPECT_EQ(sw.run(0, 10), 10);  // the row misses the rectangle
  EXPECT_EQ(sw.currentOutput, 1);
  sw.nextRow();
  // In row 1 the spans end at the rectangle's sides even when more is asked for: 0..4 outer, 4..8
  // inner, 8..10 outer.
  EXPECT_EQ(sw.run(0, 10), 4);
  EXPECT_EQ(sw.currentOutput, 1);
  EXPECT_EQ(sw.run(4, 10), 8);
  EXPECT_EQ(sw.currentOutput, 0);
  EXPECT_EQ(sw.run(8, 10), 10);
  std::vector<uint8_t> plane(10, 0);
  // The row step is 0, so row 1 lands on the same ten bytes as row 0 and a one-row buffer is
  // enough.
  RasterView view{plane.data(), IntRect{0, 0, 10, 3}, PixelLayout{-1, 0, 0, 1, 0, 0}};
  RasterPipeline::run(context, IntRect{0, 1, 10, 2}, PlaneTriple{nullptr, nullptr, &view}, nullptr, sw);
  EXPECT_EQ(plane, (std::vector<uint8_t>{1, 1, 1, 1, 2, 2, 2, 2, 1, 1}));
  // The run releases the stages inside the switch too, not just the switch it was given.
  EXPECT_EQ(outer.owner, nullptr);
  EXPECT_EQ(inner.owner, nullptr);
}

}  // namespace
}  // namespace quorrin::imaging
