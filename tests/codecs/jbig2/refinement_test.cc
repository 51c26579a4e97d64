// Refinement regions coded here by the rules of ITU-T T.88 6.3.5 and decoded
// back. The test names its contexts itself: each neighbourhood pattern gets
// an index of its own in the order first met, so only what the standard fixes
// is shared with the decoder: which decisions share a context. With TPGRON
// the SLTP bit of each row is coded in the context of the pattern in which
// only the reference pixel at the current position is 1 (6.3.5.6), and in
// rows with LTP set a pixel whose 3x3 reference neighbourhood is uniform takes
// that value and codes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

// The adaptive pixels of template 0: one in the region, one in the
// reference (nominally both (-1, -1)).
struct Adaptive {
  std::pair<int, int> region{-1, -1};
  std::pair<int, int> reference{-1, -1};
};

// The template pixels of T.88 figures 12 (template 0 with its adaptive
// pixels) and 13 (template 1): offsets in the region being coded, then in
// the reference around the pixel's reference position.
struct Offsets {
  std::vector<std::pair<int, int>> region;
  std::vector<std::pair<int, int>> reference;
};
Offsets templatePixels(int grTemplate, const Adaptive& adaptive) {
  if (grTemplate == 0) {
    return {{{-1, 0}, {1, -1}, {0, -1}, adaptive.region},
            {{1, 1}, {0, 1}, {-1, 1}, {1, 0}, {0, 0}, {-1, 0}, {1, -1}, {0, -1}, adaptive.reference}};
  }
  return {{{-1, 0}, {1, -1}, {0, -1}, {-1, -1}}, {{1, 1}, {0, 1}, {1, 0}, {0, 0}, {-1, 0}, {0, -1}}};
}

class Encoder {
 public:
  Encoder(int grTemplate, const Adaptive& adaptive) : m_offsets(templatePixels(grTemplate, adaptive)) {
    m_coder.start();
  }

  // The pattern of (x, y): region pixels, then reference pixels, one bit each.
  uint32_t pattern(const Image& region, const Image& reference, int x, int y, int dx, int dy) const {
    uint32_t bits = 0;
    for (auto [ox, oy] : m_offsets.region) bits = bits << 1 | at(region, x + ox, y + oy);
    for (auto [ox, oy] : m_offsets.reference) bits = bits << 1 | at(reference, x - dx + ox, y - dy + oy);
    return bits;
  }
  // The pattern where only the reference pixel at the current position is 1.
  uint32_t centrePattern() const {
    uint32_t bits = 0;
    for (size_t i = 0; i < m_offsets.region.size(); ++i) bits <<= 1;
    for (auto [ox, oy] : m_offsets.reference) bits = bits << 1 | (ox == 0 && oy == 0 ? 1 : 0);
    return bits;
  }
  void code(int decision, uint32_t pattern) {
    auto [entry, added] = m_index.emplace(pattern, static_cast<int>(m_index.size()));
    if (added) {
      m_state.push_back(0);
      m_mps.push_back(0);
    }
    m_coder.encode(decision, m_state[static_cast<size_t>(entry->second)], m_mps[static_cast<size_t>(entry->second)]);
  }
  std::vector<uint8_t> finish() { return m_coder.flush(); }

 private:
  Offsets m_offsets;
  mqtest::MQEncoder m_coder;
  std::map<uint32_t, int> m_index;
  std::vector<uint8_t> m_state;
  std::vector<uint8_t> m_mps;
};

// The uniform value of the 3x3 reference neighbourhood, or -1.
int uniform(const Image& reference, int x, int y) {
  int first = at(reference, x - 1, y - 1);
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      if (at(reference, x + i, y + j) != first) return -1;
    }
  }
  return first;
}

std::vector<uint8_t> encodeRefinement(const Image& region, const Image& reference, int grTemplate,
                                      const Adaptive& adaptive, bool tpgron, int dx, int dy) {
  Encoder encoder(grTemplate, adaptive);
  int ltp = 0;
  for (int y = 0; y < static_cast<int>(region.size()); ++y) {
    if (tpgron) {
      // A row is typical when every pixel with a uniform neighbourhood has
      // its value.
      int typical = 1;
      for (int x = 0; x < static_cast<int>(region[y].size()); ++x) {
        int u = uniform(reference, x - dx, y - dy);
        if (u >= 0 && u != region[y][x]) typical = 0;
      }
      encoder.code(typical ^ ltp, encoder.centrePattern());
      ltp = typical;
    }
    for (int x = 0; x < static_cast<int>(region[y].size()); ++x) {
      if (ltp && uniform(reference, x - dx, y - dy) >= 0) continue;
      encoder.code(region[y][x], encoder.pattern(region, reference, x, y, dx, dy));
    }
  }
  return encoder.finish();
}

