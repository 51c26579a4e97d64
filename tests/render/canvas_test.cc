/*
 * Paints into small byte buffers through imaging::Canvas and compares the bytes with values worked
 * out by moveTowards. Pixels owns the memory and hands out views into it, so a test sees a
 * canvas's output by reading the same buffer. RgbaCanvas bundles such a buffer with its colour
 * space, client source and canvas. Coverage lives on the context's transient heap, so a painting
 * test opens a TransientHeapMark first, then builds the coverage from the canvas's bounds, then
 * paints. RecordingSource checks something the bytes cannot show: which pixels a canvas asks its
 * initial source for.
 */
#include "raster/canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "composite_test_support.h"
#include "raster/clip_region.h"
#include "raster/paint_device.h"
#include "raster/path.h"
#include "raster/path_fill_source.h"
#include "raster/pixel_stages.h"
#include "render/render_records.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace mrend {
namespace {

namespace imaging = quorrin::imaging;
using imaging::PixelLayout;
using imaging::RasterView;
using quorrin::IntRect;

using compositetest::moveTowards;

// Interleaved pixels over a rectangle, with views of their colour (first,
// count, step) and of one alpha byte.
struct Pixels {
  // The right and bottom edges are exclusive: {3, 2, 9, 7} at 4 bytes per pixel gives 6 * 5 * 4 =
  // 120 bytes.
  Pixels(const IntRect& r, int32_t bytesPerPixel, uint8_t fill)
      : rect(r), bpp(bytesPerPixel), bytes(size_t((r.x1 - r.x0) * (r.y1 - r.y0) * bytesPerPixel), fill) {}
  // The view borrows `bytes`, so it holds only while that vector keeps its buffer. A single
  // channel is marked by -1 in place of its count. A negative step walks the channels backwards:
  // first 2, count 3, step -1 takes offsets 2, 1, 0.
  RasterView view(int32_t first, int32_t count, int32_t step = 1) {
    return RasterView{bytes.data(), rect,
                      PixelLayout{count == 1 ? -1 : count, first, step, bpp, (rect.x1 - rect.x0) * bpp, 0}};
  }
  // Takes device coordinates and checks no bounds. Over {3, 2, 9, 7} at 4 bytes per pixel, (4, 3)
  // channel 1 is byte (1 * 6 + 1) * 4 + 1 = 29.
  uint8_t& at(int32_t x, int32_t y, int32_t channel) {
    return bytes[size_t(((y - rect.y0) * (rect.x1 - rect.x0) + (x - rect.x0)) * bpp + channel)];
  }
  IntRect rect;
  int32_t bpp;
  std::vector<uint8_t> bytes;
};

// An RGBA canvas over client pixels that starts as those pixels.
struct RgbaCanvas {
  // The client source and the canvas are given the same two views, so what a test writes into
  // `pixels` is at once the client's content and the canvas's.
  explicit RgbaCanvas(const IntRect& r, uint8_t fill)
      : context(quorrin::defaultAppContext()),
        space(imaging::getDeviceColorSpace(context, imaging::kFamilyRgb)),
        pixels(r, 4, fill),
        colour(pixels.view(0, 3)),
        alpha(pixels.view(3, 1)),
        client(context, {nullptr, &alpha, &colour}),
        canvas(context, {r.x0, r.y0, r.x1, r.y1, r.x0, r.x1}, {nullptr, &alpha, &colour}, *space, layout(), client,
               false) {}
  static imaging::PlaneSetRequest layout() {
    imaging::PlaneSetRequest l;
    l.count = 3, l.bytesPerPixel = 4, l.alphaKind = 3;
    return l;
  }
  // Members are initialised in this order and depend on it: the views need the pixel buffer, and
  // the client source and the canvas take the addresses of the views.
  quorrin::AppContext& context;
  quorrin::RCPtr<imaging::ColorSpace> space;
  Pixels pixels;
  RasterView colour, alpha;
  imaging::PlanesSourceMaker client;
  imaging::Canvas canvas;
};

// The coverage of a device-space rectangle.
imaging::PathFillSource& rectangleCoverage(quorrin::AppContext& context, const imaging::Canvas& canvas, float x0, float y0,
                                           float x1, float y1) {
  quorrin::TransientHeap& heap = context.transientHeap();
  // Path::rectangle wants a width and a height, so the corners become differences: x from 4 to 10
  // is passed as 4 and 6.
  const imaging::Path path = imaging::Path::rectangle(heap, x0, y0, x1 - x0, y1 - y0);
  // Placed on the transient heap and never deleted here, so the reference is good only while that
  // heap memory is; callers open their mark before calling.
  return *new (heap.alloc(sizeof(imaging::PathFillSource)))
      imaging::PathFillSource(heap, canvas.bounds(), path, imaging::Matrix{1, 0, 0, 1, 0, 0}, false);
}

TEST(CanvasTest, PaintsCompositeTheCoverageWithinTheRectAndTheClip) {
  const uint8_t red[3] = {255, 0, 0};
  struct Case {
    const char* name;
    IntRect rect;
    IntRect clip;            // the whole canvas when equal to it
    IntRect clip2;           // united with the clip when not empty
    float cover[4];          // the painted rectangle in device space
    uint8_t opacity;
    // Weight of pixel (x, y) expected from the case.
    int (*weight)(int32_t x, int32_t y);
  };
  const IntRect all{0, 0, 12, 6};
  // Weights are bytes, so half a pixel of coverage counts as 128. Opacity 128 on top of that gives
  // moveTowards(0, 128, 128): 128 * 128 + 128 = 16512, 16512 >> 8 = 64, and (16512 + 64) >> 8 =
  // 64.
  const Case cases[] = {
      {"opaque rectangle", all, all, {}, {2, 1, 6, 4}, 255,
       [](int32_t x, int32_t y) { return x >= 2 && x < 6 && y >= 1 && y < 4 ? 255 : 0; }},
      {"empty rect", {3, 3, 3, 5}, all, {}, {0, 0, 12, 6}, 255, [](int32_t, int32_t) { return 0; }},
      {"rect narrower than the coverage", {1, 2, 4, 3}, all, {}, {0, 0, 12, 6}, 255,
       [](int32_t x, int32_t y) { return x >= 1 && x < 4 && y == 2 ? 255 : 0; }},
      {"clip narrower than the rect", all, {3, 0, 5, 6}, {}, {0, 0, 12, 6}, 255,
       [](int32_t x, int32_t) { return x >= 3 && x < 5 ? 255 : 0; }},
      {"clip of two rectangles", all, {1, 0, 3, 2}, {7, 1, 9, 6}, {0, 0, 12, 6}, 255,
       [](int32_t x, int32_t y) { return (x >= 1 && x < 3 && y < 2) || (x >= 7 && x < 9 && y >= 1) ? 255 : 0; }},
      {"half-covered column", all, all, {}, {0.5f, 0, 3, 2}, 255,
       [](int32_t x, int32_t y) { return y >= 2 || x >= 3 ? 0 : x == 0 ? 128 : 255; }},
      {"opacity 128", all, all, {}, {0, 0, 2, 1}, 128, [](int32_t x, int32_t y) { return x < 2 && y == 0 ? 128 : 0; }},
      {"half-covered at opacity 128", all, all, {}, {0.5f, 0, 1, 1}, 128,
       [](int32_t x, int32_t y) { return x == 0 && y == 0 ? moveTowards(0, 128, 128) : 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RgbaCanvas target(all, 0);
    // Written byte by byte into the existing buffer, because the canvas's views already point
    // there. The factor 7 wraps at 256 and gives neighbouring pixels different bytes, so paint
    // that lands one pixel off shows up.
    for (size_t i = 0; i < target.pixels.bytes.size(); ++i) target.pixels.bytes[i] = uint8_t(i * 7);
    Pixels before = target.pixels;
    quorrin::TransientHeapMark mark(target.context.transientHeap());
    imaging::ClipRegion clip(c.clip);
    // Cases that leave clip2 as {} have x1 equal to x0 and keep the single rectangle.
    if (c.clip2.x1 > c.clip2.x0) {
      clip = imaging::ClipRegion::combine(imaging::ClipRegion::kUnion, clip, imaging::ClipRegion(c.clip2));
    }
    imaging::SolidColorSource colour(red, 3);
    const uint8_t none = 0;
    // The opacity travels in the third argument; the one zero sample is there because the source
    // needs a colour, and it has no part in the expected weight.
    imaging::SolidColorSource opacity(&none, 1, c.opacity);
    target.canvas.paint(c.rect, &clip,
                        rectangleCoverage(target.context, target.canvas, c.cover[0], c.cover[1], c.cover[2], c.cover[3]),
                        &opacity, colour);
    for (int32_t y = all.y0; y < all.y1; ++y) {
      for (int32_t x = all.x0; x < all.x1; ++x) {
        // Pixels outside the paint are checked as strictly as those inside, since moveTowards with
        // weight 0 returns its first argument unchanged and with weight 255 its second.
        const int w = c.weight(x, y);
        for (int32_t k = 0; k < 3; ++k) {
          EXPECT_EQ(target.pixels.at(x, y, k), moveTowards(before.at(x, y, k), red[k], w)) << x << "," << y;
        }
        EXPECT_EQ(target.pixels.at(x, y, 3), moveTowards(before.at(x, y, 3), 255, w)) << x << "," << y;
      }
    }
  }
}

TEST(CanvasTest, ANewCanvasStartsAsItsInitialSource) {
  RgbaCanvas parent({0, 0, 10, 8}, 0);
  for (size_t i = 0; i < parent.pixels.bytes.size(); ++i) parent.pixels.bytes[i] = uint8_t(i * 13 + 1);
  quorrin::AppContext& context = parent.context;

  // A group layer over part of the parent, in the parent's layout.
  const IntRect part{3, 2, 9, 7};
  // The 0x55 fill stands for stale memory, which the new canvas has to replace.
  Pixels layer(part, 4, 0x55);
  RasterView colour = layer.view(0, 3), alpha = layer.view(3, 1);
  // A canvas can itself be the initial source of another one. Nothing is painted before the
  // comparison, so the constructor alone must have copied the parent's pixels, matched by device
  // position and not by buffer offset.
  imaging::Canvas copy(context, {part.x0, part.y0, part.x1, part.y1, part.x0, part.x1}, {nullptr, &alpha, &colour},
              parent.canvas.colourSpace(), RgbaCanvas::layout(), parent.canvas, false);
  for (int32_t y = part.y0; y < part.y1; ++y) {
    for (int32_t x = part.x0; x < part.x1; ++x) {
      for (int32_t k = 0; k < 4; ++k) ASSERT_EQ(layer.at(x, y, k), parent.pixels.at(x, y, k)) << x << "," << y;
    }
  }

  // White without alpha (a client background) and transparent black (a mask).
  uint8_t white = 255;
  // One byte serves every pixel and channel here, so `white` has to outlive the source made from
  // this view.
  RasterView whiteView{&white, imaging::kUnboundedRect, imaging::kConstantLayout};
  imaging::PlanesSourceMaker background(context, {nullptr, nullptr, &whiteView});
  imaging::PlanesSourceMaker zero(context, {imaging::zeroPlane(), imaging::zeroPlane(), imaging::zeroPlane()});
  for (auto [maker, colourByte, alphaByte] : {std::tuple{&background, 255, 255}, std::tuple{&zero, 0, 0}}) {
    Pixels fresh(part, 4, 0x55);
    RasterView c = fresh.view(0, 3), a = fresh.view(3, 1);
    imaging::Canvas canvas(context, {part.x0, part.y0, part.x1, part.y1, part.x0, part.x1}, {nullptr, &a, &c},
                  parent.canvas.colourSpace(), RgbaCanvas::layout(), *maker, false);
    for (size_t i = 0; i < fresh.bytes.size(); ++i) {
      // Both backgrounds have to overwrite 0x55 everywhere. The white one has no alpha plane, yet
      // the canvas's alpha must come out as 255.
      ASSERT_EQ(fresh.bytes[i], i % 4 == 3 ? alphaByte : colourByte) << i;
    }
  }
}

// A paint device's layer over a canvas gathers what is painted into it and
// lands it once, at the opacity, through the clip in force at its end; the
// canvas and the clip of its start come back. A dropped layer lands nothing.
TEST(CanvasTest, ADevicesLayerLandsItsPaintOnceThroughTheClipInForceAtItsEnd) {
  const uint8_t red[3] = {255, 0, 0};
  const IntRect all{0, 0, 12, 6};
  RgbaCanvas target(all, 0);
  for (size_t i = 0; i < target.pixels.bytes.size(); ++i) target.pixels.bytes[i] = uint8_t(i % 4 == 3 ? 255 : i * 7);
  Pixels before = target.pixels;
  quorrin::TransientHeapMark mark(target.context.transientHeap());
  imaging::PaintDevice device(target.context, target.canvas);
  imaging::SolidColorSource colour(red, 3);
  // Two overlapping opaque paints, the second half outside the final clip.
  const auto paintTwice = [&] {
    // Fetched on each call, because beginLayer changes which canvas the device paints to.
    imaging::Canvas& layer = *device.canvas();
    // The paints cover columns 0 to 5 and 4 to 9, so columns 4 and 5 are painted twice.
    for (const float x0 : {0.0f, 4.0f}) {
      layer.paint(all, device.clip().spans(), rectangleCoverage(target.context, layer, x0, 0, x0 + 6, 6), nullptr,
                  colour);
    }
  };

  device.beginLayer();
  // Fatal on failure: if the device still used the target, the paints below would bypass the
  // layer.
  ASSERT_NE(device.canvas(), &target.canvas);
  paintTwice();
  // Set only after both paints, so columns 0, 1, 8 and 9 are already in the layer and it is the
  // landing that must leave them out.
  device.clipSpans(imaging::ClipRegion(IntRect{2, 0, 8, 6}));
  device.endLayer(0.5f, nullptr);
  EXPECT_EQ(device.canvas(), &target.canvas);
  EXPECT_EQ(device.clip().rect(), all);
  for (int32_t y = all.y0; y < all.y1; ++y) {
    for (int32_t x = all.x0; x < all.x1; ++x) {
      const bool lands = x >= 2 && x < 8;
      for (int32_t k = 0; k < 3; ++k) {
        // Opacity 0.5 corresponds to weight 128, with one level allowed for rounding. Landing each
        // paint separately would show in the overlap: a red byte of 0 would go to 128 and then to
        // 192, instead of stopping at 128.
        const int expected = lands ? moveTowards(before.at(x, y, k), red[k], 128) : before.at(x, y, k);
        EXPECT_NEAR(target.pixels.at(x, y, k), expected, 1) << x << "," << y;
      }
      EXPECT_EQ(target.pixels.at(x, y, 3), 255);
    }
  }

  // Taken after the first layer has landed, so the exact comparison below concerns the dropped
  // layer alone.
  const Pixels painted = target.pixels;
  device.beginLayer();
  paintTwice();
  device.dropGroup();
  EXPECT_EQ(device.canvas(), &target.canvas);
  EXPECT_EQ(target.pixels.bytes, painted.bytes);
}

TEST(CanvasTest, ChannelFormatOfCanvasBuffers) {
  quorrin::AppContext& context = quorrin::defaultAppContext();
  const quorrin::RCPtr<imaging::ColorSpace> space = imaging::getDeviceColorSpace(context, imaging::kFamilyRgb);
  imaging::PlanesSourceMaker zero(context, {imaging::zeroPlane(), imaging::zeroPlane(), imaging::zeroPlane()});
  struct Case {
    const char* name;
    int32_t bpp, first, count, step, alphaOffset;  // alphaOffset -1: the unit constant
    bool shape;
    int32_t code;
  };
  // The same R, G, B, A layout gives 33 without a shape plane and -1 with one, so the code depends
  // on the planes as well as on the byte order.
  const Case cases[] = {
      {"B, G, R, A", 4, 2, 3, -1, 3, false, 34}, {"B, G, R, X", 4, 2, 3, -1, -1, false, 514},
      {"R, G, B, A", 4, 0, 3, 1, 3, false, 33},  {"grey, 2 bytes", 2, 0, 1, 1, -1, false, -1},
      {"grey", 1, 0, 1, 1, -1, false, 0},        {"with a shape plane", 4, 0, 3, 1, 3, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pixels pixels({0, 0, 2, 2}, c.bpp, 0);
    // With alphaOffset -1 the alpha view is still built, but the canvas gets a null pointer in its
    // place and alphaKind 1 instead of 3.
    RasterView colour = pixels.view(c.first, c.count, c.step), alpha = pixels.view(c.alphaOffset, 1);
    std::vector<uint8_t> shapeBytes(4);
    RasterView shape{shapeBytes.data(), {0, 0, 2, 2}, PixelLayout{-1, 0, 1, 1, 2, 0}};
    imaging::PlaneSetRequest layout;
    layout.count = c.count, layout.bytesPerPixel = c.bpp;
    layout.alphaKind = c.alphaOffset < 0 ? 1 : 3;
    layout.shapeKind = c.shape ? 2 : 0;
    imaging::Canvas canvas(context, {0, 0, 2, 2, 0, 2}, {c.shape ? &shape : nullptr, c.alphaOffset < 0 ? nullptr : &alpha, &colour},
                  *space, layout, zero, false);
    EXPECT_EQ(channelFormatOf(canvas), c.code);
  }
}

// A source that remembers the runs it was asked for.
class RecordingSource final : public imaging::PixelSourceMaker {
 public:
  explicit RecordingSource(quorrin::AppContext& context) : m_context(&context) {}
  // Only requests with the flag set get a recording stage. The others get plain transparent black,
  // and their runs leave no trace in `pixels`.
  imaging::PixelStage& pixelSource(const IntRect&, bool flag) override {
    if (!flag) return *new (m_context->transientHeap().alloc(sizeof(imaging::RasterPlanesStage)))
        imaging::RasterPlanesStage({imaging::zeroPlane(), imaging::zeroPlane(), imaging::zeroPlane()});
    return *new (m_context->transientHeap().alloc(sizeof(Stage))) Stage(this);
  }
  // Kept in the order of the calls and with repeats, so a pixel fetched twice would appear twice.
  std::vector<std::pair<int32_t, int32_t>> pixels;  // (x, y) of every pixel asked for

 private:
  class Stage final : public imaging::PixelStage {
   public:
    // `outputs` and the triple point at members of this same object, so a stage has to stay where
    // it was built; pixelSource constructs it directly in heap memory.
    explicit Stage(RecordingSource* owner) : m_owner(owner) {
      m_triple = {&m_zero, &m_zero, &m_zero};
      m_zero = imaging::RowCursor{imaging::zeroSample(), *imaging::zeroPlane()};
      outputCount = 1;
      outputs = &m_triple;
    }
    void setRow(int32_t y) override { m_y = y; }
    void nextRow() override { ++m_y; }
    // Takes the whole stretch as one run, since each pixel has the same transparent black sample.
    int32_t run(int32_t x, int32_t xLimit) override {
      for (int32_t i = x; i < xLimit; ++i) m_owner->pixels.push_back({i, m_y});
      return xLimit;
    }

   private:
    RecordingSource* m_owner;
    int32_t m_y = 0;
    imaging::RowCursor m_zero{};
    imaging::CursorTriple m_triple{};
  };
  quorrin::AppContext* m_context;
};

TEST(CanvasTest, ABackdropCanvasRunsItsInitialSourceOverEveryPaintedPixel) {
  quorrin::AppContext& context = quorrin::defaultAppContext();
  const quorrin::RCPtr<imaging::ColorSpace> space = imaging::getDeviceColorSpace(context, imaging::kFamilyRgb);
  RecordingSource hits(context);
  Pixels pixels({0, 0, 1, 1}, 4, 0);
  RasterView colour = pixels.view(0, 3), alpha = pixels.view(3, 1);
  imaging::Canvas canvas(context, {0, 0, 1, 1, 0, 1}, {nullptr, &alpha, &colour}, *space, RgbaCanvas::layout(), hits, true);
  // Building a backdrop canvas must not run the recording stage; the runs belong to painting.
  EXPECT_TRUE(hits.pixels.empty());
  quorrin::TransientHeapMark mark(context.transientHeap());
  const uint8_t black[3] = {0, 0, 0};
  imaging::SolidColorSource ink(black, 3);
  // The coverage reaches from -5 to 5 in both directions, far beyond the one-pixel canvas, yet the
  // source may be asked for (0, 0) alone, and once.
  canvas.paint({0, 0, 1, 1}, nullptr, rectangleCoverage(context, canvas, -5, -5, 5, 5), nullptr, ink);
  EXPECT_EQ(hits.pixels, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
  // Black ink over zero bytes leaves the colour at 0, so the alpha of 255 is what proves that the
  // paint landed.
  EXPECT_EQ(pixels.bytes, (std::vector<uint8_t>{0, 0, 0, 255}));
}

}  // namespace
}  // namespace mrend
