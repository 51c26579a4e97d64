// Pointer and key events of the renderer: the mouse information, selection
// by pointer, following links, and the link focus of the keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../text/standard_font_files.h"
#include "document_test_support.h"
#include "pdf/document/pdf_renderer.h"

namespace empdf::testing {
namespace {

// A renderer client writing down mouse information and navigations.
class EventClient final : public testrender::QuietRendererClient {
 public:
  void requestNavigation(const dp::String& url, const dp::String& target) override {
    navigations.push_back(textOf(url) + (target.isNull() ? "" : " " + textOf(target)));
  }
  void reportMouseInfo(const dpdoc::MouseInfo& info) override {
    pointers.push_back(info.pointerType);
    urls.push_back(info.linkURL.isNull() ? "" : textOf(info.linkURL));
  }
  void reportRendererError(const dp::String& error) override { errors.push_back(textOf(error)); }

  std::vector<int> pointers;
  std::vector<std::string> urls;
  std::vector<std::string> navigations;
  std::vector<std::string> errors;
};

// Three pages: page 0 with the word "Hello" at (100, 700) and links
// internal (to page 2), external, internal (to page 1); page 1 without
// links; page 2 with one internal link.
std::string eventFile() {
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [100 0 R 101 0 R 102 0 R] /Count 3 /MediaBox [0 0 612 792] >>");
  file.object(10, "<< /Subtype /Link /Rect [10 10 60 60] /Dest [102 0 R /Fit] >>");
  file.object(11, "<< /Subtype /Link /Rect [110 10 160 60] /A << /S /URI /URI (https://example.org/) >> >>");
  file.object(12, "<< /Subtype /Link /Rect [210 10 260 60] /Dest [101 0 R /Fit] >>");
  file.object(13, "<< /Subtype /Link /Rect [10 10 60 60] /Dest [100 0 R /Fit] >>");
  const std::string text = "BT /F1 24 Tf 100 700 Td (Hello) Tj ET";
  file.object(20, "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  file.object(100, "<< /Type /Page /Parent 2 0 R /Contents 20 0 R /Annots [10 0 R 11 0 R 12 0 R] "
                   "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
  file.object(101, "<< /Type /Page /Parent 2 0 R >>");
  file.object(102, "<< /Type /Page /Parent 2 0 R /Annots [13 0 R] >>");
  return file.classic("/Root 1 0 R");
}

class RendererEventsTest : public ::testing::Test {
 protected:
  RendererEventsTest() : opened(eventFile()), documentClient(*opened.client) {
    renderer.reset(static_cast<PDFRenderer*>(opened.document->createRenderer(&client)));
  }

  // A pointer event at a page-space point of the current page.
  dpdoc::Event pointer(int action, double x, double y, uint32_t state = 0) {
    double vx = 0, vy = 0;
    EXPECT_EQ(renderer->convertPointFromDocumentSpaceToDeviceSpace(x, y, &vx, &vy), 1);
    dpdoc::Event event;
    event.type = dpdoc::Event::kPointer;
    event.code = action;
    event.x = static_cast<int>(vx);
    event.y = static_cast<int>(vy);
    event.state = state;
    renderer->handleEvent(&event);
    return event;
  }
  // Whether the renderer took key `code`.
  bool key(int code) {
    dpdoc::Event event;
    event.type = dpdoc::Event::kKey;
    event.code = code;
    renderer->handleEvent(&event);
    return !event.rejected;
  }

  // The page's Helvetica, for its text.
  quorrin::pdf::text::testing::StandardFontFiles fonts;
  OpenedDocument opened;
  RecordingClient& documentClient;
  EventClient client;
  Held<PDFRenderer> renderer;
};

TEST_F(RendererEventsTest, PointerReportsWhatLiesUnderItAndFollowsLinksOnRelease) {
  struct Case {
    double x, y;
    int pointerType;
    const char* url;
  };
  const Case cases[] = {{30, 30, 4, ""}, {130, 30, 4, "https://example.org/"}, {115, 708, 20, ""}, {400, 400, 3, ""}};
  for (const Case& c : cases) {
    pointer(dpdoc::Event::kMove, c.x, c.y);
    ASSERT_FALSE(client.pointers.empty());
    EXPECT_EQ(client.pointers.back(), c.pointerType) << c.x << " " << c.y;
    EXPECT_EQ(client.urls.back(), c.url) << c.x << " " << c.y;
  }
  // A press on the text starts a selection; a move with the select bit
  // extends it.
  pointer(dpdoc::Event::kPress, 105, 708);
  EXPECT_EQ(renderer->getHighlightCount(2), 1);
  pointer(dpdoc::Event::kMove, 150, 708, dpdoc::Event::kMoveSelects);
  dpdoc::Location* start = nullptr;
  dpdoc::Location* end = nullptr;
  ASSERT_TRUE(renderer->getHighlight(2, 0, &start, &end));
  EXPECT_LT(start->compare(end), 0);
  start->release();
  end->release();

  pointer(dpdoc::Event::kRelease, 130, 30);
  EXPECT_EQ(client.navigations, std::vector<std::string>{"https://example.org/"});
  EXPECT_EQ(renderer->view().currentPage(), 0);
  pointer(dpdoc::Event::kRelease, 230, 30);
  EXPECT_EQ(renderer->view().currentPage(), 1);
  EXPECT_TRUE(client.errors.empty());
}

TEST_F(RendererEventsTest, KeysWalkTheFocusOverThePageLinks) {
  EXPECT_TRUE(key(0));
  EXPECT_EQ(renderer->links().focusedLink(), 0);
  // The external link is skipped.
  EXPECT_TRUE(key(2));
  EXPECT_EQ(renderer->links().focusedLink(), 2);
  // Nothing after the last link: rejected, so that the host can turn the
  // page, and the focus stays.
  EXPECT_FALSE(key(2));
  EXPECT_EQ(renderer->links().focusedLink(), 2);
  EXPECT_TRUE(key(3));
  EXPECT_EQ(renderer->links().focusedLink(), 0);
  EXPECT_FALSE(key(3));
  EXPECT_EQ(renderer->links().focusedLink(), -1);
  renderer->links().setExternalLinkFocus(true);
  EXPECT_TRUE(key(1));
  EXPECT_TRUE(key(3));
  EXPECT_EQ(renderer->links().focusedLink(), 1);
  EXPECT_FALSE(key(5));
  // Following the focused external link asks the client.
  EXPECT_TRUE(key(10));
  EXPECT_EQ(client.navigations, std::vector<std::string>{"https://example.org/"});
  EXPECT_TRUE(key(3));
  EXPECT_TRUE(key(10));
  EXPECT_EQ(renderer->view().currentPage(), 2);
  EXPECT_TRUE(key(9));
  EXPECT_EQ(renderer->links().focusedLink(), -1);
  EXPECT_EQ(renderer->links().focusedLinkPage(), 0);
  // A page without links: keys 0 and 1 find none.
  renderer->previousScreen();
  ASSERT_EQ(renderer->view().currentPage(), 1);
  EXPECT_FALSE(key(0));
  EXPECT_FALSE(key(1));
  EXPECT_TRUE(client.errors.empty());
}

TEST_F(RendererEventsTest, TheFocusedLinkIsPaintedGrey) {
  renderer->setNavigationMatrix(dpdoc::Matrix{});
  ASSERT_TRUE(key(0));
  PixelSurface surface(612, 792);
  renderer->paint(0, 0, 612, 792, &surface);
  const size_t inside = (static_cast<size_t>(792 - 35) * 612 + 35) * 4;
  EXPECT_EQ(surface.pixels()[inside], 0x80);
  EXPECT_TRUE(surface.white(300, 300));
}

TEST_F(RendererEventsTest, InScrollableModeTheKeysWalkTheDocument) {
  renderer->setPagingMode(PDFRenderer::kScrollMode);
  EXPECT_TRUE(key(1));
  EXPECT_EQ(renderer->links().focusedLinkPage(), 2);
  EXPECT_EQ(renderer->links().focusedLink(), 0);
  // Backward across the page without links to page 0's last internal link;
  // the client is asked before each further page.
  documentClient.asked.clear();
  EXPECT_TRUE(key(3));
  EXPECT_EQ(renderer->links().focusedLinkPage(), 0);
  EXPECT_EQ(renderer->links().focusedLink(), 2);
  EXPECT_EQ(documentClient.asked, (std::vector<int>{4, 4}));
  // A client that says stop ends the walk with a report; the focus stays.
  documentClient.continues = false;
  EXPECT_TRUE(key(2));
  EXPECT_EQ(renderer->links().focusedLinkPage(), 0);
  EXPECT_EQ(renderer->links().focusedLink(), 2);
  ASSERT_EQ(documentClient.errors.size(), 1u);
  EXPECT_NE(documentClient.errors[0].find("PDFRenderer::handleEvent"), std::string::npos) << documentClient.errors[0];
}

}  // namespace
}  // namespace empdf::testing
