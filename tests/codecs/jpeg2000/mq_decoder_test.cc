#include "codecs/jpeg2000/jp2k_mq_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace quorrin::jp2k {
namespace {

// The test sequence of ITU-T T.88 Annex H.2 (the same arithmetic coder): 256
// decisions in one context starting at state 0, MPS 0.
const std::vector<uint8_t> kPlain = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                                     0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                                     0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
const std::vector<uint8_t> kCoded = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20,
                                     0x00, 0x00, 0x41, 0x0D, 0xBB, 0x86, 0xF4, 0x31, 0x7F, 0xFF,
                                     0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};

int bitOf(const std::vector<uint8_t>& bytes, size_t i) { return (bytes[i / 8] >> (7 - i % 8)) & 1; }

TEST(MQDecoderTest, PublishedSequenceDecodes) {
  std::vector<uint8_t> window{0};
  window.insert(window.end(), kCoded.begin(), kCoded.end());
  JP2KSegmentReader reader;
  reader.setWindow(window.data() + 1, static_cast<int32_t>(kCoded.size()));
  JP2KMQDecoder mq;
  mq.resetContexts();
  mq.setContext(0, 0, 0);
  mq.init(&reader);
  for (size_t i = 0; i < kPlain.size() * 8; ++i) {
    ASSERT_EQ(mq.decode(0), bitOf(kPlain, i)) << "decision " << i;
  }
}

// The test encoder ends a segment as ITU-T T.800 does: the final marker
// bytes of the published stream (FF AC) are not part of its output.
TEST(MQDecoderTest, TestEncoderReproducesPublishedSequence) {
  test::MQEncoder encoder;
  encoder.setContext(0, 0, 0);
  encoder.start();
  for (size_t i = 0; i < kPlain.size() * 8; ++i) encoder.encode(bitOf(kPlain, i), 0);
  EXPECT_EQ(encoder.flush(), std::vector<uint8_t>(kCoded.begin(), kCoded.end() - 2));
}

TEST(MQDecoderTest, InitialisationEdgeCases) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t c;
    int32_t ct;
    int consumed;
  };
  const std::vector<Case> cases = {
      {{}, 0x7FFF8000u, 1, 0},
      // FF 90: the marker byte is consumed, C gains 0xFF00.
      {{0xFF, 0x90, 0x12}, ((0xFF0000u + 0xFF00u) << 7), 1, 2},
      // FF 7F: a stuffed byte adds its bits one place higher.
      {{0xFF, 0x7F, 0x12}, ((0xFF0000u + (0x7Fu << 9)) << 7), 0, 2},
      {{0x12, 0x34}, ((0x120000u + 0x3400u) << 7), 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    std::vector<uint8_t> window{0};
    window.insert(window.end(), c.bytes.begin(), c.bytes.end());
    JP2KSegmentReader reader;
    reader.setWindow(window.data() + 1, static_cast<int32_t>(c.bytes.size()));
    JP2KMQDecoder mq;
    mq.resetContexts();
    mq.init(&reader);
    EXPECT_EQ(mq.c(), c.c);
    EXPECT_EQ(mq.ct(), c.ct);
    EXPECT_EQ(mq.a(), 0x8000u);
    EXPECT_EQ(reader.current, window.data() + 1 + c.consumed);
  }
}

TEST(MQDecoderTest, EmptyWindowFeedsOnesAndUniformContextKeepsState) {
  std::vector<uint8_t> window{0};
  JP2KSegmentReader reader;
  reader.setWindow(window.data() + 1, 0);
  JP2KMQDecoder mq;
  mq.resetContexts();
  mq.init(&reader);
  for (int i = 0; i < 100; ++i) mq.decode(kJP2KUniformLabel);
  EXPECT_EQ(mq.stateOf(kJP2KUniformLabel), 46);
  EXPECT_EQ(mq.mpsOf(kJP2KUniformLabel), 0);
  EXPECT_EQ(reader.current, reader.end);
}

TEST(MQDecoderTest, RawReaderSkipsStuffedBitAndFeedsOnes) {
  // The byte before the window is 0xFF: the first bit comes from bit 6.
  const std::vector<uint8_t> window = {0xFF, 0x40, 0x80};
  JP2KSegmentReader reader;
  reader.setWindow(window.data() + 1, 2);
  EXPECT_EQ(reader.readRawBit(), 1);  // bit 6 of 0x40
  for (int i = 0; i < 6; ++i) EXPECT_EQ(reader.readRawBit(), 0);
  EXPECT_EQ(reader.readRawBit(), 1);  // 0x80, top bit
  for (int i = 0; i < 7; ++i) EXPECT_EQ(reader.readRawBit(), 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(reader.readRawBit(), 1);  // past the end
}

}  // namespace
}  // namespace quorrin::jp2k
