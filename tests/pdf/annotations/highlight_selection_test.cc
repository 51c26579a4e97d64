// A highlight made from the renderer's text selection: the selection's
// boxes become the quadrilaterals of a new highlight, which is saved and
// shown by mutool over the selected words, and read back by this engine.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../document/document_test_support.h"
#include "../text/corpus_pages.h"
#include "foundation/dict.h"
#include "foundation/vector.h"
#include "pdf/annotations/annotation_manager.h"
#include "pdf/annotations/pdf_annot.h"
#include "pdf/document/document_saver.h"
#include "pdf/document/pdf_location.h"
#include "pdf/document/pdf_renderer.h"
#include "pdf/store/store.h"

namespace empdf::testing {
namespace {

using quorrin::pdf::text::testing::pdftotextWords;
using quorrin::pdf::text::testing::Word;

// Words are picked by their index on page 1 of this file, so another file or edition would move
// the selection.
constexpr char kFile[] = BOOKENGINE_CORPUS_DIR "/pdf/font-type1-pdflatex-4-pages.pdf";
// In points. PDF y grows upwards and image rows grow downwards, so the pixel check subtracts y
// from this height; at 72 dpi one point is one pixel.
constexpr double kPageHeight = 841.89;

uft::Value floatVector(const std::vector<float>& values) {
  uft::Value vector = uft::Vector::create(0, static_cast<uint32_t>(values.size()));
  for (float v : values) uft::Vector::append(vector, uft::Value::fromFloat(v));
  return vector;
}

// The pixels (72 dpi, RGB) of a PPM file.
std::vector<uint8_t> ppmPixels(const std::string& path, int& width) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  // Skips the single whitespace byte that ends the PPM header. If it stayed, each sample would sit
  // one place later and the blue offset used below would read green.
  in.get();
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  return rgb;
}

TEST(HighlightSelectionTest, TheSelectionsBoxesBecomeAHighlightOtherReadersShow) {
  if (testio::commandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "no pdftotext";
  const std::vector<Word> words = pdftotextWords(kFile, 1);
  // Words 10 and 25 are indexed below without another check.
  ASSERT_GT(words.size(), 30u);
  OpenedDocument doc(testio::readFile(kFile));
  ASSERT_TRUE(doc.loaded());
  RecordingRendererClient client;
  Held<PDFRenderer> renderer(static_cast<PDFRenderer*>(doc.document->createRenderer(&client)));
  // From the start of word 10 to the end of word 25, across lines.
  const Word& first = words[10];
  const Word& last = words[25];
  // Both ends are aimed inside their words, half a point from the side edge and 70% of the way
  // from y0 to y1: a word from y 100 to 110 is hit at 107.
  renderer->highlights().setSelection(0, first.x0 + 0.5, first.y0 * 0.3 + first.y1 * 0.7);
  renderer->highlights().updateSelection(0, last.x1 - 0.5, last.y0 * 0.3 + last.y1 * 0.7);
  dpdoc::Location* start = nullptr;
  dpdoc::Location* end = nullptr;
  ASSERT_TRUE(renderer->getHighlight(2, 0, &start, &end));
  Held<dpdoc::Location> heldStart(start), heldEnd(end);
  const std::vector<quorrin::FloatRect> boxes =
      renderer->rangeBoxesOnPage(static_cast<PDFLocation*>(start), static_cast<PDFLocation*>(end), 0);
  // The selection crosses a line break, so one box would mean that lines were merged or lost.
  ASSERT_GE(boxes.size(), 2u);

  // Quadrilaterals upper left, upper right, lower left, lower right.
  std::vector<float> quads;
  // The union starts from a real box, which the assertion above guarantees; starting from zeros
  // would stretch it to the page origin.
  quorrin::FloatRect all = boxes.front();
  for (const quorrin::FloatRect& b : boxes) {
    // Eight numbers per box: x 10 to 50 and y 20 to 30 gives 10 30 50 30 10 20 50 20.
    quads.insert(quads.end(), {b.x0, b.y1, b.x1, b.y1, b.x0, b.y0, b.x1, b.y0});
    all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
  }
  uft::Value request = uft::Dict::create(8);
  uft::Value rect = uft::Dict::create(4);
  putProperty(rect, kPropRectX0, uft::Value::fromFloat(all.x0));
  putProperty(rect, kPropRectY0, uft::Value::fromFloat(all.y0));
  putProperty(rect, kPropRectX1, uft::Value::fromFloat(all.x1));
  putProperty(rect, kPropRectY1, uft::Value::fromFloat(all.y1));
  putProperty(request, kPropSubtype, uft::Value::fromInt(kSubtypeHighlight));
  putProperty(request, kPropPage, uft::Value::fromInt(0));
  putProperty(request, kPropRect, rect);
  // Yellow has no blue, which is what the pixel check relies on.
  putProperty(request, kPropColor, floatVector({1, 1, 0}));
  putProperty(request, kPropQuadPoints, floatVector(quads));
  ASSERT_NE(annotationManager(*doc.pdf()).createPDFAnnot(request), nullptr);

  char folder[] = "/tmp/pdf_highlight_selectionXXXXXX";
  // mkdtemp writes the unique name over the X's, so folder has to be a writable array.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string saved = std::string(folder) + "/highlighted.pdf";
  saveDocumentCopyToPath(*doc.pdf()->store(), saved);
  EXPECT_EQ(testio::runCommand("qpdf --check '" + saved + "' >/dev/null 2>&1").status, 0);
  ASSERT_EQ(testio::runCommand("mutool draw -q -r 72 -o '" + std::string(folder) + "/page.ppm' '" + saved +
                               "' 1 2>/dev/null")
                .status,
            0);
  int width = 0;
  const std::vector<uint8_t> rgb = ppmPixels(std::string(folder) + "/page.ppm", width);
  // Inside the boxes the white paper turned yellow (the text stays dark):
  // little blue is left.
  int inside = 0, low = 0;
  for (const quorrin::FloatRect& b : boxes) {
    // A box from y 690 to 700 covers rows 142 to 149: the upper edge gives the first row, and the
    // margins keep partly covered edge pixels out.
    for (int y = static_cast<int>(kPageHeight - b.y1) + 1; y < static_cast<int>(kPageHeight - b.y0) - 1; ++y) {
      for (int x = static_cast<int>(b.x0) + 2; x < static_cast<int>(b.x1) - 2; ++x) {
        ++inside;
        // Offset 2 is the blue sample. Dark text counts as low too, so letters do not spoil the
        // share.
        low += rgb[(static_cast<size_t>(y) * width + x) * 3 + 2] < 100 ? 1 : 0;
      }
    }
  }
  // Keeps the division below from running on zero or a handful of pixels.
  ASSERT_GT(inside, 100);
  EXPECT_GT(low / double(inside), 0.95);

  OpenedDocument reopened(testio::readFile(saved));
  ASSERT_TRUE(reopened.loaded());
  const std::vector<PDFAnnot*> listed = annotationManager(*reopened.pdf()).annotationsOfPage(0);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]->getSubtye(), kSubtypeHighlight);
  EXPECT_EQ(listed[0]->dictionary().getArray("QuadPoints").count(), quads.size());
  // Setting the variable to any value, even an empty one, keeps the folder for inspection.
  if (std::getenv("BOOKENGINE_KEEP_PAGES") == nullptr) std::system(("rm -rf " + std::string(folder)).c_str());
}

}  // namespace
}  // namespace empdf::testing

#endif
