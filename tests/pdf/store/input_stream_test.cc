/*
 * Runs InputStream over in-memory sources whose blocks are cut to a chosen size, often so small
 * that a single read, scan or keyword match has to cross blocks. The stream tests place a stream
 * at a byte position of such a source and check both the answer and the cursor it leaves. Calls on
 * one stream share that cursor, so their order within a test matters. The last test asks a range
 * over a source for blocks directly, without a stream.
 */
#include "runtime/input_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/char_class.h"
#include "pdf_test_support.h"

namespace quorrin::pdf {
namespace {

using store::testing::PdfTest;
using store::testing::raisedCode;

// Hands out blocks of at most `blockSize` bytes.
class ChoppedSource final : public BlockSource {
 public:
  ChoppedSource(AppContext& context, std::string bytes, size_t blockSize)
      : BlockSource(context), m_bytes(std::move(bytes)), m_blockSize(blockSize) {}
  // A block starts exactly at the asked position, not at a multiple of the block size: of "abcdef"
  // in blocks of 4, position 3 yields "def". The block is built over a pointer into m_bytes.
  // Positions outside the text yield an empty reference, which stands for the end.
  BlockRef getBlockAt(int64_t position) override {
    if (position < 0 || position >= length()) return BlockRef();
    auto offset = static_cast<size_t>(position);
    size_t n = std::min(m_blockSize, m_bytes.size() - offset);
    return makeViewBlock(context(), reinterpret_cast<const uint8_t*>(m_bytes.data()) + offset, n,
                         nullptr);
  }
  int64_t length() const override { return static_cast<int64_t>(m_bytes.size()); }
  size_t footprint() const override { return sizeof(*this); }

