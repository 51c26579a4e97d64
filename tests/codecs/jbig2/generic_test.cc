// Generic regions coded here by the rules of ITU-T T.88 6.2.5 and decoded
// back: each template with its adaptive pixels at their nominal places and
// elsewhere, with typical prediction and skipped pixels, on rows that end
// inside a byte and on a byte boundary. The test forms each context from
// the template pixels of figures 3-6 in the standard's bit order (the
// typical-prediction contexts of 6.2.5.7 are values in that order), so
// whichever routine the decoder picks must form the same contexts.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../mq_encoder.h"
#include "codecs/jbig2/jbig2_generic.h"
#include "coded_region.h"
#include "runtime/app_context.h"

namespace quorrin::jbig2 {
namespace {

using test::at;
using test::Image;
using Offsets = std::vector<std::pair<int, int>>;

// The template pixels, context bit 0 first; `adaptive` are the adaptive
// pixels A1-A4 (A1 alone for templates 1-3).
Offsets templatePixels(int gbTemplate, const Offsets& adaptive) {
  // Position in the list is the context bit, so the order matters as much as the offsets:
  // encodeGeneric shifts pixel i to bit i. Template 0 reads adaptive[0] to adaptive[3] unchecked
  // and so needs four entries; the other templates read only adaptive[0].
  switch (gbTemplate) {
    case 0:
      return {{-1, 0},  {-2, 0},  {-3, 0},     {-4, 0},     adaptive[0], {2, -1}, {1, -1},  {0, -1},
              {-1, -1}, {-2, -1}, adaptive[1], adaptive[2], {1, -2},     {0, -2}, {-1, -2}, adaptive[3]};
    case 1:
      return {{-1, 0},  {-2, 0},  {-3, 0}, adaptive[0], {2, -1}, {1, -1}, {0, -1},
              {-1, -1}, {-2, -1}, {2, -2}, {1, -2},     {0, -2}, {-1, -2}};
    case 2:
      return {{-1, 0}, {-2, 0}, adaptive[0], {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {1, -2}, {0, -2}, {-1, -2}};
    default:
      return {{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, adaptive[0], {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-3, -1}};
  }
}

// Indexed by template, with bit i standing for pixel i of templatePixels, so these values and that
// order must change together. For template 2, 0x00E5 sets bits 0, 2, 5, 6 and 7: the pixels (-1,
// 0), A1, (-1, -1), (-2, -1) and (1, -2).
constexpr uint32_t kTypicalContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};

std::vector<uint8_t> encodeGeneric(const Image& image, int gbTemplate, const Offsets& adaptive, bool tpgdon,
                                   const Image& skip) {
  const Offsets pixels = templatePixels(gbTemplate, adaptive);
  // One state and one more probable symbol per context, all starting at 0. The row flags use the
  // same arrays as the pixels, so a pixel whose neighbourhood matches the typical context shares
  // its statistics with them.
  std::vector<uint8_t> state(kGenericContexts, 0), mps(kGenericContexts, 0);
  mqtest::MQEncoder coder;
  coder.start();
  int ltp = 0;
  for (int y = 0; y < static_cast<int>(image.size()); ++y) {
    if (tpgdon) {
      int typical = 1;
      for (int x = 0; x < static_cast<int>(image[y].size()); ++x) typical &= image[y][x] == at(image, x, y - 1);
      // The coded bit says whether the typical state changes, not the state itself. Since ltp
      // starts at 0, rows with typical values 0, 1, 1, 0 code the bits 0, 1, 0, 1.
      coder.encode(typical ^ ltp, state[kTypicalContext[gbTemplate]], mps[kTypicalContext[gbTemplate]]);
      ltp = typical;
      if (ltp) continue;
    }
    for (int x = 0; x < static_cast<int>(image[y].size()); ++x) {
      // A skipped pixel codes nothing, but its value still enters the contexts of its neighbours.
      if (at(skip, x, y)) continue;
      uint32_t context = 0;
      for (size_t i = 0; i < pixels.size(); ++i) {
        // Pixels are read from the finished image, so each offset must point to an earlier row or
        // to the left on the same row. An offset to a later pixel would form a context that a
        // decoder cannot know yet.
        context |= static_cast<uint32_t>(at(image, x + pixels[i].first, y + pixels[i].second)) << i;
      }
      coder.encode(image[y][x], state[context], mps[context]);
    }
  }
  return coder.flush();
}

// Strokes and dots, with some rows repeated (typical rows) and the skipped
// pixels cleared.
Image picture(int width, int height, int seed, const Image& skip) {
  Image image(height, std::vector<int>(width, 0));
  uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 7;
  for (int y = 0; y < height; ++y) {
    if (y > 0 && y % 4 == 1) {
      image[y] = image[y - 1];
      continue;
    }
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // Strokes are three pixels wide in every nine and shift by two per row. A pixel is flipped
      // when the top byte of the state is below 20, about 8% of the time.
      image[y][x] = ((x + 2 * y + seed) % 9 < 3) != ((state >> 24) < 20) ? 1 : 0;
    }
  }
  // Clearing comes after the copying, so a copied row can still differ from its source: row 9 lies
  // in another band of skip blocks than row 8. encodeGeneric compares the cleared rows, so its
  // flags match what it codes.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image[y][x] &= !at(skip, x, y);
  }
  return image;
}

class GenericTest : public ::testing::Test {
 protected:
  JBIG2AllocationScope m_scope{defaultAppContext()};
};

TEST_F(GenericTest, EveryTemplateAndAdaptivePlacementRoundTrips) {
  const Offsets nominal0 = {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}};
  struct Case {
    const char* name;
    int gbTemplate;
    Offsets adaptive;
    bool tpgdon;
    int width, height;
    bool useSkip = false;
  };
  // Width 37 leaves five bits in the last byte, 40 fills five bytes exactly, and 3 never fills
  // one.
  const Case cases[] = {
      {"template 0 nominal", 0, nominal0, false, 37, 19},
      {"template 1 nominal", 1, {{3, -1}}, false, 37, 19},
      {"template 2 nominal", 2, {{2, -1}}, false, 37, 19},
      {"template 3 nominal", 3, {{2, -1}}, false, 37, 19},
      {"template 0 nominal, typical rows, whole bytes", 0, nominal0, true, 40, 21},
      {"template 1 nominal, typical rows, whole bytes", 1, {{3, -1}}, true, 40, 21},
      {"template 2 nominal, typical rows, whole bytes", 2, {{2, -1}}, true, 40, 21},
      {"template 3 nominal, typical rows, whole bytes", 3, {{2, -1}}, true, 40, 21},
      {"template 0 first pixel moved", 0, {{4, -1}, {-3, -1}, {2, -2}, {-2, -2}}, false, 37, 19},
      {"template 0 far pixels", 0, {{-7, 0}, {5, -3}, {-12, -1}, {0, -5}}, true, 45, 17},
      {"template 1 pixel on the row", 1, {{-5, 0}}, false, 29, 13},
      {"template 2 pixel as template 1's", 2, {{3, -1}}, true, 37, 19},
      {"template 3 pixel far right", 3, {{20, -2}}, false, 33, 11},
      {"narrower than a byte", 1, {{3, -1}}, false, 3, 9},
      {"template 0 nominal, skipped pixels", 0, nominal0, false, 37, 19, true},
      {"template 2 nominal, skipped pixels", 2, {{2, -1}}, true, 37, 19, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image skip(c.height, std::vector<int>(c.width, 0));
    if (c.useSkip) {
      for (int y = 0; y < c.height; ++y) {
        // The skipped blocks are five pixels wide and three high, moving along by one block per
        // band: row 0 skips x = 0-4 and 20-24, row 3 skips x = 15-19 and 35-36.
        for (int x = 0; x < c.width; ++x) skip[y][x] = (x / 5 + y / 3) % 4 == 0;
      }
    }
    const Image want = picture(c.width, c.height, c.gbTemplate * 31 + c.width, skip);
    const std::vector<uint8_t> data = encodeGeneric(want, c.gbTemplate, c.adaptive, c.tpgdon, skip);
    JBIG2Bitmap skipBitmap;
    ASSERT_EQ(test::bitmapOf(skipBitmap, skip, c.width), 0);
    JBIG2GenericParams params;
    params.width = c.width;
    params.height = c.height;
    params.gbTemplate = c.gbTemplate;
    params.tpgdon = c.tpgdon;
    params.useSkip = c.useSkip;
    params.skip = c.useSkip ? &skipBitmap : nullptr;
    // Templates 1-3 list one adaptive pixel, so only entry 0 is set for them and the other entries
    // keep their defaults.
    for (size_t i = 0; i < c.adaptive.size(); ++i) {
      params.atX[i] = c.adaptive[i].first;
      params.atY[i] = c.adaptive[i].second;
    }
    JBIG2Bitmap region;
    ASSERT_EQ(test::decodeCoded(data, region, c.width, c.height,
                                [&](JBIG2MQDecoder& decoder, JBIG2ContextTable& contexts) {
                                  JBIG2GenericDecode(decoder, contexts, params, region);
                                }),
              0);
    EXPECT_EQ(test::differingPixels(region, want), 0);
  }
}

}  // namespace
}  // namespace quorrin::jbig2
