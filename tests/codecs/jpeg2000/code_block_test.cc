#include "codecs/jpeg2000/jp2k_code_block.h"

#include <gtest/gtest.h>

#include <climits>

#include <vector>

#include "test_support.h"

namespace quorrin::jp2k {
namespace {

using test::CodeBlockEncoder;
using test::EncodedBlock;
using test::Random;

std::vector<int32_t> randomBlock(Random& random, int width, int height, int maxBits) {
  std::vector<int32_t> values(static_cast<size_t>(width * height));
  for (int32_t& v : values) {
    // Mostly small values with a few large ones and many zeros, as in real
    // subbands.
    const int kind = random.below(8);
    if (kind < 3) {
      v = 0;
    } else {
      const int bits = kind == 7 ? maxBits : 1 + random.below(maxBits > 4 ? 4 : maxBits);
      v = static_cast<int32_t>(random.next() & ((1u << bits) - 1));
      if (random.below(2)) v = -v;
    }
  }
  return values;
}

// Every style combination over heights that cover one stripe, partial
// stripes, the 32-row word limit and tall blocks, and widths 1 to 64.
TEST(CodeBlockTest, RandomBlocksRoundTripInEveryStyle) {
  const int heights[] = {1, 2, 3, 4, 5, 7, 8, 16, 32, 33, 64, 65};
  const int widths[] = {1, 2, 5, 17, 64};
  const uint8_t styles[] = {0,
                            kJP2KStyleBypass,
                            kJP2KStyleReset,
                            kJP2KStyleTermAll,
                            kJP2KStyleCausal,
                            kJP2KStyleSegSymbols,
                            kJP2KStyleBypass | kJP2KStyleTermAll,
                            kJP2KStyleBypass | kJP2KStyleCausal | kJP2KStyleSegSymbols,
                            0x3F};
  Random random(2024);
  for (uint8_t style : styles) {
    for (int h : heights) {
      for (int w : widths) {
        if (w * h > 64 * 65) continue;
        const int orientation = random.below(4);
        SCOPED_TRACE(::testing::Message() << "style " << int(style) << " " << w << "x" << h
                                          << " orientation " << orientation);
        const std::vector<int32_t> values = randomBlock(random, w, h, 12);
        CodeBlockEncoder encoder;
        const EncodedBlock block = encoder.encode(values, w, h, orientation, style);
        ASSERT_EQ(test::decodeBlock(block, w, h, orientation, style), values);
      }
    }
  }
}

TEST(CodeBlockTest, TallBlocksAndShortPrefixesAgree) {
  // A block decoded whole and the same values as the top rows of a taller
  // block coded with zero rows below must agree where causal contexts make
  // stripes independent of the rows beneath.
  Random random(7);
  const int w = 9;
  const std::vector<int32_t> top = randomBlock(random, w, 32, 10);
  std::vector<int32_t> tall = top;
  tall.resize(static_cast<size_t>(w * 65), 0);
  CodeBlockEncoder encoder;
  const EncodedBlock a = encoder.encode(top, w, 32, kJP2KBandLH, kJP2KStyleCausal);
  const EncodedBlock b = encoder.encode(tall, w, 65, kJP2KBandLH, kJP2KStyleCausal);
  std::vector<int32_t> decodedTall = test::decodeBlock(b, w, 65, kJP2KBandLH, kJP2KStyleCausal);
  decodedTall.resize(top.size());
  EXPECT_EQ(test::decodeBlock(a, w, 32, kJP2KBandLH, kJP2KStyleCausal), decodedTall);
  EXPECT_EQ(decodedTall, top);
}

TEST(CodeBlockTest, TruncatedDataNeverFailsAndKeepsTopPlanes) {
  Random random(99);
  const int w = 32;
  const int h = 32;
  const std::vector<int32_t> values = randomBlock(random, w, h, 10);
  for (uint8_t style : {uint8_t{0}, uint8_t{kJP2KStyleBypass}, uint8_t{kJP2KStyleTermAll}}) {
    CodeBlockEncoder encoder;
    EncodedBlock block = encoder.encode(values, w, h, kJP2KBandHH, style);
    // Cut every segment's bytes in half: decoding still runs every pass.
    EncodedBlock cut = block;
    for (JP2KCodeBlockSegment& s : cut.segments) s.length /= 2;
    cut.bytes.assign(block.bytes.size(), 0);
    size_t from = 1;
    size_t to = 1;
    for (size_t i = 0; i < block.segments.size(); ++i) {
      std::copy_n(block.bytes.begin() + static_cast<long>(from), cut.segments[i].length,
                  cut.bytes.begin() + static_cast<long>(to));
      from += static_cast<size_t>(block.segments[i].length);
      to += static_cast<size_t>(cut.segments[i].length);
    }
    test::decodeBlock(cut, w, h, kJP2KBandHH, style);
    // Dropping the later segments leaves the bits of the earlier passes.
    EncodedBlock first = block;
    first.segments.resize(1);
    const std::vector<int32_t> partial = test::decodeBlock(first, w, h, kJP2KBandHH, style);
    const int passes = first.segments[0].passes;
    const int planesDone = (passes + 2) / 3;
    const int lowPlane = block.bitPlanes - planesDone;
    for (size_t i = 0; i < values.size(); ++i) {
      const int32_t v = values[i] < 0 ? -values[i] : values[i];
      const int32_t p = partial[i] < 0 ? -partial[i] : partial[i];
      if (passes % 3 == 1) {
        EXPECT_EQ(p, (v >> lowPlane) << lowPlane) << i;
      }
    }
  }
}

TEST(CodeBlockTest, ZeroPassesAndEmptyBlocksWriteZeros) {
  EncodedBlock empty;
  EXPECT_EQ(test::decodeBlock(empty, 3, 5, kJP2KBandLL, 0), std::vector<int32_t>(15, 0));
}

// With midPoint, a value sits at the middle of the interval its decoded
// bits leave open, for integers (the reversible path) as for floats; a
// complete code-block stays exact in integers.
TEST(CodeBlockTest, MidPointReconstruction) {
  struct Case {
    int32_t value;
    size_t segments;  // terminated passes kept (0: all)
    int32_t wantInt;
    float wantFloat;
  };
  const Case cases[] = {
      {-5, 1, -6, -6.0f},     // plane 2 only: 4 + 2
      {-81, 3, -80, -80.0f},  // planes 6 and 5: 64 + 16
      {81, 2, 96, 96.0f},     // the significance pass of plane 5 finds nothing new
      {-81, 0, -81, -81.5f},  // every plane
  };
  CodeBlockEncoder encoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SCOPED_TRACE(c.segments);
    EncodedBlock block = encoder.encode({c.value}, 1, 1, kJP2KBandLL, kJP2KStyleTermAll);
    if (c.segments > 0) block.segments.resize(c.segments);
    JP2KCodeBlockParams params;
    params.width = 1;
    params.height = 1;
    params.bitPlanes = block.bitPlanes;
    params.style = kJP2KStyleTermAll;
    params.data = block.bytes.data() + 1;
    params.segments = block.segments.data();
    params.segmentCount = static_cast<int32_t>(block.segments.size());
    params.midPoint = true;
    JP2KCodeBlockDecoder decoder;
    int32_t integer = 0;
    decoder.decode(params, &integer, 1);
    EXPECT_EQ(integer, c.wantInt);
    float real = 0;
    decoder.decode(params, &real, 1);
    EXPECT_EQ(real, c.wantFloat);
  }
}

// A code-block of more than 31 bit-planes: its most significant 31 planes
// are decoded and the values scaled back up (the passes of the lower planes
// are not there). Data coded with 31 planes, read as 34, gives 8 times the
// values; integers saturate.
TEST(CodeBlockTest, MoreThan31BitPlanesKeepTheTopPlanes) {
  CodeBlockEncoder encoder;
  const std::vector<int32_t> values = {0x40000000 + 12345, -7, 0, 1 << 20, -(1 << 29), 3};
  EncodedBlock block = encoder.encode(values, 3, 2, kJP2KBandHH, 0);
  ASSERT_EQ(block.bitPlanes, 31);
  EXPECT_EQ(test::decodeBlock(block, 3, 2, kJP2KBandHH, 0), values);
  JP2KCodeBlockParams params;
  params.width = 3;
  params.height = 2;
  params.orientation = kJP2KBandHH;
  params.bitPlanes = 34;
  params.data = block.bytes.data() + 1;
  params.segments = block.segments.data();
  params.segmentCount = static_cast<int32_t>(block.segments.size());
  JP2KCodeBlockDecoder decoder;
  std::vector<float> floats(6);
  decoder.decode(params, floats.data(), 3);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(floats[i], static_cast<float>(values[i]) * 8.0f) << i;
  std::vector<int32_t> ints(6);
  decoder.decode(params, ints.data(), 3);
  const std::vector<int32_t> saturated = {INT32_MAX, -56, 0, 8 << 20, -INT32_MAX, 24};
  EXPECT_EQ(ints, saturated);
}

}  // namespace
}  // namespace quorrin::jp2k
