#include "binding/page_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace tarn {
namespace {

// The first pixel of the buffer, painted with `value` over its whole page.
uint8_t* paintWhole(PixelBuffer& buffer, uint8_t value) {
  size_t rowBytes = 0;
  uint8_t* pixels = buffer.lock(0, 0, &rowBytes);
  EXPECT_NE(pixels, nullptr);
  if (pixels) std::memset(pixels, value, rowBytes * static_cast<size_t>(buffer.height()));
  buffer.unlock();
  return pixels;
}

// True when every pixel of the buffer is 0.
bool allZero(PixelBuffer& buffer) {
  size_t rowBytes = 0;
  const uint8_t* pixels = buffer.lock(0, 0, &rowBytes);
  bool zero = pixels != nullptr;
  for (size_t i = 0; zero && i < rowBytes * static_cast<size_t>(buffer.height()); ++i) zero = pixels[i] == 0;
  buffer.unlock();
  return zero;
}

TEST(PixelStoreTest, PagesHandTheirMemoryOnAndEachStartsAsZero) {
  PixelStore store;
  uint8_t* first = nullptr;
  {
    PixelBuffer page(40, 30, &store);
    ASSERT_TRUE(page.hasPixels());
    EXPECT_TRUE(allZero(page));
    first = paintWhole(page, 0xAB);
  }
  {
    // The same size and a smaller one reuse the memory of the page before,
    // cleared.
    PixelBuffer same(40, 30, &store);
    EXPECT_EQ(paintWhole(same, 0), first);
  }
  {
    PixelBuffer smaller(10, 10, &store);
    EXPECT_TRUE(allZero(smaller));
    EXPECT_EQ(paintWhole(smaller, 0xCD), first);
    // A page made while the memory is in use (a render inside a render)
    // has memory of its own.
    PixelBuffer inner(10, 10, &store);
    EXPECT_TRUE(allZero(inner));
    EXPECT_NE(paintWhole(inner, 0xEF), first);
  }
  {
    // A larger page has fresh memory, which it hands on in turn.
    PixelBuffer larger(80, 60, &store);
    EXPECT_TRUE(allZero(larger));
    first = paintWhole(larger, 0x12);
  }
  PixelBuffer again(80, 60, &store);
  EXPECT_TRUE(allZero(again));
  EXPECT_EQ(paintWhole(again, 0), first);
}

TEST(PixelStoreTest, KeepsNoMemoryLargerThanAReadersPage) {
  PixelStore store;
  size_t capacity = 0;
  store.keep(store.take(PixelStore::kMaxKeptPixels + 1, &capacity), capacity);
  EXPECT_EQ(capacity, PixelStore::kMaxKeptPixels + 1);
  // Nothing was kept: the next take is fresh memory of its own size.
  PixelMemory next = store.take(16, &capacity);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(capacity, 16u);
}

}  // namespace
}  // namespace tarn
