/*
 * Checks the containers that take their memory from the raster heap, a chunked list and a growing
 * vector, and the overflow-checked product. The list grows by linking further chunks, so elements
 * stay where they are and cursors step over chunk ends in both directions. Errors are raised
 * rather than returned, and raisedCode turns them into a value to compare: kMalformedData for bad
 * sizes and indices, kLimitExceeded for products.
 */
#include "raster/arena.h"

#include <gtest/gtest.h>

#include <string>

#include "raster/path.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

// Sixteen bytes an element, so 2^28 of them already reach 2^32 bytes.
struct Record16 {
  int32_t v[4];
};

using RasterArenaTest = RasterTest;

TEST_F(RasterArenaTest, FullChunkAlreadyHasTheNextOne) {
  ChunkedList<int32_t> list(heap, 10);
  for (int32_t i = 0; i < 10; ++i) list.push(i);
  auto* first = list.firstChunk();
  // The tenth push fills the chunk and links the next one at once, so the list's cursor rests on a
  // real slot and not past a chunk's end.
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(list.cursor().chunk, first->next);
  EXPECT_EQ(list.cursor().slot, first->next->begin);
  EXPECT_EQ(first->next->previous, first);
  EXPECT_EQ(list.count(), 10);
}

TEST_F(RasterArenaTest, AtChecksTheWrittenElements) {
  ChunkedList<Record16> list(heap, 4);
  for (int32_t i = 0; i < 8; ++i) list.push(Record16{{i, i, i, i}});
  EXPECT_EQ(list.at(7).v[0], 7);  // last slot of a full chunk
  EXPECT_EQ(list.at(3).v[2], 3);
  // Eight elements fill two chunks of four, so a slot for index 8 already exists in the third
  // chunk. It has not been written, and at() must refuse it.
  EXPECT_EQ(raisedCode([&] { (void)list.at(8); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { (void)list.at(-1); }), kMalformedData);
}

TEST_F(RasterArenaTest, ElementsKeepTheirAddressesAndOrder) {
  ChunkedList<int32_t> list(heap, 3);
  // The address returned by push has to stay valid while 49 more elements add chunk after chunk.
  int32_t* firstAddress = list.push(100);
  for (int32_t i = 1; i < 50; ++i) list.push(100 + i);
  EXPECT_EQ(*firstAddress, 100);
  int32_t expected = 100;
  list.forEach([&](int32_t v) { EXPECT_EQ(v, expected++); });
  EXPECT_EQ(expected, 150);
  // A cursor walks across chunks both ways.
  auto c = list.front().advanced(10);
  // With three a chunk, index 10 is the second slot of the fourth chunk; going back 7 gives index
  // 3, the first slot of the second.
  EXPECT_EQ(*c.slot, 110);
  EXPECT_EQ(*c.advanced(-7).slot, 103);
}

TEST_F(RasterArenaTest, SteppedCursorMeetsEveryElementInOrder) {
  // Chunk sizes of one, of a few, and the path's; counts that end inside a
  // chunk and at a chunk's end. A walk from each start reaches the list's
  // cursor after the last element.
  for (uint32_t chunk : {1u, 3u, 32u}) {
    for (int32_t count : {0, 1, 3, 7, 64}) {
      SCOPED_TRACE(std::to_string(chunk) + " a chunk, " + std::to_string(count) + " elements");
      ChunkedList<int32_t> list(heap, chunk);
      for (int32_t i = 0; i < count; ++i) list.push(i);
      // When the start equals the count the walk takes no step, and cursorAt itself must give the
      // list's cursor.
      for (int32_t from : {0, count / 2, count}) {
        auto c = list.cursorAt(from);
        for (int32_t i = from; i < count; ++i, ++c) ASSERT_EQ(*c, i);
        EXPECT_EQ(c.slot, list.cursor().slot);
      }
      // The count is still a valid position, as the end of the list; one more is not.
      EXPECT_EQ(raisedCode([&] { (void)list.cursorAt(count + 1); }), kMalformedData);
      EXPECT_EQ(raisedCode([&] { (void)list.cursorAt(-1); }), kMalformedData);
    }
  }
}

TEST_F(RasterArenaTest, ChunkSizesThatDoNotFit32BitsRaiseBeforeAllocating) {
  uint32_t before = heap.totalBytes();
  // 2^30 elements of four bytes are 2^32 bytes, which would wrap to 0 in 32 bits.
  EXPECT_EQ(raisedCode([&] { ChunkedList<int32_t> list(heap, 1u << 30); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { ChunkedList<Record16> list(heap, 1u << 28); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { ChunkedList<PathPoint> list(heap, 357913942u); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { ChunkedList<int32_t> list(heap, 0); }), kMalformedData);
  // An unchanged total shows that each size was refused before memory was taken.
  EXPECT_EQ(heap.totalBytes(), before);
}

TEST_F(RasterArenaTest, VectorGrowsByElevenAndKeepsOrder) {
  ArenaVector<int32_t> v(heap);
  v.reserve(1);
  v.append(7);
  // reserve(1) gives exactly one slot, so the next append has to grow: 1 + 11 = 12.
  EXPECT_EQ(v.capacity(), 1u);
  EXPECT_EQ(v.append(8), 1u);
  EXPECT_EQ(v.capacity(), 12u);
  EXPECT_EQ(v[0], 7);
  EXPECT_EQ(v[1], 8);
  for (int32_t i = 0; i < 100; ++i) v.append(i);
  ASSERT_EQ(v.size(), 102u);
  EXPECT_EQ(v.back(), 99);
}

TEST_F(RasterArenaTest, VectorReservationOverflowRaises) {
  ArenaVector<Record16> v(heap);
  EXPECT_EQ(raisedCode([&] { v.reserve(size_t{1} << 28); }), kMalformedData);
}

TEST_F(RasterArenaTest, CheckedProductRefusesWrapAround) {
  // The product 4294901760 lies just below the limit of 4294967295, while 65536 squared is one
  // above it.
  EXPECT_EQ(checkedProduct(65536, 65535, 0xffffffffu, 1), 65536u * 65535u);
  EXPECT_EQ(raisedCode([] { (void)checkedProduct(65536, 65536, 0xffffffffu, 1); }), kLimitExceeded);
  // The first factor alone is over the limit, so this raises although the product with 0 would be
  // 0.
  EXPECT_EQ(raisedCode([] { (void)checkedProduct(uint64_t{1} << 40, 0, 0xffffffffu, 1); }),
            kLimitExceeded);
}

}  // namespace
}  // namespace quorrin::imaging
