// The renderer's hit tests, words, highlights, selection and highlight
// painting on a corpus page, against pdftotext's word boxes (in page mode
// without zoom the view is pdftotext's frame).
#ifdef BOOKENGINE_CORPUS_DIR

#include <string>
#include <vector>

#include "../text/corpus_pages.h"
#include "document_test_support.h"
#include "pdf/document/pdf_location.h"
#include "pdf/document/pdf_renderer.h"

namespace empdf {
namespace {

using quorrin::pdf::text::testing::pdftotextWords;
using quorrin::pdf::text::testing::Word;
using testing::Held;
using testing::OpenedDocument;
using testing::PixelSurface;
using testing::RecordingRendererClient;
using testing::textOf;

constexpr char kFile[] = BOOKENGINE_CORPUS_DIR "/pdf/font-type1-pdflatex-4-pages.pdf";
constexpr double kPageHeight = 841.89;

double centreX(const Word& w) { return (w.x0 + w.x1) / 2; }
double centreY(const Word& w) { return w.y0 * 0.3 + w.y1 * 0.7; }

bool allLetters(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

class PDFRendererTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testio::commandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "no pdftotext";
    ASSERT_TRUE(doc.loaded());
    renderer.reset(static_cast<PDFRenderer*>(doc.document->createRenderer(&client)));
    words = pdftotextWords(kFile, 1);
    ASSERT_GT(words.size(), 20u);
  }

  // The word under the centre of pdftotext's word `i`.
  std::pair<Held<dpdoc::Location>, Held<dpdoc::Location>> wordAt(size_t i) {
    dpdoc::Location* start = nullptr;
    dpdoc::Location* end = nullptr;
    EXPECT_EQ(renderer->getWordBoundary(centreX(words[i]), centreY(words[i]), 2, &start, &end), 1);
    return {Held<dpdoc::Location>(start), Held<dpdoc::Location>(end)};
  }

  OpenedDocument doc{testio::readFile(kFile)};
  RecordingRendererClient client;
  Held<PDFRenderer> renderer;
  std::vector<Word> words;
};

TEST_F(PDFRendererTextTest, HitTestsAndWordsAgreeWithPdftotextBoxes) {
  int tested = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const Word& w = words[i];
    if (!allLetters(w.text)) continue;
    ++tested;
    EXPECT_EQ(renderer->hitTest(centreX(w), centreY(w), 0), nullptr);
    Held<dpdoc::Location> hit(renderer->hitTest(centreX(w), centreY(w), 2));
    ASSERT_NE(hit, nullptr) << w.text;
    EXPECT_EQ(static_cast<PDFLocation*>(hit.get())->fields().kind, LocationKind::kContent);
    auto [start, end] = wordAt(i);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(textOf(doc.document->getText(start.get(), end.get())), w.text);
    // Near the leading edge the hit stands before the word, near the
    // trailing edge after it.
    Held<dpdoc::Location> before(renderer->hitTest(w.x0 + 0.5, centreY(w), 2));
    Held<dpdoc::Location> after(renderer->hitTest(w.x1 - 0.5, centreY(w), 2));
    EXPECT_EQ(before->compare(start.get()), 0) << w.text;
    EXPECT_EQ(after->compare(end.get()), 0) << w.text;
  }
  EXPECT_GT(tested, 100);
  // The margin holds no character; the nearest is the first word's.
  EXPECT_EQ(renderer->hitTest(20, 20, 2), nullptr);
  Held<dpdoc::Location> nearest(renderer->hitTest(20, 20, 6));
  ASSERT_NE(nearest, nullptr);
  Held<dpdoc::Location> first(doc.document->getBeginning());
  EXPECT_EQ(textOf(doc.document->getText(first.get(), nearest.get())), "<null>");
  dpdoc::Location* start = nullptr;
  dpdoc::Location* end = nullptr;
  EXPECT_EQ(renderer->getWordBoundary(20, 20, 2, &start, &end), 0);
  ASSERT_EQ(renderer->getWordBoundary(20, 20, 6, &start, &end), 1);
  EXPECT_EQ(textOf(doc.document->getText(start, end)), "Hello");
  start->release();
  end->release();
}

