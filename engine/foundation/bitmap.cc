/*
 * Implements bitmaps as runtime values: a descriptor table supplies the destroy, copy, text and
 * weak-reference hooks that work on the payload. Creation first makes a value with a default
 * payload, then setPixels() installs buffer, stride, format and bounds together. A copy gets its
 * own pixel buffer but starts with no regions and no weak references.
 */
#include "foundation/bitmap.h"

#include <new>

#include "foundation/buffer.h"
#include "foundation/predefined_atoms.h"
#include "foundation/reference.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"
#include "foundation/vector.h"

namespace uft {

namespace {

// Regions are collected in a Vector made with room for this many.
constexpr uint32_t kRegionCapacity = 10;

BitmapImageStruct* bitmapOf(void* payload) { return static_cast<BitmapImageStruct*>(payload); }

void destroyBitmap(const StructDescriptor*, void* payload) { bitmapOf(payload)->~BitmapImageStruct(); }

// The destination is raw storage, so the copy is constructed in place, not assigned.
void copyBitmap(const StructDescriptor*, void* destination, const void* source) {
  new (destination) BitmapImageStruct(*static_cast<const BitmapImageStruct*>(source));
}

// "Image <width> <height>".
Value bitmapToString(const StructDescriptor*, void* payload) {
  const BitmapImageStruct* bitmap = bitmapOf(payload);
  Value buffer = StringBuffer::create(32);
  StringBuffer::appendCString(buffer, "Image ");
  StringBuffer::appendInt(buffer, bitmap->width());
  StringBuffer::appendChar(buffer, ' ');
  StringBuffer::appendInt(buffer, bitmap->height());
  return buffer.toString();
}

void** bitmapWeakSlot(const StructDescriptor*, void* payload) { return &bitmapOf(payload)->weakSlot; }

constexpr StructDescriptor kBitmapDescriptor = {sizeof(BitmapImageStruct),
                                                "uft::BitmapImageStruct",
                                                &destroyBitmap,
                                                &copyBitmap,
                                                &bitmapToString,
                                                &StructDescriptor::defaultQuery,
                                                &bitmapWeakSlot,
                                                nullptr,
                                                0};

// A new bitmap value holding the default payload.
Value newBitmap() {
  // The payload is built in a bare block, so that a constructor that runs out
  // of storage never leaves a value whose destroy would read it.
  Block* block = Value::allocStructBlock(&kBitmapDescriptor);
  try {
    new (block->payload()) BitmapImageStruct();
  } catch (...) {
    Runtime::instance()->freeBlock(block);
    throw;
  }
  return Value::fromBlock(block);
}

}  // namespace

// This state, with null pixels, is also what create() hands back when it refuses a size.
BitmapImageStruct::BitmapImageStruct()
    : weakSlot(nullptr),
      rect{1, 1, 0, 0},
      firstRow(0),
      rowMark(0),
      stride(0),
      format(predefinedAtom(atoms::kEmptyString)),
      regions(Vector::create(0, kRegionCapacity)) {}

// Weak references track one particular bitmap, so the slot is not carried over. The pixel buffer
// is duplicated, which keeps writes to one bitmap out of the other; null pixels stay null.
BitmapImageStruct::BitmapImageStruct(const BitmapImageStruct& other)
    : weakSlot(nullptr),
      rect(other.rect),
      firstRow(other.firstRow),
      rowMark(other.rowMark),
      stride(other.stride),
      format(other.format),
      pixels(other.pixels.isNull() ? Value() : Buffer::copy(other.pixels)),
      regions(Vector::create(0, kRegionCapacity)) {}

// Detaches weak references before the storage goes, so none still points at the dead payload.
BitmapImageStruct::~BitmapImageStruct() { WeakRef::clearTarget(&weakSlot); }

const StructDescriptor* BitmapImageStruct::descriptor() { return &kBitmapDescriptor; }

int BitmapImageStruct::bytesPerPixel(const Value& format) {
  switch (format.atomIndex()) {
    case atoms::k_ABGR:
    case atoms::k_ARGB:
    case atoms::k_BGRA:
    case atoms::k_BGRX:
    case atoms::k_RGBA:
    case atoms::k_RGBX:
    case atoms::k_XBGR:
    case atoms::k_XRGB:
      return 4;
    case atoms::k_AL:
    case atoms::k_LA:
      return 2;
    case atoms::k_L:
      return 1;
    default:
      // Any format not listed above counts as three bytes, k_RGB among them.
      return 3;
  }
}

// Rows are packed without padding: 10 by 4 in k_RGBA gives a stride of 40 and a buffer of 160
// bytes. A refused size returns a bitmap with null pixels, which callers must check for.
Value BitmapImageStruct::create(int32_t width, int32_t height, const Value& format) {
  Value bitmap = newBitmap();
  // Sizes in 64 bits: a size beyond the limit gives no pixels, never a
  // buffer shorter than stride * height.
  if (width < 0 || height < 0) return bitmap;
  int64_t rowBytes = int64_t{width} * bytesPerPixel(format);
  // Checking the row before multiplying by the height keeps the product within 64 bits. The
  // narrowing casts below rely on the limit fitting in 32 bits.
  if (rowBytes > kMaxPixelBytes) return bitmap;
  int64_t size = rowBytes * height;
  if (size > kMaxPixelBytes) return bitmap;
  Value pixels = Buffer::create(static_cast<uint32_t>(size), kBufferWritable | kBufferGrowable);
  payload(bitmap)->setPixels(pixels, static_cast<int32_t>(rowBytes), format, IntRect{0, 0, width, height});
  return bitmap;
}

// Unlike a refused create(), this gives a zero rectangle and a real pixel format, still without
// pixels.
Value BitmapImageStruct::createDefault() {
  Value bitmap = newBitmap();
  BitmapImageStruct* image = payload(bitmap);
  image->rect = IntRect{0, 0, 0, 0};
  image->format = predefinedAtom(atoms::k_RGB);
  return bitmap;
}

// Stores what it is given without checking that the buffer covers stride times height, so the
// caller must pass a consistent set. firstRow and rowMark keep their values.
void BitmapImageStruct::setPixels(const Value& newPixels, int32_t newStride, const Value& newFormat,
                                  const IntRect& newRect) {
  pixels.assign(newPixels);
  stride = newStride;
  format.assign(newFormat);
  rect = newRect;
}

void BitmapImageStruct::addRegion(const IntRect& region) {
  Value element = IntRectStruct::create(region);
  // Appending needs an existing vector, so a null one is replaced by a vector holding just this
  // region.
  if (regions.isNull()) {
    regions = Vector::single(element);
  } else {
    Vector::append(regions, element);
  }
}

}  // namespace uft
