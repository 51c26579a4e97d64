// Every page of the corpus files parsed and replayed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "content_test_support.h"
#include "pdf/content/content_consumer.h"
#include "pdf/content/content_parser.h"
#include "pdf/content/program_records.h"
#include "pdf/store/store.h"

#ifdef BOOKENGINE_CORPUS_DIR

namespace quorrin::pdf::content {
namespace {

// Counts what a replay delivers.
class CountingConsumer final : public ContentConsumer {
 public:
  int isPathBoxVisible(const float*, bool) override { return 1; }
  int paintPath(RecordingReader&, int, const PathRange& path, uint32_t) override {
    path.forEach([&](const PathPoint&) { ++points; });
    ++paths;
    return 1;
  }
  int paintPathAlternate(RecordingReader& r, int v, const PathRange& p, uint32_t f) override {
    return paintPath(r, v, p, f);
  }
  int drawImageXObject(std::string_view) override { return ++images; }
  int drawInlineImage(const render::ImageInfo&, const uint8_t*, size_t, size_t) override { return ++images; }
  int paintShading(std::string_view) override { return 1; }
  int showText(const uint8_t*, size_t length, float*) override {
    textBytes += length;
    return 1;
  }
  int showTextArray(uint32_t count, const TextArrayElement* elements, float*) override {
    for (uint32_t i = 0; i < count; ++i) textBytes += elements[i].length;
    return 1;
  }
  int beginTextObject() override { return 1; }
  int endTextObject(RecordingReader&) override { return 1; }

  size_t paths = 0, points = 0, images = 0, textBytes = 0;
};

class ContentCorpusTest : public ::testing::TestWithParam<const char*> {
 protected:
  AppContext context;
};

TEST_P(ContentCorpusTest, EveryPageParsesAndReplays) {
  std::string path = std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + GetParam();
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  RCPtr<BlockSource> source = store::testing::memorySource(context, bytes);
  store::FileSource description(static_cast<int64_t>(bytes.size()), false);
  store::Store store(*source, description);
  store.openFileStructure();
  int32_t pages = store.pageCount();
  uint32_t operations = 0;
  for (int32_t page = 0; page < pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    std::unique_ptr<ContentParser> parser = store.createPageContentParser(store.pageDictionary(page), nullptr);
    try {
      CountingConsumer first;
      parser->run(first);
      // A second replay runs from the recording alone and delivers the same.
      CountingConsumer again;
      parser->run(again);
      EXPECT_TRUE(parser->complete());
      EXPECT_EQ(again.operationCount(), first.operationCount());
      EXPECT_EQ(again.points, first.points);
      EXPECT_EQ(again.textBytes, first.textBytes);
      operations += first.operationCount();
    } catch (const ErrorRecord& error) {
      ADD_FAILURE() << "raised " << error.category << " " << error.code;
    }
  }
  EXPECT_GT(operations, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, ContentCorpusTest,
    ::testing::Values("annot-freetext.pdf", "annot-many-kinds-2.pdf", "cjk-vertical.pdf", "font-cid-cff.pdf",
                      "font-type1-pdflatex-4-pages.pdf", "font-type3-simple.pdf", "img-ccitt-inline.pdf",
                      "img-inline-qpdf.pdf", "img-inline.pdf", "nav-named-dests.pdf", "pdf20-simple.pdf",
                      "qpdf-object-stream.pdf", "shading-types-2-3-6-7.pdf", "transp-blendmodes.pdf",
                      "transp-knockout-groups.pdf", "damaged-qpdf-xref-errors.pdf"));

}  // namespace
}  // namespace quorrin::pdf::content

#endif  // BOOKENGINE_CORPUS_DIR
