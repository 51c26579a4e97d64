// Every font pdffonts lists for the corpus PDFs loads, and its name, kind,
// encoding, embedding, subset tag and ToUnicode agree with pdffonts.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <string>

#include "../store/corpus_files.h"
#include "font_listing.h"
#include "runtime/app_context.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::corpusPdfFiles;
using store::testing::corpusTestName;

class FontCorpusTest : public ::testing::TestWithParam<std::string> {
 protected:
  AppContext context;
};

TEST_P(FontCorpusTest, FontsAgreeWithPdffonts) {
  const testing::PdffontsComparison result =
      testing::compareWithPdffonts(context, std::string(BOOKENGINE_CORPUS_DIR "/") + GetParam());
  if (!result.skipped.empty()) GTEST_SKIP() << result.skipped;
  for (const std::string& difference : result.differences) ADD_FAILURE() << difference;
}

INSTANTIATE_TEST_SUITE_P(Corpus, FontCorpusTest,
                         ::testing::ValuesIn(corpusPdfFiles(BOOKENGINE_CORPUS_DIR)),
                         [](const auto& info) { return corpusTestName(info.param); });

}  // namespace
}  // namespace quorrin::pdf::text

#endif
