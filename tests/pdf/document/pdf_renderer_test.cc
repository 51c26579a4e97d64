/*
 * Writes small PDFs in memory, opens them and checks the sizes, matrices, pixels and reports that
 * come back. Three helpers build the files; a test then opens the bytes with OpenedDocument, and
 * where it needs a renderer it holds it in Held, sets the viewport or mode, and paints into a
 * surface whose pixels it reads. Page content counts y upwards from the page's foot while a
 * surface counts rows downwards, so a shape at y 0 of a 50 high page shows in the bottom rows. A
 * recording client is passed where repaints or errors are counted, and null elsewhere.
 */
#include "pdf/document/pdf_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../../test_surfaces.h"
#include "document_test_support.h"
#include "pdf/document/page_geometry.h"
#include "raster/halftone.h"
#include "render/surface_paint.h"

namespace empdf::testing {
namespace {

// Pages of the given boxes and rotations.
std::string pagesFile(const std::vector<std::string>& pageEntries) {
  PdfBuilder file;
  std::string kids;
  // Page i is object 10 + i, which keeps the pages clear of the catalog and the page tree: two
  // entries give the kids 10 0 R and 11 0 R. The loop below must number its objects the same way,
  // or the tree points at nothing.
  for (size_t i = 0; i < pageEntries.size(); ++i) kids += std::to_string(10 + i) + " 0 R ";
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageEntries.size()) + " >>");
  for (size_t i = 0; i < pageEntries.size(); ++i) {
    file.object(static_cast<int>(10 + i), "<< /Type /Page /Parent 2 0 R " + pageEntries[i] + " >>");
  }
  return file.classic("/Root 1 0 R");
}

// One 100 by 50 page drawing `content`, without resources.
std::string contentPageFile(const std::string& content) {
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  file.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 4 0 R >>");
  // Length counts the content's bytes alone; the line break after the stream keyword and the one
  // before endstream do not belong to it.
  file.object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  return file.classic("/Root 1 0 R");
}

// One 600 by 800 page drawing `content` with Helvetica as /F, its entries
// `pageExtra` added, and the objects `extra` (from number 6 on).
std::string helveticaPageFile(const std::string& content, const std::string& pageExtra = "",
                              const std::vector<std::pair<int, std::string>>& extra = {}) {
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  // The caller's entries land in the page's own dictionary, after the resources, so they can name
  // objects such as /Annots [6 0 R] that arrive through `extra`.
  file.object(3,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R /Resources << /Font << /F "
              "5 0 R >> >> " +
                  pageExtra + " >>");
  file.object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  file.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // Numbers 1 to 5 are taken above, so a caller that passed one of them would define the object
  // twice.
  for (const auto& [number, body] : extra) file.object(number, body);
  return file.classic("/Root 1 0 R");
}

TEST(PDFRendererTest, NaturalSizeFollowsBoxAndRotation) {
  struct Case {
    const char* entries;
    double width, height;
  };
  // Rotation counts modulo 360, so 450 acts as 90, and both quarter turns swap width and height.
  // The crop box is cut to the media box: [0 0 60 120] within [10 20 110 220] leaves [10 20 60
  // 120], which is 50 by 100. An angle that is no multiple of 90 and a page without a box both
  // give 612 by 792.
  const Case cases[] = {
      {"/MediaBox [0 0 612 792]", 612, 792},
      {"/MediaBox [0 0 612 792] /Rotate 90", 792, 612},
      {"/MediaBox [0 0 612 792] /Rotate -90", 792, 612},
      {"/MediaBox [0 0 612 792] /Rotate 450", 792, 612},
      {"/MediaBox [0 0 612 792] /Rotate 180", 612, 792},
      {"/MediaBox [10 20 110 220] /CropBox [0 0 60 120]", 50, 100},
      {"/MediaBox [0 0 612 792] /Rotate 45", 612, 792},  // malformed: the default size
      {"", 612, 792},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    OpenedDocument opened(pagesFile({c.entries}));
    Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
    ASSERT_TRUE(renderer);
    dpdoc::Rectangle size;
    EXPECT_EQ(renderer->getNaturalSize(&size, 0), 1);
    EXPECT_EQ(size.x1 - size.x0, c.width);
    EXPECT_EQ(size.y1 - size.y0, c.height);
  }
}

