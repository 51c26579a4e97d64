/*
 * Runs sample buffers, colour transforms and marker parsing on tiny inputs whose results can be
 * worked out by hand. Planes are changed in place: 4-byte level-shifted samples are converted or
 * rotated, and afterwards have to be read with the new size and sample type. Packing or
 * interleaving turns three planes into a handle, which is locked for reading and then freed. The
 * parsing tests expect an error code for a bad value.
 */
#include "codecs/jpeg2000/jp2k_image_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codecs/jpeg2000/jp2k_coding_params.h"
#include "codecs/jpeg2000/jp2k_component_transform.h"
#include "test_support.h"

namespace quorrin::jp2k {
namespace {

// v must hold no more than w * h values, since the copy is sized by v and not by the buffer.
JP2KImageData intSamples(int w, int h, const std::vector<int32_t>& v) {
  JP2KImageData d;
  EXPECT_EQ(d.init(w, h, 4, JP2KImageData::kInt), 0);
  std::memcpy(d.samples(), v.data(), v.size() * 4);
  return d;
}

TEST(ImageDataTest, EightAndSixteenBitConversions) {
  struct Case {
    int precision, bits, maximum;
    int32_t sample;
    int expected;
  };
  const Case cases[] = {
      {8, 8, 255, -129, 0},    {8, 8, 255, -128, 0},     {8, 8, 255, 0, 128},    {8, 8, 255, 127, 255},
      {8, 8, 255, 128, 255},   {12, 8, 255, 0, 128},     {12, 8, 255, -2048, 0}, {12, 8, 255, 2047, 255},
      {12, 16, 65535, 0, 2048 << 4}, {12, 16, 65535, 5000, 4095 << 4}, {4, 8, 255, 7, 255},
  };
  // Each sample gets 2^(precision - 1) added, is clamped to the precision's range and then scaled.
  // 4-bit 7 becomes 15, the top value, and must reach 255, where a shift by 4 would stop at 240.
  // To 16 bits it is a shift: 5000 + 2048 clamps to 4095 and gives 65520.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.precision << "/" << c.bits << " " << c.sample);
    JP2KImageData d = intSamples(1, 1, {c.sample});
    ASSERT_EQ(d.convertAndRotate(c.precision, c.bits, c.maximum, 0, 0), 0);
    const int got = c.bits == 8 ? static_cast<uint8_t*>(d.samples())[0] : static_cast<uint16_t*>(d.samples())[0];
    EXPECT_EQ(got, c.expected);
  }
  JP2KImageData f;
  ASSERT_EQ(f.init(1, 1, 4, JP2KImageData::kFloat), 0);
  *static_cast<float*>(f.samples()) = -0.5f;
  // -0.5 + 128 is 127.5, which must round to 128, not truncate to 127.
  ASSERT_EQ(f.convertAndRotate(8, 8, 255, 0, 0), 0);
  EXPECT_EQ(static_cast<uint8_t*>(f.samples())[0], 128);
}

TEST(ImageDataTest, RotationAndUpsampling) {
  // 3 x 2, rows 1 2 3 / 4 5 6 (level-shifted by -128 so they read back).
  JP2KImageData d = intSamples(3, 2, {1 - 128, 2 - 128, 3 - 128, 4 - 128, 5 - 128, 6 - 128});
  // The refusal must leave the samples untouched, as the next call converts the same plane.
  ASSERT_EQ(d.convertAndRotate(8, 8, 255, 0, 45), kJP2KInvalid);
  ASSERT_EQ(d.convertAndRotate(8, 8, 255, 0, 90), 0);
  EXPECT_EQ(d.width(), 2);
  EXPECT_EQ(d.height(), 3);
  const auto* r = static_cast<const uint8_t*>(d.samples());
  // Clockwise: the left column read from bottom to top, 4 1, becomes the first row.
  EXPECT_EQ(std::vector<int>(r, r + 6), (std::vector<int>{4, 1, 5, 2, 6, 3}));

  JP2KImageData u;
  ASSERT_EQ(u.init(2, 2, 1, JP2KImageData::kInt), 0);
  const uint8_t square[] = {0, 100, 100, 200};
  std::memcpy(u.samples(), square, 4);
  // Even positions keep a source sample, odd ones take the mean of their neighbours, and the last
  // repeats the edge: 0 100 becomes 0 50 100 100. Rows follow suit, so rows 2 and 3 are equal.
  ASSERT_EQ(u.upsample(4, 4, 2, 2), 0);
  const auto* p = static_cast<const uint8_t*>(u.samples());
  EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0, 50, 100, 100}));
  EXPECT_EQ(std::vector<int>(p + 8, p + 12), (std::vector<int>{100, 150, 200, 200}));
  EXPECT_EQ(std::vector<int>(p + 12, p + 16), (std::vector<int>{100, 150, 200, 200}));
}

