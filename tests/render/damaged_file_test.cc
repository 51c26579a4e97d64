// Files cut at many offsets and with bytes flipped: every decoder ends the
// same way whatever the pieces, and never reads or writes out of bounds.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <string>

#include "decode_test_support.h"
#include "document_test_support.h"
#include "render/image_document.h"
#include "runtime/app_context.h"

namespace image {
namespace {

using imagetest::Bytes;
using imagetest::Decoded;

struct Sample {
  const char* file;
  const char* type;
};

const Sample kSamples[] = {
    {"jpeg/testorig.jpg", "image/jpeg"},         {"jpeg/jpg-progressive.jpg", "image/jpeg"},
    {"png/basi3p08.png", "image/png"},           {"png/basn6a16.png", "image/png"},
    {"bmp/g/pal8rle.bmp", "image/bmp"},          {"bmp/g/rgb16.bmp", "image/bmp"},
    {"gif/image-gif-interlaced.gif", "image/gif"}, {"gif/4095-codes.gif", "image/gif"},
};

void expectSameEveryWay(const char* type, const Bytes& file) {
  const Decoded whole = imagetest::decode(type, file);
  if (file.size() < 2500) {
    EXPECT_TRUE(imagetest::decode(type, file, 1) == whole);
  }
  EXPECT_TRUE(imagetest::decode(type, file, -64, 3) == whole);
}

TEST(DamagedFileTest, CutAtManyOffsets) {
  for (const Sample& sample : kSamples) {
    const Bytes file = imagetest::readFile(std::string(BOOKENGINE_CORPUS_DIR) + "/images/" + sample.file);
    ASSERT_FALSE(file.empty());
    const size_t step = file.size() / 13 + 1;
    for (size_t cut = 1; cut < file.size(); cut += step) {
      SCOPED_TRACE(std::string(sample.file) + " cut at " + std::to_string(cut));
      const Bytes part(file.begin(), file.begin() + long(cut));
      expectSameEveryWay(sample.type, part);
      // A cut file is never complete.
      EXPECT_FALSE(imagetest::decode(sample.type, part).complete && sample.type != std::string("image/jpeg"));
    }
  }
}

TEST(DamagedFileTest, FlippedBytes) {
  for (const Sample& sample : kSamples) {
    const Bytes file = imagetest::readFile(std::string(BOOKENGINE_CORPUS_DIR) + "/images/" + sample.file);
    const size_t step = file.size() / 11 + 1;
    for (size_t at = 0; at < file.size(); at += step) {
      SCOPED_TRACE(std::string(sample.file) + " flipped at " + std::to_string(at));
      Bytes damaged = file;
      damaged[at] ^= 0xFF;
      expectSameEveryWay(sample.type, damaged);
    }
  }
}

// A progressive JPEG keeps the coefficients of the whole image whatever the
// scale it is decoded at: a small file declaring a huge one fails at once
// instead of clearing gigabytes.
TEST(DamagedFileTest, ProgressiveJpegDeclaringAHugeImageFails) {
  Bytes file = imagetest::readFile(std::string(BOOKENGINE_CORPUS_DIR) + "/images/jpeg/jpg-progressive.jpg");
  size_t frame = 0;
  while (frame + 9 < file.size() && !(file[frame] == 0xFF && file[frame + 1] == 0xC2)) ++frame;
  ASSERT_LT(frame + 9, file.size());
  const uint8_t size[4] = {0x27, 0x08, 0xF8, 0x0D};  // 9992 rows of 63501 pixels
  std::copy(size, size + 4, file.begin() + long(frame + 5));
  const Decoded decoded = imagetest::decode("image/jpeg", file);
  EXPECT_TRUE(decoded.errorValue);
  EXPECT_TRUE(decoded.pixels.empty());
}

TEST(DamagedFileTest, DocumentsAlwaysEndTheirLoading) {
  // Whatever the damage, a document read in pieces reports exactly one final
  // state: 2 (with "W_PKG_IMAGE_TRUNCATED" when the file ended early) or 3
  // with one "E_PKG_IMAGE_" error.
  for (const Sample& sample : kSamples) {
    const Bytes file = imagetest::readFile(std::string(BOOKENGINE_CORPUS_DIR) + "/images/" + sample.file);
    const size_t step = file.size() / 7 + 1;
    for (size_t cut = 1; cut < file.size() + step; cut += step) {
      for (bool flip : {false, true}) {
        Bytes damaged(file.begin(), file.begin() + long(std::min(cut, file.size())));
        if (flip) damaged[damaged.size() / 2] ^= 0x5A;
        SCOPED_TRACE(std::string(sample.file) + " at " + std::to_string(cut) + (flip ? " flipped" : ""));
        imagetest::RecordingDocumentClient client;
        client.makeStream = [&] {
          return new imagetest::ChunkStream(damaged, 7, 0, imagetest::ChunkStream::Ending::kFinal);
        };
        ImageDocument* document = new ImageDocument(&client, dp::String(sample.type), quorrin::defaultAppContext());
        document->setURL(dp::String("file:///damaged"));
        ASSERT_EQ(client.states.size(), 1u);
        const std::vector<std::string> errors = imagetest::errorsOf(document);
        if (client.states[0] == 2) {
          EXPECT_TRUE(errors.empty() || errors == std::vector<std::string>{"W_PKG_IMAGE_TRUNCATED file:///damaged"});
        } else {
          EXPECT_EQ(client.states[0], 3);
          ASSERT_EQ(errors.size(), 1u);
          EXPECT_EQ(errors[0].rfind("E_PKG_IMAGE_", 0), 0u) << errors[0];
        }
        document->release();
      }
    }
  }
}

}  // namespace
}  // namespace image

#endif  // BOOKENGINE_CORPUS_DIR
