// The text of a corpus chapter, read through a reflow document with its
// linked style sheet, beside xmllint's reading of the same file without the
// element the sheet hides.

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "../test_io.h"
#include "chapter_text_fixture.h"
#include "document_client.h"
#include "platform/document_provider_registry.h"
#include "reflow/reflow_document.h"

namespace pxf {
namespace {

using reflow_test::DocumentClient;
using reflow_test::entryText;

// Runs of white space as one blank, none at either end: the text as the
// chapter's lines show it (white space collapses in every element here).
std::string collapsed(const std::string& text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

// The book's contents page: its landmarks list (#guide) is hidden by the
// book's style sheet.
TEST(CorpusTextOracleTest, ContentsPageEqualsXmllintWithoutTheHiddenList) {
  const std::string book = testio::readFile(BOOKENGINE_CORPUS_DIR "/epub/moby-dick.epub");
  ASSERT_FALSE(book.empty());
  std::string error;
  std::vector<std::string> warnings;
  const auto archive = zip::Archive::open(dp::Data(book.data(), book.size()), &error, &warnings);
  ASSERT_TRUE(archive) << error;
  const std::string page = entryText(*archive, "OPS/toc.xhtml");
  const std::string sheet = entryText(*archive, "OPS/css/stylesheet.css");
  ASSERT_FALSE(page.empty() || sheet.empty());
  ASSERT_NE(sheet.find("#guide {\ndisplay: none;"), std::string::npos);

  const std::string path = testio::scratchPath("moby-dick-toc.xhtml");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(page.data(), 1, page.size(), f);
  std::fclose(f);
  // xmllint prints one text node a line; the blanks and line breaks inside
  // them collapse like the rest.
  const std::string want = collapsed(testio::commandOutput(
      "xmllint --xpath \"//*[local-name()='body']//text()[not(ancestor::*[@id='guide'])]\" " + path));
  std::remove(path.c_str());
  ASSERT_GT(want.size(), 2000u);

  DocumentClient client;
  client.add("file:///OPS/toc.xhtml", "application/xhtml+xml", page);
  client.add("file:///OPS/css/stylesheet.css", "text/css", sheet);
  registerReflowDocumentProvider();
  reflow_test::DocumentRef document(dpdoc::createDocument(&client, dp::String("application/xhtml+xml")));
  ASSERT_NE(document, nullptr);
  document->setURL(dp::String("file:///OPS/toc.xhtml"));
  dpdoc::Location* beginning = document->getBeginning();
  dpdoc::Location* end = document->getEnd();
  const std::string got = test::textOf(document->getText(beginning, end));
  beginning->release();
  end->release();
  EXPECT_EQ(collapsed(got), want);
  EXPECT_EQ(got.find("Guide"), std::string::npos);
}

}  // namespace
}  // namespace pxf

#endif  // BOOKENGINE_CORPUS_DIR
