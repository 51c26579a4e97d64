// Every font pdffonts lists for the corpus PDFs loads, and its name, kind,
// encoding, embedding, subset tag and ToUnicode agree with pdffonts.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../store/corpus_files.h"
#include "../store/pdf_test_support.h"
#include "font_listing.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/store/store.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::corpusPdfFiles;
using store::testing::corpusTestName;

class FontCorpusTest : public store::testing::PdfTest,
                       public ::testing::WithParamInterface<std::string> {};

TEST_P(FontCorpusTest, FontsAgreeWithPdffonts) {
  const std::string path = std::string(BOOKENGINE_CORPUS_DIR "/") + GetParam();
  const std::vector<testing::ListedFont> expected =
      testing::parsePdffonts(testio::runCommand("pdffonts '" + path + "' 2>/dev/null").output);
  if (expected.empty()) GTEST_SKIP() << "pdffonts lists no fonts";
  const std::string bytes = testio::readFile(path);
  RCPtr<BlockSource> source = store::testing::memorySource(context, bytes);
  store::FileSource description(static_cast<int64_t>(bytes.size()), false);
  store::Store document(*source, description);
  document.openFileStructure();
  if (!document.trailer().get("Encrypt").isNull() &&
      !document.openSecurityHandler("Standard", "")) {
    GTEST_SKIP() << "needs a password";
  }
  FontCache cache(context);
  for (const testing::ListedFont& want : expected) {
    SCOPED_TRACE(want.object);
    testing::ListedFont got;
    const int code = store::testing::raisedCode([&] {
      store::Dictionary dictionary(document.resolveReference(want.reference));
      RCPtr<Font> font = cache.get(dictionary);
      got = testing::describeFont(*font, want.object);
      EXPECT_TRUE(font->usable() || !font->embedded());
    });
    EXPECT_EQ(code, -1) << "loading raised";
    EXPECT_EQ(got.line(), want.line());
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FontCorpusTest,
                         ::testing::ValuesIn(corpusPdfFiles(BOOKENGINE_CORPUS_DIR)),
                         [](const auto& info) { return corpusTestName(info.param); });

}  // namespace
}  // namespace quorrin::pdf::text

#endif
