// Every PDF of the shared corpus read by the store and compared with qpdf
// (objects, page count) and pdfinfo (page boxes and rotation).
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

#include "document_dump.h"
#include "pdf/store/store.h"
#include "pdf_test_support.h"

namespace quorrin::pdf::store {
namespace {

using testing::dumpDocument;

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(BOOKENGINE_CORPUS_DIR "/pdf")) {
    if (entry.path().extension() == ".pdf") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class CorpusTest : public testing::PdfTest, public ::testing::WithParamInterface<std::string> {};

// The user password of a corpus file from the manifest's table, or empty.
std::string manifestPassword(const std::string& name) {
  if (name == "enc-pdfjs-saslprep-r6.pdf") return "SaSLprep";  // the normalised form
  std::ifstream manifest(BOOKENGINE_CORPUS_DIR "/MANIFEST.md");
  std::string line;
  const std::string prefix = "| pdf/" + name + " |";
  while (std::getline(manifest, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    // | file | R | method | `user` | `owner` |
    size_t cell = 0;
    for (int bars = 0; bars < 3 && cell != std::string::npos; ++bars) cell = line.find('|', cell + 1);
    size_t open = line.find('`', cell);
    size_t close = open == std::string::npos ? open : line.find('`', open + 1);
    if (close != std::string::npos) return line.substr(open + 1, close - open - 1);
  }
  return "";
}

TEST_P(CorpusTest, ObjectsAndPagesMatchQpdfAndPdfinfo) {
  std::string path = std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + GetParam();
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  RCPtr<BlockSource> source = testing::memorySource(context, bytes);
  FileSource description(static_cast<int64_t>(bytes.size()), false);
  std::string failures;
  std::string dump;
  std::string password = manifestPassword(GetParam());
  {
    Store store(*source, description);
    try {
      store.openFileStructure();
      if (!store.trailer().get("Encrypt").isNull()) {
        EXPECT_FALSE(store.openSecurityHandler("Standard", "not the password"));
        EXPECT_TRUE(store.openSecurityHandler("Standard", password.c_str()));
      }
      dump = dumpDocument(store, failures);
    } catch (const ErrorRecord& error) {
      FAIL() << "opening raised code " << error.code;
    }
  }
  EXPECT_EQ(failures, "");
  int status = 0;
  std::string report = testing::compareWithQpdf(path, dump, BOOKENGINE_CORPUS_DIR "/MANIFEST.md", "", status);
  EXPECT_EQ(status, 0) << report;
}

INSTANTIATE_TEST_SUITE_P(Pdf, CorpusTest, ::testing::ValuesIn(corpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.size() - 4);
                           std::replace_if(name.begin(), name.end(),
                                           [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace quorrin::pdf::store

#endif
