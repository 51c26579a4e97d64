#include "render/render_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/canvas_surface.h"
#include "render/glyph_mask_coverage.h"
#include "render/plane_buffer.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace mrend {
namespace {

TEST(RenderRecordsTest, NearlyEqualAndMaskMultiply) {
  EXPECT_TRUE(nearlyEqual(1000.0, 1000.05));
  EXPECT_FALSE(nearlyEqual(0.0, 0.0002));
  EXPECT_TRUE(nearlyEqual(0.0, 0.00005));
  std::vector<uint8_t> values = {255, 0, 255, 128, 200};
  const std::vector<uint8_t> mask = {255, 255, 0, 255, 128};
  maskMultiply(values.data(), mask.data(), values.size());
  EXPECT_EQ(values, (std::vector<uint8_t>{255, 0, 0, 128, 100}));
}

TEST(RenderRecordsTest, ChannelFormatOfCanvases) {
  auto with = [](int32_t count, int32_t first, int32_t step, int32_t bpp, bool alpha, int32_t alphaOffset) {
    CanvasChannels c;
    c.colourCount = count, c.firstOffset = first, c.colourStep = step, c.bytesPerPixel = bpp;
    c.hasAlpha = alpha, c.alphaOffset = alphaOffset, c.alphaBytesPerPixel = 4, c.alphaInColourBuffer = true;
    return c;
  };
  struct Case {
    const char* name;
    CanvasChannels canvas;
    int32_t code;
  };
  CanvasChannels shaped = with(3, 0, 1, 4, true, 3);
  shaped.hasShape = true;
  CanvasChannels apart = with(3, 0, 1, 4, true, 3);
  apart.alphaInColourBuffer = false;
  const Case cases[] = {
      {"grey", with(1, 0, 1, 1, false, 0), 0},
      {"grey, 2 bytes", with(1, 0, 1, 2, false, 0), -1},
      {"RGB", with(3, 0, 1, 3, false, 0), 1},
      {"BGR", with(3, 2, -1, 3, false, 0), 2},
      {"RGBA", with(3, 0, 1, 4, true, 3), 33},
      {"ARGB", with(3, 1, 1, 4, true, 0), 17},
      {"BGRA", with(3, 2, -1, 4, true, 3), 34},
      {"ABGR", with(3, 3, -1, 4, true, 0), 18},
      {"RGBX", with(3, 0, 1, 4, false, 0), 513},
      {"XRGB", with(3, 1, 1, 4, false, 0), 257},
      {"BGRX", with(3, 2, -1, 4, false, 0), 514},
      {"XBGR", with(3, 3, -1, 4, false, 0), 258},
      {"alpha in the wrong place", with(3, 0, 1, 4, true, 0), -1},
      {"alpha in another buffer", apart, -1},
      {"a shape channel", shaped, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(channelFormatOf(c.canvas), c.code);
  }
}

TEST(RenderRecordsTest, CanvasSurfaceLocksFromItsOrigin) {
  std::vector<uint8_t> pixels(100 * 4 * 50);
  CanvasSurface surface(4, 400, 33, pixels.data(), 10, 20);
  int stride = 0;
  EXPECT_EQ(surface.lockPixels(10, 20, 0, 0, &stride), pixels.data());
  EXPECT_EQ(stride, 400);
  EXPECT_EQ(surface.lockPixels(13, 22, 0, 0, &stride), pixels.data() + 3 * 4 + 2 * 400);
  EXPECT_EQ(surface.getPixelLayout(), 33);
  EXPECT_EQ(surface.getGammaTable(), nullptr);
}

TEST(RenderRecordsTest, GlyphMasksUniteByteWise) {
  const std::vector<uint8_t> a(4, 0x0F), b(4, 0xF0);
  GlyphMaskCoverage coverage({{0, 0, 2, 2, a.data()}, {1, 1, 3, 3, b.data()}});
  EXPECT_EQ(coverage.x1(), 3);
  coverage.setRow(1);
  EXPECT_EQ(coverage.at(0), 0x0F);
  EXPECT_EQ(coverage.at(1), 0xFF);
  EXPECT_EQ(coverage.at(2), 0xF0);
  const GlyphMaskCoverage::Span before = coverage.span(-5, 10);
  EXPECT_EQ(before.end, 0);
  EXPECT_FALSE(before.inside);
  const GlyphMaskCoverage::Span inside = coverage.span(1, 10);
  EXPECT_EQ(inside.end, 3);
  EXPECT_TRUE(inside.inside);
  coverage.nextRow();
  coverage.nextRow();  // row 3: outside every glyph
  EXPECT_FALSE(coverage.span(1, 10).inside);
}

TEST(RenderRecordsTest, PlaneBufferLayouts) {
  using quorrin::imaging::ChannelLayoutRequest;
  using quorrin::imaging::PlaneBuffer;
  quorrin::TransientHeap& heap = quorrin::defaultAppContext().transientHeap();
  quorrin::TransientHeapMark mark(heap);
  {
    ChannelLayoutRequest oneRow;
    oneRow.count = 1, oneRow.oneRow = true;
    const PlaneBuffer buffer(heap, {0, 0, 100, 50}, oneRow);
    EXPECT_EQ(buffer.rowStride, 0);
    EXPECT_EQ(buffer.size, 100u);
  }
  {
    ChannelLayoutRequest reversed;
    reversed.count = 3, reversed.bytesPerPixel = 3, reversed.reversed = true;
    const PlaneBuffer buffer(heap, {0, 0, 5, 2}, reversed);
    EXPECT_EQ(buffer.channelStep, -1);
    EXPECT_EQ(buffer.firstOffset, 2);
    EXPECT_EQ(buffer.pixelStep, 3);
    EXPECT_EQ(buffer.rowStride, 16);
  }
  {
    ChannelLayoutRequest planar;
    planar.count = 3, planar.bytesPerPixel = 3, planar.planar = true;
    const PlaneBuffer buffer(heap, {0, 0, 10, 10}, planar);
    EXPECT_EQ(buffer.channelStep, 120);
    EXPECT_EQ(buffer.size, 360u);
    EXPECT_EQ(buffer.pixelStep, 1);
  }
  for (const quorrin::IntRect& bad : {quorrin::IntRect{5, 0, 4, 1}, quorrin::IntRect{0, 0, 0x7fffffff, 0x7fffffff}}) {
    try {
      const PlaneBuffer buffer(heap, bad, ChannelLayoutRequest{});
      ADD_FAILURE() << "no error";
    } catch (const quorrin::ErrorRecord& error) {
      EXPECT_EQ(error.code, quorrin::kLimitExceeded);
    }
  }
}

}  // namespace
}  // namespace mrend
