/*
 * Checks how a pixel format code turns into byte offsets, and how Surface (over client memory) and
 * RasterBuffer (over a block from the heap) describe their colour, alpha and shape planes. Both
 * hand out a PlaneTriple whose views pair a base pointer and a rectangle with a layout: first
 * offset, sample step, pixel step and row stride. The tests mostly compare those layout numbers,
 * since code that walks the pixels depends on them. Sizes that cannot be represented must raise
 * kLimitExceeded, which the tests observe by running the constructor or allocation inside a
 * lambda.
 */
#include "raster/surface.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/raster_buffer.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

// One expected parse result. Offsets count bytes within a pixel, and a negative step walks the
// colours backwards: BGR starts at byte 2 with step -1, so red, green and blue are read from bytes
// 2, 1 and 0.
struct FormatCase {
  int32_t code;
  const char* text;
  int32_t bytesPerPixel;
  int32_t firstColour;
  int32_t step;
  int32_t alphaIndex;  // -1: none
  bool hasX;
  int32_t family;
};

constexpr FormatCase kAccepted[] = {
    {0, "L", 1, 0, 1, -1, false, 0},        {1, "RGB", 3, 0, 1, -1, false, 1},
    {2, "BGR", 3, 2, -1, -1, false, 1},     {17, "ARGB", 4, 1, 1, 0, false, 1},
    {18, "ABGR", 4, 3, -1, 0, false, 1},    {33, "RGBA", 4, 0, 1, 3, false, 1},
    {34, "BGRA", 4, 2, -1, 3, false, 1},    {257, "XRGB", 4, 1, 1, -1, true, 1},
    {258, "XBGR", 4, 3, -1, -1, true, 1},   {513, "RGBX", 4, 0, 1, -1, true, 1},
    {514, "BGRX", 4, 2, -1, -1, true, 1},
};

TEST(RasterChannelFormatTest, AcceptedLayouts) {
  for (const FormatCase& c : kAccepted) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(channelFormatString(c.code), c.text);
    ChannelFormat f = parseChannelFormat(c.code);
    EXPECT_EQ(f.bytesPerPixel, c.bytesPerPixel);
    EXPECT_EQ(f.firstColour, c.firstColour);
    EXPECT_EQ(f.colourStep, c.step);
    EXPECT_EQ(f.hasAlpha, c.alphaIndex >= 0);
    // The index is compared only for layouts with alpha; for the others the table's -1 is a marker
    // of its own, not a value the parser has to return.
    if (c.alphaIndex >= 0) {
      EXPECT_EQ(f.alphaIndex, c.alphaIndex);
    }
    EXPECT_EQ(f.hasX, c.hasX);
    EXPECT_EQ(f.colourFamily, c.family);
  }
}

TEST(RasterChannelFormatTest, RejectedLayoutsAndTheirMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"AL", "Unsupported monocrhome channel format."},
      {"LA", "Unsupported monocrhome channel format."},
      {"N", "Unrecognized channel in channel format."},
      {"AAL", "Multiple alpha channels in channel format."},
      {"RGBBGR", "Multiple color channel sets in channel format."},
      {"RGBL", "Multiple color channels in channel format."},
      {"RBG", "Unexpected color channel order in channel format."},
      {"XA", "No color channel(s) specified in channel format."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(raisedCategory([&] { (void)parseChannelLayout(text.data(), static_cast<int32_t>(text.size())); }),
              c.message);
  }
  // Numeric codes go through the same checks as text: 16 and 32 fail with the message that AL and
  // LA get, and 3 with the one for an unknown letter.
  EXPECT_EQ(raisedCategory([] { (void)parseChannelFormat(16); }), "Unsupported monocrhome channel format.");
  EXPECT_EQ(raisedCategory([] { (void)parseChannelFormat(32); }), "Unsupported monocrhome channel format.");
  EXPECT_EQ(raisedCategory([] { (void)parseChannelFormat(3); }), "Unrecognized channel in channel format.");
  // The expectation above already requires the raise, so this block looks only at the other fields
  // of the record.
  try {
    (void)parseChannelFormat(3);
  } catch (const ErrorRecord& error) {
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.flag, 0);
  }
}

