#include "pdf/content/inline_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "content_test_support.h"
#include "pdf/store/concatenating_stream.h"
#include "pdf/store/store.h"

namespace quorrin::pdf::content {
namespace {

using render::ImageInfo;
using render::InlineImage;
using testing::ContentRun;
using testing::raisedCode;
using testing::RecordingSink;

// Decodes every inline image it meets and keeps what the records hold.
class ImageSink final : public RecordingSink {
 public:
  struct Image {
    ImageInfo info;
    bool failed;
    std::string samples;
    std::vector<float> decode;
  };

  explicit ImageSink(AppContext& context, const store::Dictionary* resources = nullptr)
      : m_heap(context, 4096, 1024), m_resources(resources) {}

  int inlineImage(const OperandView& dictionary, InputStream& input) override {
    InlineImage image(dictionary, input, m_heap, m_resources);
    render::finishInlineImage(input);
    Image kept{image.info(), image.failed(),
               std::string(reinterpret_cast<const char*>(image.samples()), image.samplesLength()), {}};
    if (image.info().decode != nullptr) {
      kept.decode.assign(image.info().decode, image.info().decode + 2 * image.info().components);
    }
    images.push_back(kept);
    return RecordingSink::paintPath(9, 9);  // marks the place in the log
  }

  std::vector<Image> images;

 private:
  TransientHeap m_heap;
  const store::Dictionary* m_resources;
};

class InlineImageTest : public ::testing::Test {
 protected:
  // Runs `content` and answers the images, or raises.
  std::vector<ImageSink::Image> images(std::string_view content, std::string* log = nullptr) {
    ImageSink sink(context);
    ContentTokenizer tokenizer(context, sink);
    ContentRun run(context, content);
    run.run(tokenizer);
    if (log != nullptr) *log = sink.log;
    return sink.images;
  }

