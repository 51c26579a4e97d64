// Inline images of real files decoded from the page contents and compared
// with the images pdfimages extracts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <optional>
#include <vector>

#include "../../test_io.h"
#include "content_test_support.h"
#include "pdf/content/inline_image.h"
#include "pdf/store/concatenating_stream.h"
#include "pdf/store/store.h"

#ifdef BOOKENGINE_CORPUS_DIR

namespace quorrin::pdf::content {
namespace {

using testing::RecordingSink;

using testio::readFile;

// Returns only the output, so a tool that fails shows up in the checks made on that output.
std::string command(const std::string& line) { return testio::runCommand(line).output; }

// The pixel bytes of a binary PNM file, and its type ('4', '5' or '6').
std::string pnmData(const std::string& bytes, char& type) {
  // The type is the second byte of the mark, '4' in "P4"; a text too short for it gives 0.
  type = bytes.size() > 1 ? bytes[1] : 0;
  size_t at = 2;
  // A bitmap header has only width and height; the gray and colour forms add the maximum value.
  int fields = type == '4' ? 2 : 3;
  for (int field = 0; field < fields; ++field) {
    while (at < bytes.size() && isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    while (at < bytes.size() && isdigit(static_cast<unsigned char>(bytes[at]))) ++at;
  }
  // Exactly one white space byte ends the header. Skipping more would eat pixel bytes that happen
  // to look like white space.
  return bytes.substr(at + 1);
}

struct Decoded {
  render::ImageInfo info;
  std::string samples;
};

class CorpusImageSink final : public RecordingSink {
 public:
  CorpusImageSink(AppContext& context, const store::Dictionary* resources)
      : m_heap(context, 4096, 1024), m_resources(resources) {}
  // Decodes the image while the input stands at its data, then lets finishInlineImage consume the
  // rest so that the tokenizer can read on. The samples are copied because the image object ends
  // with this call.
  int inlineImage(const OperandView& dictionary, InputStream& input) override {
    render::InlineImage image(dictionary, input, m_heap, m_resources);
    render::finishInlineImage(input);
    images.push_back({image.info(), std::string(reinterpret_cast<const char*>(image.samples()),
                                                 image.samplesLength())});
    return 1;
  }
  std::vector<Decoded> images;

 private:
  TransientHeap m_heap;
  // Not owned, and null for a page without a resource dictionary; the dictionary has to outlive
  // the sink.
  const store::Dictionary* m_resources;
};

// One file and the tool it is compared with: true takes lengths and hashes from the qpdf script,
// false the pixel files that pdfimages writes.
struct CorpusCase {
  const char* file;
  // qpdf decodes Flate, LZW and the ASCII and run-length filters; pdfimages
  // also CCITT.
  bool qpdfOracle;
};

// FNV-1a: each byte is mixed in before the multiplication, which wraps modulo 2^64. The loop needs
// unsigned bytes, since a negative char would also change the upper bits. The script has to print
// the same hash.
uint64_t fnv64(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
  return hash;
}

class InlineImageCorpusTest : public ::testing::TestWithParam<CorpusCase> {
 protected:
  // Every inline image of the page contents, decoded here: (page, image).
  std::vector<std::pair<int, Decoded>> decodeAll(const std::string& bytes) {
    RCPtr<BlockSource> source = store::testing::memorySource(context, bytes);
    store::FileSource description(static_cast<int64_t>(bytes.size()), false);
    store::Store store(*source, description);
    store.openFileStructure();
    std::vector<std::pair<int, Decoded>> all;
    for (int page = 0; page < store.pages().pageCount(); ++page) {
      store::Dictionary dictionary = store.pages().pageDictionary(page);
      store::Object resourcesObject = store::getInheritedPageAttribute(dictionary, "Resources");
      // Declared outside the if so that the pointer handed to the sink stays valid until the page
      // is done.
      std::optional<store::Dictionary> resources;
      if (resourcesObject.is(store::ObjectType::kDictionary)) resources.emplace(resourcesObject);
      CorpusImageSink sink(context, resources ? &*resources : nullptr);
      ContentTokenizer tokenizer(context, sink);
      RCPtr<BlockStream> contents = store::openPageContents(store, dictionary);
      InputStream input(*contents);
      TransientHeap heap(context, 4096, 1024);
      store::ObjectStack operands(heap, 10);
      // 0 means that an operation paused the run, so it is called again until the content ends.
      while (tokenizer.run(input, operands, 0, 0) == 0) {
      }
      for (Decoded& image : sink.images) {
        // Rows the data did not deliver read as zeros.
        image.samples.resize(image.info.rowBytes() * size_t(image.info.height), '\0');
        // The store counts pages from 0, the tools from 1.
        all.push_back({page + 1, image});
      }
    }
    return all;
  }

  AppContext context;
};

TEST_P(InlineImageCorpusTest, DecodedSamplesEqualTheOracle) {
  std::string path = std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + GetParam().file;
  std::vector<std::pair<int, Decoded>> images = decodeAll(readFile(path));
  // Without images the loops below could pass without comparing anything.
  ASSERT_FALSE(images.empty());
  // A writable array, because mkdtemp replaces the X characters in place.
  char folder[] = "/tmp/inline-images-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);

  if (GetParam().qpdfOracle) {
    std::istringstream lines(command("/usr/bin/python3 '" BOOKENGINE_TEST_DATA "/../pdf/content/qpdf_inline_images.py' '" + path +
                                     "' " + folder));
    size_t next = 0;
    int page = 0;
    size_t length = 0;
    std::string hash;
    while (lines >> page >> length >> hash) {
      ASSERT_LT(next, images.size());
      SCOPED_TRACE("image " + std::to_string(next));
      const auto& [ourPage, image] = images[next++];
      EXPECT_EQ(ourPage, page);
      EXPECT_EQ(image.samples.size(), length);
      // Sixteen hexadecimal digits and the final zero byte; "%016llx" keeps leading zeros, so the
      // text can be compared directly.
      char ours[17];
      std::snprintf(ours, sizeof ours, "%016llx", static_cast<unsigned long long>(fnv64(image.samples)));
      EXPECT_EQ(ours, hash);
    }
    // Catches images decoded here that the script did not list.
    EXPECT_EQ(next, images.size());
    command(std::string("rm -rf ") + folder);
    return;
  }

  const std::string list = command("pdfimages -list '" + path + "' 2>/dev/null");
  command("pdfimages '" + path + "' " + folder + "/img 2>/dev/null");
  std::istringstream lines(list);
  std::string line;
  // The first two lines of the list are column titles and a rule.
  std::getline(lines, line);
  std::getline(lines, line);
  std::vector<std::pair<int, int>> inlineImages;  // (page, image number)
  while (std::getline(lines, line)) {
    // Other images share the numbering, so the number is kept with the page: it selects the
    // extracted file below.
    if (line.find("[inline]") == std::string::npos) continue;
    int page = 0, number = 0;
    std::sscanf(line.c_str(), "%d %d", &page, &number);
    inlineImages.push_back({page, number});
  }
  ASSERT_EQ(inlineImages.size(), images.size());
  bool masksExtracted = false;
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    const auto& [page, image] = images[i];
    EXPECT_EQ(inlineImages[i].first, page);
    std::string data;
    char type = 0;
    // The extension depends on the kind of image, so each is tried; a file that was not written
    // reads as empty. Image 7 is looked for as "img-007.pbm" and so on.
    for (const char* extension : {"pbm", "pgm", "ppm"}) {
      char name[64];
      std::snprintf(name, sizeof name, "/img-%03d.%s", inlineImages[i].second, extension);
      std::string file = readFile(folder + std::string(name));
      if (!file.empty()) data = pnmData(file, type);
    }
    if (image.info.imageMask) {
      // Stencil masks are compared with pdfimages' output for qpdf's copy of
      // the file whose inline images are image XObjects with the same data:
      // pdfimages' own inline-image path fails on the Group 4 mask of
      // img-ccitt-inline.pdf ("Bad two dim code"), which it decodes like
      // Ghostscript, libtiff and this decoder once the same bytes are a
      // stream.
      if (!masksExtracted) {
        // Runs once, at the first mask. The minimum size of 0 makes qpdf turn even the smallest
        // inline images into objects.
        command("qpdf --externalize-inline-images --ii-min-bytes=0 '" + path + "' " + folder +
                "/external.pdf 2>/dev/null");
        command(std::string("pdfimages ") + folder + "/external.pdf " + folder + "/mask 2>/dev/null");
        masksExtracted = true;
      }
      char name[64];
      // Uses the number from the list of the original file, so this relies on qpdf's copy giving
      // its images in the same order.
      std::snprintf(name, sizeof name, "/mask-%03d.pbm", inlineImages[i].second);
      std::string file = readFile(folder + std::string(name));
      ASSERT_FALSE(file.empty()) << "no mask from qpdf + pdfimages";
      data = pnmData(file, type);
    }
    std::string samples = image.samples;
    if (type == '6' && image.info.components == 1 && image.info.bitsPerComponent == 8) {
      // A gray image written as RGB: every third byte.
      std::string gray;
      // Two pixels are six bytes, of which bytes 0 and 3 are kept.
      for (size_t at = 0; at < data.size(); at += 3) gray += data[at];
      data = gray;
    }
    if (type == '4' && !image.info.imageMask) {
      // A bitmap marks black with 1; gray samples mark it with 0.
      for (char& byte : samples) byte = static_cast<char>(~byte);
    }
    if (type == '4') {
      // Bits after the last sample of a row are padding.
      int unused = int(image.info.rowBytes() * 8 - size_t(image.info.width));
      for (size_t row = 0; unused != 0 && row < size_t(image.info.height); ++row) {
        size_t last = (row + 1) * image.info.rowBytes() - 1;
        // Cleared on both sides, since padding may differ without the image being different.
        samples[last] = static_cast<char>(samples[last] & (0xff << unused));
        if (last < data.size()) data[last] = static_cast<char>(data[last] & (0xff << unused));
      }
    }
    EXPECT_EQ(samples.size(), data.size());
    // Compares with == and reports only the first differing position, so that a failure does not
    // print whole images of binary data.
    EXPECT_TRUE(samples == data) << "samples differ from pdfimages" << [&] {
      size_t at = 0;
      while (at < samples.size() && at < data.size() && samples[at] == data[at]) ++at;
      return " from byte " + std::to_string(at) + " of " + std::to_string(samples.size());
    }();
  }
  command(std::string("rm -rf ") + folder);
}

// One file is checked against both tools; the CCITT file only against pdfimages.
INSTANTIATE_TEST_SUITE_P(Corpus, InlineImageCorpusTest,
                         ::testing::Values(CorpusCase{"img-inline.pdf", true}, CorpusCase{"img-inline-qpdf.pdf", true},
                                           CorpusCase{"img-inline.pdf", false},
                                           CorpusCase{"img-ccitt-inline.pdf", false}));

}  // namespace
}  // namespace quorrin::pdf::content

#endif  // BOOKENGINE_CORPUS_DIR
