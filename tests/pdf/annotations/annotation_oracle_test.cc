// Annotations, links and destinations as this engine reads them and as
// independent tools do (annotation_oracle.py): qpdf --json for the corpus
// files, and files made with pikepdf whose open actions, named destinations
// and link actions have known targets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../document/document_test_support.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "pdf/annotations/annotation_manager.h"
#include "pdf/annotations/pdf_annot.h"
#include "pdf/document/destination.h"
#include "pdf/document/pdf_renderer.h"
#include "pdf/store/store.h"

namespace empdf::testing {
namespace {

const std::string kOracle = BOOKENGINE_TEST_DATA "/../pdf/annotations/annotation_oracle.py";

// Blank lines are dropped, so output without content gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// One decimal sets the precision of the comparison: 100.04 and 100 both print as 100.0, so small
// differences in floats do not count.
std::string box(float x0, float y0, float x1, float y1) {
  char text[96];
  std::snprintf(text, sizeof text, "%.1f %.1f %.1f %.1f", x0, y0, x1, y1);
  return text;
}

// The null test comes first because the other cases read through the pointer. Pages count from 0,
// so the third page is "page:2".
std::string target(const DestinationHolder& destination) {
  if (destination == nullptr) return "none";
  return destination->external() ? "uri:" + destination->address : "page:" + std::to_string(destination->page);
}

// An absent property gives the same empty string as an empty one, so the two make no difference in
// a fact line.
std::string textProperty(const uft::Value& properties, int32_t id) {
  const uft::Value* value = findProperty(properties, id);
  return value == nullptr ? std::string() : std::string(uft::String::data(*value), uft::String::length(*value));
}

// The engine's lines in the oracle's corpus form, sorted.
std::vector<std::string> engineFacts(PDFDocument& document) {
  // Indexed by getSubtye(), so the order must follow the subtype values from 0 on.
  static const char* kNames[] = {"Text", "Popup", "Highlight", "FreeText", "Ink", "Other"};
  std::vector<std::string> out;
  PDFAnnotManager manager(document);
  for (int32_t page = 0; page < document.getIntPageCount(); ++page) {
    for (PDFAnnot* annot : manager.annotationsOfPage(page)) {
      uft::Value properties = uft::Dict::create(4);
      annot->getProperty(properties, kPropRect);
      annot->getProperty(properties, kPropContents);
      const uft::Value* rect = findProperty(properties, kPropRect);
      // An annotation without a rectangle gives no line.
      if (rect == nullptr) continue;
      out.push_back("annot\t" + std::to_string(page) + "\t" + kNames[annot->getSubtye()] + "\t" +
                    box(findProperty(*rect, kPropRectX0)->asFloat(), findProperty(*rect, kPropRectY0)->asFloat(),
                        findProperty(*rect, kPropRectX1)->asFloat(), findProperty(*rect, kPropRectY1)->asFloat()) +
                    "\t" + textProperty(properties, kPropContents));
    }
    // The manager does not list links, so they are read separately and get lines of their own
    // form.
    for (const PageLink& link : pageLinks(document, page)) {
      out.push_back("link\t" + std::to_string(page) + "\t" + box(link.rect.x0, link.rect.y0, link.rect.x1, link.rect.y1) +
                    "\t" + target(link.destination));
    }
  }
  // Both sides are sorted before the comparison, so the order on a page does not matter, but a
  // missing or doubled line still does.
  std::sort(out.begin(), out.end());
  return out;
}

#ifdef BOOKENGINE_CORPUS_DIR
// Every corpus file that opens without a password and that qpdf reads.
TEST(AnnotationOracleTest, CorpusAnnotationsAndLinksAgreeWithQpdf) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(BOOKENGINE_CORPUS_DIR) + "/pdf")) {
    if (entry.path().extension() == ".pdf") paths.push_back(entry.path().string());
  }
  // Directory iteration has no specified order; sorting makes each run go through the files alike.
  std::sort(paths.begin(), paths.end());
  size_t facts = 0, files = 0;
  for (const std::string& path : paths) {
    OpenedDocument opened(testio::readFile(path));
    // loaded() is tested first so that the store is asked for its trailer only in a file that
    // opened. A file with an "Encrypt" entry is passed over even when it opens.
    if (!opened.loaded() || !opened.pdf()->store()->trailer().get("Encrypt").isNull()) continue;
    std::vector<std::string> expected = lines(testio::commandOutput("/usr/bin/python3 '" + kOracle + "' corpus '" + path + "'"));
    if (expected == std::vector<std::string>{"unreadable"}) continue;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(engineFacts(*opened.pdf()), expected) << path;
    facts += expected.size();
    ++files;
  }
  // A file without annotations or links compares empty with empty, which a script that printed
  // nothing would pass too. These floors keep the test from succeeding on little or no data.
  EXPECT_GT(files, 40u);
  EXPECT_GT(facts, 20u);
}
#endif