using RasterSurfaceTest = RasterTest;

TEST_F(RasterSurfaceTest, ViewsOfClientPixels) {
  std::vector<uint8_t> pixels(4 * 10 * 3);
  // The bounds have x0 and x1 both 0, so the width can come only from the span 2..12: 10 pixels of
  // 4 bytes, which matches the stride of 40.
  Surface rgba(context, kFormatRGBA, pixels.data(), 40, RasterBounds{0, 0, 0, 3, 2, 12}, false, false);
  PlaneTriple p = rgba.planes();
  ASSERT_NE(p.colour, nullptr);
  ASSERT_NE(p.alpha, nullptr);
  EXPECT_EQ(p.shape, nullptr);
  EXPECT_EQ(p.colour->layout.sampleCount, 3);
  EXPECT_EQ(p.colour->layout.pixelStep, 4);
  EXPECT_EQ(p.alpha->layout.firstOffset, 3);
  // Alpha keeps the client's base pointer; its position inside the pixel is carried by firstOffset
  // 3 alone. Adding the offset to the pointer as well would count it twice.
  EXPECT_EQ(p.alpha->data, pixels.data());
  EXPECT_EQ(p.colour->rect.x0, 2);  // the rectangle comes from spanX0..spanX1
  EXPECT_EQ(p.colour->rect.x1, 12);
  EXPECT_EQ(rgba.colourFamily(), 1);

  Surface abgr(context, kFormatABGR, pixels.data(), 40, RasterBounds{0, 0, 10, 3, 0, 10}, false, true);
  EXPECT_EQ(abgr.planes().colour->layout.firstOffset, 3);
  EXPECT_EQ(abgr.planes().colour->layout.sampleStep, -1);
  EXPECT_EQ(abgr.planes().alpha->layout.firstOffset, 0);
  ASSERT_NE(abgr.planes().shape, nullptr);
  // The shape plane is separate from the client's pixels, with one byte for each of the 10
  // columns, hence a stride of 10 and not 40.
  EXPECT_EQ(abgr.planes().shape->layout.rowStride, 10);
}

TEST_F(RasterSurfaceTest, PaddedLayoutsGetAZeroedAlphaPlane) {
  // The 0xEE fill makes the padding bytes non-zero, so an alpha view that pointed at the X byte
  // could not pass the zero check below.
  std::vector<uint8_t> pixels(4 * 5 * 2, 0xEE);
  for (int32_t code : {kFormatXRGB, kFormatRGBX}) {
    Surface s(context, code, pixels.data(), 20, RasterBounds{0, 0, 5, 2, 0, 5}, false, false);
    EXPECT_EQ(s.planes().colour->layout.wholePixel, 1);
    ASSERT_NE(s.planes().alpha, nullptr);
    EXPECT_EQ(s.planes().alpha->data, s.alphaPlaneData());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.alphaPlaneData()[i], 0);
    // With the first flag true the surface offers no alpha plane at all, even for a padded layout.
    Surface none(context, code, pixels.data(), 20, RasterBounds{0, 0, 5, 2, 0, 5}, true, false);
    EXPECT_EQ(none.planes().alpha, nullptr);
  }
}

TEST_F(RasterSurfaceTest, OversizedPlanesRaiseInsteadOfWrapping) {
  uint8_t pixel = 0;
  // 65536 × 65536 is 2^32, which wraps to 0 in 32 bits and would pass for a tiny plane.
  EXPECT_EQ(raisedCode([&] {
              Surface s(context, kFormatL, &pixel, 1, RasterBounds{0, 0, 0, 65536, 0, 65536}, false, false);
            }),
            kLimitExceeded);
  // Here y0 is 5 and y1 is 4: a height of -1 is refused with the same code as an oversized plane.
  EXPECT_EQ(raisedCode([&] {
              Surface s(context, kFormatL, &pixel, 1, RasterBounds{0, 5, 0, 4, 0, 1}, false, false);
            }),
            kLimitExceeded);
}