TEST(PDFRendererTest, PageStackOfTheScrollableMode) {
  // The third page is 300 by 70 before its quarter turn and 70 by 300 after it, so the widest page
  // is the second with 80, and the heights that add up are 100, 200 and 300.
  OpenedDocument opened(pagesFile({"/MediaBox [0 0 50 100]", "/MediaBox [0 0 80 200]", "/MediaBox [0 0 300 70] /Rotate 90"}));
  const PDFDocument::ScrollableInfo& info = opened.pdf()->calculateScrollablePageModeInfo();
  EXPECT_EQ(info.maxPageWidth, 80);
  EXPECT_EQ(info.pageBottoms, (std::vector<double>{100, 300, 600}));
  // The bottoms come without gaps; the stack adds 8 for each page above. Page 1 starts at 100 + 8
  // = 108, page 2 at 300 + 16 = 316, and the whole is 600 + 16 = 616 high.
  PageStack stack(info.pageBottoms, 8.0);
  EXPECT_EQ(stack.pageTop(0), 0);
  EXPECT_EQ(stack.pageTop(1), 108);
  EXPECT_EQ(stack.pageTop(2), 316);
  // The gap from 100 to 108 counts as part of the page above it, and positions beyond either end
  // of the stack answer the nearest page instead of failing.
  EXPECT_EQ(stack.pageAt(107), 0);
  EXPECT_EQ(stack.pageAt(108), 1);
  EXPECT_EQ(stack.pageAt(10000), 2);
  EXPECT_EQ(stack.pageAt(-5), 0);
  EXPECT_EQ(stack.height(), 616);
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
  renderer->setPagingMode(PDFRenderer::kScrollMode);
  dpdoc::Rectangle size;
  // In the scroll mode the natural size is that of the whole stack. It matches the 616 computed
  // above, so a renderer with its default decoration also uses a gap of 8.
  renderer->getNaturalSize(&size, 0);
  EXPECT_EQ(size.x1, 80);
  EXPECT_EQ(size.y1, 616);
}

// The decoration in force changes nothing; any changed byte repaints once,
// and the gap spaces the stack.
TEST(PDFRendererTest, PageDecorationSetsTheGapAndRepaints) {
  OpenedDocument opened(pagesFile({"/MediaBox [0 0 50 100]", "/MediaBox [0 0 80 200]"}));
  RecordingRendererClient client;
  Held<dpdoc::Renderer> held(opened.document->createRenderer(&client));
  // `held` keeps the ownership; this pointer is only borrowed from it, to reach the methods of the
  // concrete class.
  auto* renderer = static_cast<PDFRenderer*>(held.get());
  renderer->setPagingMode(PDFRenderer::kScrollMode);
  // Read after the mode is set, so that a repaint asked for by the mode change does not count
  // towards the decoration's.
  const int before = client.repaints;
  EXPECT_EQ(renderer->setPageDecoration(PageDecoration{}), 0);
  EXPECT_EQ(client.repaints, before);
  PageDecoration recoloured;
  recoloured.colors[3] = 0x000001;
  EXPECT_EQ(renderer->setPageDecoration(recoloured), 1);
  EXPECT_EQ(client.repaints, before + 1);
  // Copied from the decoration now in force, so the gap is the one difference and the repaint that
  // follows is due to it alone.
  PageDecoration wide = recoloured;
  wide.pageGap = 20.0;
  EXPECT_EQ(renderer->setPageDecoration(wide), 1);
  EXPECT_EQ(renderer->setPageDecoration(wide), 0);
  EXPECT_EQ(client.repaints, before + 2);
  dpdoc::Rectangle size;
  renderer->getNaturalSize(&size, 0);
  EXPECT_EQ(size.y1, 320);  // 300 of pages and the gap between them
}

TEST(PDFRendererTest, UnreadablePageTurnsTheStackIntoLetterPages) {
  // The first page is well formed at 50 by 100, yet it too is counted as 612 by 792: one page that
  // cannot be read changes the measure for both, which gives bottoms at 792 and 1584.
  OpenedDocument opened(pagesFile({"/MediaBox [0 0 50 100]", "/MediaBox [0 0 50 100] /Rotate 45"}));
  const PDFDocument::ScrollableInfo& info = opened.pdf()->calculateScrollablePageModeInfo();
  EXPECT_EQ(info.maxPageWidth, 612);
  EXPECT_EQ(info.pageBottoms, (std::vector<double>{792, 1584}));
}