  AppContext context;
};

TEST_F(InlineImageTest, DictionaryKeysMayBeAbbreviatedOrFullAndMixed) {
  const struct {
    const char* content;
    int width, height, bits, components;
    const char* samples;
  } cases[] = {
      {"BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI", 2, 1, 8, 1, "\x01\x02"},
      {"BI /Width 1 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB ID abcdef EI", 1, 2, 8, 3, "abcdef"},
      {"BI /Width 3 /H 1 /BPC 4 /CS /CMYK ID 012345 EI", 3, 1, 4, 4, "012345"},
      {"BI /W 9 /H 1 /BPC 1 /CS [/I /RGB 1 <000000FFFFFF>] ID \xff\x80 EI", 9, 1, 1, 1, "\xff\x80"},
      // ASCII filters start right after "ID"; the filter ends the data.
      {"BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID 4142> EI", 2, 1, 8, 1, "AB"},
      {"BI /W 2 /H 1 /BPC 8 /CS /G /F [/A85] ID\n5sb~> EI", 2, 1, 8, 1, "AB"},
      {"BI /W 3 /H 1 /BPC 8 /CS /G /F /RL ID \x02xyz\x80 EI", 3, 1, 8, 1, "xyz"},
      // An image mask has one bit per sample and no colour space.
      {"BI /IM true /W 8 /H 2 ID \x0f\xf0 EI", 8, 2, 1, 1, "\x0f\xf0"},
      // Data containing "EI" without a delimiter after it, and an "E" block.
      {"BI /W 4 /H 1 /BPC 8 /CS /G ID EIEE EI", 4, 1, 8, 1, "EIEE"},
      // ASCII85 data holding "EI" before a delimiter, and binary data
      // holding "EI" and white space before bytes that read as no content.
      {"BI /W 2 /H 2 /BPC 8 /CS /G /F /A85 ID LEI(s~> EI", 2, 2, 8, 1, "\x87 \x0e\x9c"},
      {"BI /W 6 /H 1 /BPC 8 /CS /G ID \x01EI \x80\x02 EI", 6, 1, 8, 1, "\x01EI \x80\x02 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    std::vector<ImageSink::Image> found = images(c.content);
    ASSERT_EQ(found.size(), 1u);
    const ImageSink::Image& image = found[0];
    EXPECT_FALSE(image.failed);
    EXPECT_EQ(image.info.width, c.width);
    EXPECT_EQ(image.info.height, c.height);
    EXPECT_EQ(image.info.bitsPerComponent, c.bits);
    EXPECT_EQ(image.info.components, c.components);
    EXPECT_EQ(image.samples, c.samples);
  }
}

TEST_F(InlineImageTest, DecodeArraysFollowTheMaskAndIndexedRules) {
  const struct {
    const char* content;
    std::vector<float> decode;
    bool inverted;
  } cases[] = {
      {"BI /IM true /W 1 /H 1 ID \x80 EI", {1, 0}, true},
      {"BI /IM true /W 1 /H 1 /D [1 0] ID \x80 EI", {0, 1}, false},
      {"BI /W 1 /H 1 /BPC 4 /CS [/I /G 15 <00>] /D [0 15] ID \x80 EI", {}, false},
      {"BI /W 1 /H 1 /BPC 4 /CS [/Indexed /G 15 <00>] /D [15 0] ID \x80 EI", {1, 0}, false},
      {"BI /W 1 /H 1 /BPC 8 /CS /G /D [1 0] ID \x80 EI", {1, 0}, true},
      {"BI /W 1 /H 1 /BPC 8 /CS /G /D [0 1] ID \x80 EI", {}, false},
      {"BI /W 1 /H 1 /BPC 8 /CS /RGB /D [1 0 0 1 1 0] ID abc EI", {1, 0, 0, 1, 1, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    std::vector<ImageSink::Image> found = images(c.content);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].decode, c.decode);
    EXPECT_EQ(found[0].info.invertedDecode, c.inverted);
    EXPECT_EQ(found[0].info.indexed, std::string(c.content).find("/I") != std::string::npos &&
                                          std::string(c.content).find("/IM") == std::string::npos);
  }
}

TEST_F(InlineImageTest, EndsAtEIAfterAStrayByteAndWhiteSpace) {
  std::string log;
  // One extra data byte before the white space and "EI" parses.
  images("BI /W 1 /H 1 /BPC 8 /CS /G ID ab\n\n EI q", &log);
  EXPECT_EQ(log, "paint 9 9; q");
  // A filter whose data ends early leaves the image short; the rows after
  // it read as zeros.
  std::vector<ImageSink::Image> found = images("BI /W 4 /H 2 /BPC 8 /CS /G /F /AHx ID 78797a> EI Q", &log);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].samples, "xyz");
  EXPECT_EQ(log, "paint 9 9; Q");
  // Unfiltered data ends where its size says when an "EI" follows there,
  // whatever "EI" and content words its samples hold; data too short or
  // too long for its size ends at the first "EI" that content follows.
  const struct {
    const char* content;
    std::string samples;
  } unfiltered[] = {
      {"BI /W 4 /H 2 /BPC 8 /CS /G ID \x01" "EI 0 g\x02 EI Q", "\x01" "EI 0 g\x02"},
      {"BI /IM true /W 16 /H 2 ID EI 0 EI Q", "EI 0"},
      {"BI /W 4 /H 2 /BPC 8 /CS /G ID xyz EI Q", "xyz "},
      {"BI /W 2 /H 1 /BPC 8 /CS /G ID abcdef EI Q", "ab"},
  };
  // Filtered data whose rows stop short at an "EI" reads on past it when
  // the decoder then ends of itself right before an "EI" (its end of data
  // or all its rows): ASCII85 data holding "EI" and white space before a
  // word, and a short group before an "EI" whose data goes on to its end
  // marker. Data that ends no other way keeps the rows before its "EI".
  const struct {
    const char* content;
    std::string samples;
  } filtered[] = {
      {"BI /W 7 /H 1 /BPC 8 /CS /G /F /A85 ID 9jqEI 9jqo~> EI Q", "Ma`\x19Man"},
      {"BI /W 7 /H 1 /BPC 8 /CS /G /F /A85 ID 9jq EI Q", ""},
      {"BI /W 7 /H 1 /BPC 8 /CS /G /F /A85 ID 9jq EI Q 9jqo~> EI Q", "Ma`\x19\x96" "A\xEE"},
  };
  for (const auto& c : filtered) {
    SCOPED_TRACE(c.content);
    found = images(c.content, &log);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].samples, c.samples);
    EXPECT_EQ(log.substr(0, 12), "paint 9 9; Q");
  }
  for (const auto& c : unfiltered) {
    SCOPED_TRACE(c.content);
    found = images(c.content, &log);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].samples, c.samples);
    EXPECT_EQ(log, "paint 9 9; Q");
  }
}

