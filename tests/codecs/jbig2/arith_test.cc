#include "codecs/jbig2/jbig2_arith.h"

#include <gtest/gtest.h>

#include <vector>

#include "../../runtime/raised_code.h"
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
  // Past its two bytes the decoder keeps going on 0xFF00 without raising.
  JBIG2ByteReader shortData(kCoded, 2);
  decoder.init(shortData);
  JBIG2ContextTable contexts(1);
  for (int i = 0; i < 1000; ++i) (void)decoder.decodeBit(contexts, 0);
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
