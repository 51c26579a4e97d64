#include "binding/page_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// True when every byte of the buffer is `value`.
bool allBytes(PixelBuffer& buffer, uint8_t value) {
  size_t rowBytes = 0;
  const uint8_t* pixels = buffer.lock(0, 0, &rowBytes);
  bool same = pixels != nullptr;
  for (size_t i = 0; same && i < rowBytes * static_cast<size_t>(buffer.height()); ++i) same = pixels[i] == value;
  buffer.unlock();
  return same;
}

bool allZero(PixelBuffer& buffer) { return allBytes(buffer, 0); }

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
  store.keep(store.take(PixelStore::kMaxKeptPixels + 1, 0, &capacity), capacity);
  EXPECT_EQ(capacity, PixelStore::kMaxKeptPixels + 1);
  // Nothing was kept: the next take is fresh memory of its own size.
  PixelMemory next = store.take(16, 0, &capacity);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(capacity, 16u);
}

TEST(PixelStoreTest, APageThatStartsWhiteIsWhiteInKeptMemoryToo) {
  PixelStore store;
  {
    PixelBuffer page(20, 10, &store, true);
    EXPECT_TRUE(allBytes(page, 0xFF));
    paintWhole(page, 0x34);
  }
  PixelBuffer again(20, 10, &store, true);
  EXPECT_TRUE(allBytes(again, 0xFF));
}

// A page moved out (to Java) leaves its memory in its starting colour, so
// that the next page of that colour has only what the paint changed
// written again; memory that a page left painted is cleared in full.
TEST(PixelStoreTest, AMovedPageLeavesItsMemoryInItsColour) {
  for (const bool white : {false, true}) {
    SCOPED_TRACE(white ? "white" : "zero");
    const uint8_t fill = white ? 0xFF : 0;
    PixelStore store;
    {
      // Painted whole and dropped without a move: nothing is known of it.
      PixelBuffer page(40, 30, &store, white);
      paintWhole(page, 0x21);
    }
    {
      // 100 pixels, not a whole number of the copy's blocks; a few rows
      // painted and moved.
      PixelBuffer page(10, 10, &store, white);
      EXPECT_TRUE(allBytes(page, fill));
      size_t rowBytes = 0;
      uint8_t* pixels = page.lock(0, 0, &rowBytes);
      ASSERT_NE(pixels, nullptr);
      std::memset(pixels + 3 * rowBytes + 8, 0x5A, 5 * rowBytes);
      page.unlock();
      // Into memory off the copy's lane boundaries, between two guards.
      std::vector<uint32_t> moved(102, 0x12345678);
      page.moveTo(moved.data() + 1);
      EXPECT_EQ(moved.front(), 0x12345678u);
      EXPECT_EQ(moved.back(), 0x12345678u);
      for (size_t i = 0; i < 100; ++i) {
        const bool painted = i >= 32 && i < 82;
        ASSERT_EQ(moved[i + 1], painted ? 0x5A5A5A5Au : uint32_t{fill} * 0x01010101u) << "pixel " << i;
      }
      EXPECT_TRUE(allBytes(page, fill));
    }
    {
      // The first page's paint past those 100 pixels is cleared too.
      PixelBuffer page(40, 30, &store, white);
      EXPECT_TRUE(allBytes(page, fill));
    }
    PixelBuffer other(40, 30, &store, !white);
    EXPECT_TRUE(allBytes(other, white ? 0 : 0xFF));
  }
}

// A page whose lockers tell what they wrote moves those pixels and its
// colour everywhere else, and leaves its memory in that colour; a locker
// that does not tell may have written anywhere, and all of the page is
// copied. Rectangles x0, y0, x1, y1 of a 13 x 9 page (rows not a whole
// number of the copy's blocks), each written with 0x5A by one lock.
TEST(PixelStoreTest, APageMovesTheColourWhereItsLockersToldNothingWasWritten) {
  struct Write {
    int x0, y0, x1, y1;
    bool told;
  };
  struct Case {
    const char* what;
    std::vector<Write> writes;
  };
  const Case cases[] = {
      {"nothing written", {{0, 0, 0, 0, true}}},
      {"one span", {{3, 2, 9, 3, true}}},
      {"two locks, spans merged in a row", {{1, 4, 3, 6, true}, {8, 5, 13, 8, true}}},
      {"whole rows", {{0, 0, 13, 9, true}}},
      {"a lock that does not tell", {{2, 1, 4, 2, true}, {5, 6, 7, 7, false}}},
  };
  constexpr int kWidth = 13, kHeight = 9;
  for (const bool white : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (white ? ", white" : ", zero"));
      const uint32_t fill = white ? 0xFFFFFFFFu : 0;
      PixelStore store;
      for (int round = 0; round < 2; ++round) {
        PixelBuffer page(kWidth, kHeight, &store, white);
        std::vector<uint32_t> want(kWidth * kHeight, fill);
        for (const Write& w : c.writes) {
          size_t rowBytes = 0;
          uint8_t* pixels = page.lock(0, 0, &rowBytes);
          ASSERT_NE(pixels, nullptr);
          quorrin::PaintedRows painted(kWidth, kHeight);
          for (int y = w.y0; y < w.y1; ++y) {
            std::memset(pixels + size_t(y) * rowBytes + size_t(w.x0) * 4, 0x5A, size_t(w.x1 - w.x0) * 4);
            for (int x = w.x0; x < w.x1; ++x) want[size_t(y * kWidth + x)] = 0x5A5A5A5Au;
            painted.note(y, w.x0, w.x1);
          }
          if (w.told) page.notePainted(0, 0, painted);
          page.unlock();
        }
        std::vector<uint32_t> moved(kWidth * kHeight, 0x12345678u);
        page.moveTo(moved.data());
        EXPECT_EQ(moved, want) << "round " << round;
        EXPECT_TRUE(allBytes(page, uint8_t(fill)));
      }
    }
  }
}