TEST(AnnotationOracleTest, OpenActionsNamedDestinationsAndLinkActionsOfPikepdfFiles) {
  // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/pdf_destinationsXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::vector<std::string> table =
      lines(testio::commandOutput("/usr/bin/python3 '" + kOracle + "' fixtures '" + folder + "'"));
  // Without this check an empty table would skip the loop below and pass.
  ASSERT_GT(table.size(), 10u);
  for (const std::string& row : table) {
    // Fields are separated by tabs: the kind and the file name, then the expected page for an
    // "open" row, or the link's index and its expected target for the others.
    std::vector<std::string> field;
    std::istringstream in(row);
    for (std::string piece; std::getline(in, piece, '\t');) field.push_back(piece);
    OpenedDocument opened(testio::readFile(std::string(folder) + "/" + field[1]));
    ASSERT_TRUE(opened.loaded()) << row;
    if (field[0] == "open") {
      auto* renderer = static_cast<PDFRenderer*>(opened.document->createRenderer(nullptr));
      // A false result means that no initial view was set, and it is compared as "none".
      const bool shown = renderer->view().setInitialDocView();
      EXPECT_EQ(shown ? std::to_string(renderer->view().currentPage()) : "none", field[2]) << row;
      renderer->release();
      continue;
    }
    // Link i of the file has its left edge at 10 i.
    std::string found = "none";
    for (const PageLink& link : pageLinks(*opened.pdf(), 0)) {
      // Index 3 looks for a left edge of 30. Exact comparison works because small multiples of ten
      // have exact float values; if no link matches, "none" stays.
      if (link.rect.x0 == 10.0f * std::stof(field[2])) found = target(link.destination);
    }
    EXPECT_EQ(found, field[3]) << row;
  }
  std::system(("rm -rf " + std::string(folder)).c_str());
}

TEST(AnnotationOracleTest, TheLastLinkUnderAPointWins) {
  OpenedDocument opened(simpleFile(
      3, "", "",
      {{10, "<< /Subtype /Link /Rect [0 0 300 300] /Dest [101 0 R /Fit] >>"},
       {11, "<< /Subtype /Link /Rect [100 100 200 200] /Dest [102 0 R /Fit] >>"}}));
  ASSERT_TRUE(opened.loaded());
  quorrin::pdf::store::Dictionary page = opened.pdf()->store()->pages().pageDictionary(0);
  quorrin::pdf::store::Array annots = page.getOrCreateArray("Annots");
  // The larger link goes in first and the smaller one, which lies wholly inside it, second, so
  // list order alone decides which is on top at (150, 150).
  annots.appendReference({10, 0});
  annots.appendReference({11, 0});
  auto* renderer = static_cast<PDFRenderer*>(opened.document->createRenderer(nullptr));
  EXPECT_EQ(renderer->getLinkCount(), 2);
  // Both destinations are pages of this document, so neither link counts as external.
  EXPECT_EQ(renderer->getExternalLinkCount(), 0);
  dpdoc::Matrix identity;
  renderer->setNavigationMatrix(identity);
  // linkAt takes view coordinates, so page points go through the page's matrix first. The
  // navigation matrix is the identity, which leaves only the page's own placement.
  const dpdoc::Matrix toView = renderer->view().pageToDeviceMatrix(0, 0, identity);
  auto view = [&](double x, double y) {
    return std::pair<double, double>{toView.a * x + toView.c * y + toView.e, toView.b * x + toView.d * y + toView.f};
  };
  auto [x1, y1] = view(150, 150);
  EXPECT_EQ(target(renderer->links().linkAt(0, x1, y1)), "page:2");
  auto [x2, y2] = view(50, 50);
  EXPECT_EQ(target(renderer->links().linkAt(0, x2, y2)), "page:1");
  // Outside both rectangles, which end at 300 and 200.
  auto [x3, y3] = view(400, 400);
  EXPECT_EQ(renderer->links().linkAt(0, x3, y3), nullptr);
  renderer->release();
}

}  // namespace
}  // namespace empdf::testing
