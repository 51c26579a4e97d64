#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/painted_rows.h"
#include "platform/renderer.h"

// The pixel stores that renderers paint into: the Java int[] that an int[]
// render answers and the locked pixels of an Android bitmap, both four bytes
// a pixel, and the surface that hands them to a renderer.

namespace tarn {

// Largest pixel count of a buffer (a Java int[] holds at most 2^31 - 1
// elements; this keeps a page well below that and below 1 GiB of pixels).
constexpr int64_t kMaxBufferPixels = int64_t{1} << 27;

// True when a buffer of width × height pixels can exist: both positive and
// the product, computed in 64 bits, within kMaxBufferPixels.
[[nodiscard]] bool isBufferSizeValid(int64_t width, int64_t height);
// True when isBufferSizeValid accepts the size; else raises POMAXEException
// 4 with a message naming `what`, the size and the limit, and answers false.
bool checkBufferSize(JNIEnv* env, const char* what, int64_t width, int64_t height);

class RasterBuffer {
 public:
  RasterBuffer(int32_t width, int32_t height, int layoutCode, size_t rowBytes)
      : m_width(width), m_height(height), m_layoutCode(layoutCode), m_rowBytes(rowBytes) {}
  virtual ~RasterBuffer() = default;
  RasterBuffer(const RasterBuffer&) = delete;
  RasterBuffer& operator=(const RasterBuffer&) = delete;

  // The pixel at (max(x0, 0), max(y0, 0)), or null when the pixels cannot be
  // locked or that pixel lies outside the buffer; *rowBytes receives the
  // distance between rows.
  [[nodiscard]] uint8_t* lock(int x0, int y0, size_t* rowBytes);
  void unlock() { unlockPixels(); }
  // Told, before the unlock, which pixels the locker wrote: `rows`
  // counted from pixel (x0, y0) of the buffer; the others hold what they
  // held at the lock. A buffer that is not told counts every pixel as
  // written. Nothing by default.
  virtual void notePainted(int /*x0*/, int /*y0*/, const quorrin::PaintedRows& /*rows*/) {}

  [[nodiscard]] int32_t width() const { return m_width; }
  [[nodiscard]] int32_t height() const { return m_height; }
  // dpdoc::kPixelBGRA (34) for the int[] buffer, kPixelRGBA (33) for bitmaps.
  [[nodiscard]] int layoutCode() const { return m_layoutCode; }

  // Every pixel := the colour, an ARGB word (0xAARRGGBB) written in the
  // buffer's byte order.
  void clear(uint32_t argb);
  // The pixels of [max(x0, 0), min(x1, width)) × [max(y0, 0), min(y1,
  // height)) := the colour.
  void clearRect(int x0, int y0, int x1, int y1, uint32_t argb);
  // Composites the pixels from the origin to (min(x1, width), min(y1,
  // height)) over opaque white and makes them opaque.
  void flattenOnWhite(int x1, int y1);

 private:
  // The first pixel, or null.
  [[nodiscard]] virtual uint8_t* lockPixels() = 0;
  virtual void unlockPixels() = 0;

  const int32_t m_width;
  const int32_t m_height;
  const int m_layoutCode;
  const size_t m_rowBytes;
};

// Native memory for the pixels of a page, freed with free().
struct FreePixels {
  void operator()(uint32_t* pixels) const;
};
using PixelMemory = std::unique_ptr<uint32_t[], FreePixels>;

// The pixel memory that int[] renders hand on from one to the next (the
// engine keeps one): a page that fits in the memory of the page before
// reuses it, already mapped, where fresh memory would fault its pages in as
// the render first writes them and be returned to the system afterwards.
// The memory comes back with the count of its first pixels that already
// hold a page's starting colour (a page moved to Java leaves its memory
// so), and only the others are written again for a page of that colour.
class PixelStore {
 public:
  // Memory of at least `count` pixels, each byte of the first `count` of
  // them `fill` (0: transparent black; 0xFF: opaque white): the memory kept
  // when it holds that many (the store is then empty until keep), else
  // fresh memory (null when memory runs out). *capacity receives its size
  // in pixels.
  [[nodiscard]] PixelMemory take(size_t count, uint8_t fill, size_t* capacity);
  // Keeps `memory` of `capacity` pixels for the next take (replacing what
  // is kept), its first `filled` pixels known to be bytes `fill`, unless it
  // is larger than a reader's page is (kMaxKeptPixels): that is freed.
  void keep(PixelMemory memory, size_t capacity, size_t filled = 0, uint8_t fill = 0);

  // The largest memory kept: 4096 x 4096 pixels (64 MiB).
  static constexpr size_t kMaxKeptPixels = size_t{1} << 24;

