#include "codecs/jbig2/jbig2_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../../runtime/raised_code.h"
#include "codecs/jbig2/jbig2_huffman.h"
#include "codecs/jbig2/jbig2_segment.h"
#include "jbig2_test_support.h"
#include "runtime/error_record.h"

namespace quorrin::jbig2 {
namespace {

using quorrin::testing::raisedCode;

using Bytes = std::vector<uint8_t>;

void put32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One segment in embedded form (short references, one-byte page association).
Bytes segment(uint32_t number, uint8_t type, const std::vector<uint8_t>& refs, uint8_t page,
              const Bytes& data) {
  Bytes out;
  put32(out, number);
  out.push_back(type);
  out.push_back(static_cast<uint8_t>(refs.size() << 5));
  out.insert(out.end(), refs.begin(), refs.end());
  out.push_back(page);
  put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes pageInfo(uint32_t width, uint32_t height, uint8_t flags = 0, uint16_t striping = 0) {
  Bytes d;
  put32(d, width);
  put32(d, height);
  put32(d, 0);
  put32(d, 0);
  d.push_back(flags);
  d.push_back(static_cast<uint8_t>(striping >> 8));
  d.push_back(static_cast<uint8_t>(striping));
  return d;
}

Bytes regionInfo(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint8_t flags = 0) {
  Bytes d;
  put32(d, width);
  put32(d, height);
  put32(d, x);
  put32(d, y);
  d.push_back(flags);
  return d;
}

// An MMR generic region that is all white: its data is only the end-of-block.
Bytes whiteMmrRegion(uint32_t width, uint32_t height) {
  Bytes d = regionInfo(width, height, 0, 0);
  d.push_back(0x01);
  d.insert(d.end(), {0x00, 0x10, 0x01});
  return d;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Statuses {
  int parse = -1;
  int decode = -1;
  int32_t height = -1;
};

Statuses run(const Bytes& page, const Bytes& globals = {}) {
  Statuses s;
  JBIG2AllocationScope scope(defaultAppContext());
  JBIG2Decoder decoder(globals.empty() ? nullptr : globals.data(), globals.size(), page.data(),
                       page.size(), nullptr, 0);
  s.parse = decoder.parseSegments();
  if (s.parse != 0) return s;
  s.decode = decoder.decodeSegments();
  if (decoder.pageBitmap() != nullptr) s.height = decoder.pageBitmap()->height();
  return s;
}

const Bytes kPage = segment(0, kPageInformation, {}, 1, pageInfo(16, 4));

TEST(DecoderTest, StatusOfEachFailure) {
  Bytes header = {0x97, 'J', 'B', '2', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes badId = {0x97, 'J', 'B', '2', 0x0D, 0x0A, 0x1A, 0x0B, 0x01};
  Bytes randomAccess = concat({header, {0x00, 0, 0, 0, 1}, kPage});
  Bytes twoPages = concat({header, {0x01, 0, 0, 0, 2}, kPage});
  Bytes referCount5 = kPage;
  referCount5[5] = 5 << 5;
  Bytes tooLong = segment(0, kPageInformation, {}, 1, pageInfo(16, 4));
  tooLong[10] = 0x40;  // data length far beyond the data
  Bytes association2 = segment(0, kPageInformation, {}, 2, pageInfo(16, 4));
  Bytes unknownType = concat({kPage, segment(1, 1, {}, 1, {})});
  Bytes laterReference = concat({kPage, segment(1, kImmediateGenericRegion, {7}, 1, whiteMmrRegion(8, 4)),
                                 segment(7, kEndOfPage, {}, 1, {})});
  Bytes noPageInfo = segment(1, kEndOfPage, {}, 1, {});
  Bytes unknownHeight = segment(0, kPageInformation, {}, 1, pageInfo(16, 0xFFFFFFFF));
  Bytes stripedNoStripe = segment(0, kPageInformation, {}, 1, pageInfo(16, 0xFFFFFFFF, 0, 0x8064));
  Bytes globalAssociation = segment(5, kTables, {}, 1, {});
  Bytes textOnTables = concat({kPage, segment(1, kTables, {}, 1, {0x00, 0, 0, 0, 0, 0, 0, 0, 1, 0x48}),
                               segment(2, kImmediateTextRegion, {1}, 1,
                                       concat({regionInfo(8, 4, 0, 0), {0x00, 0x00, 0, 0, 0, 0}}))});
  Bytes halftoneOnRegion = concat({kPage, segment(1, kIntermediateGenericRegion, {}, 1, whiteMmrRegion(8, 4)),
                                   segment(2, kImmediateHalftoneRegion, {1}, 1,
                                           concat({regionInfo(8, 4, 0, 0), {0x01}, {0, 0, 0, 1, 0, 0, 0, 1}, Bytes(12, 0)}))});
  Bytes negativeRegion = concat({kPage, segment(1, kImmediateGenericRegion, {}, 1, whiteMmrRegion(0x80000000u, 4))});
  Bytes hugeRegion = concat({kPage, segment(1, kImmediateGenericRegion, {}, 1, whiteMmrRegion(0x7FFFFFFF, 0x7FFFFFFF))});
  const struct {
    const char* name;
    Bytes page;
    Bytes globals;
    int parse;
    int decode;
  } kCases[] = {
      {"file ID mismatch", badId, {}, 4, -1},
      {"random-access organisation", randomAccess, {}, 15, -1},
      {"file with two pages", twoPages, {}, 15, -1},
      {"referred-to count 5", referCount5, {}, 7, -1},
      {"data longer than the stream", tooLong, {}, 10, -1},
      {"page association 2", association2, {}, 10, -1},
      {"unknown segment type", unknownType, {}, 3, -1},
      {"reference to a later segment", laterReference, {}, 5, -1},
      {"no page information", noPageInfo, {}, 10, -1},
      {"global segment with a page", kPage, globalAssociation, 15, -1},
      {"unknown height, not striped", unknownHeight, {}, 0, 12},
      {"unknown height, no end of stripe", stripedNoStripe, {}, 0, 15},
      {"text region with only a tables segment", textOnTables, {}, 0, 15},
      {"halftone on a generic region", halftoneOnRegion, {}, 0, 6},
      {"negative region width", negativeRegion, {}, 0, 13},
      {"region past the size cap", hugeRegion, {}, 0, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Statuses s = run(c.page, c.globals);
    EXPECT_EQ(s.parse, c.parse);
    EXPECT_EQ(s.decode, c.decode);
  }
}

TEST(DecoderTest, PagesOfUnknownHeightEndWithTheLastStripe) {
  Bytes stream = concat({segment(0, kPageInformation, {}, 1, pageInfo(16, 0xFFFFFFFF, 0, 0x8064)),
                         segment(1, kEndOfStripe, {}, 1, {0, 0, 0, 99}),
                         segment(2, kEndOfStripe, {}, 1, {0, 0, 0, 199})});
  Statuses s = run(stream);
  EXPECT_EQ(s.decode, 0);
  EXPECT_EQ(s.height, 200);
}

TEST(DecoderTest, UnneededGlobalsAreNeverDecodedAndTheEndstreamTrailerIsIgnored) {
  // A broken global pattern dictionary that no region refers to.
  Bytes globals = segment(9, kPatternDictionary, {}, 0, {0x00, 0, 0, 0, 0, 0, 0});
  const char trailer[] = "\r\nendstream\r";
  Bytes page = kPage;
  page.insert(page.end(), trailer, trailer + 12);
  Statuses s = run(page, globals);
  EXPECT_EQ(s.parse, 0);
  EXPECT_EQ(s.decode, 0);
  // A trailer cut short is data that ends too early.
  Bytes cut(page.begin(), page.end() - 3);
  ASSERT_EQ(raisedCode([&] { (void)run(cut); }), kLimitExceeded);
}

TEST(DecoderTest, AReferenceRegionServesOnceThenRefinementFails) {
  Bytes refinement = concat({regionInfo(8, 4, 0, 0), {0x01}, {0x00, 0x00}});
  Bytes stream = concat({kPage, segment(1, kIntermediateGenericRegion, {}, 1, whiteMmrRegion(8, 4)),
                         segment(2, kImmediateRefinementRegion, {1}, 1, refinement)});
  EXPECT_EQ(run(stream).decode, 0);
  Bytes twice = concat({stream, segment(3, kImmediateRefinementRegion, {1}, 1, refinement)});
  EXPECT_EQ(run(twice).decode, 15);
}

TEST(DecoderTest, DecodeStreamChecksArgumentsAndPacksTheInvertedPage) {
  // Nine bytes are refused unparsed; ten are parsed (here: a cut header).
  Bytes nine(kPage.begin(), kPage.begin() + 9);
  EXPECT_EQ(test::decodeStream({}, nine).status, -1);
  Bytes ten(kPage.begin(), kPage.begin() + 10);
  ASSERT_EQ(raisedCode([&] { (void)test::decodeStream({}, ten); }), kLimitExceeded);
  // 10 x 3, default pixel 1 (black): packed rows of 2 bytes, 0 = black.
  Bytes stream = segment(0, kPageInformation, {}, 1, pageInfo(10, 3, 0x04));
  test::DecodedPage page = test::decodeStream({}, stream);
  ASSERT_EQ(page.status, 0);
  EXPECT_EQ(page.width, 10);
  EXPECT_EQ(page.height, 3);
  EXPECT_EQ(page.rows, Bytes({0x00, 0x3F, 0x00, 0x3F, 0x00, 0x3F}));
  // Missing out-arguments.
  JBIG2AllocationScope scope(defaultAppContext());
  int32_t width = 0, height = 0;
  uint8_t* bitmap = nullptr;
  EXPECT_EQ(JBIG2DecodeStream(nullptr, 0, stream.data(), static_cast<uint32_t>(stream.size()), 0,
                              nullptr, nullptr, &bitmap, &width, &height),
            -1);
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_TRUE(scope.empty());
}

// An arithmetic generic region over a 4096 x 4096 page with two bytes of
// data: the decoder's fill would decode it as a white page; the cut data
// ends the decode instead, with or without typical prediction.
TEST(DecoderTest, ARegionWhoseDataWasCutEndsTheDecode) {
  for (uint8_t flags : {0x00, 0x08, 0x02, 0x0C}) {
    SCOPED_TRACE(int{flags});
    Bytes region = concat({regionInfo(4096, 4096, 0, 0), {flags}});
    if ((flags & 0x06) == 0) {
      region.insert(region.end(), {3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE});
    } else {
      region.insert(region.end(), {3, 0xFF});
    }
    region.insert(region.end(), {0x12, 0x34});
    Bytes stream = concat({segment(0, kPageInformation, {}, 1, pageInfo(4096, 4096)),
                           segment(1, kImmediateGenericRegion, {}, 1, region)});
    ASSERT_EQ(raisedCode([&] { (void)run(stream); }), kLimitExceeded);
  }
}

// 372 bytes declaring a symbol dictionary of 3.6 million blank symbols, each
// hundreds of pixels on a side: with memory to spare, the dictionary is still
// refused once its symbols would cover more pixels than the largest page.
TEST(DecoderTest, ADictionaryOfMoreSymbolPixelsThanAPageIsRefused) {
  MemoryContext& memory = defaultAppContext().memory();
  const MemoryLimits saved = memory.limits();
  memory.setLimits({0xffffffffu, 0xffffffffu, 0xffffffffu, 1u << 16});
  const Bytes stream = test::readFile(BOOKENGINE_TEST_DATA "/jbig2/many-blank-symbols.jb2");
  const Statuses statuses = run(stream);
  memory.setLimits(saved);
  EXPECT_EQ(statuses.parse, 0);
  EXPECT_EQ(statuses.decode, kStatusNoMemory);
}

TEST(DecoderTest, APatternDictionaryOfOnePatternIsAccepted) {
  // HDMMR, 8 x 2 pattern, GRAYMAX 0; MMR data: the end-of-block.
  Bytes dictionary = {0x01, 8, 2, 0, 0, 0, 0, 0x00, 0x10, 0x01};
  Bytes halftone = concat({regionInfo(16, 4, 0, 0), {0x00}, {0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0},
                           {0x04, 0x00, 0x00, 0x00}});
  Bytes stream = concat({kPage, segment(1, kPatternDictionary, {}, 1, dictionary),
                         segment(2, kImmediateHalftoneRegion, {1}, 1, halftone)});
  EXPECT_EQ(run(stream).decode, 0);
}

}  // namespace
}  // namespace quorrin::jbig2

namespace quorrin::jbig2 {
namespace {

// Pages follow real scans under the context's steady limits: a halftone page
// of a 600 dpi letter scan (5100 x 6600: a pattern dictionary of two 4 x 4
// patterns and a 1275 x 1650 grid of white cells, all MMR coded; the page,
// its region, the grid's values and the output copy take about 21 MB) and a
// blank A3 page at 600 dpi in either orientation decode; a page one pixel
// larger is refused.
TEST(DecoderTest, PagesAsLargeAsAnA3ScanDecodeUnderTheSteadyLimits) {
  ASSERT_EQ(defaultAppContext().memory().limits().hardLimit, AppContext::kSteadyLimits.hardLimit);
  Bytes dictionary = {0x01, 4, 4, 0, 0, 0, 1, 0x00, 0x10, 0x01};
  Bytes grid;
  put32(grid, 1275);  // HGW
  put32(grid, 1650);  // HGH
  put32(grid, 0);     // HGX
  put32(grid, 0);     // HGY
  grid.insert(grid.end(), {0x04, 0x00, 0x00, 0x00});  // HRX = 4 pixels, HRY = 0
  Bytes halftone = concat({regionInfo(5100, 6600, 0, 0), {0x01}, grid, {0x00, 0x10, 0x01}});
  struct Case {
    const char* name;
    Bytes stream;
    int status;
  };
  const Case cases[] = {
      {"letter halftone",
       concat({segment(0, kPageInformation, {}, 1, pageInfo(5100, 6600)),
               segment(1, kPatternDictionary, {}, 1, dictionary),
               segment(2, kImmediateHalftoneRegion, {1}, 1, halftone)}),
       0},
      {"A3 portrait", segment(0, kPageInformation, {}, 1, pageInfo(7016, 9921)), 0},
      {"A3 landscape", segment(0, kPageInformation, {}, 1, pageInfo(9921, 7016)), 0},
      {"one row more", segment(0, kPageInformation, {}, 1, pageInfo(7016, 9922)), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::DecodedPage page = test::decodeStream({}, c.stream);
    EXPECT_EQ(page.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(page.rows.size(), size_t(page.height) * ((size_t(page.width) + 7) / 8));
      EXPECT_TRUE(std::all_of(page.rows.begin(), page.rows.end(), [](uint8_t b) { return b == 0xFF; }));
    }
  }
}

}  // namespace
}  // namespace quorrin::jbig2