// A reference of solid shapes and dots, and a region that differs from it in places,
// some of them inside solid areas (rows that are not typical).
std::pair<Image, Image> pictures(int width, int height, int seed) {
  Image reference(height, std::vector<int>(width, 0));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      reference[y][x] = ((x / 7 + y / 5 + seed) % 3 == 0) || (x > width / 2 && y > height / 3) ? 1 : 0;
    }
  }
  // Isolated dots in white areas: their neighbourhoods are the patterns of
  // a single reference pixel, among them the one SLTP shares.
  for (int y = 1; y + 1 < height; y += 3) {
    for (int x = 1 + (y + seed) % 4; x + 1 < width; x += 5) {
      if (uniform(reference, x, y) == 0) reference[y][x] = 1;
    }
  }
  Image region = reference;
  uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
  for (int k = 0; k < width * height / 12; ++k) {
    state = state * 1664525u + 1013904223u;
    int x = static_cast<int>(state >> 8) % width;
    int y = static_cast<int>(state >> 20) % height;
    region[y][x] ^= 1;
  }
  return {region, reference};
}

class RefinementTest : public ::testing::Test {
 protected:
  JBIG2AllocationScope m_scope{defaultAppContext()};
};

// Regions decoded from data coded by the standard's rules: both templates,
// with and without typical prediction, references offset and of other sizes
// than the region (as text regions refine symbols), and template 0's
// adaptive pixels at and off their nominal places.
TEST_F(RefinementTest, TypicalPredictionRoundTrips) {
  struct Case {
    int grTemplate;
    bool tpgron;
    int dx, dy;
    int seed;
    int refWidth = 37, refHeight = 23;  // the reference: the picture's top left
    Adaptive adaptive = {};
  };
  const Case cases[] = {
      {0, false, 0, 0, 1},
      {1, false, 0, 0, 2},
      {0, true, 0, 0, 3},
      {1, true, 0, 0, 4},
      {1, true, 2, -1, 5},
      {0, true, -3, 2, 6},
      {1, true, 0, 0, 7},
      {0, true, 1, 1, 8},
      {0, true, -2, 1, 9, 30, 17},
      {1, false, 3, 2, 10, 9, 40},
      {0, false, 0, 0, 11, 37, 23, {{-2, 0}, {1, 2}}},
      {0, true, 1, -2, 12, 20, 30, {{2, -1}, {-3, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "template " << c.grTemplate << " tpgron " << c.tpgron << " dx " << c.dx
                                    << " dy " << c.dy << " seed " << c.seed);
    const int width = 37, height = 23;
    auto [want, picture] = pictures(std::max(width, c.refWidth), std::max(height, c.refHeight), c.seed);
    want.resize(height);
    for (auto& row : want) row.resize(width);
    Image referenceImage(c.refHeight);
    for (int y = 0; y < c.refHeight; ++y) referenceImage[y].assign(picture[y].begin(), picture[y].begin() + c.refWidth);
    const std::vector<uint8_t> data =
        encodeRefinement(want, referenceImage, c.grTemplate, c.adaptive, c.tpgron, c.dx, c.dy);
    JBIG2Bitmap reference;
    ASSERT_EQ(test::bitmapOf(reference, referenceImage, c.refWidth), 0);
    JBIG2RefinementParams params;
    params.width = width;
    params.height = height;
    params.grTemplate = c.grTemplate;
    params.reference = &reference;
    params.dx = c.dx;
    params.dy = c.dy;
    params.tpgron = c.tpgron;
    params.atX[0] = static_cast<int8_t>(c.adaptive.region.first);
    params.atY[0] = static_cast<int8_t>(c.adaptive.region.second);
    params.atX[1] = static_cast<int8_t>(c.adaptive.reference.first);
    params.atY[1] = static_cast<int8_t>(c.adaptive.reference.second);
    JBIG2Bitmap region;
    ASSERT_EQ(test::decodeCoded(data, region, width, height,
                                [&](JBIG2MQDecoder& decoder, JBIG2ContextTable& contexts) {
                                  JBIG2RefinementDecode(decoder, contexts, params, region);
                                }),
              0);
    EXPECT_EQ(test::differingPixels(region, want), 0);
  }
}

}  // namespace
}  // namespace quorrin::jbig2