TEST_F(InlineImageTest, AnUnsupportedFilterLeavesAFailedImageAndTheContentGoesOn) {
  std::string log;
  std::vector<ImageSink::Image> found =
      images("BI /W 1 /H 1 /BPC 8 /CS /G /F /Nope ID \x01\x02\x03 EI 1 w", &log);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found[0].failed);
  EXPECT_EQ(found[0].samples, "");
  EXPECT_EQ(log, "paint 9 9; w 1");
}

TEST_F(InlineImageTest, MalformedImagesRaiseCode2) {
  const char* cases[] = {
      "BI /W 1 /H 1 /BPC 8 /CS /G ID \x01",                 // no EI
      "BI /W 1 /H 1 /BPC 8 /CS /G ID \x01 EIx",             // EI not ended by a delimiter
      "BI /H 1 /BPC 8 /CS /G ID \x01 EI",                   // no width
      "BI /W 1.5 /H 1 /BPC 8 /CS /G ID \x01 EI",            // width not an integer
      "BI /W 1 /H 1 /CS /G ID \x01 EI",                     // no bits per component
      "BI /W 1 /H 1 /BPC 3 /CS /G ID \x01 EI",              // bad bits per component
      "BI /W 1 /H 1 /BPC 8 ID \x01 EI",                     // no colour space
      "BI /W 1 /H 1 /BPC 8 /CS /Pattern ID \x01 EI",        // no image colour space
      "BI /W 1 /H 1 /BPC 8 /CS /CS0 ID \x01 EI",            // unknown resource name
      "BI /W 1 /H 1 /BPC 8 /CS /RGB /D [0 1] ID abc EI",    // short Decode
      "BI /W 1 /H 1 /IM 1 ID \x01 EI",                      // ImageMask not a boolean
      "BI /W 1 /H 1 /BPC 8 /CS /G /F [/AHx 1] ID 41> EI",   // filter not a name
      "BI /W 1 /H 1 /BPC 8 /CS /G /F [/Fl] /DP [] ID \x01 EI",  // parameters not in step
  };
  for (const char* content : cases) {
    SCOPED_TRACE(content);
    EXPECT_EQ(raisedCode([&] { images(content); }), 2);
  }
}

TEST_F(InlineImageTest, NamedColourSpacesComeFromTheResources) {
  store::Dictionary resources(testing::parseObject(
      context, "<< /ColorSpace << /CS0 [/ICCBased << /N 3 >>] /CS1 /CS0 /CS2 [/DeviceN [/a /b] /G 0] "
               "/CS3 [/Indexed /CS0 1 <000000FFFFFF>] /Loop /Loop >> >>"));
  const struct {
    const char* space;
    int components;
  } cases[] = {{"/CS0", 3}, {"/CS1", 3}, {"/CS2", 2}, {"/CS3", 1}, {"/Loop", -1}, {"/CS9", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    std::string content = std::string("BI /W 1 /H 1 /BPC 8 /CS ") + c.space + " ID abc EI";
    ImageSink sink(context, &resources);
    ContentTokenizer tokenizer(context, sink);
    ContentRun run(context, content);
    int code = raisedCode([&] { run.run(tokenizer); });
    if (c.components < 0) {
      EXPECT_EQ(code, 2);
    } else {
      ASSERT_EQ(sink.images.size(), 1u);
      EXPECT_EQ(sink.images[0].info.components, c.components);
    }
  }
}

}  // namespace
}  // namespace quorrin::pdf::content
