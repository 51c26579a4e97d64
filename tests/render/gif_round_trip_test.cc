#ifdef BOOKENGINE_HAVE_GIFLIB
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "decode_test_support.h"

// Files written by an independent encoder (giflib), of random sizes, colour
// depths and content, interlaced or not, decode to the pixels written:
// strings of every length, ending inside rows or running across them, tables
// that fill up and codes that grow to 12 bits.
namespace image {
namespace {

struct Written {
  imagetest::Bytes file;
  std::vector<uint8_t> indices;
  std::vector<GifColorType> colours;
};

Written writeGif(int width, int height, int depth, bool interlaced, std::mt19937& random) {
  Written written;
  const int count = 1 << depth;
  for (int i = 0; i < count; ++i) {
    written.colours.push_back(GifColorType{uint8_t(random()), uint8_t(random()), uint8_t(random())});
  }
  // Runs of one index and stretches of noise, so that strings both repeat
  // and stay short.
  written.indices.resize(size_t(width) * height);
  for (size_t i = 0; i < written.indices.size(); ++i) {
    const bool run = i > 0 && random() % 4 != 0;
    written.indices[i] = run ? written.indices[i - 1] : uint8_t(random() % count);
  }
  int error = 0;
  GifFileType* gif = EGifOpen(&written.file, [](GifFileType* g, const GifByteType* data, int n) {
    auto* out = static_cast<imagetest::Bytes*>(g->UserData);
    out->insert(out->end(), data, data + n);
    return n;
  }, &error);
  ColorMapObject* map = GifMakeMapObject(count, written.colours.data());
  EGifPutScreenDesc(gif, width, height, depth, 0, map);
  EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
  // Interlaced files carry their rows in pass order.
  std::vector<int> order;
  if (interlaced) {
    for (auto [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
      for (int y = first; y < height; y += step) order.push_back(y);
    }
  } else {
    for (int y = 0; y < height; ++y) order.push_back(y);
  }
  for (int y : order) EGifPutLine(gif, &written.indices[size_t(y) * width], width);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return written;
}

TEST(GifRoundTripTest, FilesOfAnIndependentEncoderDecodeToTheirPixels) {
  std::mt19937 random(11);
  for (int round = 0; round < 60; ++round) {
    const int width = 1 + int(random() % 300);
    const int height = 1 + int(random() % 40);
    const int depth = 1 + int(random() % 8);
    const bool interlaced = random() % 3 == 0;
    SCOPED_TRACE(testing::Message() << width << " x " << height << ", " << depth << " bits"
                                    << (interlaced ? ", interlaced" : ""));
    const Written written = writeGif(width, height, depth, interlaced, random);
    for (int chunk : {0, -97}) {
      const imagetest::Decoded decoded = imagetest::decode("image/gif", written.file, chunk);
      ASSERT_TRUE(decoded.complete);
      ASSERT_EQ(decoded.format, "RGB");
      ASSERT_EQ(decoded.width, width);
      ASSERT_EQ(decoded.height, height);
      for (size_t i = 0; i < written.indices.size(); ++i) {
        const GifColorType& c = written.colours[written.indices[i]];
        const uint8_t* p = &decoded.pixels[i * 3];
        ASSERT_EQ((std::vector<uint8_t>{p[0], p[1], p[2]}), (std::vector<uint8_t>{c.Red, c.Green, c.Blue}))
            << "pixel " << i % width << "," << i / width << ", pieces " << chunk;
      }
    }
  }
}

}  // namespace
}  // namespace image
#endif
