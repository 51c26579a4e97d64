/*
 * Checks the renderer that an image document makes, over pictures built in memory or read from the
 * test data. A View joins the document to a client that supplies its stream and records its
 * states, and the renderer to a client that counts repaint requests. The tests call the renderer,
 * then compare its answers and those two records. The deferred tests pass a stream capability to
 * the View, and there the measuring or painting call is what brings the decode about.
 */
#include "render/image_renderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "decode_test_support.h"
#include "document_test_support.h"
#include "render/image_document.h"
#include "runtime/app_context.h"

namespace image {
namespace {

using imagetest::ChunkStream;
using imagetest::CountingRendererClient;
using imagetest::RecordingDocumentClient;

// These objects are given back through release(), not delete, so both smart pointers need this.
// The two overloads let one type serve documents and renderers.
struct Deleter {
  void operator()(dpdoc::Document* document) const { document->release(); }
  void operator()(dpdoc::Renderer* renderer) const { renderer->release(); }
};

// A document over `bytes` and a renderer of it.
struct View {
  // Members are destroyed in reverse order: the renderer goes first, then the document, and the
  // clients both were given pointers to go last. Keep the clients declared ahead of them.
  RecordingDocumentClient documentClient;
  CountingRendererClient rendererClient;
  std::unique_ptr<ImageDocument, Deleter> document;
  std::unique_ptr<dpdoc::Renderer, Deleter> renderer;

