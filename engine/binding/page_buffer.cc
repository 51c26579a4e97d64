#include "binding/page_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "binding/jni_bridge.h"

namespace tarn {
namespace {

// The four bytes of an ARGB word in the buffer's order.
void pixelBytes(int layoutCode, uint32_t argb, uint8_t out[4]) {
  uint8_t a = static_cast<uint8_t>(argb >> 24), r = static_cast<uint8_t>(argb >> 16),
          g = static_cast<uint8_t>(argb >> 8), b = static_cast<uint8_t>(argb);
  if (layoutCode == dpdoc::kPixelRGBA) {
    out[0] = r, out[1] = g, out[2] = b, out[3] = a;
  } else {
    out[0] = b, out[1] = g, out[2] = r, out[3] = a;
  }
}

// Fresh memory of at most this many bytes comes in the system's small
// pages; larger memory is laid on huge pages where the system has them.
constexpr size_t kSmallPagesBytes = size_t{4} << 20;
constexpr size_t kHugePageBytes = size_t{2} << 20;

// Fresh memory of `count` pixels, each byte `fill`, or null. calloc for a
// small page of 0s: its zeroed pages come from the system untouched, so a
// page that the renderer paints whole is written once. Larger memory is
// written whole before the paint anyway (the first touch of each of its
// pages faults it in), and on huge pages a page of a scan at 150 dpi
// (tens of megabytes) faults in a few dozen times instead of thousands.
PixelMemory freshPixels(size_t count, uint8_t fill) {
  const size_t bytes = count * sizeof(uint32_t);
  if (bytes <= kSmallPagesBytes) {
    PixelMemory small(static_cast<uint32_t*>(fill == 0 ? std::calloc(count, sizeof(uint32_t)) : std::malloc(bytes)));
    if (small && fill != 0) std::memset(small.get(), fill, bytes);
    return small;
  }
  void* memory = nullptr;
  if (posix_memalign(&memory, kHugePageBytes, bytes) != 0) return PixelMemory();
#ifdef MADV_HUGEPAGE
  // Only whole huge pages are advised; the system may refuse (no huge
  // pages there), which leaves the small pages.
  static_cast<void>(madvise(memory, bytes & ~(kHugePageBytes - 1), MADV_HUGEPAGE));
#endif
  std::memset(memory, fill, bytes);
  return PixelMemory(static_cast<uint32_t*>(memory));
}

#if defined(__GNUC__)
// Sixteen bytes as one value of the compiler's vector extension: copied and
// compared in vector registers where the target has them.
using Lane = uint8_t __attribute__((vector_size(16)));
#else
using Lane = uint64_t;
#endif

#if defined(__has_builtin)
#if __has_builtin(__builtin_nontemporal_store)
#define BOOKENGINE_STREAMING_STORES 1
#endif
#endif

// Copies of at least this many bytes store past the caches (where the
// compiler can say so): such a page is read by its caller later, not
// now, and would only push the caches' lines out; the caches then need
// not fetch the lines the stores overwrite either (about a tenth off a
// page at 150 dpi). A smaller page's copy stays in the caches, which hold
// the array the VM has just cleared.
constexpr size_t kStreamedCopyBytes = size_t{4} << 20;

// Writes `lane` at `to` (aligned to a lane), past the caches with
// `Streamed`.
template <bool Streamed>
void storeLane(uint8_t* to, Lane lane) {
#ifdef BOOKENGINE_STREAMING_STORES
  if constexpr (Streamed) return __builtin_nontemporal_store(lane, reinterpret_cast<Lane*>(to));
#endif
  std::memcpy(to, &lane, sizeof lane);
}

// Orders the stores past the caches before what follows (the release of
// the Java array), as x86 needs.
void finishStreamedStores() {
#if defined(BOOKENGINE_STREAMING_STORES) && defined(__SSE2__)
  _mm_sfence();
#endif
}

// Copies the `bytes` bytes at `from` to `to` and sets each of them at
// `from` to `fill`, in one pass: blocks of four lanes, each written back
// only when it holds another byte, so that a page left mostly in its
// starting colour costs little more than the copy. The bytes before `to`'s
// first lane boundary, and those after the last whole block, go on their
// own.
template <bool Streamed>
void copyAndRefill(uint8_t* to, uint8_t* from, size_t bytes, uint8_t fill) {
  constexpr size_t kLanes = 4;
  constexpr size_t kBlock = kLanes * sizeof(Lane);
  const size_t misalignment = reinterpret_cast<uintptr_t>(to) % sizeof(Lane);
  size_t i = std::min(bytes, misalignment == 0 ? 0 : sizeof(Lane) - misalignment);
  std::memcpy(to, from, i);
  std::memset(from, fill, i);
  Lane filled;
  std::memset(&filled, fill, sizeof filled);
  for (; i + kBlock <= bytes; i += kBlock) {
    Lane block[kLanes];
    std::memcpy(block, from + i, kBlock);
    for (size_t k = 0; k < kLanes; ++k) storeLane<Streamed>(to + i + k * sizeof(Lane), block[k]);
    const Lane changed = (block[0] ^ filled) | (block[1] ^ filled) | (block[2] ^ filled) | (block[3] ^ filled);
    uint64_t words[sizeof(Lane) / sizeof(uint64_t)];
    std::memcpy(words, &changed, sizeof words);
    uint64_t any = 0;
    for (const uint64_t word : words) any |= word;
    if (any != 0) std::memset(from + i, fill, kBlock);
  }
  if (Streamed) finishStreamedStores();
  std::memcpy(to + i, from + i, bytes - i);
  std::memset(from + i, fill, bytes - i);
}

// copyAndRefill over the pixels of `changed` (rows `rowBytes` apart, four
// bytes a pixel) alone: every other byte at `from` is `fill` already and
// is written to `to` as it, without reading it.
template <bool Streamed>
void copyChangedAndRefill(uint8_t* to, uint8_t* from, const quorrin::PaintedRows& changed, size_t rowBytes,
                          uint8_t fill) {
  size_t done = 0;
  const std::vector<quorrin::PaintedRows::Span>& rows = changed.rows();
  for (size_t y = 0; y < rows.size(); ++y) {
    const quorrin::PaintedRows::Span& span = rows[y];
    if (span.x0 >= span.x1) continue;
    const size_t start = y * rowBytes + size_t(span.x0) * sizeof(uint32_t);
    const size_t end = y * rowBytes + size_t(span.x1) * sizeof(uint32_t);
    std::memset(to + done, fill, start - done);
    copyAndRefill<Streamed>(to + start, from + start, end - start, fill);
    done = end;
  }
  std::memset(to + done, fill, rows.size() * rowBytes - done);
}

}  // namespace

bool isBufferSizeValid(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxBufferPixels && height <= kMaxBufferPixels &&
         width * height <= kMaxBufferPixels;
}

bool checkBufferSize(JNIEnv* env, const char* what, int64_t width, int64_t height) {
  if (isBufferSizeValid(width, height)) return true;
  char message[256];
  std::snprintf(message, sizeof message,
                "%s of %lld x %lld pixels refused: each side must be at least 1 and the page at "
                "most %lld pixels",
                what, static_cast<long long>(width), static_cast<long long>(height),
                static_cast<long long>(kMaxBufferPixels));
  raiseException(env, kErrorNoBuffer, message);
  return false;
}

uint8_t* RasterBuffer::lock(int x0, int y0, size_t* rowBytes) {
  int64_t x = std::max(x0, 0), y = std::max(y0, 0);
  if (x > m_width || y > m_height) return nullptr;
  uint8_t* pixels = lockPixels();
  if (!pixels) return nullptr;
  *rowBytes = m_rowBytes;
  return pixels + static_cast<size_t>(x) * 4 + static_cast<size_t>(y) * m_rowBytes;
}

void RasterBuffer::clear(uint32_t argb) {
  logMessage(kLogInfo, "clear %d\n", static_cast<int>(argb));
  clearRect(0, 0, m_width, m_height, argb);
}

void RasterBuffer::clearRect(int x0, int y0, int x1, int y1, uint32_t argb) {
  int left = std::max(x0, 0), top = std::max(y0, 0);
  int right = std::min(x1, m_width), bottom = std::min(y1, m_height);
  if (left >= right || top >= bottom) return;
  size_t rowBytes = 0;
  uint8_t* first = lock(left, top, &rowBytes);
  if (!first) return;
  uint8_t pixel[4];
  pixelBytes(m_layoutCode, argb, pixel);
  for (int row = 0; row < bottom - top; ++row) {
    uint8_t* p = first + static_cast<size_t>(row) * rowBytes;
    for (int column = 0; column < right - left; ++column, p += 4) std::memcpy(p, pixel, 4);
  }
  unlock();
}

void RasterBuffer::flattenOnWhite(int x1, int y1) {
  int right = std::min(x1, m_width), bottom = std::min(y1, m_height);
  if (right <= 0 || bottom <= 0) return;
  size_t rowBytes = 0;
  uint8_t* first = lock(0, 0, &rowBytes);
  if (!first) return;
  for (int row = 0; row < bottom; ++row) {
    uint8_t* p = first + static_cast<size_t>(row) * rowBytes;
    for (int column = 0; column < right; ++column, p += 4) {
      // Alpha is the fourth byte in both layouts; each colour byte v
      // becomes A·v/255 + (255 − A).
      unsigned alpha = p[3];
      for (int channel = 0; channel < 3; ++channel) {
        p[channel] = static_cast<uint8_t>(alpha * p[channel] / 255 + (255 - alpha));
      }
      p[3] = 255;
    }
  }
  unlock();
}

void FreePixels::operator()(uint32_t* pixels) const { std::free(pixels); }

PixelMemory PixelStore::take(size_t count, uint8_t fill, size_t* capacity) {
  *capacity = 0;
  if (m_memory && m_capacity >= count) {
    const size_t filled = fill == m_fill ? std::min(m_filled, count) : 0;
    std::memset(m_memory.get() + filled, fill, (count - filled) * sizeof(uint32_t));
    *capacity = m_capacity;
    m_capacity = 0;
    m_filled = 0;
    return std::move(m_memory);
  }
  m_memory.reset();  // too small: freed before the larger memory is had
  m_capacity = 0;
  m_filled = 0;
  PixelMemory fresh = freshPixels(count, fill);
  if (fresh) *capacity = count;
  return fresh;
}

void PixelStore::keep(PixelMemory memory, size_t capacity, size_t filled, uint8_t fill) {
  if (capacity > kMaxKeptPixels) return;
  m_memory = std::move(memory);
  m_capacity = capacity;
  m_filled = std::min(filled, capacity);
  m_fill = fill;
}

PixelBuffer::PixelBuffer(int32_t width, int32_t height, PixelStore* store, bool white)
    : RasterBuffer(width, height, dpdoc::kPixelBGRA, static_cast<size_t>(std::max(width, 0)) * 4),
      m_store(store),
      m_fill(white ? 0xFF : 0) {
  if (!isBufferSizeValid(width, height)) return;
  const auto count = static_cast<size_t>(int64_t{width} * height);
  PixelStore fresh;
  m_pixels = (store ? *store : fresh).take(count, m_fill, &m_capacity);
  if (!m_pixels) return;
  m_filled = count;
  resetChanged();
}

void PixelBuffer::resetChanged() { m_changed.emplace(width(), height()); }

PixelBuffer::~PixelBuffer() {
  if (m_store && m_pixels) m_store->keep(std::move(m_pixels), m_capacity, m_filled, m_fill);
  logMessage(kLogInfo, "~BitmapBuffer done");
}

jintArray PixelBuffer::moveToJavaArray(JNIEnv* env) {
  if (!m_pixels) return nullptr;
  const auto count = static_cast<jsize>(int64_t{width()} * height());
  jintArray array = env->NewIntArray(count);
  if (!array) {
    env->ExceptionClear();  // the caller reports the missing buffer
    return nullptr;
  }
  // The array is held only for one pass over memory, in which nothing
  // calls the VM or waits for another thread: about a quarter faster on a
  // page than the VM's element copy (SetIntArrayRegion).
  void* elements = env->GetPrimitiveArrayCritical(array, nullptr);
  if (!elements) {
    env->ExceptionClear();
    env->DeleteLocalRef(array);
    return nullptr;
  }
  moveTo(static_cast<uint32_t*>(elements));
  env->ReleasePrimitiveArrayCritical(array, elements, 0);
  return array;
}

void PixelBuffer::moveTo(uint32_t* destination) {
  if (!m_pixels) return;
  const auto count = static_cast<size_t>(int64_t{width()} * height());
  const size_t bytes = count * sizeof(uint32_t);
  const bool streamed = bytes >= kStreamedCopyBytes;
  auto* to = reinterpret_cast<uint8_t*>(destination);
  auto* from = reinterpret_cast<uint8_t*>(m_pixels.get());
  if (m_changed && !m_locked) {
    const size_t rowBytes = size_t(width()) * sizeof(uint32_t);
    (streamed ? copyChangedAndRefill<true> : copyChangedAndRefill<false>)(to, from, *m_changed, rowBytes, m_fill);
  } else {
    (streamed ? copyAndRefill<true> : copyAndRefill<false>)(to, from, bytes, m_fill);
  }
  // A locker may still write: nothing is then known of the memory.
  if (m_locked) {
    m_filled = 0;
    m_changed.reset();
    return;
  }
  m_filled = count;
  resetChanged();
}

void PixelBuffer::notePainted(int x0, int y0, const quorrin::PaintedRows& rows) {
  if (!m_locked) return;
  m_told = true;
  if (!m_changed) return;
  const std::vector<quorrin::PaintedRows::Span>& spans = rows.rows();
  for (size_t i = 0; i < spans.size(); ++i) {
    m_changed->note(static_cast<int32_t>(int64_t{y0} + int64_t(i)), x0 + spans[i].x0, x0 + spans[i].x1);
  }
}

uint8_t* PixelBuffer::lockPixels() {
  if (!m_pixels || m_locked) return nullptr;
  m_locked = true;
  m_told = false;
  m_filled = 0;  // the locker may write anywhere
  return reinterpret_cast<uint8_t*>(m_pixels.get());
}

void PixelBuffer::unlockPixels() {
  m_locked = false;
  // A locker that did not tell what it wrote may have written anywhere.
  if (!m_told) m_changed.reset();
}

uint8_t* BitmapSurface::lockPixels(int x, int y, int width, int height, int* stride) {
  if (m_white) clearBeforeFirstLock(x, y, width, height);
  m_lockX = std::max(x, 0);
  m_lockY = std::max(y, 0);
  size_t rowBytes = 0;
  uint8_t* pixels = m_buffer.lock(x, y, &rowBytes);
  if (pixels && stride) {
    *stride = rowBytes <= static_cast<size_t>(std::numeric_limits<int>::max())
                  ? static_cast<int>(rowBytes)
                  : 0;
  }
  return pixels;
}

void BitmapSurface::notePaintedRows(const quorrin::PaintedRows& rows) { m_buffer.notePainted(m_lockX, m_lockY, rows); }

bool BitmapSurface::takeWhitePixels() {
  if (!m_white || m_taken) return false;
  m_taken = true;
  return true;
}

void BitmapSurface::clearBeforeFirstLock(int x, int y, int width, int height) {
  m_white = false;
  const int right = m_buffer.width(), bottom = m_buffer.height();
  if (!m_taken) {
    m_buffer.clear(0);
    return;
  }
  const int x0 = std::clamp(x, 0, right), y0 = std::clamp(y, 0, bottom);
  const auto x1 = static_cast<int>(std::clamp<int64_t>(int64_t{x} + width, x0, right));
  const auto y1 = static_cast<int>(std::clamp<int64_t>(int64_t{y} + height, y0, bottom));
  m_buffer.clearRect(0, 0, right, y0, 0);
  m_buffer.clearRect(0, y1, right, bottom, 0);
  m_buffer.clearRect(0, y0, x0, y1, 0);
  m_buffer.clearRect(x1, y0, right, y1, 0);
}

void BitmapSurface::finish() {
  if (m_white) clearBeforeFirstLock(0, 0, 0, 0);
}

}  // namespace tarn