TEST(PDFRendererTest, NavigatesBetweenPages) {
  OpenedDocument opened(simpleFile(3));
  RecordingRendererClient client;
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(&client));
  EXPECT_TRUE(renderer->isAtBeginning());
  // A step that cannot be taken returns false and leaves the screen where it is: the two steps
  // that follow still reach the last of the three pages.
  EXPECT_FALSE(renderer->previousScreen());
  EXPECT_TRUE(renderer->nextScreen());
  EXPECT_TRUE(renderer->nextScreen());
  EXPECT_TRUE(renderer->isAtEnd());
  EXPECT_FALSE(renderer->nextScreen());
  int32_t range[2];
  // Both ends of the range are page indices from 0 and both are included, so the last page alone
  // reads 2 to 2.
  renderer->getScreenPageRange(range);
  EXPECT_EQ(range[0], 2);
  EXPECT_EQ(range[1], 2);
  // The bookmark names the page with index 1, the middle one, so the navigation goes back from the
  // end and the current location then reads 1.0.
  Held<dpdoc::Location> bookmarked(opened.document->getLocationFromBookmark(dp::String("#pdfloc(0,1)")));
  renderer->navigateToLocation(bookmarked.get());
  Held<dpdoc::Location> current(renderer->getCurrentLocation());
  EXPECT_EQ(current->getPagePosition(), 1.0);
  EXPECT_EQ(renderer->getFontSize(), 12.0);
  EXPECT_GT(client.repaints, 0);
}

TEST(PDFRendererTest, RefusesADegenerateNavigationMatrix) {
  OpenedDocument opened(simpleFile(1));
  RecordingRendererClient client;
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(&client));
  // The product of the two scales is 1e-21 here and 1e-19 in the matrix accepted below. Both share
  // d = 1e-10, so that entry by itself is not what gets the first one refused.
  renderer->setNavigationMatrix(dpdoc::Matrix{1e-11, 0, 0, 1e-10, 0, 0});
  EXPECT_EQ(client.errors, std::vector<std::string>{"E_PDF_INTERNAL_ERROR  file:///test/doc.pdf Page 0 "
                                                    "PDFRenderer::setNavigationMatrix"});
  renderer->setNavigationMatrix(dpdoc::Matrix{1e-9, 0, 0, 1e-10, 0, 0});
  // The accepted matrix is stored as given, and the error count stays at the one from the refused
  // call.
  dpdoc::Matrix kept;
  renderer->getNavigationMatrix(&kept);
  EXPECT_FLOAT_EQ(kept.a, 1e-9f);
  EXPECT_EQ(client.errors.size(), 1u);
}