TEST_F(PDFRendererTextTest, HighlightListsStayOrderedAndTheSelectionApart) {
  auto w1 = wordAt(1);
  auto w2 = wordAt(2);
  auto w3 = wordAt(3);
  EXPECT_EQ(renderer->addHighlight(1, w3.first.get(), w3.second.get()), 0);
  EXPECT_EQ(renderer->addHighlight(1, w1.first.get(), w1.second.get()), 0);
  EXPECT_EQ(renderer->addHighlight(1, w2.first.get(), w2.second.get()), 1);
  EXPECT_GT(client.repaints, 0);
  EXPECT_EQ(renderer->addHighlight(1, w1.first.get(), w1.first.get()), -1);
  EXPECT_EQ(renderer->addHighlight(1, w1.second.get(), w1.first.get()), -1);
  EXPECT_EQ(renderer->addHighlight(2, w1.first.get(), w1.second.get()), -1);
  EXPECT_EQ(renderer->addHighlight(1, w1.first.get(), nullptr), -1);
  ASSERT_EQ(renderer->getHighlightCount(1), 3);
  std::vector<std::string> order;
  for (int i = 0; i < 3; ++i) {
    dpdoc::Location* start = nullptr;
    dpdoc::Location* end = nullptr;
    ASSERT_TRUE(renderer->getHighlight(1, i, &start, &end));
    order.push_back(textOf(doc.document->getText(start, end)));
    start->release();
    end->release();
  }
  EXPECT_EQ(order, (std::vector<std::string>{words[1].text, words[2].text, words[3].text}));
  EXPECT_EQ(renderer->getHighlightColor(1, 0), 0xCBCBF9);
  EXPECT_EQ(renderer->getHighlightColor(1, 3), -1);
  renderer->setHighlightColor(1, 0, 0xFF0000);
  EXPECT_EQ(renderer->getHighlightColor(1, 0), 0xFF0000);

  // A drag backwards from word 6 to word 4 selects from 4 to 6 and leaves
  // the highlights alone; a tap then answers the highlight before the
  // selection.
  EXPECT_EQ(renderer->getHighlightCount(2), 0);
  renderer->highlights().setSelection(0, centreX(words[6]), centreY(words[6]));
  renderer->highlights().updateSelection(0, words[2].x0 + 0.5, centreY(words[2]));
  ASSERT_EQ(renderer->getHighlightCount(2), 1);
  EXPECT_EQ(renderer->getHighlightCount(1), 3);
  dpdoc::Location* start = nullptr;
  dpdoc::Location* end = nullptr;
  ASSERT_TRUE(renderer->getHighlight(2, 0, &start, &end));
  EXPECT_EQ(textOf(doc.document->getText(start, end)).substr(0, words[2].text.size()), words[2].text);
  start->release();
  end->release();
  int index = -1;
  const Word& third = words[3];
  EXPECT_EQ(renderer->highlights().highlightAt(0, centreX(third), kPageHeight - centreY(third), &index), 1);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(renderer->highlights().highlightAt(0, centreX(words[5]), kPageHeight - centreY(words[5]), &index), 2);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(renderer->highlights().highlightAt(0, 20, 20, &index), 0);
  renderer->removeHighlight(2, 7);
  EXPECT_EQ(renderer->getHighlightCount(2), 0);
  renderer->removeHighlight(1, 0);
  EXPECT_EQ(renderer->getHighlightCount(1), 2);
  renderer->removeAllHighlights(1);
  EXPECT_EQ(renderer->getHighlightCount(1), 0);
}

// The selection's ends move to locations while the start stays before the
// end; the user's highlights stay.
TEST_F(PDFRendererTextTest, TextSelectionEndsMoveToLocations) {
  auto [firstStart, firstEnd] = wordAt(0);
  auto [thirdStart, thirdEnd] = wordAt(2);
  ASSERT_EQ(renderer->addHighlight(1, thirdStart.get(), thirdEnd.get()), 0);
  // Without a selection there is no end to keep.
  EXPECT_EQ(renderer->updateTextSelection(thirdEnd.get(), 0), -1);
  renderer->highlights().setSelection(0, centreX(words[0]), centreY(words[0]));
  auto selected = [&] {
    dpdoc::Location* start = nullptr;
    dpdoc::Location* end = nullptr;
    EXPECT_TRUE(renderer->getHighlight(2, 0, &start, &end));
    Held<dpdoc::Location> a(start);
    Held<dpdoc::Location> b(end);
    return textOf(doc.document->getText(a.get(), b.get()));
  };
  EXPECT_EQ(renderer->updateTextSelection(thirdEnd.get(), 0), 0);
  EXPECT_EQ(selected().substr(selected().size() - words[2].text.size()), words[2].text);
  EXPECT_EQ(renderer->updateTextSelection(firstStart.get(), 1), 0);
  EXPECT_EQ(selected(), words[0].text + " " + words[1].text + " " + words[2].text);
  // A start after the end, an item location and another object are refused.
  EXPECT_EQ(renderer->updateTextSelection(thirdEnd.get(), 1), -1);
  Held<PDFLocation> item(PDFLocation::create(doc.pdf(), LocationFields{LocationKind::kItemStart, 0, 0, {}}));
  EXPECT_EQ(renderer->updateTextSelection(item.get(), 0), -1);
  EXPECT_EQ(renderer->updateTextSelection(nullptr, 0), -1);
  EXPECT_EQ(selected(), words[0].text + " " + words[1].text + " " + words[2].text);
  EXPECT_EQ(renderer->getHighlightCount(1), 1);
}

