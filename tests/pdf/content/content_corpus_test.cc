// Every page of every corpus PDF parsed and replayed; what the replay shows
// (text operators and bytes, images, shadings, painted paths, text objects)
// against pikepdf's reading of the same content (content_oracle.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../store/corpus_files.h"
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
  int drawFormXObject(std::string_view, const float*, const float*) override { return ++xobjects; }
  int drawImageXObject(std::string_view) override { return ++xobjects; }
  int drawInlineImage(const render::ImageInfo&, const uint8_t*, size_t, size_t) override { return ++inlineImages; }
  int paintShading(std::string_view) override { return ++shadings; }
  int showText(const uint8_t*, size_t length, float*) override {
    textBytes += length;
    return ++shows;
  }
  int showTextArray(uint32_t count, const TextArrayElement* elements, float*) override {
    for (uint32_t i = 0; i < count; ++i) textBytes += elements[i].length;
    return ++arrayShows;
  }
  int beginTextObject() override { return ++textObjects; }
  int endTextObject(RecordingReader&) override { return 1; }

  // In the oracle's format.
  std::string counts() const {
    std::ostringstream out;
    out << "show=" << shows << " showarr=" << arrayShows << " textbytes=" << textBytes << " inline=" << inlineImages
        << " do=" << xobjects << " sh=" << shadings << " paint=" << paths << " bt=" << textObjects;
    return out.str();
  }

  size_t paths = 0, points = 0, xobjects = 0, inlineImages = 0, shadings = 0, shows = 0, arrayShows = 0,
         textBytes = 0, textObjects = 0;
};

struct OracleFile {
  std::string password;
  bool readable = true;
  std::vector<std::string> pages;  // the counts of each page
};

// The oracle's reading of corpus file `name` ("folder/name.pdf").
OracleFile oracle(const std::string& name) {
  OracleFile read;
  std::string command = "/usr/bin/python3 '" BOOKENGINE_TEST_DATA "/../pdf/content/content_oracle.py' '" +
                        std::string(BOOKENGINE_CORPUS_DIR) + "' '" + name + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return read;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "password") {
      fields >> read.password;
      if (read.password == "-") read.password.clear();
    } else if (kind == "unreadable") {
      read.readable = false;
    } else if (kind == "page") {
      int number = 0;
      std::string counts;
      fields >> number;
      std::getline(fields >> std::ws, counts);
      read.pages.push_back(counts);
    }
  }
  pclose(pipe);
  return read;
}

class ContentCorpusTest : public ::testing::TestWithParam<std::string> {
 protected:
  AppContext context;
};

TEST_P(ContentCorpusTest, EveryPageParsesReplaysAndShowsWhatPikepdfReads) {
  const OracleFile want = oracle(GetParam());
  ASSERT_TRUE(!want.readable || !want.pages.empty()) << "content_oracle.py read nothing (python3-pikepdf missing?)";
  std::string path = std::string(BOOKENGINE_CORPUS_DIR "/") + GetParam();
  std::string bytes = testio::readFile(path);
  RCPtr<BlockSource> source = store::testing::memorySource(context, bytes);
  store::FileSource description(static_cast<int64_t>(bytes.size()), false);
  store::Store store(*source, description);
  store.openFileStructure();
  if (!store.trailer().get("Encrypt").isNull()) {
    ASSERT_TRUE(store.openSecurityHandler("Standard", want.password.c_str()));
  }
  int32_t pages = store.pageCount();
  if (want.readable) {
    EXPECT_EQ(static_cast<size_t>(pages), want.pages.size());
  }
  EXPECT_GT(pages, 0);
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
      EXPECT_EQ(again.counts(), first.counts());
      if (static_cast<size_t>(page) < want.pages.size()) {
        EXPECT_EQ(first.counts(), want.pages[page]);
      }
    } catch (const ErrorRecord& error) {
      ADD_FAILURE() << "raised " << error.category << " " << error.code;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ContentCorpusTest,
                         ::testing::ValuesIn(store::testing::corpusPdfFiles(BOOKENGINE_CORPUS_DIR)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return store::testing::corpusTestName(info.param);
                         });

}  // namespace
}  // namespace quorrin::pdf::content

#endif  // BOOKENGINE_CORPUS_DIR
