/*
 * Serves a known byte string through a stream that counts its reads and rewinds, puts the cached
 * source on top of it, and checks both the bytes handed back and how much upstream work each
 * request cost. One test makes the stream raise partway to see that a later request recovers. The
 * last part reads a stream object from a built PDF whole and compares the result with the length
 * asked for.
 */
#include "pdf/store/cached_block_source.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf_test_support.h"

namespace quorrin::pdf {
namespace {

using store::testing::raisedCode;

// Hands out `bytes` in blocks of `blockSize`, counting the blocks read;
// raises once when block number `failAt` is asked for.
class CountingStream final : public BlockStream {
 public:
  CountingStream(AppContext& context, std::string bytes, size_t blockSize, int failAt = -1)
      : BlockStream(context), m_bytes(std::move(bytes)), m_blockSize(blockSize), m_failAt(failAt) {}
  BlockRef nextBlock() override {
    if (m_position >= m_bytes.size()) return BlockRef();
    // Raised before the position moves or the read is counted, and disarmed first, so a retry gets
    // past this block. The default of -1 matches no block, as the quotient is never negative.
    if (static_cast<int>(m_position / m_blockSize) == m_failAt) {
      m_failAt = -1;
      raiseMalformedData();
    }
    ++reads;
    size_t n = std::min(m_blockSize, m_bytes.size() - m_position);
    BlockRef block = makeViewBlock(context(), reinterpret_cast<const uint8_t*>(m_bytes.data()) + m_position, n, nullptr);
    m_position += n;
    return block;
  }
  void rewind() override {
    m_position = 0;
    ++rewinds;
  }
  bool atEnd() const override { return m_position >= m_bytes.size(); }
  size_t footprint() const override { return sizeof(*this); }

  int reads = 0;
  int rewinds = 0;

 private:
  std::string m_bytes;
  size_t m_blockSize;
  size_t m_position = 0;
  int m_failAt;
};

// The values repeat every 251 bytes, which does not divide the block size of 1000, so the blocks
// of a test start differently (byte 0 is 0, byte 1000 is 127) and a wrong block shows.
std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 % 251);
  return bytes;
}

class CachedBlockSourceTest : public store::testing::PdfTest {
 protected:
  // The block at `position` as text ("" for none).
  static std::string at(CachedBlockSource& source, int64_t position) {
    BlockRef block = source.getBlockAt(position);
    return block ? std::string(reinterpret_cast<const char*>(block->data()), block->length()) : std::string();
  }
};

TEST_F(CachedBlockSourceTest, ServesAnyOffsetAndReadsEachBlockOnce) {
  const std::string data = pattern(20000);
  auto* upstream = constructInBlock<CountingStream>(context, context, data, 1000);
  // Keeps the stream alive while the test reads its counters through the raw pointer.
  RCPtr<BlockStream> held = RCPtr<BlockStream>::adopt(context, upstream);
  RCPtr<CachedBlockSource> source = newCounted<CachedBlockSource>(context, *upstream);
  struct Step {
    int64_t position;
    int64_t blockEnd;  // 0: no block
    int readsAfter;
    int rewindsAfter;
  };
  // The counters add up over the steps, so their order matters. Reaching 15500 reads blocks 0 to
  // 15, yet offset 10 still costs a rewind and a 17th read. The last step reads blocks 2 to 19, 18
  // more.
  const Step kSteps[] = {
      {15500, 16000, 16, 0},  // reads up to the block holding it
      {10, 1000, 17, 1},      // behind the upstream: starts it again
      {15999, 16000, 17, 1},  // cached
      {999, 1000, 17, 1},     // cached
      {1000, 2000, 18, 1},    // next upstream block
      {20000, 0, 36, 1},      // past the end: no block, no failure
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.position);
    // The block handed back begins at the position asked for: 15500 gives the 500 bytes up to
    // 16000.
    std::string want = s.blockEnd == 0 ? "" : data.substr(static_cast<size_t>(s.position),
                                                          static_cast<size_t>(s.blockEnd - s.position));
    EXPECT_EQ(at(*source, s.position), want);
    EXPECT_EQ(upstream->reads, s.readsAfter);
    EXPECT_EQ(upstream->rewinds, s.rewindsAfter);
  }
  EXPECT_EQ(source->length(), 20000);
  EXPECT_EQ(at(*source, 25000), "");
  EXPECT_EQ(at(*source, -1), "");
}

TEST_F(CachedBlockSourceTest, AnUpstreamErrorRestartsTheNextRead) {
  const std::string data = pattern(5000);
  auto* upstream = constructInBlock<CountingStream>(context, context, data, 1000, 2);
  RCPtr<BlockStream> held = RCPtr<BlockStream>::adopt(context, upstream);
  RCPtr<CachedBlockSource> source = newCounted<CachedBlockSource>(context, *upstream);
  // Blocks 0 and 1 are read, then block 2 raises; the next call starts over from block 0.
  EXPECT_EQ(raisedCode([&] { (void)source->getBlockAt(2500); }), kMalformedData);
  EXPECT_EQ(at(*source, 2500), data.substr(2500, 500));
  EXPECT_EQ(upstream->rewinds, 1);
  EXPECT_EQ(at(*source, 500), data.substr(500, 500));
}

class ReadStreamFullyTest : public store::testing::StoreTestBase {};

TEST_F(ReadStreamFullyTest, TakesTheExpectedLengthOrFails) {
  const std::string data = pattern(1000);
  store::testing::PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>").object(2, "<< /Length 1000 >>\nstream\n" + data + "\nendstream");
  store::Store& store = open(pdf.classic("/Root 1 0 R"));
  store::Dictionary stream(get(2));
  struct Case {
    size_t expected;
    int code;  // -1: read
  };
  for (const Case& c : {Case{800, -1}, Case{1000, -1}, Case{0, -1}, Case{1200, kMalformedData}}) {
    SCOPED_TRACE(c.expected);
    if (c.code >= 0) {
      EXPECT_EQ(raisedCode([&] { (void)readStreamFully(store, stream, c.expected); }), c.code);
      continue;
    }
    // An expected length of 0 must give an empty block, not a null one, since it is dereferenced
    // below.
    BlockRef whole = readStreamFully(store, stream, c.expected);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole->data()), whole->length()), data.substr(0, c.expected));
  }
}

}  // namespace
}  // namespace quorrin::pdf
