// Every PDF of the shared corpus read by the store and compared with qpdf
// (objects, decoded streams, page count) and pdfinfo (page boxes and
// rotation); encrypted files with their user and their owner password.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "corpus_files.h"
#include "document_dump.h"
#include "pdf/store/store.h"
#include "pdf_test_support.h"

namespace quorrin::pdf::store {
namespace {

using testing::dumpDocument;

class CorpusTest : public testing::PdfTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CorpusTest, ObjectsAndPagesMatchQpdfAndPdfinfo) {
  std::string path = std::string(BOOKENGINE_CORPUS_DIR "/") + GetParam();
  std::string bytes = testio::readFile(path);
  RCPtr<BlockSource> source = testing::memorySource(context, bytes);
  FileSource description(static_cast<int64_t>(bytes.size()), false);
  // The user password first, then the owner password when the manifest
  // gives one.
  for (bool owner : {false, true}) {
    std::string password = testing::manifestPassword(BOOKENGINE_CORPUS_DIR, GetParam(), owner);
    if (owner && password.empty()) break;
    SCOPED_TRACE(owner ? "owner password" : "user password");
    std::string failures;
    std::string dump;
    bool encrypted = false;
    {
      Store store(*source, description);
      try {
        store.openFileStructure();
        encrypted = !store.trailer().get("Encrypt").isNull();
        if (encrypted) {
          EXPECT_FALSE(store.encryption().openSecurityHandler("Standard", "not the password"));
          EXPECT_TRUE(store.encryption().openSecurityHandler("Standard", password.c_str()));
        }
        dump = dumpDocument(store, failures);
      } catch (const ErrorRecord& error) {
        FAIL() << "opening raised code " << error.code;
      }
    }
    EXPECT_EQ(failures, "");
    int status = 0;
    std::string report =
        testing::compareWithQpdf(path, dump, BOOKENGINE_CORPUS_DIR "/MANIFEST.md", owner ? password : "", status);
    EXPECT_EQ(status, 0) << report;
    if (!encrypted) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Pdf, CorpusTest, ::testing::ValuesIn(testing::corpusPdfFiles(BOOKENGINE_CORPUS_DIR)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return testing::corpusTestName(info.param);
                         });

}  // namespace
}  // namespace quorrin::pdf::store

#endif