TEST(PDFRendererTest, DestinationsSetTheNavigationMatrix) {
  struct Case {
    const char* destination;
    const char* page;
    double viewport;
    dpdoc::Matrix want;
  };
  // XYZ puts the point at the view's corner: left 100 * 2 = 200, top (792 - 700) * 2 = 184, both
  // negated. Fit takes the smaller of 300 / 600 and 300 / 800, with no centring. FitH scales by
  // width, 200 / 100, and moves up (800 - 400) * 2 = 800; FitV scales by height and moves left 50
  // * 2 = 100. FitR fits its 100 wide square and moves up (400 - 100) * 2 = 600. An unknown kind
  // gives all zeros.
  const Case cases[] = {
      {"[10 0 R /XYZ 100 700 2]", "/MediaBox [0 0 612 792]", 500, {2, 0, 0, 2, -200, -184}},
      {"[10 0 R /Fit]", "/MediaBox [0 0 600 800]", 300, {0.375, 0, 0, 0.375, 0, 0}},
      {"[10 0 R /FitH 400]", "/MediaBox [0 0 100 800]", 200, {2, 0, 0, 2, 0, -800}},
      {"[10 0 R /FitV 50]", "/MediaBox [0 0 800 100]", 200, {2, 0, 0, 2, -100, 0}},
      {"[10 0 R /FitR 0 0 100 100]", "/MediaBox [0 0 400 400]", 200, {2, 0, 0, 2, 0, -600}},
      {"[10 0 R /Unknown]", "/MediaBox [0 0 400 400]", 200, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    PdfBuilder file;
    file.object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>");
    file.object(2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>");
    file.object(3, "<< /First 4 0 R >>");
    file.object(4, std::string("<< /Title (T) /Dest ") + c.destination + " >>");
    file.object(10, std::string("<< /Type /Page /Parent 2 0 R ") + c.page + " >>");
    OpenedDocument opened(file.classic("/Root 1 0 R"));
    // The destination is reached the way a reader reaches it, through the outline: the root's
    // first child carries the location that is then navigated to.
    Held<dpdoc::TOCItem> root(opened.document->getTOCRoot());
    Held<dpdoc::TOCItem> item(root->getChild(0));
    Held<dpdoc::Location> location(item->getLocation());
    ASSERT_TRUE(location);
    Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
    // The viewport has to be set before the navigation, because the fitting kinds derive their
    // scale from it.
    renderer->setViewport(c.viewport, c.viewport, 0);
    renderer->navigateToLocation(location.get());
    dpdoc::Matrix m;
    renderer->getNavigationMatrix(&m);
    // Compared exactly, without a tolerance, which works because scales such as 2 and 0.375 have
    // exact binary values.
    EXPECT_EQ(std::vector<double>({m.a, m.b, m.c, m.d, m.e, m.f}),
              std::vector<double>({c.want.a, c.want.b, c.want.c, c.want.d, c.want.e, c.want.f}));
  }
}

TEST(PDFRendererTest, PaintsTheBlankPageWhereTheViewShowsIt) {
  OpenedDocument opened(pagesFile({"/MediaBox [0 0 100 50]"}));
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
  // Halved and moved by (10, 5), the 100 by 50 page covers x 10 to 59 and y 5 to 29; the pixels
  // tested lie just inside and just outside those edges.
  renderer->setViewMatrix(dpdoc::Matrix{0.5, 0, 0, 0.5, 10, 5});
  PixelSurface surface(100, 40);
  EXPECT_EQ(renderer->paint(0, 0, 100, 40, &surface), 0);
  EXPECT_FALSE(surface.white(9, 10));
  EXPECT_TRUE(surface.white(10, 5));
  EXPECT_TRUE(surface.white(59, 29));
  EXPECT_FALSE(surface.white(60, 29));
  EXPECT_FALSE(surface.white(59, 30));
}

// A painter that takes a surface's white tells it which pixels it wrote:
// here the rows of the blue square at the page's foot, 20 by 10 pixels,
// and nothing of the rows above. One that paints the white itself tells
// nothing.
TEST(PDFRendererTest, TellsASurfaceThatGaveItsWhiteWhatThePagePainted) {
  OpenedDocument opened(contentPageFile("0 0 1 rg 0 0 20 10 re f"));
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
  // The third argument makes this the surface that gives its own white; `painted` below leaves it
  // out and is told nothing.
  PixelSurface surface(100, 50, true);
  renderer->paint(0, 0, 100, 50, &surface);
  ASSERT_EQ(surface.told().size(), 1u);
  const std::vector<quorrin::PaintedRows::Span>& rows = surface.told()[0].rows();
  ASSERT_EQ(rows.size(), 50u);
  for (size_t y = 0; y < rows.size(); ++y) {
    SCOPED_TRACE(y);
    if (y < 40) {
      // A row without painted pixels is an empty span, one whose start is not before its end. The
      // square is 10 high at the foot of a 50 high page, so rows 0 to 39 are empty and rows 40 to
      // 49 run from 0 to 20.
      EXPECT_GE(rows[y].x0, rows[y].x1);
    } else {
      EXPECT_EQ(rows[y].x0, 0);
      EXPECT_EQ(rows[y].x1, 20);
    }
  }
  PixelSurface painted(100, 50);
  renderer->paint(0, 0, 100, 50, &painted);
  EXPECT_TRUE(painted.told().empty());
}

// The painting entry points with a matrix of their own paint as paint does
// under that navigation matrix, for that call alone; without one they are
// paint.
TEST(PDFRendererTest, PaintRegionPaintsUnderItsOwnNavigationMatrix) {
  const std::string content = "0 0 1 rg 0 0 20 10 re f";
  OpenedDocument opened(contentPageFile(content));
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
  // Unzoomed, the square covers x 0 to 20 and rows 40 to 50. Under this matrix x becomes -10 to 30
  // and the rows 30 to 50, so (5, 45) falls in the blue and (35, 45) on the paper to the right of
  // it.
  const dpdoc::Matrix zoom{2, 0, 0, 2, -10, -50};

  PixelSurface plain(100, 50);
  renderer->paint(0, 0, 100, 50, &plain);
  PixelSurface withoutMatrix(100, 50);
  renderer->paintWithMode(0, 0, 100, 50, &withoutMatrix, nullptr, 0);
  EXPECT_EQ(withoutMatrix.pixels(), plain.pixels());

  PixelSurface region(100, 50);
  EXPECT_EQ(renderer->paintRegion(0, 0, 100, 50, &region, &zoom, 0, 0), 0);
  // Read back before setNavigationMatrix is called below; afterwards it could no longer show that
  // paintRegion left the renderer's own matrix alone.
  dpdoc::Matrix kept;
  renderer->getNavigationMatrix(&kept);
  EXPECT_TRUE(kept == dpdoc::Matrix());
  // Without this check, a renderer that ignored both matrices would still pass the comparison with
  // `navigated`.
  EXPECT_NE(region.pixels(), plain.pixels());

  renderer->setNavigationMatrix(zoom);
  PixelSurface navigated(100, 50);
  renderer->paint(0, 0, 100, 50, &navigated);
  EXPECT_EQ(region.pixels(), navigated.pixels());
  // The blue square, 20 by 10 at the page's foot, doubled and moved.
  EXPECT_EQ(navigated.rgb(5, 45), (std::array<int, 3>{0, 0, 255}));
  EXPECT_TRUE(navigated.white(35, 45));

  // A matrix that cannot be inverted is no error to the caller: the call returns 0 and the surface
  // keeps the pixels of a new one.
  PixelSurface refused(100, 50);
  const dpdoc::Matrix singular{0, 0, 0, 0, 0, 0};
  EXPECT_EQ(renderer->paintRegion(0, 0, 100, 50, &refused, &singular, 0, 0), 0);
  EXPECT_EQ(refused.pixels(), PixelSurface(100, 50).pixels());
}

TEST(PDFRendererTest, ReflowModeShowsThePageFittedAndCentred) {
  OpenedDocument opened(pagesFile({"/MediaBox [0 0 600 800]"}));
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
  // Set first so that there is something to lose: entering the reflow mode puts the navigation
  // matrix back to scale 1 and offset 0.
  renderer->setNavigationMatrix(dpdoc::Matrix{2, 0, 0, 2, 5, 5});
  renderer->setViewport(300, 300, 0);
  renderer->setPagingMode(PDFRenderer::kReflowMode);
  EXPECT_EQ(renderer->getPagingMode(), PDFRenderer::kReflowMode);
  dpdoc::Matrix navigation;
  renderer->getNavigationMatrix(&navigation);
  EXPECT_EQ(navigation.a, 1);
  EXPECT_EQ(navigation.e, 0);
  dpdoc::Rectangle size;
  // In this mode the natural size is the viewport's, 300 by 300, and not the page's 600 by 800.
  renderer->getNaturalSize(&size, 0);
  EXPECT_EQ(size.x1, 300);
  EXPECT_EQ(size.y1, 300);
  // 0.375 times the page: 225 by 300, from x 37.5 to 262.5.
  PixelSurface surface(300, 300);
  renderer->paint(0, 0, 300, 300, &surface);
  EXPECT_FALSE(surface.white(30, 10));
  EXPECT_TRUE(surface.white(40, 10));
  EXPECT_TRUE(surface.white(260, 299));
  EXPECT_FALSE(surface.white(265, 10));
  // An unknown mode is ignored, and the mode in force stays.
  renderer->setPagingMode(1);  // not a mode
  EXPECT_EQ(renderer->getPagingMode(), PDFRenderer::kReflowMode);
}

// A page with words and a picture, reflowed into a column 200 wide: the
// words first, then the picture (400 by 200 on the page) fitted to the
// column less 10, its colours where the page had them.
TEST(PDFRendererTest, ReflowModeFitsAPictureToTheColumn) {
  // The image is two pixels wide and one high, red then blue, stretched to 400 by 200. Its six
  // data bytes are passed with an explicit length because they contain zeros, at which a plain C
  // string would end.
  const std::string content =
      "BT /F 12 Tf 72 700 Td (A caption of words) Tj ET q 400 0 0 200 100 300 cm BI /W 2 /H 1 /BPC 8 /CS /RGB ID " +
      std::string("\xFF\x00\x00\x00\x00\xFF", 6) + " EI Q";
  OpenedDocument opened(helveticaPageFile(content));
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
  renderer->setViewport(200, 400, 0);
  renderer->setPagingMode(PDFRenderer::kReflowMode);
  PixelSurface surface(200, 400);
  renderer->paint(0, 0, 200, 400, &surface);
  // The picture is 190 by 95: red on its left half, blue on its right.
  int top = -1;
  int bottom = -1;
  // Finds the first and last red row in one column of the picture's left half. Nothing else on the
  // page is red, so the two rows bound the picture.
  for (int y = 0; y < 400; ++y) {
    if (surface.rgb(47, y) == std::array<int, 3>{255, 0, 0}) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  // Stops the test as well when no red was found: `top` is then still -1, and the row computed
  // from it below would lie outside the surface.
  ASSERT_GT(top, 12) << "below the words";
  EXPECT_NEAR(bottom - top + 1, 95, 2);
  // Column 142 is 95 to the right of column 47, half the picture's width, so it has to fall in the
  // other colour. The row is the middle one, away from softened edges.
  EXPECT_EQ(surface.rgb(142, (top + bottom) / 2), (std::array<int, 3>{0, 0, 255}));
  EXPECT_TRUE(surface.white(195, (top + bottom) / 2));
}

// An annotation's appearance over a word moves with the word into the
// column.
TEST(PDFRendererTest, ReflowModeShowsTheAnnotationOverAWord) {
  const std::string content = "BT /F 12 Tf 300 400 Td (Marked) Tj ET";
  const std::string appearance = "0 0.8 0 rg 0 0 60 18 re f";
  // The annotation's rectangle is 60 by 18, like the form's box, so the appearance is drawn at its
  // own size. It reaches from (295, 395) to (355, 413) and so covers the word's start at (300,
  // 400).
  OpenedDocument opened(
      helveticaPageFile(content, "/Annots [6 0 R]",
                        {{6, "<< /Type /Annot /Subtype /Square /Rect [295 395 355 413] /AP << /N 7 0 R >> >>"},
                         {7, "<< /Type /XObject /Subtype /Form /BBox [0 0 60 18] /Length " +
                                 std::to_string(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream"}}));
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
  renderer->setViewport(200, 400, 0);
  renderer->setPagingMode(PDFRenderer::kReflowMode);
  PixelSurface surface(200, 400);
  renderer->paint(0, 0, 200, 400, &surface);
  // The word now starts at the column's left, far from its page place.
  int green = 0;
  // Only the top left corner of the column is searched. On the page the annotation starts at x
  // 295, beyond the 200 wide surface, so green found here has moved with the word. The green
  // component is 0.8 * 255 = 204.
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 80; ++x) green += surface.rgb(x, y) == std::array<int, 3>{0, 204, 0} ? 1 : 0;
  }
  EXPECT_GT(green, 100);
}

// A grey surface gets the page through its tone table and screen; an RGBA
// surface keeps the painted bytes.
TEST(PDFRendererTest, GreySurfacesAreScreenedAndRgbaIsNot) {
  // Half the page is mid grey and half stays white, so both a tone that needs screening and one
  // that does not are present.
  const std::string content = "0.5 g 0 0 50 50 re f";
  OpenedDocument opened(contentPageFile(content));
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));

  testsurface::GreySurface twoLevels(100, 50, quorrin::imaging::kScreenTwoLevels);
  dpdoc::paintSurface(*renderer, 0, 0, 100, 50, &twoLevels);
  // With two levels the grey can only be shown as a mixture of black and white pixels, so exactly
  // 0 and 255 appear.
  EXPECT_EQ(twoLevels.levels(), (std::set<uint8_t>{0, 255}));

  // An inverting table makes its use visible: white 255 becomes 0, while the grey stays near the
  // middle. Without screening, the two tones of the page remain two levels.
  uint8_t inverse[256];
  for (int i = 0; i < 256; ++i) inverse[i] = static_cast<uint8_t>(255 - i);
  testsurface::GreySurface toned(100, 50, quorrin::imaging::kScreenNone, inverse);
  dpdoc::paintSurface(*renderer, 0, 0, 100, 50, &toned);
  const std::set<uint8_t> levels = toned.levels();
  EXPECT_EQ(levels.size(), 2u);
  EXPECT_EQ(*levels.begin(), 0);  // the white page

  PixelSurface rgba(100, 50);
  renderer->paint(0, 0, 100, 50, &rgba);
  const std::set<uint8_t> bytes(rgba.pixels().begin(), rgba.pixels().end());
  EXPECT_GT(bytes.size(), 1u);
  EXPECT_TRUE(bytes.count(255));
  // The grey is 0.5 * 255, about 128, and has to survive as a middle value; screening would have
  // left none between 100 and 160.
  EXPECT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b > 100 && b < 160; }));
}

// A fault inside the content (an XObject the resources lack, an operator
// without its operands) costs only itself: what follows is painted, and the
// error is listed once as a warning of the page, however often it is met.
TEST(PDFRendererTest, AFaultInTheContentIsListedAndPaintedPast) {
  // The first square lies at the page's foot on the left, rows 30 to 49, the second at the top on
  // the right, rows 0 to 19. The faults stand between them, so the second square shows only if
  // painting went on, and still in black after the failed colour operator.
  const std::string content = "0 g 0 0 20 20 re f /Gone Do scn 80 30 20 20 re f";
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  file.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 4 0 R /Resources << >> >>");
  file.object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  OpenedDocument opened(file.classic("/Root 1 0 R"));
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
  // Painted twice so that the same faults are met again; the list read after the loop still has to
  // hold a single entry.
  for (int round = 0; round < 2; ++round) {
    PixelSurface surface(100, 50);
    EXPECT_EQ(renderer->paint(0, 0, 100, 50, &surface), 0);
    EXPECT_FALSE(surface.white(10, 40));
    EXPECT_FALSE(surface.white(90, 10));
  }
  const std::vector<std::string> listed = opened.listed();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], "W_PDF_ZR_DOC_EXCEPTION file:///test/doc.pdf Page 0 PDFRenderer::paint quorrin_runtime 2");
}