TEST(ImageDataTest, RangeCropAndPacking) {
  JP2KImageData d;
  ASSERT_EQ(d.init(3, 2, 1, JP2KImageData::kInt), 0);
  EXPECT_FALSE(d.hasRange());
  float lo = 0, hi = 0;
  // Nothing has written the samples since init, so a range of 0 to 0 relies on a zero-filled
  // buffer.
  ASSERT_EQ(d.getRange(lo, hi), 0);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 0.0f);
  EXPECT_TRUE(d.hasRange());
  const uint8_t values[] = {1, 2, 3, 4, 5, 6};
  std::memcpy(d.samples(), values, 6);
  // Bounds are x0, x1, y0, y1 with the ends excluded: columns 1 and 2 of row 1 leave 5 and 6.
  ASSERT_EQ(d.crop(1, 3, 1, 2), 0);
  EXPECT_EQ(d.width(), 2);
  EXPECT_EQ(static_cast<uint8_t*>(d.samples())[1], 6);

  JP2KImageData r, g, b;
  for (JP2KImageData* plane : {&r, &g, &b}) ASSERT_EQ(plane->init(2, 1, 1, JP2KImageData::kInt), 0);
  const uint8_t rv[] = {1, 2}, gv[] = {3, 4}, bv[] = {5, 6};
  std::memcpy(r.samples(), rv, 2);
  std::memcpy(g.samples(), gv, 2);
  std::memcpy(b.samples(), bv, 2);
  const JP2KImageData* planes[] = {&r, &g, &b};
  int32_t error = -1;
  const uintptr_t packed = JP2KPackComponents(planes, 3, 1, 2, 1, error);
  EXPECT_EQ(error, 0);
  const auto* p = static_cast<const uint8_t*>(JP2KLockHandle(packed));
  EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{1, 3, 5, 2, 4, 6}));
  JP2KFreeHandle(packed);
}

// The colour of a tile decoded at four bytes a sample, turned into bytes
// over each component's own buffer and interleaved over the first one's,
// gives what the separate planes and packing give; planes that cannot be
// interleaved in place are left as they were.
TEST(ImageDataTest, ColourTurnedToBytesAndInterleavedInPlace) {
  const int w = 5;
  const int h = 3;
  std::vector<int32_t> yv, uv, vv;
  // The values drive the colours past both ends: i = 0 gives R -160 and G -130, which clamp to 0
  // after the shift, and i = 14 gives R 162, which clamps to 255.
  for (int i = 0; i < w * h; ++i) {
    yv.push_back(i * 17 - 128);
    uv.push_back(40 - i * 9);
    vv.push_back(i * 5 - 30);
  }
  std::vector<uint8_t> r(w * h), g(w * h), b(w * h);
  JP2KInverseRCTTo8(yv.data(), uv.data(), vv.data(), r.data(), g.data(), b.data(), w * h);
  std::vector<uint8_t> want;
  for (int i = 0; i < w * h; ++i) want.insert(want.end(), {r[i], g[i], b[i]});

  JP2KImageData y = intSamples(w, h, yv), u = intSamples(w, h, uv), v = intSamples(w, h, vv);
  // Input and output share each buffer. Byte i lies inside sample i / 4, which a forward pass has
  // read by the time it writes result i, so nothing still needed is overwritten.
  JP2KInverseRCTTo8(static_cast<const int32_t*>(y.samples()), static_cast<const int32_t*>(u.samples()),
                    static_cast<const int32_t*>(v.samples()), static_cast<uint8_t*>(y.samples()),
                    static_cast<uint8_t*>(u.samples()), static_cast<uint8_t*>(v.samples()), w * h);
  // The planes now count one byte a sample, but y keeps its original 60-byte buffer, which leaves
  // room for the 45 interleaved bytes.
  for (JP2KImageData* plane : {&y, &u, &v}) plane->narrowToBytes();
  const auto* bytes = static_cast<const uint8_t*>(u.samples());
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + w * h), g);

  // Refused: a plane twice, planes of two sizes, a first buffer too small.
  JP2KImageData* twice[] = {&y, &u, &u};
  EXPECT_EQ(JP2KInterleaveInPlace(twice, 3), 0u);
  JP2KImageData other;
  ASSERT_EQ(other.init(w, h + 1, 1, JP2KImageData::kInt), 0);
  JP2KImageData* sizes[] = {&y, &u, &other};
  EXPECT_EQ(JP2KInterleaveInPlace(sizes, 3), 0u);
  JP2KImageData narrow;
  ASSERT_EQ(narrow.init(w, h, 1, JP2KImageData::kInt), 0);
  // narrow was allocated with 15 bytes; the interleaved result needs 45.
  JP2KImageData* small[] = {&narrow, &y, &u};
  EXPECT_EQ(JP2KInterleaveInPlace(small, 3), 0u);
  EXPECT_TRUE(y.hasData());

  JP2KImageData* planes[] = {&y, &u, &v};
  const uintptr_t handle = JP2KInterleaveInPlace(planes, 3);
  ASSERT_NE(handle, 0u);
  // The handle has taken over y's buffer, and freeing the handle releases it.
  EXPECT_FALSE(y.hasData());
  const auto* p = static_cast<const uint8_t*>(JP2KLockHandle(handle));
  EXPECT_EQ(std::vector<uint8_t>(p, p + 3 * w * h), want);
  JP2KFreeHandle(handle);
}