TEST_F(PDFRendererTextTest, RangeInfoAndPaintingCoverTheWord) {
  auto hello = wordAt(1);
  Held<dpdoc::RangeInfo> range(renderer->getRangeInfo(hello.first.get(), hello.second.get()));
  ASSERT_NE(range, nullptr);
  ASSERT_EQ(range->getBoxCount(), 1);
  double box[4] = {};
  ASSERT_TRUE(range->getBox(0, 0, box));
  const Word& w = words[1];
  EXPECT_NEAR(box[0], w.x0, 0.5);
  EXPECT_NEAR(box[2], w.x1, 0.5);
  EXPECT_LE(box[1], w.y1);
  EXPECT_FALSE(range->startsBeforeThisScreen());
  EXPECT_FALSE(range->endsAfterThisScreen());

  constexpr int kWidth = 300;
  constexpr int kHeight = 120;
  PixelSurface plain(kWidth, kHeight);
  renderer->paint(0, 0, kWidth, kHeight, &plain);
  ASSERT_EQ(renderer->addHighlight(3, hello.first.get(), hello.second.get()), 0);
  PixelSurface marked(kWidth, kHeight);
  renderer->paint(0, 0, kWidth, kHeight, &marked);
  int coloured = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4;
      const bool inside = x >= box[0] + 1 && x < box[2] - 1 && y >= box[1] + 1 && y < box[3] - 1;
      const bool outside = x < box[0] - 1 || x >= box[2] + 1 || y < box[1] - 1 || y >= box[3] + 1;
      if (outside) {
        ASSERT_EQ(marked.pixels()[at], plain.pixels()[at]) << x << "," << y;
      } else if (inside && plain.white(x, y)) {
        ++coloured;
        EXPECT_EQ(marked.pixels()[at], 0xCB);
        EXPECT_EQ(marked.pixels()[at + 1], 0xF9);
        EXPECT_EQ(marked.pixels()[at + 2], 0xCB);
      }
    }
  }
  EXPECT_GT(coloured, 50);
}

// Each kind of highlight in its default colour multiplies the page under
// it: the paper takes the colour and the text stays darker than the
// highlight, so that it can still be read.
TEST_F(PDFRendererTextTest, HighlightsMultiplyThePageInTheirDefaultColours) {
  auto hello = wordAt(1);
  const Word& w = words[1];
  Held<dpdoc::RangeInfo> range(renderer->getRangeInfo(hello.first.get(), hello.second.get()));
  double box[4] = {};
  ASSERT_TRUE(range != nullptr && range->getBox(0, 0, box));
  constexpr int kWidth = 300;
  constexpr int kHeight = 120;
  PixelSurface plain(kWidth, kHeight);
  renderer->paint(0, 0, kWidth, kHeight, &plain);
  struct Case {
    int type;
    int colour;
  };
  for (const Case c : {Case{1, 0xCBCBF9}, Case{3, 0xCBF9CB}, Case{2, 0x808080}}) {
    SCOPED_TRACE(c.type);
    if (c.type == 2) {
      // The selection, dragged over the word from its first to its last
      // character.
      renderer->highlights().setSelection(0, w.x0 + 0.5, centreY(w));
      renderer->highlights().updateSelection(0, w.x1 - 0.5, centreY(w));
    } else {
      ASSERT_EQ(renderer->addHighlight(c.type, hello.first.get(), hello.second.get()), 0);
    }
    EXPECT_EQ(renderer->getHighlightColor(c.type, 0), c.colour);
    PixelSurface marked(kWidth, kHeight);
    renderer->paint(0, 0, kWidth, kHeight, &marked);
    const int rgb[3] = {(c.colour >> 16) & 0xFF, (c.colour >> 8) & 0xFF, c.colour & 0xFF};
    int darkText = 0;
    for (int y = static_cast<int>(box[1]) + 1; y < static_cast<int>(box[3]) - 1; ++y) {
      for (int x = static_cast<int>(box[0]) + 1; x < static_cast<int>(box[2]) - 1; ++x) {
        const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4;
        bool below = true;
        for (int k = 0; k < 3; ++k) {
          ASSERT_EQ(marked.pixels()[at + k], (plain.pixels()[at + k] * rgb[k] + 127) / 255) << x << "," << y;
          below = below && marked.pixels()[at + k] < rgb[k] * 3 / 4;
        }
        darkText += below ? 1 : 0;
      }
    }
    EXPECT_GT(darkText, 20) << "text under the highlight stays darker than it";
    renderer->removeAllHighlights(c.type);
  }
}

