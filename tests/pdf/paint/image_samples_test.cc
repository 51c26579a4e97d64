/*
 * Checks the stages that turn packed image samples into rows of bytes, without colour conversion.
 * Most cases build a row reader over memory, let buildSamplePipeline add the stages that the
 * description and the request call for, and pull rows from the last stage in order. Separate tests
 * cover the choice of the averaging shift, the rounding of a reduced rectangle, and input that
 * ends too early, the last on the row readers alone.
 */
#include "pdf/paint/image_samples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../store/pdf_test_support.h"
#include "pdf/content/inline_image.h"
#include "pdf/paint/image_painter.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {
namespace {

using store::testing::ChoppedStream;
using store::testing::raisedCode;

// One image through the pipeline without colour conversion: its samples,
// description and the request, and the bytes every row should hold.
struct PipelineCase {
  const char* name;
  int32_t width;
  int32_t height;
  int32_t bits;
  int32_t components;
  bool indexed;
  std::vector<float> decode;  // empty: none
  // A lowest and a highest value per component, in undecoded sample units. At sixteen bits the
  // whole value counts: 256 lies in {256, 511} and 512 does not.
  std::vector<int32_t> colorKey;
  // Packed from the high bit down, with each row starting on a new byte: 0x0F 0x70 holds the
  // four-bit samples 0, 15 and 7.
  std::vector<uint8_t> samples;
  IntRect rect;  // {0, 0, 0, 0}: the whole image
  // Blocks of 2^shift by 2^shift samples are averaged into one.
  int32_t shift;
  // With a colour key this is one byte per pixel instead of the samples: 0 where every component
  // is in range, 255 elsewhere.
  std::vector<uint8_t> expected;
};

// Samples are scaled to 0..255: two-bit 0x1B is 0, 1, 2, 3 and gives 0, 85, 170, 255. Decode [0
// 0.5] takes 255 to 127.5, rounded to 128. At shift 2 the last block is 40, 80, 80, 80, which
// averages to 70. The crop takes columns 8 to 15 of row 1, the byte 0x0F.
const PipelineCase kCases[] = {
    {"one bit, Decode [1 0], inverted table", 4, 1, 1, 1, false, {1, 0}, {}, {0xA0}, {}, 0, {0, 255, 0, 255}},
    {"two bits", 4, 1, 2, 1, false, {}, {}, {0x1B}, {}, 0, {0, 85, 170, 255}},
    {"four bits", 2, 1, 4, 1, false, {}, {}, {0x3F}, {}, 0, {51, 255}},
    {"eight bits, Decode [1 0]", 3, 1, 8, 1, false, {1, 0}, {}, {0, 100, 255}, {}, 0, {255, 155, 0}},
    {"eight bits, Decode [0 0.5]", 2, 1, 8, 1, false, {0, 0.5f}, {}, {0, 255}, {}, 0, {0, 128}},
    {"pairs per component", 1, 1, 8, 3, false, {0, 1, 1, 0, 0, 0.5f}, {}, {255, 255, 255}, {}, 0, {255, 0, 128}},
    {"sixteen bits keep the high byte", 2, 1, 16, 1, false, {}, {}, {0x12, 0x34, 0xFE, 0xFF}, {}, 0, {0x12, 0xFE}},
    {"sixteen bits inverted", 1, 1, 16, 1, false, {1, 0}, {}, {0x12, 0x34}, {}, 0, {0xED}},
    {"indexed four bits pass the index", 3, 1, 4, 1, true, {}, {}, {0x0F, 0x70}, {}, 0, {0, 15, 7}},
    // [15 0] was divided by 15 when read: index i becomes 15 - i.
    {"indexed four bits, Decode [15 0]", 3, 1, 4, 1, true, {1, 0}, {}, {0x0F, 0x70}, {}, 0, {15, 0, 8}},
    {"colour key inside every range masks out", 2, 1, 8, 3, false, {}, {10, 20, 0, 255, 0, 255},
     {15, 7, 9, 21, 7, 9}, {}, 0, {0, 255}},
    {"colour key at one bit", 8, 1, 1, 1, false, {}, {1, 1}, {0xF0}, {}, 0, {0, 0, 0, 0, 255, 255, 255, 255}},
    {"colour key at sixteen bits", 2, 1, 16, 1, false, {}, {256, 511}, {0x01, 0x00, 0x02, 0x00}, {}, 0, {0, 255}},
    // Ten samples averaged by 4: the last block repeats its last sample.
    {"shift 2 over ten samples", 10, 1, 8, 1, false, {}, {},
     {0, 4, 8, 12, 100, 100, 100, 100, 40, 80}, {}, 2, {6, 100, 70}},
    {"shift 1 averages rows too", 2, 2, 8, 1, false, {}, {}, {0, 10, 20, 30}, {}, 1, {15}},
    {"crop to a byte-aligned part", 16, 2, 1, 1, false, {}, {}, {0x00, 0xF0, 0xFF, 0x0F}, {8, 1, 16, 2}, 0,
     {0, 0, 0, 0, 255, 255, 255, 255}},
};

class SamplePipelineTest : public store::testing::PdfTest {};

TEST_F(SamplePipelineTest, RowsOfEveryStage) {
  for (const PipelineCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TransientHeap& heap = context.transientHeap();
    TransientHeapMark mark(heap);
    ImageInfo info;
    info.width = c.width;
    info.height = c.height;
    info.bitsPerComponent = c.bits;
    info.components = c.components;
    info.indexed = c.indexed;
    // info keeps plain pointers to these copies, so they must live until the last row is read.
    std::vector<float> decode = c.decode;
    std::vector<int32_t> colorKey = c.colorKey;
    if (!decode.empty()) {
      info.decode = decode.data();
      bool inverted = !c.indexed;
      // readImageInfo is not run here, so the flag is worked out by hand: even positions must be 1
      // and odd ones 0, and an indexed image never has it.
      for (size_t i = 0; i < decode.size(); ++i) inverted = inverted && decode[i] == float(1 - i % 2);
      info.invertedDecode = inverted;
    }
    if (!colorKey.empty()) info.colorKey = colorKey.data();
    const IntRect whole{0, 0, c.width, c.height};
    const IntRect rect = c.rect.x1 == 0 ? whole : c.rect;
    SampleStage& first = memoryRowReader(heap, info, c.samples.data(), c.samples.size());
    SampleStage& last = buildSamplePipeline(heap, info, nullptr, nullptr, first, SampleRequest{rect, c.shift});
    std::vector<uint8_t> rows;
    // The row count comes from the rectangle of the last stage, which is already cropped and
    // reduced, and not from the image height.
    for (int32_t y = last.rect.y0; y < last.rect.y1; ++y) {
      const uint8_t* row = last.nextRow();
      rows.insert(rows.end(), row, row + last.rowBytes);
    }
    EXPECT_EQ(rows, c.expected);
  }
}

TEST(AveragingShiftTest, ReductionByScale) {
  // The shift is the largest that keeps scale x 2^shift at or below 1, limited to 5: 0.1 gives 3,
  // since 0.8 fits and 1.6 does not. Scales above 0.5 give 0.
  const std::pair<float, int32_t> cases[] = {{2.0f, 0}, {0.6f, 0}, {0.5f, 1}, {1.0f / 3, 1}, {0.25f, 2},
                                             {0.1f, 3}, {1.0f / 40, 5}, {0.001f, 5}};
  for (const auto& [scale, shift] : cases) EXPECT_EQ(averagingShift(scale), shift) << scale;
}

TEST_F(SamplePipelineTest, ReducedRectangle) {
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark(heap);
  ImageInfo info;
  info.width = 37;
  info.height = 9;
  info.bitsPerComponent = 8;
  info.components = 1;
  std::vector<uint8_t> samples(37 * 9, 7);
  SampleStage& first = memoryRowReader(heap, info, samples.data(), samples.size());
  SampleStage& last = buildSamplePipeline(heap, info, nullptr, nullptr, first, SampleRequest{{8, 4, 37, 9}, 2});
  // The low edges are divided by 4 and rounded down, the high ones rounded up: 37 / 4 becomes 10
  // and 9 / 4 becomes 3, so partly covered blocks are kept. The row is 10 - 2 = 8 bytes wide.
  EXPECT_EQ(last.rect, (IntRect{2, 1, 10, 3}));
  EXPECT_EQ(last.rowBytes, 8u);
}

// Data that ends inside the last row pads it with zeros; data that ends a
// row earlier still is malformed at the second short row, in a stream and
// in memory.
TEST_F(SamplePipelineTest, ShortData) {
  ImageInfo info;
  info.width = 3;
  info.height = 3;
  info.bitsPerComponent = 8;
  info.components = 1;
  // The image needs 9 bytes. With 8 only the last row is short; with 4 the second row is already
  // padded and the third raises code 2.
  for (const auto& [bytes, code] : std::vector<std::pair<std::string, int>>{{"abcdefgh", -1}, {"abcd", 2}}) {
    SCOPED_TRACE(bytes);
    TransientHeap& heap = context.transientHeap();
    TransientHeapMark mark(heap);
    ImageData data{newCounted<ChoppedStream>(context, context, bytes, 2), BlockRef()};
    for (SampleStage* reader : {&streamRowReader(heap, info, data),
                                &memoryRowReader(heap, info, reinterpret_cast<const uint8_t*>(bytes.data()),
                                                 bytes.size())}) {
      std::string rows;
      const int raised = raisedCode([&] {
        for (int y = 0; y < 3; ++y) rows.append(reinterpret_cast<const char*>(reader->nextRow()), 3);
      });
      EXPECT_EQ(raised, code);
      if (code < 0) {
        // The length 9 is given so that the padding zero counts as part of the string.
        EXPECT_EQ(rows, std::string("abcdefgh\0", 9));
      }
    }
  }
}

}  // namespace
}  // namespace quorrin::pdf::render