// Planes follow real scans: an A3 page at 600 dpi in either orientation is
// taken, a plane one row larger is refused before it is allocated.
TEST(ImageDataTest, PlanesAsLargeAsAnA3Scan) {
  struct Case {
    int32_t width, height;
    int32_t result;
  };
  const Case cases[] = {{7016, 9921, 0}, {9921, 7016, 0}, {7016, 9922, kJP2KNoMemory}, {1, 1 << 30, kJP2KNoMemory}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    JP2KImageData d;
    EXPECT_EQ(d.init(c.width, c.height, 1, JP2KImageData::kInt), c.result);
    EXPECT_EQ(d.hasData(), c.result == 0);
  }
}

TEST(ComponentTransformTest, ReversibleAndIrreversibleTables) {
  struct Rct {
    int32_t y, u, v, r, g, b;
  };
  // G = Y - floor((U + V) / 4); R = V + G; B = U + G.
  const Rct rct[] = {{0, 0, 0, 0, 0, 0}, {0, -1, -2, -1, 1, 0}, {10, -1, 0, 11, 11, 10}, {-50, 20, 30, -32, -62, -42}};
  // The second row tells floor from truncation: (-1 - 2) / 4 must give -1, so G is 1, R -1 and B
  // 0.
  for (const Rct& c : rct) {
    int32_t y = c.y, u = c.u, v = c.v;
    JP2KInverseRCT(&y, &u, &v, 1);
    EXPECT_EQ(y, c.r);
    EXPECT_EQ(u, c.g);
    EXPECT_EQ(v, c.b);
  }
  struct Ict {
    float y, cb, cr, r, g, b;
  };
  const Ict ict[] = {{0, 0, 0, 0, 0, 0}, {100, 0, 10, 114.02f, 92.8586f, 100}, {-20, 10, -10, -34.02f, -16.2999f, -2.28f}};
  for (const Ict& c : ict) {
    float y = c.y, cb = c.cb, cr = c.cr;
    JP2KInverseICT(&y, &cb, &cr, 1);
    EXPECT_NEAR(y, c.r, 1e-3);
    EXPECT_NEAR(cb, c.g, 1e-3);
    EXPECT_NEAR(cr, c.b, 1e-3);
  }
  // The fused forms add the level shift of 8-bit samples, round halves away
  // from zero and clamp: Y1 + Y2 = -1 floors to -1; an ICT result of -0.5
  // gives 0 and 254.5 gives 255.
  struct Fused {
    int32_t y, u, v;
    uint8_t r, g, b;
  };
  // In the last row floor(100 / 4) is 25, so G is 75, R 375 and B -125; adding 128 gives 203, 503
  // clamped to 255, and 3.
  const Fused fusedRct[] = {{0, 0, 0, 128, 128, 128}, {0, -1, 0, 129, 129, 128}, {127, 0, 0, 255, 255, 255},
                            {-128, 0, 0, 0, 0, 0}, {100, -200, 300, 255, 203, 3}};
  for (const Fused& c : fusedRct) {
    uint8_t r, g, b;
    JP2KInverseRCTTo8(&c.y, &c.u, &c.v, &r, &g, &b, 1);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
  }
  const float fy[] = {-128.5f, 126.5f, 0.0f};
  const float fcb[] = {0.0f, 0.0f, 10.0f};
  const float fcr[] = {0.0f, 0.0f, -10.0f};
  uint8_t fr[3], fg[3], fb[3];
  JP2KInverseICTTo8(fy, fcb, fcr, fr, fg, fb, 3);
  EXPECT_EQ(fr[0], 0);
  EXPECT_EQ(fg[1], 255);
  EXPECT_EQ(fr[2], 114);  // 128 - 14.02
  EXPECT_EQ(fg[2], 132);  // 128 - 3.4413 + 7.1414
  EXPECT_EQ(fb[2], 146);  // 128 + 17.72
  // Chroma is stored here with an offset of 128, so cb is neutral and cr is +127: R clamps to 255
  // and G is 255 - 0.714 x 127, about 164.3.
  uint8_t y = 255, cb = 128, cr = 255;
  ASSERT_EQ(JP2KYCbCrToRGB8(&y, &cb, &cr, 1, 1), 0);
  EXPECT_EQ(y, 255);
  EXPECT_EQ(cb, 164);
  EXPECT_EQ(cr, 255);
  EXPECT_EQ(JP2KYCbCrToRGB8(nullptr, &cb, &cr, 1, 1), kJP2KInvalid);
}

