#include "codecs/jbig2/jbig2_arith.h"

#include <gtest/gtest.h>

#include <vector>

#include "../../runtime/raised_code.h"
#include "../mq_encoder.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::jbig2 {
namespace {

using quorrin::testing::raisedCode;

// The test sequence of the MQ coder in ITU-T T.88 annex H.2: 256 decisions in
// one context, and the coded bytes.
constexpr uint8_t kDecisions[32] = {
    0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA,
    0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7, 0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
constexpr uint8_t kCoded[] = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20,
                              0x00, 0x00, 0x41, 0x0D, 0xBB, 0x86, 0xF4, 0x31, 0x7F, 0xFF,
                              0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};

class ArithTest : public ::testing::Test {
 protected:
  JBIG2AllocationScope m_scope{defaultAppContext()};
};

TEST_F(ArithTest, DecodesTheAnnexHTestSequence) {
  JBIG2ByteReader reader(kCoded, sizeof kCoded);
  JBIG2MQDecoder decoder;
  decoder.init(reader);
  JBIG2ContextTable contexts(1);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    int want = (kDecisions[i / 8] >> (7 - i % 8)) & 1;
    ASSERT_EQ(decoder.decodeBit(contexts, 0), want);
  }
}

TEST_F(ArithTest, EmptyDataRaisesTheDataErrorAndTheEndReadsAsMarker) {
  JBIG2ByteReader empty(kCoded, 0);
  JBIG2MQDecoder decoder;
  ASSERT_EQ(raisedCode([&] { decoder.init(empty); }), kLimitExceeded);
  // Past its two bytes the decoder goes on over a few bytes of 0xFF00
  // without raising.
  JBIG2ByteReader shortData(kCoded, 2);
  decoder.init(shortData);
  JBIG2ContextTable contexts(1);
  for (int i = 0; i < 64; ++i) (void)decoder.decodeBit(contexts, 0);
}

// Segments as a coder ends them, flushed and without the 0xFFAC marker:
// decoding reads a few bytes past the data and every decision comes back.
TEST_F(ArithTest, FlushedDataWithoutTheMarkerDecodesToTheEnd) {
  struct Case {
    const char* name;
    int decisions;
    int contexts;
    uint32_t lpsEvery;  // an LPS in about one decision of this many; 0 none
  };
  constexpr Case kCases[] = {
      {"even", 3000, 4, 2},        {"skewed", 5000, 2, 100},   {"rare", 20000, 1, 1000},
      {"all MPS", 30000, 1, 0},   {"short", 3, 1, 2},         {"one", 1, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      std::vector<uint8_t> decisions(static_cast<size_t>(c.decisions));
      std::vector<uint8_t> contextOf(decisions.size());
      uint32_t s = seed;
      for (size_t i = 0; i < decisions.size(); ++i) {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        decisions[i] = c.lpsEvery != 0 && s % c.lpsEvery == 0;
        contextOf[i] = static_cast<uint8_t>((s >> 8) % static_cast<uint32_t>(c.contexts));
      }
      mqtest::MQEncoder encoder;
      encoder.start();
      uint8_t states[4] = {}, mps[4] = {};
      for (size_t i = 0; i < decisions.size(); ++i) encoder.encode(decisions[i], states[contextOf[i]], mps[contextOf[i]]);
      std::vector<uint8_t> coded = encoder.flush();
      if (coded.empty()) coded.push_back(0);
      JBIG2ByteReader reader(coded.data(), coded.size());
      JBIG2MQDecoder decoder;
      decoder.init(reader);
      JBIG2ContextTable contexts(4);
      for (size_t i = 0; i < decisions.size(); ++i) {
        ASSERT_EQ(decoder.decodeBit(contexts, contextOf[i]), decisions[i]) << "seed " << seed << " at " << i;
      }
    }
  }
}

// Data cut short: the fill decodes as MPS decisions at up to 2^18 a byte, so
// a large region would be decoded from nothing; the decoder ends within a
// few of those bytes instead.
TEST_F(ArithTest, CutDataEndsWithinAFewBytesOfFill) {
  JBIG2ByteReader reader(kCoded, 4);
  JBIG2MQDecoder decoder;
  decoder.init(reader);
  JBIG2ContextTable contexts(1);
  const int code = raisedCode([&] {
    for (int i = 0; i < (1 << 23); ++i) (void)decoder.decodeBit(contexts, 0);
  });
  ASSERT_EQ(code, kLimitExceeded);
}

TEST_F(ArithTest, StateBeyondTheTableRaises) {
  JBIG2ByteReader reader(kCoded, sizeof kCoded);
  JBIG2MQDecoder decoder;
  decoder.init(reader);
  JBIG2ContextTable contexts(1);
  contexts.states()[0] = 47;
  ASSERT_EQ(raisedCode([&] { (void)decoder.decodeBit(contexts, 0); }), kMalformedData);
}

}  // namespace
}  // namespace quorrin::jbig2
