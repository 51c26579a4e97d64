// A chapter laid out count-only for its page count, and in full once its
// pages are read: the same pages, each holding the same lines at the same
// heights.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../render/document_test_support.h"
#include "../test_release.h"
#include "arearender/range_geometry.h"
#include "document_client.h"
#include "dom/traversal.h"
#include "epub/package_document.h"
#include "epub/package_document_provider.h"
#include "foundation/string.h"
#include "platform/document_provider_registry.h"
#include "platform/renderer.h"
#include "reflow/reflow_document.h"
#include "vocabulary/known_name_table.h"

namespace pxf {
namespace {

using DocumentRef = testrelease::Held<dpdoc::Document>;
using RendererRef = testrelease::Held<dpdoc::Renderer>;

// The lines of a page: each text of it, by its source text and the height
// of its baseline on the page. Places along the line are left out: a
// count-only layout places no inline objects along their lines.
using PageLines = std::vector<std::pair<std::string, double>>;

PageLines pageLines(const ChapterPages& pages, int32_t index) {
  static const int textKind = static_cast<int>(xda::nameIdOf(xda::kRvtText));
  const mdom::Node page = pages.page(index);
  PageLines lines;
  mdom::Node current;
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements;
  for (;;) {
    flags = page.traversal()->step(page, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) break;
    if (current.traversal()->nodeType(current) != textKind) continue;
    const mdom::Node source = pages.layerNodeOf(current);
    uft::Value text;
    source.traversal()->textValue(&text, source, 0, -1);
    lines.emplace_back(text.isString() ? std::string(uft::String::data(text), uft::String::length(text)) : "",
                       mrend::transformBelow(current, page).f);
  }
  return lines;
}

std::vector<PageLines> everyPageLines(const ChapterPages& pages) {
  std::vector<PageLines> all;
  for (int32_t i = 0; i < pages.pageCount(); ++i) all.push_back(pageLines(pages, i));
  return all;
}

#ifdef BOOKENGINE_CORPUS_DIR
// Chapters of prose, right-to-left and vertical books, with pictures, lists
// and emphasis among them.
TEST(DocumentLayoutTest, CountOnlyLayoutBreaksThePagesOfTheFullOne) {
  if (reflow_test::DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  registerReflowDocumentProvider();
  registerPackageDocumentProvider();
  struct Book {
    const char* name;
    std::vector<int> chapters;  // spine indices
  };
  const Book books[] = {{"moby-dick", {5, 6, 8, 14}},
                        {"israelsailing-hebrew", {2, 3}},
                        {"kusamakura-vertical", {2, 3}},
                        {"childrens-literature", {2}}};
  for (const Book& book : books) {
    reflow_test::DocumentClient client;
    client.serveFiles();
    imagetest::CountingRendererClient view;
    DocumentRef document(dpdoc::createDocument(&client, dp::String("application/epub+zip")));
    ASSERT_NE(document, nullptr);
    document->setURL(dp::String((std::string("file://") + BOOKENGINE_CORPUS_DIR + "/epub/" + book.name + ".epub").c_str()));
    RendererRef renderer(document->createRenderer(&view));
    ASSERT_NE(renderer, nullptr);
    renderer->setViewport(600, 800, 1);
    auto* package = dynamic_cast<package::PackageDocument*>(document.get());
    ASSERT_NE(package, nullptr);
    for (const int index : book.chapters) {
      SCOPED_TRACE(std::string(book.name) + " chapter " + std::to_string(index));
      auto* chapter = dynamic_cast<PXFDocument*>(package->chapter(index));
      ASSERT_NE(chapter, nullptr);
      DocumentLayout& layout = chapter->layout();
      const int32_t counted = layout.countedPageCount();
      ASSERT_TRUE(layout.chapterPages().isCountOnly());
      EXPECT_GT(counted, 1);
      const std::vector<PageLines> countedLines = everyPageLines(layout.chapterPages());
      const int32_t full = layout.completePageCount();
      ASSERT_FALSE(layout.chapterPages().isCountOnly());
      EXPECT_EQ(full, counted);
      EXPECT_EQ(everyPageLines(layout.chapterPages()), countedLines);
    }
  }
}
#endif  // BOOKENGINE_CORPUS_DIR

// A count-only layout answers the page count of the full one; where it
// cannot tell whether its last page shows a position (a text whose line
// holds only characters it is not sure of), the chapter is laid out in
// full for the count.
TEST(DocumentLayoutTest, CountOnlyLayoutCountsTheLastPagesAsTheFullOne) {
  if (reflow_test::DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  registerReflowDocumentProvider();
  std::string prose;
  for (int i = 0; i < 30; ++i) prose += "<p>A paragraph of a few words that fills a line or two of the page.</p>";
  struct Case {
    const char* name;
    std::string tail;  // after the prose
    bool countOnly;    // the count is the count-only layout's own
    int32_t pagesWithoutPosition;  // last pages laid out but not counted
  };
  const Case cases[] = {
      {"prose", "", true, 0},
      {"an empty block after a break", "<div style='page-break-before: always; height: 40px'></div>", true, 1},
      {"a picture after a break",
       "<div style='page-break-before: always'><img style='width: 20px; height: 20px' src='data:,'/></div>", true, 0},
      {"a word after a break", "<p style='page-break-before: always'>End.</p>", true, 0},
      {"a zero-width space after a break", "<p style='page-break-before: always'>\xe2\x80\x8b</p>", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page =
        "<html xmlns='http://www.w3.org/1999/xhtml'><head></head><body>" + prose + c.tail + "</body></html>";
    int32_t counts[2] = {0, 0};
    for (const bool countFirst : {true, false}) {
      reflow_test::DocumentClient client;
      client.add("file:///c.xhtml", "application/xhtml+xml", page);
      imagetest::CountingRendererClient view;
      DocumentRef document(dpdoc::createDocument(&client, dp::String("application/xhtml+xml")));
      document->setURL(dp::String("file:///c.xhtml"));
      RendererRef renderer(document->createRenderer(&view));
      renderer->setViewport(300, 400, 1);
      DocumentLayout& layout = dynamic_cast<PXFDocument*>(document.get())->layout();
      counts[countFirst] = countFirst ? layout.countedPageCount() : layout.completePageCount();
      EXPECT_EQ(layout.chapterPages().isCountOnly(), countFirst && c.countOnly);
      EXPECT_EQ(layout.chapterPages().pageCount() - counts[countFirst], c.pagesWithoutPosition);
    }
    EXPECT_EQ(counts[1], counts[0]);
  }
}

}  // namespace
}  // namespace pxf
