// Every PDF of the corpus opened as a document and compared with pdfinfo
// and qpdf (document_oracle.py): page count, boxes and rotation, the text
// entries and dates of "Info", the outline with its destination pages, and
// the page labels.

#include <gtest/gtest.h>
#include <unistd.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <cstdio>
#include <fstream>
#include <sstream>

#include "../../test_io.h"
#include "../store/corpus_files.h"
#include "document_test_support.h"
#include "pdf/document/document_saver.h"
#include "pdf/document/pdf_location.h"
#include "pdf/store/store.h"

namespace empdf::testing {
namespace {

using quorrin::pdf::store::testing::corpusPdfFiles;
using quorrin::pdf::store::testing::corpusTestName;

// The user password of a corpus file from the manifest's table of encrypted
// files, or empty.
std::string userPassword(const std::string& file) {
  // The manifest writes the soft hyphen of this one outside the quotes; the
  // password goes in as typed, un-normalised.
  if (file == "pdf/enc-pdfjs-saslprep-r6.pdf") return "S\u00AASL\u00ADprep";
  std::ifstream manifest(BOOKENGINE_CORPUS_DIR "/MANIFEST.md");
  const std::string row = "| " + file + " |";
  for (std::string line; std::getline(manifest, line);) {
    if (line.rfind(row, 0) != 0) continue;
    const size_t open = line.find('`');
    const size_t close = open == std::string::npos ? open : line.find('`', open + 1);
    return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
  }
  return "";
}

// The password the oracles take: they apply no SASLprep.
std::string oraclePassword(const std::string& file) {
  return file == "pdf/enc-pdfjs-saslprep-r6.pdf" ? "SaSLprep" : userPassword(file);
}

std::string boxText(const PageBox& box) {
  char text[128];
  std::snprintf(text, sizeof text, "%.2f\t%.2f\t%.2f\t%.2f", box.x0, box.y0, box.x1, box.y1);
  return text;
}

void dumpOutline(dpdoc::TOCItem* item, const std::string& path, int depth, std::ostream& out) {
  const int count = item->getChildCount();
  for (int i = 0; i < count && depth < 32; ++i) {
    Held<dpdoc::TOCItem> child(item->getChild(i));
    if (!child) continue;
    const std::string here = path.empty() ? std::to_string(i + 1) : path + "." + std::to_string(i + 1);
    Held<dpdoc::Location> location(child->getLocation());
    const int page = location ? static_cast<int>(location->getPagePosition()) + 1 : 0;
    out << "outline\t" << here << "\t" << textOf(child->getTitle()) << "\t" << page << "\n";
    dumpOutline(child.get(), here, depth + 1, out);
  }
}

// What the engine reads of the document, in document_oracle.py's lines.
std::string dump(OpenedDocument& opened) {
  std::ostringstream out;
  PDFDocument& document = *opened.pdf();
  const int32_t pages = document.getIntPageCount();
  out << "pages\t" << pages << "\n";
  quorrin::pdf::store::Store& store = *document.store();
  for (int32_t page = 0; page < pages; ++page) {
    PageBox crop;
    int32_t rotation = 0;
    document.pageGeometry(page, crop, rotation);
    quorrin::pdf::store::Object media =
        quorrin::pdf::store::getInheritedPageAttribute(store.pages().pageDictionary(page), "MediaBox");
    PageBox mediaBox;
    if (!media.isNull()) {
      const quorrin::FloatRect rect = quorrin::pdf::store::readRect(quorrin::pdf::store::Array(media));
      mediaBox = PageBox{rect.x0, rect.y0, rect.x1, rect.y1};
    }
    out << "page\t" << page + 1 << "\t" << boxText(mediaBox) << "\t" << boxText(crop) << "\t" << rotation << "\n";
  }
  for (const char* key : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer"}) {
    if (std::optional<std::string> value = document.getInfoOrEncryptionDictMetadata(key)) {
      out << "info\t" << key << "\t" << *value << "\n";
    }
  }
  for (const char* key : {"CreationDate", "ModDate"}) {
    if (std::optional<std::string> value = document.getInfoOrEncryptionDictMetadata(key)) {
      out << "date\t" << key << "\t" << *value << "\n";
    }
  }
  if (Held<dpdoc::TOCItem> root{document.getTOCRoot()}) dumpOutline(root.get(), "", 0, out);
  if (store.trailer().getDictionary("Root").getOptionalDictionary("PageLabels")) {
    for (int32_t page = 0; page < pages; ++page) {
      out << "label\t" << page + 1 << "\t" << textOf(document.getPageName(page)) << "\n";
    }
  }
  return out.str();
}

class DocumentCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DocumentCorpusTest, AgreesWithPdfinfoAndQpdf) {
  const std::string path = std::string(BOOKENGINE_CORPUS_DIR "/") + GetParam();
  const std::string password = userPassword(GetParam());
  OpenedDocument opened(testio::readFile(path), {password});
  ASSERT_TRUE(opened.loaded()) << ::testing::PrintToString(opened.client->errors);
  const std::string facts = dump(opened);
  const std::string dumpPath = testio::scratchPath("pdf_document_" + corpusTestName(GetParam()) + ".txt");
  testio::writeFile(dumpPath, facts);
  const testio::CommandResult differences =
      testio::runCommand("/usr/bin/python3 '" BOOKENGINE_TEST_DATA "/../pdf/document/document_oracle.py' '" + path +
                         "' '" + dumpPath + "' '" + oraclePassword(GetParam()) + "' 2>&1");
  ASSERT_TRUE(differences.started);
  EXPECT_EQ(differences.status, 0) << differences.output;
  std::remove(dumpPath.c_str());
}

// The lines of pdfinfo that a save keeps: everything but the file's size,
// its version's place and whether it is still linearized.
std::string pdfinfoFacts(const std::string& path, const std::string& password) {
  const std::string passwordArgument = password.empty() ? "" : " -upw '" + password + "'";
  return testio::commandOutput("pdfinfo -box -f 1 -l 9999" + passwordArgument + " '" + path +
                               "' 2>/dev/null | grep -v -e '^File size' -e '^Optimized' -e '^PDF version'");
}

int qpdfCheck(const std::string& path, const std::string& password) {
  const std::string passwordArgument = password.empty() ? "" : " --password='" + password + "'";
  return testio::runCommand("qpdf --check" + passwordArgument + " '" + path + "' >/dev/null 2>&1").status;
}

// A change to the catalog saved as a copy with an incremental update: the
// copy passes qpdf --check whenever the original does, and pdfinfo reads
// the same document from it.
TEST_P(DocumentCorpusTest, SavedCopyWithAChangeChecksAndReadsTheSame) {
  const std::string path = std::string(BOOKENGINE_CORPUS_DIR "/") + GetParam();
  OpenedDocument opened(testio::readFile(path), {userPassword(GetParam())});
  ASSERT_TRUE(opened.loaded());
  const std::string password = oraclePassword(GetParam());
  quorrin::pdf::store::Dictionary catalog = opened.pdf()->store()->trailer().getDictionary("Root");
  catalog.setName("PageMode", "UseNone");
  const std::string copy = testio::scratchPath("pdf_document_saved_" + corpusTestName(GetParam()) + ".pdf");
  std::remove(copy.c_str());
  saveDocumentCopyToPath(*opened.pdf()->store(), copy);
  // A file whose cross-reference data had to be rebuilt gets a complete
  // section, so its copy passes even where the original does not.
  if (opened.pdf()->store()->crossReferences().rebuilt() || qpdfCheck(path, password) == 0) {
    EXPECT_EQ(qpdfCheck(copy, password), 0);
  }
  EXPECT_EQ(pdfinfoFacts(copy, password), pdfinfoFacts(path, password));
  std::remove(copy.c_str());
}

INSTANTIATE_TEST_SUITE_P(Corpus, DocumentCorpusTest, ::testing::ValuesIn(corpusPdfFiles(BOOKENGINE_CORPUS_DIR)),
                         [](const auto& info) { return corpusTestName(info.param); });

}  // namespace
}  // namespace empdf::testing

#endif