// The renderer holds its document: released first, the document stays
// until the renderer goes, with the reflowed page, its raster and the paint
// caches the renderer made from it, and the links it read.
TEST(PDFRendererTest, OutlivesTheDocumentReleasedBeforeIt) {
  const std::string content = "BT /F 12 Tf 72 700 Td (Words to reflow) Tj ET 0 0 1 rg 72 600 100 50 re f";
  OpenedDocument opened(
      helveticaPageFile(content, "/Annots [6 0 R]",
                        {{6, "<< /Type /Annot /Subtype /Link /Rect [72 690 200 715] /Dest [3 0 R /Fit] >>"}}));
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
  // Asked for while the document is still held by the test, so that the count after the release
  // can be compared with links already read.
  EXPECT_EQ(renderer->getLinkCount(), 1);
  PixelSurface surface(200, 400);
  renderer->paint(0, 0, 200, 400, &surface);
  renderer->setViewport(200, 400, 0);
  renderer->setPagingMode(PDFRenderer::kReflowMode);
  renderer->paint(0, 0, 200, 400, &surface);
  // Makes sure that there is a blue shape to compare; two blank surfaces would match as well.
  ASSERT_GT(surface.count(0, 0, 255), 0);
  // Drops the test's reference, which leaves the renderer's own to keep the document alive for the
  // paint and the link count that follow.
  opened.document.reset();
  // A new surface, whereas `surface` had been painted in page mode before the reflow. Equal pixels
  // therefore also show that the reflowed paint does not depend on what the surface held.
  PixelSurface again(200, 400);
  renderer->paint(0, 0, 200, 400, &again);
  EXPECT_EQ(again.pixels(), surface.pixels());
  EXPECT_EQ(renderer->getLinkCount(), 1);
  // Released here by hand, so that the renderer, and the document with it, goes while `opened`
  // still exists.
  renderer.reset();
}

}  // namespace
}  // namespace empdf::testing
