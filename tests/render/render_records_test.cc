/*
 * Checks the small pieces that rendering is built from: number comparison, mask multiplication,
 * pixel layout codes, canvas addressing, working planes, the bounding box value and point
 * transforms. The plane and path tests take their memory from the transient heap of the default
 * app context, which they share, so each sets a heap mark before its first allocation. Layouts are
 * checked through offsets, steps and strides, from which the address of a sample follows. Bad
 * sizes are expected to raise an error, which raisedCode turns into a code to compare.
 */
#include "render/render_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../runtime/raised_code.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "raster/path.h"
#include "raster/plane_buffer.h"
#include "render/canvas_surface.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace mrend {
namespace {

using quorrin::testing::raisedCode;

// The tolerance grows with the values: a gap of 0.05 passes at 1000, while 0.0002 fails beside 0.
// It does not shrink to nothing at zero, since 0.00005 still passes there.
TEST(RenderRecordsTest, NearlyEqualAndMaskMultiply) {
  EXPECT_TRUE(nearlyEqual(1000.0, 1000.05));
  EXPECT_FALSE(nearlyEqual(0.0, 0.0002));
  EXPECT_TRUE(nearlyEqual(0.0, 0.00005));
  std::vector<uint8_t> values = {255, 0, 255, 128, 200};
  const std::vector<uint8_t> mask = {255, 255, 0, 255, 128};
  // Works in place, as value * mask / 255: 200 * 128 / 255 is 100.4 and gives 100. A full mask
  // must leave 255 at 255, which a division by 256 would not.
  maskMultiply(values.data(), mask.data(), values.size());
  EXPECT_EQ(values, (std::vector<uint8_t>{255, 0, 0, 128, 100}));
}

TEST(RenderRecordsTest, ChannelFormatOfCanvases) {
  auto with = [](int32_t count, int32_t first, int32_t step, int32_t bpp, bool alpha, int32_t alphaOffset) {
    CanvasChannels c;
    c.colourCount = count, c.firstOffset = first, c.colourStep = step, c.bytesPerPixel = bpp;
    // The alpha fields are filled in even when alpha is false, so the layouts without alpha also
    // show that hasAlpha decides.
    c.hasAlpha = alpha, c.alphaOffset = alphaOffset, c.alphaBytesPerPixel = 4, c.alphaInColourBuffer = true;
    return c;
  };
  struct Case {
    const char* name;
    CanvasChannels canvas;
    int32_t code;
  };
  // The same as the RGBA case below but for the shape flag, which alone turns its code from 33 to
  // -1.
  CanvasChannels shaped = with(3, 0, 1, 4, true, 3);
  shaped.hasShape = true;
  CanvasChannels apart = with(3, 0, 1, 4, true, 3);
  apart.alphaInColourBuffer = false;
  // Three colour bytes or one grey byte beside an alpha plane of its own:
  // a renderer painting the colour alone would leave the alpha at 0.
  CanvasChannels rgbBesideAlpha = with(3, 0, 1, 3, true, 0);
  rgbBesideAlpha.alphaInColourBuffer = false;
  CanvasChannels greyBesideAlpha = with(1, 0, 1, 1, true, 0);
  greyBesideAlpha.alphaInColourBuffer = false;
  // The codes add up from parts. Colour order gives 0 for grey, 1 for RGB and 2 for BGR; alpha
  // adds 32 after the colours or 16 before them, and an unused byte adds 512 after or 256 before.
  // ABGR is 2 + 16 = 18 and RGBX is 1 + 512 = 513. A layout that has no code gives -1.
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
      {"RGB beside an alpha plane", rgbBesideAlpha, -1},
      {"grey beside an alpha plane", greyBesideAlpha, -1},
      {"a shape channel", shaped, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(channelFormatOf(c.canvas), c.code);
  }
}

TEST(RenderRecordsTest, CanvasSurfaceLocksFromItsOrigin) {
  std::vector<uint8_t> pixels(100 * 4 * 50);
  // The pixel at (10, 20) is the first byte of the buffer, so coordinates passed to lockPixels are
  // canvas coordinates and not buffer offsets.
  CanvasSurface surface(4, 400, 33, pixels.data(), 10, 20);
  int stride = 0;
  EXPECT_EQ(surface.lockPixels(10, 20, 0, 0, &stride), pixels.data());
  EXPECT_EQ(stride, 400);
  // Three pixels right and two rows down of the origin: 3 * 4 + 2 * 400 = 812 bytes in.
  EXPECT_EQ(surface.lockPixels(13, 22, 0, 0, &stride), pixels.data() + 3 * 4 + 2 * 400);
  EXPECT_EQ(surface.getPixelLayout(), 33);
  EXPECT_EQ(surface.getGammaTable(), nullptr);
}

TEST(RenderRecordsTest, PlaneBufferLayouts) {
  using quorrin::imaging::ChannelLayoutRequest;
  using quorrin::imaging::PlaneBuffer;
  quorrin::TransientHeap& heap = quorrin::defaultAppContext().transientHeap();
  // Declared ahead of the buffers, and so destroyed after them.
  quorrin::TransientHeapMark mark(heap);
  {
    ChannelLayoutRequest oneRow;
    oneRow.count = 1, oneRow.oneRow = true;
    const PlaneBuffer buffer(heap, {0, 0, 100, 50}, oneRow);
    // A stride of 0 puts all 50 scanlines on the same row, so 100 bytes are enough for the whole
    // rectangle.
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
    // Five pixels of 3 bytes take 15, and rows are rounded up to a multiple of 4.
    EXPECT_EQ(buffer.rowStride, 16);
  }
  {
    ChannelLayoutRequest planar;
    planar.count = 3, planar.bytesPerPixel = 3, planar.planar = true;
    const PlaneBuffer buffer(heap, {0, 0, 10, 10}, planar);
    // A planar row of 10 bytes rounds up to 12, so each plane takes 12 * 10 = 120 bytes. That is
    // the distance between channels, and three planes make 360.
    EXPECT_EQ(buffer.channelStep, 120);
    EXPECT_EQ(buffer.size, 360u);
    EXPECT_EQ(buffer.pixelStep, 1);
  }
  // The first rectangle has a width of -1. The second has valid corners, but its byte count does
  // not fit in 32 bits.
  for (const quorrin::IntRect& bad : {quorrin::IntRect{5, 0, 4, 1}, quorrin::IntRect{0, 0, 0x7fffffff, 0x7fffffff}}) {
    EXPECT_EQ(raisedCode([&] { const PlaneBuffer buffer(heap, bad, ChannelLayoutRequest{}); }), quorrin::kLimitExceeded);
  }
}

TEST(RenderRecordsTest, PlaneSetLayouts) {
  using quorrin::imaging::PlaneSetRequest;
  using quorrin::imaging::RasterView;
  quorrin::AppContext& context = quorrin::defaultAppContext();
  quorrin::TransientHeapMark mark(context.transientHeap());
  auto request = [](int32_t first, int32_t count, int32_t bpp, bool reversed, int32_t shape, int32_t alpha) {
    PlaneSetRequest r;
    r.first = first, r.count = count, r.bytesPerPixel = bpp, r.reversed = reversed;
    // 4 pixels wide and 70 rows high; the expected row sizes below rest on this width.
    r.shapeKind = shape, r.alphaKind = alpha, r.rect = {10, 20, 14, 90};
    return r;
  };
  // Expected plane: sample count (0: absent, 9: the unit constant), first
  // offset and sample step.
  struct Plane {
    // A sample count of -1 stands for a plane of a single channel, whether shape, alpha or colour.
    int32_t samples, first, step;
  };
  struct Case {
    const char* name;
    PlaneSetRequest request;
    Plane shape, alpha, colour;
  };
  // Channels are laid out as shape, alpha, colour, starting at the request's first offset. With
  // two colours and planes of the colour count, shape takes bytes 0 and 1, alpha 2 and 3, colour 4
  // and 5, filling the 6-byte pixel. Reversed layouts count down from the pixel's last byte, so
  // alpha sits at 3 and colour runs 2, 1, 0.
  const Case cases[] = {
      {"shape, alpha, colour in one pixel", request(0, 3, 5, false, 2, 3), {-1, 0, 1}, {-1, 1, 1}, {3, 2, 1}},
      {"reversed: alpha last, colour backwards", request(0, 3, 4, true, 0, 3), {0, 0, 0}, {-1, 3, -1}, {3, 2, -1}},
      {"constants take no channel", request(1, 1, 2, false, 1, 1), {9, 0, 0}, {9, 0, 0}, {-1, 1, 1}},
      {"alpha is the shape plane", request(0, 1, 2, false, 2, 2), {-1, 0, 1}, {-1, 0, 1}, {-1, 1, 1}},
      {"planes of the colour count", request(0, 2, 6, false, 4, 4), {2, 0, 1}, {2, 2, 1}, {2, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const quorrin::imaging::PlaneTriple set = quorrin::imaging::makePlaneSet(context, c.request);
    const RasterView* views[3] = {set.shape, set.alpha, set.colour};
    const Plane* expected[3] = {&c.shape, &c.alpha, &c.colour};
    for (int g = 0; g < 3; ++g) {
      const Plane& e = *expected[g];
      if (e.samples == 0) {
        EXPECT_EQ(views[g], nullptr) << g;
        continue;
      }
      if (e.samples == 9) {
        // Compared by address: a constant plane is the one shared object and uses no working
        // memory.
        EXPECT_EQ(views[g], quorrin::imaging::fullPlane()) << g;
        continue;
      }
      ASSERT_NE(views[g], nullptr) << g;
      EXPECT_EQ(views[g]->layout.sampleCount, e.samples) << g;
      EXPECT_EQ(views[g]->layout.firstOffset, e.first) << g;
      // The step is checked only where there is a second sample to reach; for single-channel
      // planes the value in the table is not compared.
      if (e.samples > 1) {
        EXPECT_EQ(views[g]->layout.sampleStep, e.step) << g;
      }
      // One working row for every scanline, shared by the planes.
      EXPECT_EQ(views[g]->layout.rowStride, 0) << g;
      EXPECT_EQ(views[g]->layout.pixelStep, c.request.bytesPerPixel) << g;
      // The planes share one base address and are told apart by their first offsets.
      EXPECT_EQ(views[g]->data, set.colour->data) << g;
    }
  }

  // Modes 1 and 2 give each plane a row of its own; one column repeats.
  for (int32_t mode : {1, 2}) {
    // Five channels in a 3-byte pixel are accepted here because the planes do not share a pixel.
    // Without a mode the same request is among the errors below.
    PlaneSetRequest r = request(0, 3, 3, false, 2, 3);
    r.mode = mode;
    const quorrin::imaging::PlaneTriple set = quorrin::imaging::makePlaneSet(context, r);
    EXPECT_NE(set.shape->data, set.alpha->data);
    EXPECT_NE(set.alpha->data, set.colour->data);
    EXPECT_EQ(set.colour->layout.sampleStep, mode == 1 ? 1 : 4);  // 4 pixels, planar rows of 4 bytes
    EXPECT_EQ(set.colour->layout.pixelStep, mode == 1 ? 3 : 1);
    // Sample 2 of pixel 3 lies 11 bytes past the first offset in both modes: 2 * 1 + 3 * 3
    // interleaved, 2 * 4 + 3 * 1 planar. That is the end of a 12-byte row.
    set.colour->data[set.colour->layout.firstOffset + 2 * set.colour->layout.sampleStep +
                     3 * set.colour->layout.pixelStep] = 7;  // the last byte of the row is its own
  }
  PlaneSetRequest column = request(0, 3, 3, false, 0, 0);
  column.oneColumn = true;
  // A pixel step of 0 makes each x in the row address the same pixel.
  EXPECT_EQ(quorrin::imaging::makePlaneSet(context, column).colour->layout.pixelStep, 0);

  // Errors: a negative width, a row past 32 bits, more channels than a pixel.
  PlaneSetRequest inverted = request(0, 3, 3, false, 0, 0);
  inverted.rect = {5, 0, 4, 1};
  PlaneSetRequest huge = request(0, 3, 4, false, 0, 0);
  huge.rect = {0, 0, 0x7fffffff, 1};
  // The third request needs 1 + 1 + 3 = 5 channels in 3 bytes. The fourth starts at 2 and adds
  // alpha and one colour, which makes 4 in a pixel of 2.
  for (const PlaneSetRequest& bad : {inverted, huge, request(0, 3, 3, false, 2, 3), request(2, 1, 2, true, 0, 3)}) {
    EXPECT_EQ(raisedCode([&] { (void)quorrin::imaging::makePlaneSet(context, bad); }), quorrin::kLimitExceeded);
  }
}

TEST(RenderRecordsTest, BoundingBoxValues) {
  // These numbers are exact as floats, so the copied fields can be compared for equality.
  const uft::Value box = BoundingBox::create({1.5f, -2, 30, 40.25f});
  ASSERT_TRUE(box.isStructOf(BoundingBox::descriptor()));
  const uft::Value text = box.toString();
  // The text is the name of the type, without the coordinates.
  EXPECT_EQ(std::string(uft::String::data(text), uft::String::length(text)), "BoundingBox");
  BoundingBox copy{};
  // Copies through the descriptor into a plain local struct, which starts zeroed so that a field
  // left out would show.
  BoundingBox::descriptor()->copy(BoundingBox::descriptor(), &copy, BoundingBox::payload(box));
  EXPECT_EQ(copy.x0, 1.5f);
  EXPECT_EQ(copy.y0, -2.0f);
  EXPECT_EQ(copy.x1, 30.0f);
  EXPECT_EQ(copy.y1, 40.25f);
  EXPECT_FALSE(BoundingBox::descriptor()->query(BoundingBox::descriptor(), BoundingBox::payload(box), box, nullptr));
  EXPECT_EQ(BoundingBox::descriptor()->weakSlot(BoundingBox::descriptor(), BoundingBox::payload(box)), nullptr);
}

TEST(RenderRecordsTest, TransformPointsMapsEveryChunk) {
  quorrin::TransientHeap& heap = quorrin::defaultAppContext().transientHeap();
  quorrin::TransientHeapMark mark(heap);
  // Three points to a chunk, so that the walk crosses chunks.
  quorrin::imaging::Path path(heap, 3);
  // Eight points fill two chunks and leave two points in a third, so the walk must also stop
  // correctly in a chunk that is not full.
  for (int i = 0; i < 8; ++i) path.append(float(i), float(10 * i), i == 0 ? 0 : 1);
  transformPoints(path, quorrin::imaging::Matrix{2, 1, -1, 3, 5, 7});
  for (int i = 0; i < 8; ++i) {
    const quorrin::imaging::PathPoint& p = path.at(i);
    // x becomes 2x - y + 5 and y becomes x + 3y + 7. Point 2, at (2, 20), goes to (-11, 69).
    EXPECT_EQ(p.x, 2.0f * i - 10.0f * i + 5) << i;
    EXPECT_EQ(p.y, 1.0f * i + 30.0f * i + 7) << i;
    // Only the coordinates change; the kind of each point and the number of points stay as they
    // were.
    EXPECT_EQ(p.kind, i == 0 ? 0 : 1);
  }
  EXPECT_EQ(path.count(), 8);
  EXPECT_EQ(raisedCode([&] { raiseSizeError(); }), quorrin::kLimitExceeded);
}

}  // namespace
}  // namespace mrend