  explicit View(std::vector<uint8_t> bytes, uint32_t capabilities = 0, const char* mimeType = "image/bmp",
                size_t chunk = 0, ChunkStream::Ending ending = ChunkStream::Ending::kFinal) {
    // Captured by copy, because the closure outlives the constructor's arguments. Each call makes
    // a new stream over the same bytes, so a repeated read would succeed and has to be noticed
    // through the recorded states.
    documentClient.makeStream = [=] { return new ChunkStream(bytes, chunk, capabilities, ending); };
    document.reset(new ImageDocument(&documentClient, dp::String(mimeType), quorrin::defaultAppContext()));
    document->setURL(dp::String("file:///p.bmp"));
    renderer.reset(document->createRenderer(&rendererClient));
  }
};

// Takes over the location and releases it after reading the position. Null becomes -1, which stays
// distinct from position 0, the start of the picture.
double positionOf(dpdoc::Location* location) {
  if (!location) return -1;
  const double position = location->getPagePosition();
  location->release();
  return position;
}

TEST(ImageRendererTest, NaturalSizeMatricesAndViewport) {
  View view(imagetest::makeSolidBmp(640, 480, 1, 2, 3));
  dpdoc::Matrix matrix;
  // A value the identity does not have, so the check fails if the getter leaves the matrix
  // untouched.
  matrix.a = 5;
  view.renderer->getNavigationMatrix(&matrix);
  EXPECT_EQ(matrix.a, 1);
  EXPECT_EQ(matrix.d, 1);
  EXPECT_EQ(matrix.e, 0);
  dpdoc::Rectangle size;
  EXPECT_EQ(view.renderer->getNaturalSize(&size, 0), 1);
  EXPECT_EQ(size.x1, 640);
  EXPECT_EQ(size.y1, 480);
  EXPECT_EQ(size.x0, 0);

  view.renderer->setViewport(300, 381, 0);  // the starting viewport
  EXPECT_EQ(view.rendererClient.wholeViewRepaints, 0);
  // Only a change asks for a repaint: the first call differs from the starting viewport, the
  // second repeats it, so the count is 1 and not 2.
  view.renderer->setViewport(800, 600, 0);
  view.renderer->setViewport(800, 600, 0);
  EXPECT_EQ(view.rendererClient.wholeViewRepaints, 1);

  dpdoc::Matrix scaled;
  scaled.a = 2;
  view.renderer->setNavigationMatrix(scaled);
  EXPECT_EQ(view.rendererClient.wholeViewRepaints, 2);
  // Floats near 2 lie about 2.4e-7 apart, so adding 1e-12 rounds back to 2 and the count stays at
  // 2.
  scaled.a = 2 + 1e-12;  // the same float
  view.renderer->setNavigationMatrix(scaled);
  view.renderer->setViewMatrix(dpdoc::Matrix());  // the identity it has
  EXPECT_EQ(view.rendererClient.wholeViewRepaints, 2);
  view.renderer->setViewMatrix(scaled);
  EXPECT_EQ(view.rendererClient.wholeViewRepaints, 3);
  // The matrix is held, and answered, at float precision.
  scaled.e = 0.1;
  view.renderer->setNavigationMatrix(scaled);
  view.renderer->getNavigationMatrix(&matrix);
  EXPECT_EQ(matrix.a, 2);
  // The double 0.1 and the float 0.1f widened to double differ, so comparing with plain 0.1 would
  // fail here.
  EXPECT_EQ(matrix.e, static_cast<double>(0.1f));
  EXPECT_EQ(view.rendererClient.wholeViewRepaints, 4);
}

TEST(ImageRendererTest, HitTest) {
  View view(imagetest::makeSolidBmp(640, 480, 1, 2, 3));
  struct Case {
    double x, y;
    bool hit;
  };
  // The picture covers 0 up to but not including 640 across, and 0 up to but not including 480
  // down. The near edges hit and the far edges miss.
  for (const Case& c : {Case{639.5, 10, true}, Case{640, 10, false}, Case{-0.5, 10, false}, Case{0, 0, true},
                        Case{10, 479.9, true}, Case{10, 480, false}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(positionOf(view.renderer->hitTest(c.x, c.y, 6)), c.hit ? 0.0 : -1.0);
  }
  // Through a scaled and shifted view: the navigation matrix applies first.
  dpdoc::Matrix half;
  // x maps to 0.5 * x + 100, so the picture spans 100 to 420 in the view. Going back, 419 gives
  // 638, a hit, while 421 gives 642 and 99 gives -2, both misses.
  half.a = 0.5, half.d = 0.5, half.e = 100;
  view.renderer->setNavigationMatrix(half);
  EXPECT_EQ(positionOf(view.renderer->hitTest(419, 5, 6)), 0.0);
  EXPECT_EQ(positionOf(view.renderer->hitTest(421, 5, 6)), -1.0);
  EXPECT_EQ(positionOf(view.renderer->hitTest(99, 5, 6)), -1.0);
  // A singular matrix hits nothing.
  view.renderer->setNavigationMatrix(dpdoc::Matrix{0, 0, 0, 0, 0, 0});
  // With all six entries zero there is no inverse to take the point back to the picture.
  EXPECT_EQ(positionOf(view.renderer->hitTest(1, 1, 6)), -1.0);
}

TEST(ImageRendererTest, APictureThatDidNotDecode) {
  View view({'B', 'M', 1, 2, 3});
  dpdoc::Rectangle size;
  // Set beforehand to show that a failed decode still writes an empty rectangle; the call answers
  // 1 as it does for a good picture.
  size.x1 = 7;
  EXPECT_EQ(view.renderer->getNaturalSize(&size, 0), 1);
  EXPECT_EQ(size.x1, 0);
  EXPECT_EQ(size.y1, 0);
  EXPECT_EQ(view.renderer->hitTest(0, 0, 6), nullptr);
}

TEST(ImageRendererTest, DeferredDocumentsDecodeOnceAndKeepThePicture) {
  View view(imagetest::makeSolidBmp(5, 4, 1, 2, 3), dpio::kStreamCapabilityBasic);
  dpdoc::Rectangle size;
  view.renderer->getNaturalSize(&size, 0);
  EXPECT_EQ(size.x1, 5);
  EXPECT_EQ(size.y1, 4);
  EXPECT_FALSE(view.document->decodedImage().isNull());
  view.document->loadDeferredBytes();  // the kept picture: no second read
  // State 1 is followed by 2 for a picture that decoded. Another read would add entries to this
  // list.
  EXPECT_EQ(view.documentClient.states, (std::vector<int>{1, 2}));
}

TEST(ImageRendererTest, ADeferredJpegIsMeasuredByItsHeaderAndDecodedWhenPainted) {
  const std::vector<uint8_t> whole = imagetest::readFile(std::string(BOOKENGINE_TEST_DATA) + "/render/gray8x8.jpg");
  ASSERT_FALSE(whole.empty());
  // A quantization table numbered past the four there are, ahead of the end
  // marker: the header is sound, the decode fails at its end.
  std::vector<uint8_t> badEnd = whole;
  // Inserted ahead of the last two bytes, the end marker. The length 3 counts its own two bytes
  // and the one that holds the table number, 5, where 0 to 3 are valid.
  badEnd.insert(badEnd.end() - 2, {0xFF, 0xDB, 0x00, 0x03, 0x05});
  using Ending = ChunkStream::Ending;
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    size_t chunk;
    Ending ending;
    int side;       // the measured width and height
    bool byHeader;  // measured without decoding, decoded when painted
    // Whether painting ends with a picture; it also picks the last state, 2 for success or 3 for
    // failure.
    bool decodes;
    // Painting adds one more error only where the header gave the size and the decode then fails:
    // "failing at its end" goes from 0 to 1, while "cut" stays at 1.
    size_t errorsMeasured;  // in the error list once measured
  };
  const Case cases[] = {
      {"whole", whole, 0, Ending::kFinal, 8, true, true, 0},
      {"in pieces", whole, 3, Ending::kFinal, 8, true, true, 0},
      {"failing at its end", badEnd, 0, Ending::kFinal, 8, true, false, 0},
      // Decoded to be measured, as ever.
      {"cut", std::vector<uint8_t>(whole.begin(), whole.end() - 2), 0, Ending::kFinal, 0, false, false, 1},
      {"whose stream fails after its bytes", whole, 0, Ending::kError, 8, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View view(c.file, dpio::kStreamCapabilityBasic, "image/jpeg", c.chunk, c.ending);
    dpdoc::Rectangle size;
    view.renderer->getNaturalSize(&size, 0);
    EXPECT_EQ(size.x1, c.side);
    EXPECT_EQ(size.y1, c.side);
    const std::vector<int> decoded{1, c.decodes ? 2 : 3};
    // A size taken from the header leaves the list at its first state; the other cases have
    // already run to their final state here.
    EXPECT_EQ(view.documentClient.states, c.byHeader ? std::vector<int>{1} : decoded);
    EXPECT_EQ(view.document->decodedImage().isNull(), c.byHeader || !c.decodes);
    EXPECT_EQ(imagetest::errorsOf(view.document.get()).size(), c.errorsMeasured);
    // Painting is what makes the postponed decode happen, so the checks below are for the state
    // after it.
    view.renderer->paint(0, 0, 8, 8, nullptr);
    EXPECT_EQ(!view.document->decodedImage().isNull(), c.decodes);
    // Read once: what the measure read is decoded when painted.
    EXPECT_EQ(view.documentClient.states, decoded);
    // A failure the measure did not meet shows when painted.
    EXPECT_EQ(imagetest::errorsOf(view.document.get()).size(), c.errorsMeasured + (c.byHeader && !c.decodes));
  }
}

TEST(ImageRendererTest, NeutralAnswers) {
  View view(imagetest::makeSolidBmp(2, 2, 1, 2, 3));
  dpdoc::Renderer& r = *view.renderer;
  EXPECT_EQ(r.addHighlight(1, nullptr, nullptr), -1);
  EXPECT_TRUE(r.isAtBeginning());
  EXPECT_TRUE(r.isAtEnd());
  EXPECT_FALSE(r.nextScreen());
  EXPECT_EQ(r.getLinkCount(), 0);
  EXPECT_EQ(r.getPagingMode(), 0);
  // Filled with 5 so that the zeros below must have been written by the call.
  int32_t range[2] = {5, 5};
  EXPECT_TRUE(r.getScreenPageRange(range));
  EXPECT_EQ(range[0], 0);
  EXPECT_EQ(range[1], 0);
  // The end of the only page stays just short of 1.
  EXPECT_EQ(positionOf(r.getScreenEnd()), 0.999);
  EXPECT_EQ(positionOf(r.getCurrentLocation()), 0.0);
  // Acceptance goes by the exact code, not a range: 17 passes while its neighbours 16 and 18 do
  // not, and 34 passes while 33 does not.
  for (int layout : {0, 1, 2, 17, 34}) EXPECT_TRUE(r.acceptsEvent(layout)) << layout;
  for (int layout : {16, 18, 32, 33, 257, 513}) EXPECT_FALSE(r.acceptsEvent(layout)) << layout;
}

}  // namespace
}  // namespace image