// A surface tells its buffer what a painter wrote in the rectangle it
// locked, counted from that rectangle's corner.
TEST(BitmapSurfaceTest, PassesWhatAPainterWroteOnFromItsRectangle) {
  PixelStore store;
  PixelBuffer page(8, 6, &store, true);
  {
    BitmapSurface surface(page);
    int stride = 0;
    uint8_t* pixels = surface.lockPixels(2, 3, 5, 2, &stride);
    ASSERT_NE(pixels, nullptr);
    std::memset(pixels + stride + 4, 0x33, 8);  // pixels (3, 4) and (4, 4)
    quorrin::PaintedRows painted(5, 2);
    painted.note(1, 1, 3);
    surface.notePaintedRows(painted);
    surface.unlockPixels(0, 0);
    surface.finish();
  }
  std::vector<uint32_t> moved(48, 0);
  page.moveTo(moved.data());
  for (size_t i = 0; i < moved.size(); ++i) {
    ASSERT_EQ(moved[i], i == 4 * 8 + 3 || i == 4 * 8 + 4 ? 0x33333333u : 0xFFFFFFFFu) << "pixel " << i;
  }
}

// Pages of more than a few megabytes have fresh memory of another kind
// (laid on huge pages where the system has them): it starts in the page's
// colour as well, and goes on to the next page.
TEST(PixelStoreTest, FreshMemoryOfABigPageStartsInItsColour) {
  for (const bool white : {false, true}) {
    SCOPED_TRACE(white ? "white" : "zero");
    PixelStore store;
    uint8_t* first = nullptr;
    {
      PixelBuffer page(1100, 1000, &store, white);
      ASSERT_TRUE(page.hasPixels());
      EXPECT_TRUE(allBytes(page, white ? 0xFF : 0));
      first = paintWhole(page, 0x21);
    }
    PixelBuffer again(1100, 1000, &store, !white);
    EXPECT_TRUE(allBytes(again, white ? 0 : 0xFF));
    EXPECT_EQ(paintWhole(again, 0x43), first);
  }
}

// Over a buffer that starts white, what a paint leaves: the rows of a 6 x 4
// page as one letter a pixel, W white, P what the painter wrote, 0 zero.
TEST(BitmapSurfaceTest, HandsItsWhiteToOnePainterAndClearsTheRestToZero) {
  struct Lock {
    bool takesWhite;  // the painter asks for the white first
    int x0, y0, x1, y1;
    bool paints;  // writes 'P' over every pixel of its rectangle
  };
  struct Case {
    const char* what;
    std::vector<Lock> locks;
    const char* rows;
  };
  const Case cases[] = {
      {"a painter who takes the white keeps it in its rectangle", {{true, 1, 1, 4, 3, false}},
       "000000"
       "0WWW00"
       "0WWW00"
       "000000"},
      {"the whole page taken", {{true, 0, 0, 6, 4, false}},
       "WWWWWW"
       "WWWWWW"
       "WWWWWW"
       "WWWWWW"},
      {"a rectangle past the page is held to it", {{true, -2, 2, 9, 7, false}},
       "000000"
       "000000"
       "WWWWWW"
       "WWWWWW"},
      {"a rectangle wholly past the page leaves none of it white", {{true, 7, 1, 9, 3, false}},
       "000000"
       "000000"
       "000000"
       "000000"},
      {"a painter who does not take it finds zeros", {{false, 0, 0, 6, 4, false}, {true, 0, 0, 6, 4, false}},
       "000000"
       "000000"
       "000000"
       "000000"},
      {"a later painter finds zeros beside the first one's white",
       {{true, 0, 0, 3, 4, false}, {false, 2, 0, 6, 2, true}},
       "WWPPPP"
       "WWPPPP"
       "WWW000"
       "WWW000"},
      {"nothing locked: all zero", {},
       "000000"
       "000000"
       "000000"
       "000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PixelBuffer page(6, 4, nullptr, true);
    BitmapSurface surface(page, true);
    for (const Lock& lock : c.locks) {
      // Only a painter before the first lock has the white.
      if (lock.takesWhite) EXPECT_EQ(surface.takeWhitePixels(), &lock == &c.locks.front());
      int stride = 0;
      uint8_t* first = surface.lockPixels(lock.x0, lock.y0, lock.x1 - lock.x0, lock.y1 - lock.y0, &stride);
      if (first == nullptr) continue;  // wholly past the page
      for (int y = 0; lock.paints && y < lock.y1 - lock.y0; ++y) {
        std::memset(first + static_cast<ptrdiff_t>(y) * stride, 'P', static_cast<size_t>(lock.x1 - lock.x0) * 4);
      }
      surface.unlockPixels(0, 0);
    }
    if (!c.locks.empty()) EXPECT_FALSE(surface.takeWhitePixels());
    surface.finish();
    size_t rowBytes = 0;
    const uint8_t* pixels = page.lock(0, 0, &rowBytes);
    ASSERT_NE(pixels, nullptr);
    std::string rows;
    for (int i = 0; i < 24; ++i) {
      const uint8_t* p = pixels + static_cast<ptrdiff_t>(i) * 4;
      const bool same = p[0] == p[1] && p[1] == p[2] && p[2] == p[3];
      rows += !same ? '?' : p[0] == 0xFF ? 'W' : p[0] == 'P' ? 'P' : p[0] == 0 ? '0' : '?';
    }
    page.unlock();
    EXPECT_EQ(rows, c.rows);
  }
}

}  // namespace
}  // namespace tarn