TEST(CodingParamsTest, DerivedQuantisationAndBitPlanes) {
  JP2KQuantParams q;
  q.style = 1;
  q.guardBits = 2;
  q.count = 1;
  q.exponent[0] = 10;
  q.mantissa[0] = 1024;
  // NL = 3: the LL band keeps e0; the bands of level n_b get e0 - NL + n_b.
  EXPECT_EQ(q.bandExponent(0, 3), 10);
  EXPECT_EQ(q.bandExponent(1, 3), 10);  // HL of the coarsest level, n_b = 3
  EXPECT_EQ(q.bandExponent(7, 3), 8);   // HL of the finest level, n_b = 1
  EXPECT_EQ(q.bandMantissa(9), 1024);
  // Guard bits plus exponent minus one: 2 + 8 - 1.
  EXPECT_EQ(JP2KBandBitPlanes(q, 7, 3), 9);
  // 2^(R + gain - e) (1 + m / 2^11): R 8, HH gain 2, e 8, m 1024: 4 x 1.5.
  EXPECT_FLOAT_EQ(JP2KBandStep(q, 9, 3, 8), 6.0f);
  JP2KQuantParams none;
  none.count = 1;
  EXPECT_EQ(JP2KBandBitPlanes(none, 0, 0), 0);  // never negative
}

TEST(CodingParamsTest, SegmentParsingRefusesBadValues) {
  JP2KHeader h;
  h.setComponents(1);
  // Scod 0, LRCP, 1 layer, no MCT, 5 levels, 64 x 64 blocks, style 0, 5-3.
  const uint8_t good[] = {0, 0, 0, 1, 0, 5, 4, 4, 0, 1};
  EXPECT_EQ(JP2KParseSegment(kJP2KCOD, good, sizeof good, 1, h), 0);
  EXPECT_EQ(h.cod.levels, 5);
  EXPECT_EQ(h.cod.cbWidthExp, 6);
  EXPECT_FALSE(h.cod.irreversible);
  const uint8_t tooManyLevels[] = {0, 0, 0, 1, 0, 33, 4, 4, 0, 1};
  // Codes are exponents less 2, so 8 and 4 mean 1024 x 64; the exponents sum to 16, above the
  // limit of 12.
  const uint8_t blocksTooBig[] = {0, 0, 0, 1, 0, 5, 8, 4, 0, 1};
  const uint8_t noLayers[] = {0, 0, 0, 0, 0, 5, 4, 4, 0, 1};
  // Scod bit 0 announces one precinct byte per resolution, two for 1 level. An exponent of 0 is
  // allowed at the lowest resolution alone, and here 0x00 belongs to the next one.
  const uint8_t zeroPrecinct[] = {1, 0, 0, 1, 0, 1, 4, 4, 0, 1, 0xFF, 0x00};
  for (const auto* bad : {tooManyLevels, blocksTooBig, noLayers}) {
    EXPECT_EQ(JP2KParseSegment(kJP2KCOD, bad, 10, 1, h), kJP2KInvalid);
  }
  EXPECT_EQ(JP2KParseSegment(kJP2KCOD, zeroPrecinct, sizeof zeroPrecinct, 1, h), kJP2KInvalid);
  // The first byte names component 3, but the header has one component.
  const uint8_t cocOfMissingComponent[] = {3, 0, 5, 4, 4, 0, 1};
  EXPECT_EQ(JP2KParseSegment(kJP2KCOC, cocOfMissingComponent, sizeof cocOfMissingComponent, 1, h), kJP2KInvalid);
  JP2KSizeParams siz;
  // The depth byte holds precision minus 1, so 38 is one bit over the limit; the 8 x 8 single-tile
  // layout is otherwise valid.
  const uint8_t deep[] = {0, 0, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 8,
                          0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 38, 1, 1};
  EXPECT_EQ(JP2KParseSIZ(deep, sizeof deep, siz), kJP2KInvalid);  // 39 bits
}

}  // namespace
}  // namespace quorrin::jp2k
