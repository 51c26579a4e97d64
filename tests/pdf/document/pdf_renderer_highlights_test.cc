// The renderer's highlight hit test and the painting of highlights: which
// highlights the hit test sees, the focus highlight's boxes painted as one
// union and clipped to the paint rectangle, and the exact colour in every
// pixel layout.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../text/standard_font_files.h"
#include "document_test_support.h"
#include "pdf/document/pdf_location.h"
#include "pdf/document/pdf_renderer.h"

namespace empdf::testing {
namespace {

constexpr double kPageHeight = 792;

// Two pages, each with "Hello World" at (100, 700) in 24-point Helvetica,
// the second with the entries `secondPageExtra` added.
std::string twoPageFile(const std::string& secondPageExtra = "") {
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [100 0 R 101 0 R] /Count 2 /MediaBox [0 0 612 792] >>");
  const std::string text = "BT /F1 24 Tf 100 700 Td (Hello World) Tj ET";
  file.object(20, "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  file.object(21, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
  file.object(100, "<< /Type /Page /Parent 2 0 R /Contents 20 0 R /Resources 21 0 R >>");
  file.object(101, "<< /Type /Page /Parent 2 0 R /Contents 20 0 R /Resources 21 0 R " + secondPageExtra + ">>");
  return file.classic("/Root 1 0 R");
}

// A range of fixed page-space boxes; counts its releases.
class BoxesRange final : public dpdoc::RangeInfo {
 public:
  BoxesRange(std::vector<std::array<double, 4>> boxes, int* releases)
      : m_boxes(std::move(boxes)), m_releases(releases) {}
  void release() override {
    ++*m_releases;
    delete this;
  }
  bool startsBeforeThisScreen() override { return false; }
  bool endsBeforeThisScreen() override { return false; }
  bool startsAfterThisScreen() override { return false; }
  bool endsAfterThisScreen() override { return false; }
  int getBoxCount() override { return static_cast<int>(m_boxes.size()); }
  bool getBox(int index, int flags, double* box) override {
    EXPECT_NE(flags, 0) << "the focus asks for page space";
    for (int k = 0; k < 4; ++k) box[k] = m_boxes[static_cast<size_t>(index)][static_cast<size_t>(k)];
    return true;
  }
  bool getBoxMatrix(int, double*) override { return false; }
  void queryBox(int, int*) override {}

 private:
  ~BoxesRange() override = default;
  std::vector<std::array<double, 4>> m_boxes;
  int* m_releases;
};

// A surface of any pixel layout.
class LayoutSurface final : public dpdoc::Surface {
 public:
  LayoutSurface(int layout, int width, int height)
      : m_layout(layout),
        m_width(width),
        m_pixels(static_cast<size_t>(width) * height * dpdoc::pixelLayoutBytes(layout), 0) {}
  int getSurfaceKind() override { return 0; }
  int getPixelLayout() override { return m_layout; }
  const uint8_t* getGammaTable() override { return nullptr; }
  const void* getPalette() override { return nullptr; }
  int getPaletteSize() override { return 0; }
  uint8_t* lockPixels(int x, int y, int, int, int* stride) override {
    *stride = m_width * dpdoc::pixelLayoutBytes(m_layout);
    return m_pixels.data() + static_cast<size_t>(y) * *stride +
           static_cast<size_t>(x) * dpdoc::pixelLayoutBytes(m_layout);
  }
  void unlockPixels(uintptr_t, uintptr_t) override {}
  // The byte of channel `name` ('R', 'G', 'B' or 'L') at (x, y).
  [[nodiscard]] int channel(int x, int y, char name) const {
    const std::string channels = dpdoc::pixelLayoutChannels(m_layout);
    const size_t bytes = static_cast<size_t>(dpdoc::pixelLayoutBytes(m_layout));
    return m_pixels[(static_cast<size_t>(y) * m_width + x) * bytes + channels.find(name)];
  }

 private:
  int m_layout;
  int m_width;
  std::vector<uint8_t> m_pixels;
};

class RendererHighlightsTest : public ::testing::Test {
 protected:
  RendererHighlightsTest() : opened(twoPageFile()) {
    renderer.reset(static_cast<PDFRenderer*>(opened.document->createRenderer(&client)));
    // Page space maps to the view as (x, 792 - y).
    renderer->setNavigationMatrix(dpdoc::Matrix{});
    renderer->getNavigationMatrix(&navigation);
  }

  // The ends of "Hello" on `page`, which becomes current meanwhile.
  std::pair<Held<dpdoc::Location>, Held<dpdoc::Location>> hello(int32_t page) {
    const int32_t shown = renderer->view().currentPage();
    while (renderer->view().currentPage() < page) renderer->nextScreen();
    dpdoc::Location* start = nullptr;
    dpdoc::Location* end = nullptr;
    EXPECT_EQ(renderer->getWordBoundary(120, kPageHeight - 708, 2, &start, &end), 1);
    while (renderer->view().currentPage() > shown) renderer->previousScreen();
    return {Held<dpdoc::Location>(start), Held<dpdoc::Location>(end)};
  }

  // The view box of "Hello" on the current page.
  std::array<double, 4> helloBox() {
    auto word = hello(renderer->view().currentPage());
    Held<dpdoc::RangeInfo> range(renderer->getRangeInfo(word.first.get(), word.second.get()));
    std::array<double, 4> box{};
    EXPECT_TRUE(range != nullptr && range->getBox(0, 0, box.data()));
    return box;
  }

  quorrin::pdf::text::testing::StandardFontFiles fonts;
  OpenedDocument opened;
  RecordingRendererClient client;
  Held<PDFRenderer> renderer;
  dpdoc::Matrix navigation;
};

TEST_F(RendererHighlightsTest, HitTestSeesTheSelectionAndUserHighlightsOnly) {
  const std::array<double, 4> box = helloBox();
  ASSERT_LT(box[0], box[2]);
  const int x0 = static_cast<int>(box[0]);
  const int y0 = static_cast<int>(box[1]);
  const int right = static_cast<int>(box[2]);
  const int bottom = static_cast<int>(box[3]);
  struct Rect {
    const char* what;
    int x0, y0, x1, y1;
    bool meets;
  };
  const Rect rects[] = {{"over the word", x0 + 2, y0 + 2, x0 + 6, y0 + 6, true},
                        {"touching its right edge", right, y0, right + 10, bottom, true},
                        {"right of it", right + 3, y0, right + 20, bottom, false},
                        {"above it", x0, y0 - 30, right, y0 - 3, false}};
  auto hits = [&](const Rect& r, int page) {
    return renderer->hitTestHighlights(navigation, r.x0, r.y0, r.x1, r.y1, page);
  };

  auto word = hello(0);
  ASSERT_EQ(renderer->addHighlight(3, word.first.get(), word.second.get()), 0);
  EXPECT_EQ(hits(rects[0], -1), 0) << "search hits are not hit-tested";
  for (const int type : {1, 2}) {
    SCOPED_TRACE(type);
    if (type == 1) {
      ASSERT_EQ(renderer->addHighlight(1, word.first.get(), word.second.get()), 0);
    } else {
      renderer->removeAllHighlights(1);
      renderer->highlights().setSelection(0, box[0] + 1, (box[1] + box[3]) / 2);
      renderer->highlights().updateSelection(0, box[2] - 1, (box[1] + box[3]) / 2);
      ASSERT_EQ(renderer->getHighlightCount(2), 1);
    }
    for (const Rect& r : rects) EXPECT_EQ(hits(r, -1), r.meets ? 1 : 0) << r.what;
  }
  renderer->removeAllHighlights(2);

  // A highlight of page 1 is not on the pages page 0 shows; seen from
  // page 1 it is.
  auto second = hello(1);
  ASSERT_EQ(renderer->addHighlight(1, second.first.get(), second.second.get()), 0);
  EXPECT_EQ(hits(rects[0], -1), 0);
  EXPECT_EQ(hits(rects[0], 1), 1);
  EXPECT_TRUE(client.errors.empty());

  // A matrix the renderer refuses, and a view matrix that flattens every
  // box (reported), find nothing.
  EXPECT_EQ(renderer->hitTestHighlights(dpdoc::Matrix{0, 0, 0, 0, 0, 0}, 0, 0, 612, 792, 1), 0);
  client.errors.clear();
  renderer->setViewMatrix(dpdoc::Matrix{0, 0, 0, 0, 0, 0});
  EXPECT_EQ(hits(rects[0], 1), 0);
  ASSERT_FALSE(client.errors.empty());
  EXPECT_EQ(client.errors.front().substr(0, 21), "W_PDF_INTERNAL_ERROR ");
  EXPECT_NE(client.errors.front().find("PDFRenderer::highlightRange"), std::string::npos);
}

TEST_F(RendererHighlightsTest, FocusHighlightPaintsTheUnionOfItsBoxesClipped) {
  int releases = 0;
  // Two boxes overlapping on one line, one left of the page, one across
  // the paint rectangle's right edge (page space).
  renderer->highlights().setHighlightRange(
      0, new BoxesRange({{100, 100, 200, 150}, {150, 100, 250, 150}, {-60, 300, -10, 340}, {350, 500, 450, 600}},
                        &releases));
  const int repaintsAfterSet = client.repaints;
  EXPECT_GT(repaintsAfterSet, 0);
  PixelSurface surface(612, 792);
  renderer->paint(0, 0, 400, 792, &surface);
  struct Probe {
    const char* what;
    int x, y;
    int red;
  };
  const Probe probes[] = {
      {"first box alone", 120, 667, 0x80},        {"overlap, darkened once", 175, 667, 0x80},
      {"second box alone", 230, 667, 0x80},       {"between the lines", 175, 600, 0xFF},
      {"the clipped box inside", 390, 242, 0x80}, {"the clipped box outside the paint", 420, 242, 0x00}};
  for (const Probe& p : probes) EXPECT_EQ(surface.rgb(p.x, p.y)[0], p.red) << p.what;
  EXPECT_TRUE(client.errors.empty());

  // Another page's focus paints nothing here; replacing the focus releases
  // the old one and repaints its boxes; the focus handed again is kept.
  auto* other = new BoxesRange({{100, 100, 200, 150}}, &releases);
  renderer->highlights().setHighlightRange(1, other);
  EXPECT_EQ(releases, 1);
  renderer->highlights().setHighlightRange(1, other);
  EXPECT_EQ(releases, 1);
  EXPECT_GT(client.repaints, repaintsAfterSet);
  PixelSurface cleared(612, 792);
  renderer->paint(0, 0, 612, 792, &cleared);
  EXPECT_TRUE(cleared.white(175, 667));
  renderer->highlights().setHighlightRange(0, nullptr);
  EXPECT_EQ(releases, 2);
}

// The focus handed in again stays held once: each hand-in brings no
// reference, the range keeps painting on the page it was last handed with,
// and it goes exactly once, with the renderer.
TEST_F(RendererHighlightsTest, FocusHandedAgainStaysHeldOnce) {
  int releases = 0;
  auto* focus = new BoxesRange({{100, 100, 200, 150}}, &releases);
  for (const int32_t page : {1, 1, 0}) {
    renderer->highlights().setHighlightRange(page, focus);
    EXPECT_EQ(releases, 0) << "handed with page " << page;
  }
  PixelSurface surface(612, 792);
  renderer->paint(0, 0, 612, 792, &surface);
  EXPECT_EQ(surface.rgb(150, 667)[0], 0x80);
  EXPECT_TRUE(client.errors.empty());
  renderer.reset();
  EXPECT_EQ(releases, 1);
}

TEST_F(RendererHighlightsTest, HighlightColourIsExactInEveryPixelLayout) {
  const std::array<double, 4> box = helloBox();
  // A point of paper inside the word's box: between the word's top and the
  // letters' tops of "ello" (x-height), right of the "H".
  PixelSurface plain(612, 792);
  renderer->paint(0, 0, 612, 792, &plain);
  int px = -1;
  int py = -1;
  for (int y = static_cast<int>(box[1]) + 1; y < static_cast<int>(box[3]) - 1 && px < 0; ++y) {
    for (int x = static_cast<int>(box[0]) + 1; x < static_cast<int>(box[2]) - 1 && px < 0; ++x) {
      if (plain.white(x, y) && plain.rgb(x, y)[2] == 0xFF) px = x, py = y;
    }
  }
  ASSERT_GE(px, 0);
  auto word = hello(0);
  ASSERT_EQ(renderer->addHighlight(1, word.first.get(), word.second.get()), 0);
  const int gray = (0xCB * 77 + 0xCB * 150 + 0xF9 * 29) >> 8;
  for (const int layout : {dpdoc::kPixelRGB, dpdoc::kPixelBGR, dpdoc::kPixelARGB, dpdoc::kPixelABGR, dpdoc::kPixelRGBA,
                           dpdoc::kPixelBGRA, dpdoc::kPixelXRGB, dpdoc::kPixelXBGR, dpdoc::kPixelRGBX,
                           dpdoc::kPixelBGRX, dpdoc::kPixelL, dpdoc::kPixelLA, dpdoc::kPixelAL}) {
    SCOPED_TRACE(dpdoc::pixelLayoutChannels(layout));
    LayoutSurface surface(layout, 612, 792);
    renderer->paint(0, 0, 612, 792, &surface);
    if (std::string(dpdoc::pixelLayoutChannels(layout)).find('L') != std::string::npos) {
      EXPECT_EQ(surface.channel(px, py, 'L'), gray);
      continue;
    }
    EXPECT_EQ(surface.channel(px, py, 'R'), 0xCB);
    EXPECT_EQ(surface.channel(px, py, 'G'), 0xCB);
    EXPECT_EQ(surface.channel(px, py, 'B'), 0xF9);
  }
}

// A selection whose old boxes cannot be found again (its end lies on a
// page that cannot be read, rotated by 45 degrees) makes each selection
// step fail, reported;
// the selection's ends are released however the step ends (the leak check
// of the sanitizer build sees a location kept by mistake).
TEST(RendererSelectionTest, FailedStepsKeepNoLocation) {
  quorrin::pdf::text::testing::StandardFontFiles fonts;
  OpenedDocument opened(twoPageFile("/Rotate 45"));
  RecordingRendererClient client;
  Held<PDFRenderer> renderer(static_cast<PDFRenderer*>(opened.document->createRenderer(&client)));
  // Both pages on the screen.
  renderer->setPagingMode(PDFRenderer::kScrollMode);
  renderer->setViewport(612, 2000, 0);
  const double helloY = kPageHeight - 708;
  renderer->highlights().setSelection(0, 110, helloY);
  ASSERT_EQ(renderer->getHighlightCount(2), 1);
  LocationFields secondPage;
  secondPage.page = 1;
  Held<PDFLocation> pageStart(PDFLocation::create(opened.pdf(), secondPage));
  // The end moves to page 1; repainting it there fails.
  EXPECT_EQ(renderer->updateTextSelection(pageStart.get(), 0), -1);
  ASSERT_EQ(renderer->getHighlightCount(2), 1);
  const std::vector<std::string> before = opened.listed();
  ASSERT_FALSE(before.empty());
  EXPECT_NE(before.back().find("PDFRenderer::updateTextSelection"), std::string::npos) << before.back();
  // A new selection and a drag from it both fail on the old selection's
  // repaint, after their hits were made.
  renderer->highlights().setSelection(0, 110, helloY);
  const std::vector<std::string> afterSet = opened.listed();
  ASSERT_GT(afterSet.size(), before.size());
  EXPECT_NE(afterSet.back().find("PDFRenderer::setSelection"), std::string::npos) << afterSet.back();
  renderer->highlights().updateSelection(0, 160, helloY);
  const std::vector<std::string> afterUpdate = opened.listed();
  ASSERT_GT(afterUpdate.size(), afterSet.size());
  EXPECT_NE(afterUpdate.back().find("PDFRenderer::updateSelection"), std::string::npos) << afterUpdate.back();
  // The failed drag ended the selection's editing: without ends no
  // location can be moved.
  EXPECT_EQ(renderer->updateTextSelection(pageStart.get(), 0), -1);
}

}  // namespace
}  // namespace empdf::testing