TEST_F(PDFRendererTextTest, NavigatingToAHighlightShowsItsText) {
  // The last "language" of page 3 (index 2), far down the page: in the
  // view 300 high it shows only once the view has moved to it.
  Held<dpdoc::Location> beginning(doc.document->getBeginning());
  Held<dpdoc::Location> page3(doc.document->getLocationFromPagePosition(3));
  dpdoc::Range found;
  ASSERT_TRUE(doc.document->findText(page3.get(), beginning.get(), 2, dp::String("language"), &found));
  Held<dpdoc::Location> start(found.beginning);
  Held<dpdoc::Location> stop(found.end);
  ASSERT_EQ(static_cast<PDFLocation*>(start.get())->fields().page, 2);
  ASSERT_EQ(renderer->addHighlight(1, start.get(), stop.get()), 0);
  renderer->setViewport(400, 300, 0);
  renderer->navigateToHighlight(1, 0);
  EXPECT_EQ(renderer->view().currentPage(), 2);
  Held<dpdoc::RangeInfo> range(renderer->getRangeInfo(start.get(), stop.get()));
  ASSERT_EQ(range->getBoxCount(), 1);
  double box[4] = {};
  ASSERT_TRUE(range->getBox(0, 0, box));
  EXPECT_GE(box[0], 0);
  EXPECT_GE(box[1], 0);
  EXPECT_LE(box[2], 400);
  EXPECT_LE(box[3], 300);
}

// In the reflow mode each page is a run of screens: stepping forwards and
// back through the document visits the same screens, each ending where the
// next begins; a new font size keeps the text of the screen's top in view.
TEST_F(PDFRendererTextTest, ReflowScreensStepThroughTheDocumentBothWays) {
  renderer->setPagingMode(PDFRenderer::kReflowMode);
  renderer->setViewport(300, 400, 0);
  renderer->setFontSize(16);
  const auto position = [](dpdoc::Location* location) {
    const Held<dpdoc::Location> held(location);
    return held ? held->getPagePosition() : -1.0;
  };
  std::vector<double> beginnings;
  double lastEnd = 0;
  do {
    const double begin = position(renderer->getScreenBeginning());
    const double end = position(renderer->getScreenEnd());
    ASSERT_LT(begin, end);
    // A screen begins where the one before ended, or at its page's start.
    if (!beginnings.empty()) {
      EXPECT_TRUE(begin == lastEnd || begin == static_cast<int>(begin)) << begin << " after " << lastEnd;
      EXPECT_GT(begin, beginnings.back());
    }
    beginnings.push_back(begin);
    lastEnd = end;
  } while (renderer->nextScreen());
  EXPECT_TRUE(renderer->isAtEnd());
  EXPECT_EQ(renderer->view().currentPage(), 3);
  EXPECT_GT(beginnings.size(), 8u);
  std::vector<double> backwards{position(renderer->getScreenBeginning())};
  while (renderer->previousScreen()) backwards.insert(backwards.begin(), position(renderer->getScreenBeginning()));
  EXPECT_EQ(backwards, beginnings);
  EXPECT_TRUE(renderer->isAtBeginning());

  for (size_t i = 0; i < beginnings.size() / 2; ++i) ASSERT_TRUE(renderer->nextScreen());
  const double top = position(renderer->getScreenBeginning());
  // The current location is the screen's beginning: going there again
  // shows the same screen.
  EXPECT_EQ(position(renderer->getCurrentLocation()), top);
  const Held<dpdoc::Location> here(renderer->getCurrentLocation());
  ASSERT_TRUE(renderer->previousScreen());
  renderer->navigateToLocation(here.get());
  EXPECT_EQ(position(renderer->getScreenBeginning()), top);
  renderer->setFontSize(24);
  EXPECT_LE(position(renderer->getScreenBeginning()), top);
  EXPECT_GT(position(renderer->getScreenEnd()), top);
  EXPECT_TRUE(client.errors.empty());
}

}  // namespace
}  // namespace empdf

#endif  // BOOKENGINE_CORPUS_DIR
