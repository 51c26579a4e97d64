// Linearized files: page object numbers and byte-range requests from the hint
// tables, against files linearized by qpdf and its page list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "pdf/store/concatenating_stream.h"
#include "pdf/store/store.h"
#include "pdf_test_support.h"

namespace quorrin::pdf::store {
namespace {

bool covers(const ByteRangeSet& ranges, int64_t position) {
  for (const auto& [start, end] : ranges.ranges()) {
    if (start <= position && position < end) return true;
  }
  return false;
}

// The object numbers a page's contents and resources are made of.
void collectObjects(const Object& value, int32_t holder, std::set<int32_t>& seen) {
  int32_t number = value.heap() != nullptr ? value.heap()->number : holder;
  if (number != holder && !seen.insert(number).second) return;
  if (value.is(ObjectType::kDictionary)) {
    Dictionary(value).forEach([&](std::string_view key, const Object& element) {
      if (key != "Parent" && key != "P") collectObjects(element, number, seen);
    });
  } else if (value.is(ObjectType::kArray)) {
    Array array(value);
    for (uint32_t i = 0; i < array.count(); ++i) collectObjects(array.get(i), number, seen);
  }
}

std::string run(const std::string& command) { return testio::runCommand(command).output; }

// A temporary file of this process and test: ctest runs tests side by side.
std::string temporaryPath(const char* name) {
  return testio::scratchPath(std::string(name) + ".pdf");
}

using testio::readFile;

class LinearizationTest : public testing::StoreTestBase {};

#ifdef BOOKENGINE_CORPUS_DIR
// The object number of each page of the file at `path` as qpdf --show-pages
// lists them (`options` go before the path).
std::vector<int32_t> qpdfPageObjects(const std::string& options, const std::string& path) {
  std::vector<int32_t> pageObjects;
  std::string pages = run("qpdf --show-pages " + options + "'" + path + "'");
  for (size_t at = pages.find("page "); at != std::string::npos; at = pages.find("\npage ", at + 1)) {
    pageObjects.push_back(std::stoi(pages.substr(pages.find(':', at) + 1)));
  }
  return pageObjects;
}

// qpdf linearizes a file and lists its pages; each page's object number and
// every object of its contents and resources must lie in its requested
// ranges.
TEST_F(LinearizationTest, HintTablesLocateEveryPageOfQpdfLinearizedFiles) {
  for (const char* name : {"nav-page-labels.pdf", "font-type1-pdflatex-4-pages.pdf",
                           "img-flate-png-predictors.pdf", "qpdf-hybrid-xref.pdf"}) {
    SCOPED_TRACE(name);
    std::string path = temporaryPath("linearized-pages");
    run("qpdf --linearize --object-streams=disable '" BOOKENGINE_CORPUS_DIR "/pdf/" +
        std::string(name) + "' '" + path + "'");
    const std::vector<int32_t> pageObjects = qpdfPageObjects("", path);
    ASSERT_FALSE(pageObjects.empty());
    Store& store = open(readFile(path), true);
    ASSERT_TRUE(store.linearization().linearizationDictionary().has_value());
    ASSERT_TRUE(store.linearization().hintTablesAvailable());
    for (int32_t page = 0; page < static_cast<int32_t>(pageObjects.size()); ++page) {
      SCOPED_TRACE(page);
      EXPECT_EQ(store.linearization().linearizedPageObjectNumber(page), pageObjects[page]);
      EXPECT_EQ(store.pages().pageIndexOfReference(Reference{pageObjects[page], 0}), page);
      ByteRangeSet ranges = store.linearization().pageRanges(page);
      std::set<int32_t> objects{pageObjects[page]};
      collectObjects(store.pages().pageDictionary(page), pageObjects[page], objects);
      for (int32_t number : objects) {
        XRefEntry entry = store.crossReferences().findEntry(number);
        if (entry.kind == XRefEntry::kInUse) {
          EXPECT_TRUE(covers(ranges, entry.position)) << "object " << number;
        }
      }
    }
    // A later page asks for the hint data first, then for its own ranges.
    m_file->requests.clear();
    store.linearization().requestPage(1);
    ASSERT_EQ(m_file->requests.size(), 2u);
    EXPECT_EQ(m_file->requests[0], store.linearization().hintRanges().ranges());
    EXPECT_EQ(m_file->requests[1], store.linearization().pageRanges(1).ranges());
    std::remove(path.c_str());
  }
}

// The hint stream of an encrypted file is encrypted like any stream: its
// tables are read once the password opened the file. Each page's object
// number from them must be qpdf's.
TEST_F(LinearizationTest, HintTablesOfEncryptedLinearizedFiles) {
  const struct {
    const char* name;
    const char* password;
  } kFiles[] = {
      {"enc-r2-v1-rc4-40.pdf", "view"},
      {"enc-r3-v2-rc4-128.pdf", "view"},
      {"enc-r6-v5-aes256-linearized.pdf", "view"},
      {"enc-pdfjs-issue3371-aes-jbig2-jpx.pdf", "ELXRTQWS"},
  };
  for (const auto& file : kFiles) {
    SCOPED_TRACE(file.name);
    const std::string path = std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + file.name;
    const std::vector<int32_t> pageObjects = qpdfPageObjects(std::string("--password=") + file.password + " ", path);
    ASSERT_FALSE(pageObjects.empty());
    Store& store = open(readFile(path), true);
    ASSERT_TRUE(store.linearization().linearizationDictionary().has_value());
    ASSERT_TRUE(store.encryption().openSecurityHandler("Standard", file.password));
    ASSERT_TRUE(store.linearization().hintTablesAvailable());
    for (int32_t page = 0; page < static_cast<int32_t>(pageObjects.size()); ++page) {
      EXPECT_EQ(store.linearization().linearizedPageObjectNumber(page), pageObjects[page]) << "page " << page;
    }
  }
}

// Damaged hint data switches the hint tables off: every later page then asks
// for the whole file and is found through the page tree.
TEST_F(LinearizationTest, MalformedHintStreamMeansNoHintTables) {
  std::string path = temporaryPath("linearized-damaged");
  run("qpdf --linearize --object-streams=disable '" BOOKENGINE_CORPUS_DIR
      "/pdf/nav-page-labels.pdf' '" + path + "'");
  std::string bytes = readFile(path);
  std::remove(path.c_str());
  Store& intact = open(bytes, true);
  ASSERT_TRUE(intact.linearization().hintTablesAvailable());
  int32_t hintOffset = Array(intact.linearization().linearizationDictionary()->get("H")).get(0).integerValue();
  size_t key = bytes.find("/S ", static_cast<size_t>(hintOffset));
  ASSERT_NE(key, std::string::npos);
  bytes[key + 1] = 'X';
  Store& store = open(bytes, true);
  EXPECT_FALSE(store.linearization().hintTablesAvailable());
  EXPECT_EQ(store.linearization().linearizedPageObjectNumber(2), -1);
  EXPECT_EQ(store.linearization().pageRanges(2).ranges(), store.linearization().wholeFileRange().ranges());
  EXPECT_EQ(Dictionary(store.pages().pageDictionary(2)).getName("Type").nameText(), "Page");
}
#endif

// A page's content streams join with one space between them, each decoded
// when reading reaches it; no "Contents" is an empty stream.
TEST_F(LinearizationTest, PageContentsJoinStreamsWithASpace) {
  testing::PdfBuilder pdf;
  pdf.object(1, "<< /Length 2 >>\nstream\nq \nendstream")
      .object(2, "<< /Length 2 >>\nstream\nQ \nendstream")
      .object(3, "<< /Contents [1 0 R 2 0 R 1 0 R] >>")
      .object(4, "<< /Contents 2 0 R >>")
      .object(5, "<< >>")
      .object(6, "<< /Contents 7 >>");
  Store& store = open(pdf.classic(""));
  auto contents = [&](int number) {
    RCPtr<BlockStream> stream = openPageContents(store, Dictionary(get(number)));
    return testing::readAll(*stream);
  };
  EXPECT_EQ(contents(3), "q  Q  q ");
  EXPECT_EQ(contents(4), "Q ");
  EXPECT_EQ(contents(5), "");
  EXPECT_EQ(testing::raisedCode([&] { (void)contents(6); }), kMalformedData);
}

}  // namespace
}  // namespace quorrin::pdf::store