using RasterBufferTest = RasterTest;

TEST_F(RasterBufferTest, InterleavedGroups) {
  // Shape, alpha and three colour samples in reversed order, five bytes a pixel.
  BufferFormat f{0, 3, 5, true, kInterleaved, false, false, kShapeOneSample, kAlphaOneSample, 1};
  RasterBuffer buffer(heap, IntRect{10, 20, 17, 23}, f, true);
  PlaneTriple p = buffer.writePlanes();
  ASSERT_NE(p.shape, nullptr);
  EXPECT_EQ(p.shape->layout.firstOffset, 4);
  EXPECT_EQ(p.alpha->layout.firstOffset, 3);
  EXPECT_EQ(p.colour->layout.firstOffset, 2);
  EXPECT_EQ(p.colour->layout.sampleStep, -1);
  EXPECT_EQ(p.colour->layout.rowStride, 36);  // 35 rounded up to 4
  // Colour shares its five bytes with alpha and shape, so a writer may not treat the whole pixel
  // as colour.
  EXPECT_EQ(p.colour->layout.wholePixel, 0);
  EXPECT_GE(buffer.capacity(), 36u * 3);
  // The zero fill has to cover the full capacity, including the byte of padding that ends each
  // 36-byte row.
  for (uint32_t i = 0; i < buffer.capacity(); ++i) ASSERT_EQ(buffer.data()[i], 0);
}

TEST_F(RasterBufferTest, EdgeSizes) {
  BufferFormat gray{0, 1, 1, false, kInterleaved, false, false, kGroupNone, kGroupNone, 1};
  RasterBuffer empty(heap, IntRect{0, 0, 0, 5}, gray, false);
  EXPECT_EQ(empty.writePlanes().colour->layout.rowStride, 0);
  EXPECT_EQ(empty.capacity(), 0u);
  RasterBuffer flat(heap, IntRect{0, 0, 5, 0}, gray, false);
  EXPECT_EQ(flat.capacity(), 0u);
  EXPECT_EQ(flat.writePlanes().colour->layout.wholePixel, 1);  // the only group
  BufferFormat column{0, 3, 3, false, kInterleaved, true, false, kGroupNone, kGroupNone, 1};
  RasterBuffer constant(heap, IntRect{0, 0, 100, 2}, column, false);
  // One stored pixel serves the whole row: pixelStep is 0 and the stride is 3 bytes rounded up to
  // 4, whatever the width of 100.
  EXPECT_EQ(constant.writePlanes().colour->layout.rowStride, 4);
  EXPECT_EQ(constant.writePlanes().colour->layout.pixelStep, 0);
  // A width whose row passes 0xFFFFFFFB bytes raises before allocating.
  BufferFormat wide{0, 4, 4, false, kInterleaved, false, false, kGroupNone, kGroupNone, 1};
  uint32_t before = heap.totalBytes();
  // 1073741823 × 4 is 0xFFFFFFFC, one past the largest row accepted.
  EXPECT_EQ(raisedCode([&] { RasterBuffer b(heap, IntRect{0, 0, 1073741823, 1}, wide, false); }),
            kLimitExceeded);
  // Each row is only 262144 bytes here; it is the product with 65536 rows, 2^34, that goes over
  // the limit.
  EXPECT_EQ(raisedCode([&] { RasterBuffer b(heap, IntRect{0, 0, 65536, 65536}, wide, false); }),
            kLimitExceeded);
  EXPECT_EQ(heap.totalBytes(), before);
}

