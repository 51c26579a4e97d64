// Next and previous page and screen, and refused navigation matrices, in
// the three paging modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_test_support.h"
#include "pdf/document/pdf_renderer.h"

namespace empdf::testing {
namespace {

// Three pages, the middle one of height 0 when `flat` is set.
std::string threePages(bool flat) {
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 3 /MediaBox [0 0 200 300] >>");
  file.object(10, "<< /Type /Page /Parent 2 0 R >>");
  // The page's own /MediaBox overrides the 200 by 300 one that the other two pages inherit from
  // the page tree node.
  file.object(11, std::string("<< /Type /Page /Parent 2 0 R ") + (flat ? "/MediaBox [0 0 200 0]" : "") + " >>");
  file.object(12, "<< /Type /Page /Parent 2 0 R >>");
  return file.classic("/Root 1 0 R");
}

TEST(PDFRendererNavigationTest, PagesAndScreensInEveryMode) {
  // Each step: 'n' next screen, 'p' previous screen; the answers and the
  // current page after each.
  struct Case {
    int mode;
    bool flat;
    const char* steps;
    std::vector<bool> moved;
    std::vector<int> pages;
  };
  // Each step moves by one page, also in scroll mode where several pages may be in view. For
  // "nnnppp" from page 0: to 1, to 2, refused at the last page, back to 1, to 0, refused at the
  // first. A refused step answers false and leaves the page as it is.
  const Case cases[] = {
      {PDFRenderer::kPageMode, false, "nnnppp", {true, true, false, true, true, false}, {1, 2, 2, 1, 0, 0}},
      {PDFRenderer::kReflowMode, false, "nnnppp", {true, true, false, true, true, false}, {1, 2, 2, 1, 0, 0}},
      {PDFRenderer::kScrollMode, false, "nnnppp", {true, true, false, true, true, false}, {1, 2, 2, 1, 0, 0}},
      // A page of height 0 is passed like any other.
      {PDFRenderer::kScrollMode, true, "nnpp", {true, true, true, true}, {1, 2, 1, 0}},
      {PDFRenderer::kReflowMode, true, "nnpp", {true, true, true, true}, {1, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.steps + (c.flat ? " flat" : ""));
    OpenedDocument opened(threePages(c.flat));
    RecordingRendererClient client;
    Held<PDFRenderer> renderer(static_cast<PDFRenderer*>(opened.document->createRenderer(&client)));
    renderer->setPagingMode(c.mode);
    std::vector<bool> moved;
    std::vector<int> pages;
    for (const char* s = c.steps; *s != 0; ++s) {
      moved.push_back(*s == 'n' ? renderer->nextScreen() : renderer->previousScreen());
      pages.push_back(renderer->view().currentPage());
    }
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(pages, c.pages);
    // This holds because the steps of each case lead back to page 0; a new case has to do the
    // same. Steps refused at either end are not reported as errors.
    EXPECT_TRUE(renderer->isAtBeginning());
    EXPECT_TRUE(client.errors.empty());
  }
}

TEST(PDFRendererNavigationTest, ARefusedMatrixKeepsThePageAndTheView) {
  for (const int mode : {PDFRenderer::kPageMode, PDFRenderer::kReflowMode, PDFRenderer::kScrollMode}) {
    for (const bool flat : {false, true}) {
      SCOPED_TRACE(std::to_string(mode) + (flat ? " flat" : ""));
      OpenedDocument opened(threePages(flat));
      RecordingRendererClient client;
      Held<PDFRenderer> renderer(static_cast<PDFRenderer*>(opened.document->createRenderer(&client)));
      renderer->setPagingMode(mode);
      ASSERT_TRUE(renderer->nextScreen());
      // Two steps reach the last page, past the flat one where there is one. From page 0 a refusal
      // that wrongly reset the position would go unnoticed.
      ASSERT_TRUE(renderer->nextScreen());
      dpdoc::Matrix before;
      renderer->getNavigationMatrix(&before);
      // The horizontal scale is not 0 but too small to be accepted. The refusal is reported to the
      // client once, and the earlier scale and vertical offset stay in force.
      renderer->setNavigationMatrix(dpdoc::Matrix{1e-21, 0, 0, 1, 0, 0});
      EXPECT_EQ(client.errors.size(), 1u);
      EXPECT_EQ(renderer->view().currentPage(), 2);
      dpdoc::Matrix after;
      renderer->getNavigationMatrix(&after);
      EXPECT_EQ(after.a, before.a);
      EXPECT_EQ(after.f, before.f);
    }
  }
}

TEST(PDFRendererNavigationTest, TheScreenSpansThePagesTheViewportShows) {
  // Pages 300 high 8 apart in a viewport 500 high: pages 0 and 1 at the
  // top, 1 and 2 after scrolling 320 down; one page in page mode.
  struct Case {
    int mode;
    double scroll;
    int first, last;
  };
  // The pages take up 0..300, 308..608 and 616..916. A viewport over 0..500 meets the first two;
  // moved down by 320 it covers 320..820, past the end of page 0 and into page 2.
  const Case cases[] = {
      {PDFRenderer::kPageMode, 0, 0, 0},
      {PDFRenderer::kScrollMode, 0, 0, 1},
      {PDFRenderer::kScrollMode, 320, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.scroll));
    OpenedDocument opened(threePages(false));
    Held<PDFRenderer> renderer(static_cast<PDFRenderer*>(opened.document->createRenderer(nullptr)));
    renderer->setPagingMode(c.mode);
    // Scrolling down moves the pages up, hence the negative offset. The mode is set first, and the
    // matrix then applies to that mode's layout.
    renderer->setNavigationMatrix(dpdoc::Matrix{1, 0, 0, 1, 0, -c.scroll});
    // No page has the number -1, so an entry that the call leaves unwritten fails the checks
    // below.
    int32_t range[2] = {-1, -1};
    ASSERT_TRUE(renderer->getScreenPageRange(range));
    EXPECT_EQ(range[0], c.first);
    EXPECT_EQ(range[1], c.last);
    Held<dpdoc::Location> begin(renderer->getScreenBeginning());
    Held<dpdoc::Location> end(renderer->getScreenEnd());
    EXPECT_EQ(begin->getPagePosition(), c.first);
    // Positions count in pages: the beginning is the whole number of the first page, while the end
    // lies kPageEndFraction into the last one.
    EXPECT_EQ(end->getPagePosition(), c.last + PDFDocument::kPageEndFraction);
  }
}

TEST(PDFRendererNavigationTest, TheMarkedAreaIsWhatThePageDraws) {
  // A rectangle from (10, 20) to (40, 60) on a page 200 by 300; the
  // content bounds hold a margin of under a unit.
  struct Case {
    const char* rotate;
    int mode;
    dpdoc::Rectangle want;
  };
  // Here the rectangles are two corners, with y from the top. Unturned, y 20..60 on a page 300
  // high becomes 300 - 60 = 240 to 300 - 20 = 280. Turned by 90, x and y change places. In reflow
  // mode the answer is the whole 500 by 500 viewport, whatever the page draws.
  const Case cases[] = {
      {"", PDFRenderer::kPageMode, {10, 240, 40, 280}},
      {"/Rotate 90", PDFRenderer::kPageMode, {20, 10, 60, 40}},
      {"", PDFRenderer::kReflowMode, {0, 0, 500, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rotate) + " " + std::to_string(c.mode));
    // The operands of `re` are x, y, width and height, so the far corner is (10 + 30, 20 + 40) =
    // (40, 60).
    const std::string content = "0 0 1 rg 10 20 30 40 re f";
    PdfBuilder file;
    file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    file.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    file.object(3, std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R ") + c.rotate +
                       " >>");
    file.object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    OpenedDocument opened(file.classic("/Root 1 0 R"));
    Held<PDFRenderer> renderer(static_cast<PDFRenderer*>(opened.document->createRenderer(nullptr)));
    renderer->setPagingMode(c.mode);
    dpdoc::Rectangle area;
    ASSERT_EQ(renderer->getMarkedArea(&area, 0), 1);
    EXPECT_NEAR(area.x0, c.want.x0, 0.75);
    EXPECT_NEAR(area.y0, c.want.y0, 0.75);
    EXPECT_NEAR(area.x1, c.want.x1, 0.75);
    EXPECT_NEAR(area.y1, c.want.y1, 0.75);
  }
}

}  // namespace
}  // namespace empdf::testing
