/*
 * Checks how bitmaps size, own and copy their pixels. Creation is tried on both sides of a size
 * limit, where a refused request still yields an image, but a blank one. The other tests hold a
 * raw payload pointer beside the reference-counted value, which has to stay alive while the
 * pointer is used, and follow pixels, regions and weak references through copying, replacing and
 * release.
 */
#include "foundation/bitmap.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/buffer.h"
#include "foundation/predefined_atoms.h"
#include "foundation/reference.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "runtime_balance.h"
#include "test_text.h"

namespace uft {
namespace {

class BitmapTest : public RuntimeBalanceTest {};

TEST_F(BitmapTest, BytesPerPixel) {
  struct Case {
    AtomIndex format;
    int bytes;
  };
  const Case kCases[] = {
      {atoms::k_RGBA, 4}, {atoms::k_ARGB, 4}, {atoms::k_XBGR, 4}, {atoms::k_BGRX, 4},
      {atoms::k_LA, 2},   {atoms::k_AL, 2},   {atoms::k_L, 1},    {atoms::k_RGB, 3},
      {atoms::k_BGR, 3},  {atoms::kEmptyString, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(predefinedAtomText(c.format));
    EXPECT_EQ(BitmapImageStruct::bytesPerPixel(predefinedAtom(c.format)), c.bytes);
  }
}

TEST_F(BitmapTest, PixelsUpToTenMebibytes) {
  struct Case {
    const char* name;
    int32_t width;
    int32_t height;
    AtomIndex format;
    bool pixels;
  };
  // The limit is inclusive: 1024 * 4 * 2560 is 10485760 bytes. For 65536 x 65537 the true size is
  // 2^34 + 2^18, of which 32 bits keep only 2^18, so the product needs a wider type. With -1 x -1
  // the two signs cancel to a small positive size, so the sides must be checked before
  // multiplying.
  const Case kCases[] = {
      {"exactly 10 MiB", 1024, 2560, atoms::k_RGBA, true},
      {"one row more", 1024, 2561, atoms::k_RGBA, false},
      {"wraps to 256 KiB in 32 bits", 65536, 65537, atoms::k_RGBA, false},
      {"stride alone too wide", 0x7fffffff, 0, atoms::k_RGBA, false},
      {"negative width", -1, -1, atoms::k_RGBA, false},
      {"small grey", 3, 2, atoms::k_L, true},
      {"no rows", 5, 0, atoms::k_RGB, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Value bitmap = BitmapImageStruct::create(c.width, c.height, predefinedAtom(c.format));
    BitmapImageStruct* image = BitmapImageStruct::payload(bitmap);
    if (c.pixels) {
      int32_t stride = c.width * BitmapImageStruct::bytesPerPixel(predefinedAtom(c.format));
      ASSERT_TRUE(Buffer::isBuffer(image->pixels));
      // At least, not exactly: the image without rows needs 0 bytes and still has a buffer.
      EXPECT_GE(Buffer::payload(image->pixels)->capacity, uint32_t(stride) * uint32_t(c.height));
      EXPECT_EQ(image->stride, stride);
      EXPECT_EQ(image->width(), c.width);
      EXPECT_EQ(image->height(), c.height);
      EXPECT_EQ(image->format.atomIndex(), c.format);
    } else {
      // A refused size leaves no trace of the request, neither in the rectangle nor in the stride
      // or format.
      EXPECT_TRUE(image->pixels.isNull());
      EXPECT_TRUE(image->rect.isEmpty());
      EXPECT_EQ(image->stride, 0);
      EXPECT_EQ(image->format.atomIndex(), atoms::kEmptyString);
    }
  }
}

TEST_F(BitmapTest, DefaultAndStringForm) {
  Value bitmap = BitmapImageStruct::createDefault();
  BitmapImageStruct* image = BitmapImageStruct::payload(bitmap);
  EXPECT_EQ(image->format.atomIndex(), atoms::k_RGB);
  EXPECT_TRUE(image->pixels.isNull());
  EXPECT_EQ(Vector::length(image->regions), 0u);
  EXPECT_EQ(Vector::capacity(image->regions), 10u);
  EXPECT_EQ(textOf(bitmap), "Image 0 0");
  EXPECT_EQ(textOf(BitmapImageStruct::create(640, 480, predefinedAtom(atoms::k_RGB))), "Image 640 480");
}

TEST_F(BitmapTest, CopyHasItsOwnPixelsAndNoRegions) {
  Value bitmap = BitmapImageStruct::create(4, 4, predefinedAtom(atoms::k_RGBA));
  BitmapImageStruct* image = BitmapImageStruct::payload(bitmap);
  image->setValidRows(0, 3);
  image->addRegion({0, 0, 2, 2});
  Value weak = WeakRef::get(bitmap);
  // This only adds a holder; makeUnique then splits off the duplicate.
  Value copy = bitmap;
  copy.makeUnique();
  BitmapImageStruct* duplicate = BitmapImageStruct::payload(copy);
  // The weak reference stays with the original, so the copy must not take over its slot.
  EXPECT_EQ(duplicate->weakSlot, nullptr);
  EXPECT_NE(duplicate->pixels, image->pixels);
  EXPECT_TRUE(Buffer::isBuffer(duplicate->pixels));
  EXPECT_EQ(Vector::length(duplicate->regions), 0u);
  EXPECT_EQ(Vector::length(image->regions), 1u);
  EXPECT_EQ(textOf(*Vector::at(image->regions, 0)), "IntRect[0 0 2 2]");
  // The row mark goes along with the copied pixels, though the regions do not.
  EXPECT_EQ(duplicate->rowMark, 3);
  EXPECT_EQ(duplicate->stride, 16);
  EXPECT_EQ(weak.resolve(), bitmap);
}

TEST_F(BitmapTest, WeakReferenceTurnsNullWhenTheBitmapDies) {
  Value bitmap = BitmapImageStruct::createDefault();
  Value weak = WeakRef::get(bitmap);
  EXPECT_EQ(weak.resolve(), bitmap);
  // The weak reference does not count as a holder, so this drops the last one.
  bitmap.release();
  EXPECT_TRUE(weak.resolve().isNull());
}

TEST_F(BitmapTest, SetPixelsReplacesTheOldValues) {
  Value bitmap = BitmapImageStruct::createDefault();
  BitmapImageStruct* image = BitmapImageStruct::payload(bitmap);
  Value pixels = Buffer::create(12, kBufferWritable | kBufferGrowable);
  // Two rows of three 2-byte pixels: stride 6, 12 bytes in all.
  image->setPixels(pixels, 6, predefinedAtom(atoms::k_LA), {0, 0, 3, 2});
  EXPECT_EQ(image->pixels, pixels);
  EXPECT_EQ(image->width(), 3);
  EXPECT_EQ(image->stride, 6);
  image->setPixels(Value(), 0, predefinedAtom(atoms::k_RGB), {1, 1, 0, 0});
  // Only the local value is left, so the image gave up its hold on the old buffer.
  EXPECT_EQ(pixels.block()->count(), 1u);
  // With the vector gone, addRegion has to make a new one.
  image->regions.release();
  image->addRegion({1, 2, 3, 4});
  EXPECT_EQ(Vector::length(image->regions), 1u);
}

}  // namespace
}  // namespace uft