TEST_F(RasterBufferTest, ReusesItsBlockAndImplicitGroups) {
  BufferFormat f{0, 1, 2, false, kInterleaved, false, false, kGroupImplicit, kAlphaOneSample, 1};
  RasterBuffer buffer(heap, IntRect{0, 0, 8, 8}, f, false);
  uint8_t* block = buffer.data();
  // An implicit shape has no storage: readers get the shared full plane, while writers get null
  // because there is nothing to write.
  EXPECT_EQ(buffer.readPlanes().shape, fullPlane());
  EXPECT_EQ(buffer.writePlanes().shape, nullptr);
  // 4 × 4 pixels of 2 bytes need 32 bytes and the block already held 128, so setUp keeps it and
  // the pointer stays the same.
  buffer.setUp(IntRect{0, 0, 4, 4}, f, false);
  EXPECT_EQ(buffer.data(), block);
}

TEST_F(RasterBufferTest, PlanarArrangements) {
  BufferFormat perGroup{0, 3, 3, false, kPlanePerGroup, false, false, kShapeOneSample, kAlphaAsShape, 1};
  RasterBuffer groups(heap, IntRect{0, 0, 5, 2}, perGroup, true);
  PlaneTriple p = groups.writePlanes();
  // Alpha declared as shape is the same view, not a copy, so it takes no room in the block.
  EXPECT_EQ(p.alpha, p.shape);
  EXPECT_EQ(p.shape->layout.rowStride, 8);
  EXPECT_EQ(p.colour->layout.firstOffset, 16);  // after the 8 × 2 shape plane
  EXPECT_EQ(p.colour->layout.pixelStep, 3);
  EXPECT_EQ(p.colour->layout.rowStride, 16);

  BufferFormat perSample{0, 3, 3, false, kPlanePerSample, false, false, kGroupNone, kAlphaOneSample, 1};
  RasterBuffer samples(heap, IntRect{0, 0, 5, 2}, perSample, true);
  PlaneTriple q = samples.writePlanes();
  EXPECT_EQ(q.alpha->layout.firstOffset, 0);
  EXPECT_EQ(q.colour->layout.firstOffset, 16);
  // Each sample has its own plane of 8 × 2 bytes, so sampleStep is the distance between planes.
  // Alpha lies at 0 and the colours at 16, 32 and 48, which makes 64 bytes in all.
  EXPECT_EQ(q.colour->layout.sampleStep, 16);
  EXPECT_EQ(q.colour->layout.pixelStep, 1);
  EXPECT_GE(samples.capacity(), 64u);
}

TEST_F(RasterBufferTest, SinglePlaneAllocation) {
  RasterBuffer mask(heap);
  mask.allocate(IntRect{3, 3, 10, 6}, PlaneFormat{0, -1, 1, false, false, false, false, true}, true);
  EXPECT_EQ(mask.plane().layout.rowStride, 8);
  EXPECT_EQ(mask.plane().layout.pixelStep, 1);
  RasterBuffer colour(heap);
  // An unbounded rectangle works because both steps are 0: every position maps to one stored
  // pixel, so the size does not depend on the rectangle.
  colour.allocate(kUnboundedRect, PlaneFormat{0, 3, 3, true, false, true, true, false}, true);
  EXPECT_EQ(colour.plane().layout.pixelStep, 0);
  EXPECT_EQ(colour.plane().layout.rowStride, 0);
  EXPECT_EQ(colour.plane().layout.firstOffset, 2);
  EXPECT_EQ(colour.plane().layout.sampleStep, -1);
  RasterBuffer bad(heap);
  EXPECT_EQ(raisedCode([&] { bad.allocate(IntRect{0, 5, 1, 4}, PlaneFormat{0, 1, 1, false, false, false, false, true}, false); }),
            kLimitExceeded);
}

}  // namespace
}  // namespace quorrin::imaging