 private:
  PixelMemory m_memory;
  size_t m_capacity = 0;
  size_t m_filled = 0;
  uint8_t m_fill = 0;
};

// The page of one int[] render: width × height colour words (0xAARRGGBB,
// premultiplied by alpha) painted in native memory, which starts as 0
// (transparent black) or opaque white, and handed to Java once, as a new int[] that
// belongs to the caller: no later render writes to it. Painting in native
// memory keeps the VM's array out of the paint, which may call back into
// Java (fonts and images come through the engine's resource callbacks).
// While every locker tells what it wrote, the buffer knows the pixels that
// still hold the starting colour: the move writes that colour for them
// without reading them.
class PixelBuffer final : public RasterBuffer {
 public:
  // The pixels stay missing when the size is refused or memory runs out.
  // With a store, the memory comes from it and goes back to it with the
  // buffer. They start white with `white`, else 0.
  PixelBuffer(int32_t width, int32_t height, PixelStore* store = nullptr, bool white = false);
  ~PixelBuffer() override;

  [[nodiscard]] bool hasPixels() const { return m_pixels != nullptr; }
  // Moves the pixels into a new Java int[] (a local reference of the native
  // call), as moveTo does; null when there are none or the VM cannot make
  // the array (the VM's OutOfMemoryError is then cleared; the caller
  // reports it).
  [[nodiscard]] jintArray moveToJavaArray(JNIEnv* env);
  // Copies the width × height pixels to `destination` and sets the
  // buffer's own back to its starting colour in the same pass, writing
  // only where the paint changed them: the memory then starts the next
  // page of that colour without being cleared again.
  void moveTo(uint32_t* destination);
  void notePainted(int x0, int y0, const quorrin::PaintedRows& rows) override;

 private:
  uint8_t* lockPixels() override;
  void unlockPixels() override;
  // Every pixel holds the starting colour again: none changed.
  void resetChanged();

  PixelStore* m_store;
  size_t m_capacity = 0;
  PixelMemory m_pixels;
  // The starting colour's byte, and the count of first pixels that hold
  // it (all of them until the first lock, none after it until moveTo).
  uint8_t m_fill;
  size_t m_filled = 0;
  bool m_locked = false;
  // The pixels lockers wrote since the memory held the starting colour
  // throughout, while each of them told them (notePainted).
  std::optional<quorrin::PaintedRows> m_changed;
  bool m_told = false;
};

// The locked pixels of an Android bitmap (RGBA_8888), rows `rowBytes`
// apart. The caller locks and unlocks the bitmap around the buffer's life.
class AndroidBitmapBuffer final : public RasterBuffer {
 public:
  AndroidBitmapBuffer(void* pixels, int32_t width, int32_t height, size_t rowBytes)
      : RasterBuffer(width, height, dpdoc::kPixelRGBA, rowBytes),
        m_pixels(static_cast<uint8_t*>(pixels)) {}

 private:
  uint8_t* lockPixels() override { return m_pixels; }
  void unlockPixels() override {}

  uint8_t* m_pixels;
};

// The surface a renderer paints into, over a buffer it does not own.
// Over a buffer that starts white (`startsWhite`) for pixels that should
// start as 0, the white is handed to a painter that takes it before the
// first lock (takeWhitePixels); that lock makes every other pixel 0 (all
// of them when no painter took it), and so does finish() when nothing
// locked them. The buffer is then cleared once, to the colour the painter
// wants, instead of to 0 and then again to white.
class BitmapSurface final : public dpdoc::Surface {
 public:
  explicit BitmapSurface(RasterBuffer& buffer, bool startsWhite = false)
      : m_buffer(buffer), m_white(startsWhite) {}

  [[nodiscard]] int32_t width() const { return m_buffer.width(); }
  [[nodiscard]] int32_t height() const { return m_buffer.height(); }

  [[nodiscard]] int getSurfaceKind() override { return 0; }
  [[nodiscard]] int getPixelLayout() override { return m_buffer.layoutCode(); }
  // The gamma is 1: no table.
  [[nodiscard]] const uint8_t* getGammaTable() override { return nullptr; }
  [[nodiscard]] const void* getPalette() override { return nullptr; }
  [[nodiscard]] int getPaletteSize() override { return 0; }
  [[nodiscard]] uint8_t* lockPixels(int x, int y, int width, int height, int* stride) override;
  void unlockPixels(uintptr_t, uintptr_t) override { m_buffer.unlock(); }
  // True once, before any lock, over a buffer that starts white.
  [[nodiscard]] bool takeWhitePixels() override;
  // Passed on to the buffer for the rectangle locked last.
  void notePaintedRows(const quorrin::PaintedRows& rows) override;
  // After the paint: every pixel := 0 when the buffer starts white and
  // nothing locked it.
  void finish();

 private:
  // At the first lock of a buffer that starts white: the pixels outside
  // the locked rectangle := 0, and those inside too unless a painter took
  // the white.
  void clearBeforeFirstLock(int x, int y, int width, int height);

  RasterBuffer& m_buffer;
  bool m_white;
  bool m_taken = false;
  // The buffer pixel the last lock's rectangle starts at.
  int m_lockX = 0;
  int m_lockY = 0;
};

}  // namespace tarn
