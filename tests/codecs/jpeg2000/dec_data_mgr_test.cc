/*
 * Checks buffered reading, bit reading and seeking over an in-memory client, and the tile-part
 * lookup built on top. Calls pass from the manager to the stream and on to the client's callbacks,
 * so tests can watch the client's read count and seek list to see what reached it. Most inputs are
 * counting bytes, which lets a single byte read prove the position. Clients that cannot seek run
 * the same calls to pin down the forward-skipping and no-index behaviour.
 */
#include "codecs/jpeg2000/jp2k_dec_data_mgr.h"

#include <gtest/gtest.h>

#include "codecs/jpeg2000/jp2k_stream.h"
#include "codecs/jpeg2000/jp2k_tile_part_index.h"
#include "test_support.h"

namespace quorrin::jp2k {
namespace {

using test::MemoryClient;

// The stream is given the client's address and the manager the stream's, so the members are
// declared in that order and destroyed in reverse, users before what they use.
struct Reader {
  MemoryClient client;
  JP2KStream stream;
  JP2KDecDataMgr mgr;
  Reader(std::vector<uint8_t> bytes, bool seekable = true, int32_t buffer = 102400,
         int32_t limit = 204800) {
    client.bytes = std::move(bytes);
    client.seekable = seekable;
    EXPECT_EQ(stream.init(&client, MemoryClient::callbacks(), 0, false), 0);
    mgr.open(buffer, limit, &stream);
  }
};

// Byte i holds i mod 256, so offset 499 reads as 499 - 256 = 243.
std::vector<uint8_t> counting(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
  return v;
}

TEST(DecDataMgrTest, EnsureBytesAndEndOfData) {
  Reader r(counting(500));
  EXPECT_EQ(r.mgr.ensureBytes(1024), -1);
  EXPECT_EQ(r.mgr.ensureBytes(2), 0);
  // One byte over the 204800 limit gives a code of its own, distinct from the -1 for data that
  // ends too early.
  EXPECT_EQ(r.mgr.ensureBytes(204801), 5);
  EXPECT_THROW(r.mgr.ensureBytes(-1), JP2KErrorRecord);
  bool flag = false;
  EXPECT_EQ(r.mgr.peekByte(499, flag), 243);
  EXPECT_FALSE(flag);
  EXPECT_EQ(r.mgr.peekByte(500, flag), 0xFF);
  EXPECT_TRUE(flag);
}

TEST(DecDataMgrTest, IntegersAndBytes) {
  Reader r({0x01, 0x02, 0x03, 0x04, 0x05});
  // A width of 5 bytes yields 0 and consumes nothing, so the next read still starts at the first
  // byte.
  EXPECT_EQ(r.mgr.readUInt(5), 0u);
  EXPECT_EQ(r.mgr.tell(), 0);
  EXPECT_EQ(r.mgr.readUInt(2), 0x0102u);
  uint8_t out[8] = {};
  EXPECT_EQ(r.mgr.readBytes(out, 8), 3);
  EXPECT_EQ(out[2], 5);
  EXPECT_TRUE(r.mgr.isExhausted());
  EXPECT_EQ(r.mgr.readUInt(4), 0xFFFFFFFFu);
  bool flag = false;
  EXPECT_EQ(r.mgr.readByte(flag), 0xFF);
  EXPECT_TRUE(flag);
}

TEST(DecDataMgrTest, BitReaderStuffingAndAlignment) {
  // After a whole 0xFF the next byte's top bit is stuffed.
  Reader r({0xFF, 0x40, 0xA0});
  bool flag = false;
  // startBits already delivers the first bit, so seven more reads use up the 0xFF.
  EXPECT_EQ(r.mgr.startBits(flag), 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(r.mgr.readBit(flag), 1);
  EXPECT_EQ(r.mgr.readBit(flag), 1);  // bit 6 of 0x40
  r.mgr.alignToByte();
  EXPECT_EQ(r.mgr.readByte(flag), 0xA0);
  Reader s({0xFF, 0x00, 0x77});
  EXPECT_EQ(s.mgr.startBits(flag), 1);
  for (int i = 0; i < 7; ++i) s.mgr.readBit(flag);
  s.mgr.alignToByte();  // the stuffed byte after 0xFF belongs to the header
  EXPECT_EQ(s.mgr.readByte(flag), 0x77);
  EXPECT_FALSE(flag);
}

TEST(DecDataMgrTest, SeeksInsideAndOutsideTheBuffer) {
  Reader r(counting(300000), true, 1000, 2000);
  EXPECT_EQ(r.mgr.seek(0, 10), 10);
  const int readsBefore = r.client.reads;
  EXPECT_EQ(r.mgr.seek(0, 500), 510);
  // Position 510 lies within the 1000 bytes buffered, so the client must see no new read.
  EXPECT_EQ(r.client.reads, readsBefore);  // inside the buffer
  EXPECT_EQ(r.mgr.seek(1, 250000), 250000);
  bool flag = false;
  EXPECT_EQ(r.mgr.readByte(flag), static_cast<uint8_t>(250000));
  // A stream that cannot seek skips forward by reading.
  Reader n(counting(10000), false, 100, 200);
  EXPECT_EQ(n.mgr.seek(0, 5000), 5000);
  EXPECT_EQ(n.mgr.readByte(flag), static_cast<uint8_t>(5000));
  EXPECT_FALSE(flag);
}

// SOT segment of tile `t`, part `p`, whose tile-part is `length` bytes long.
void appendTilePart(std::vector<uint8_t>& out, int t, int p, int length, int declared) {
  // Psot takes `declared` while the bytes appended follow `length`, so the two can disagree.
  // `length` must be at least 12, the size of this segment, or the filler count wraps around. The
  // 0x11 filler cannot be mistaken for a marker.
  const uint8_t sot[] = {0xFF, 0x90, 0x00, 0x0A, static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t),
                         static_cast<uint8_t>(declared >> 24), static_cast<uint8_t>(declared >> 16),
                         static_cast<uint8_t>(declared >> 8), static_cast<uint8_t>(declared),
                         static_cast<uint8_t>(p), 3};
  out.insert(out.end(), sot, sot + 12);
  out.insert(out.end(), static_cast<size_t>(length - 12), 0x11);
}

TEST(DecDataMgrTest, TilePartIndexFindsPartsAndRepairsLengths) {
  std::vector<uint8_t> data{0xAA, 0xBB};  // stands for the main header
  appendTilePart(data, 3, 0, 40, 40);
  appendTilePart(data, 1, 0, 30, 30);
  appendTilePart(data, 3, 1, 50, 20);  // Psot points into the middle: repaired
  appendTilePart(data, 3, 2, 25, 25);
  data.push_back(0xFF);
  data.push_back(0xD9);
  Reader r(data);
  r.mgr.ensureBytes(2);
  r.mgr.seek(0, 2);
  // Tile-parts begin at offset 2, so the seek past the header bytes comes before the mark.
  r.mgr.markTileDataStart();
  r.mgr.setTileGrid(2, 2);
  ASSERT_EQ(r.mgr.gotoTilePart(3, 1), 1);
  EXPECT_EQ(r.mgr.tell(), 2 + 40 + 30);
  int32_t length = 0;
  int64_t offset = 0;
  ASSERT_EQ(r.mgr.tilePartIndex()->find(3, 1, length, offset), 0);
  // The part starts at 72 and its Psot leads to 92, inside the filler; the next SOT is at 122,
  // hence 122 - 72 = 50.
  EXPECT_EQ(length, 50);
  EXPECT_EQ(r.mgr.tilePartIndex()->find(3, 7, length, offset), kJP2KInvalid);
  EXPECT_EQ(length, -1);
  // Tile 1 has just part 0, although its SOT announces 3 parts.
  EXPECT_EQ(r.mgr.gotoTilePart(1, 1), 0);
  ASSERT_EQ(r.mgr.gotoTilePart(3, 2), 1);
  EXPECT_EQ(r.mgr.tell(), 2 + 40 + 30 + 50);
  // Without seeking no index is built.
  Reader n(data, false);
  n.mgr.setTileGrid(2, 2);
  EXPECT_EQ(n.mgr.gotoTilePart(3, 0), 0);
  EXPECT_EQ(n.mgr.tilePartIndex(), nullptr);
}

TEST(StreamTest, SeeksAndReads) {
  MemoryClient client;
  client.bytes = counting(100);
  JP2KStream stream;
  ASSERT_EQ(stream.init(&client, MemoryClient::callbacks(), 0, false), 0);
  EXPECT_EQ(stream.init(&client, MemoryClient::callbacks(), 1, false), kJP2KInvalid);
  ASSERT_EQ(stream.init(&client, MemoryClient::callbacks(), 0, false), 0);
  uint8_t buf[10];
  EXPECT_EQ(stream.read(buf, 5), 5);
  // The target would be -5: the seek fails and the position stays at 5.
  EXPECT_EQ(stream.seek(0, -10), kJP2KSeekFailed);
  EXPECT_EQ(stream.position(), 5);
  EXPECT_EQ(stream.seek(7, 3), 5);
  client.seeks.clear();
  EXPECT_EQ(stream.seek(1, int64_t{1} << 32), int64_t{1} << 32);
  // Client offsets are 32-bit, so 2^32 is split into one absolute step and two relative ones: 2 *
  // 0x7FFFFFFF + 2.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 0x7FFFFFFF}, {0, 0x7FFFFFFF}, {0, 2}};
  EXPECT_EQ(client.seeks, expected);
  client.seekable = false;
  client.position = 0;
  JP2KStream forward;
  ASSERT_EQ(forward.init(&client, MemoryClient::callbacks(), 0, false), 0);
  EXPECT_EQ(forward.seek(1, 50), kJP2KSeekImpossible);
  EXPECT_EQ(forward.seek(0, 10000), 100);  // the data ends first
}

}  // namespace
}  // namespace quorrin::jp2k