 private:
  std::string m_bytes;
  size_t m_blockSize;
};

class InputStreamTest : public PdfTest {
 protected:
  RCPtr<BlockSource> chopped(std::string bytes, size_t blockSize) {
    return RCPtr<BlockSource>::adopt(
        context, constructInBlock<ChoppedSource>(context, context, std::move(bytes), blockSize));
  }
};

TEST_F(InputStreamTest, ContiguousBytesAcrossBlocks) {
  RCPtr<BlockSource> source = chopped("abcdef", 1);
  InputStream in(*source, 0);
  const uint8_t* bytes;
  ASSERT_EQ(in.getContiguous(bytes, 3), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 3), "abc");
  in.advance(3);
  ASSERT_GE(in.getContiguous(bytes, 1), 1u);
  EXPECT_EQ(bytes[0], 'd');
  EXPECT_EQ(in.position(), 3);
  // Asking for more than is left is no error: the count comes back short, 3 of 10, and is 0 at the
  // end.
  ASSERT_EQ(in.getContiguous(bytes, 10), 3u);
  in.advance(3);
  EXPECT_EQ(in.getContiguous(bytes, 1), 0u);
  in.seek(1);
  EXPECT_EQ(in.peek(), 'b');
}

TEST_F(InputStreamTest, BigEndianAndScans) {
  RCPtr<BlockSource> source = chopped(std::string("\x01\x02\x03", 3), 2);
  InputStream in(*source, 0);
  // 0x01 0x02 is 1 * 256 + 2 = 258. One byte is left after it, too few for the next read of two,
  // which raises instead of answering short.
  EXPECT_EQ(in.readBigEndian(2), 258u);
  EXPECT_EQ(raisedCode([&] { (void)in.readBigEndian(2); }), kMalformedData);

  RCPtr<BlockSource> names = chopped("/abcd/e", 2);
  InputStream scan(*names, 0);
  const uint8_t* bytes;
  // The scan starts at offset 1 because the leading slash is itself a delimiter; the count still
  // includes it, so "/abcd" gives 5.
  EXPECT_EQ(scan.scanUntil(bytes, 1, kWhiteSpace | kDelimiter), 5u);
  RCPtr<BlockSource> letters = chopped("xyz", 1);
  InputStream end(*letters, 0);
  // With no stopping character the scan runs to the end of the data.
  EXPECT_EQ(end.scanUntil(bytes, 1, kWhiteSpace | kDelimiter), 3u);
}

TEST_F(InputStreamTest, BackwardAndForwardSearches) {
  std::string tail = std::string(3000, 'x') + "startxref 1\nstartxref 2\n%%EOF";
  RCPtr<BlockSource> source = chopped(tail, 7);
  InputStream in(*source, static_cast<int64_t>(tail.size()));
  ASSERT_TRUE(in.findLastBackward("startxref"));
  // The cursor ends just past the keyword, hence the 9, the length of "startxref".
  EXPECT_EQ(in.position(), static_cast<int64_t>(tail.find("startxref 2") + 9));

  // An occurrence straddling two windows is still found.
  std::string straddle = std::string(1972, 'a') + "startxref" + std::string(1019, 'y');
  // The keyword fills bytes 1972 to 1980 of 3000, so a window edge 1020 to 1027 bytes before the
  // end cuts it. Changing either padding moves it off that edge.
  RCPtr<BlockSource> other = chopped(straddle, 5);
  InputStream back(*other, static_cast<int64_t>(straddle.size()));
  EXPECT_TRUE(back.findLastBackward("startxref"));
  EXPECT_EQ(back.position(), 1981);

  // Only bytes before the cursor count, however far the block they lie in
  // runs on (one block here).
  const std::string both = std::string(3000, 'b') + "startxref 1\n" + std::string(3000, 'c') + "startxref 2\n";
  RCPtr<BlockSource> whole = chopped(both, both.size());
  InputStream before(*whole, static_cast<int64_t>(both.rfind("startxref")));
  EXPECT_TRUE(before.findLastBackward("startxref"));
  EXPECT_EQ(before.position(), static_cast<int64_t>(both.find("startxref") + 9));

  RCPtr<BlockSource> plain = chopped(std::string(5000, 'z'), 100);
  InputStream forward(*plain, 0);
  EXPECT_FALSE(forward.findForward("endstream", INT64_MAX));
  RCPtr<BlockSource> keyword = chopped("abc endstream x", 3);
  InputStream found(*keyword, 0);
  EXPECT_TRUE(found.findForward("endstream", INT64_MAX));
  // The keyword starts at 4 and is 9 bytes long: 4 + 9 = 13.
  EXPECT_EQ(found.position(), 13);
}

TEST_F(InputStreamTest, WhiteSpaceCommentsAndFixedRecords) {
  RCPtr<BlockSource> source = chopped("  % note\r\n%x\n\rA", 3);
  InputStream in(*source, 0);
  in.skipWhitespaceAndComments();
  EXPECT_EQ(in.peek(), 'A');
  RCPtr<BlockSource> comment = chopped("%runs to the end", 4);
  InputStream end(*comment, 0);
  end.skipWhitespaceAndComments();
  EXPECT_EQ(end.peek(), -1);

  std::string record(4, '\0');
  for (uint8_t i = 0; i < 16; ++i) record.push_back(static_cast<char>(i));
  RCPtr<BlockSource> data = chopped(record, 5);
  InputStream fixed(*data, 0);
  uint32_t values[4] = {9, 9, 9, 9};
  EXPECT_FALSE(fixed.readFixedRecord(0, values));
  // A false answer leaves the caller's array as it was.
  EXPECT_EQ(values[0], 9u);
  EXPECT_TRUE(fixed.readFixedRecord(4, values));
  EXPECT_EQ(values[0], 0x00010203u);
  EXPECT_EQ(values[3], 0x0c0d0e0fu);
  // The arguments that just succeeded now raise, so the outcome depends on what earlier calls left
  // behind; these calls can't be reordered.
  EXPECT_EQ(raisedCode([&] { (void)fixed.readFixedRecord(4, values); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { (void)fixed.readFixedRecord(100, values); }), kMalformedData);
}

TEST_F(InputStreamTest, RangeSourceCutsBlocks) {
  RCPtr<BlockSource> source = chopped(std::string(200, 'q'), 64);
  RCPtr<BlockSource> range = RCPtr<BlockSource>::adopt(
      context, constructInBlock<RangeBlockSource>(context, *source, 100, 150));
  // Position 40 of the range is 140 in the source, which would hand out 60 bytes there; the
  // range's end at 150 cuts them to 10. Position 50 is already the end.
  BlockRef block = range->getBlockAt(40);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->length(), 10u);
  EXPECT_FALSE(range->getBlockAt(50));
}

}  // namespace
}  // namespace quorrin::pdf
