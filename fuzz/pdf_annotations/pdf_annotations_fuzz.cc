// Reads arbitrary bytes as the annotation dictionaries of a page (pieces
// split at "\n%%annot\n", objects 4 to 7 of the page's "Annots"; object 8 is
// a small form they may name as an appearance) and does what a reader does
// with them: lists them, reads every property, hit-tests, edits colour, ink,
// quadrilaterals and rectangle (regenerating appearances), replies, deletes,
// creates a highlight, paints the page's annotations and saves the changes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "../../tests/platform/memory_document_client.h"
#include "../pdf/pdf_fuzz_support.h"
#include "../pdf_paint/fuzz_page.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "pdf/annotations/annotation_manager.h"
#include "pdf/annotations/pdf_annot.h"
#include "pdf/document/document_saver.h"
#include "pdf/document/pdf_document.h"
#include "pdf/paint/annotation_painter.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/store/store.h"

namespace {

using quorrin::pdf::fuzz::streamObject;
// A separator needs its line breaks on both sides, so "%%annot" inside a longer line does not
// split a dictionary.
constexpr std::string_view kMark = "\n%%annot\n";
constexpr int kPieces = 4;

// The piece count, the four references in Annots and the form's number 8 depend on each other:
// with another kPieces the form would move to a different object number. Whatever is left of the
// input after the fourth piece is dropped.
std::string pageFile(std::string_view input) {
  std::vector<std::string> objects;
  for (int i = 0; i < kPieces; ++i) {
    const auto [piece, rest] = quorrin::pdf::fuzz::splitAtMark(input, kMark);
    // An empty piece still takes up an object, as an empty dictionary, so the objects after it
    // keep their numbers.
    objects.emplace_back(piece.empty() ? "<< >>" : std::string(piece));
    input = rest;
  }
  objects.push_back(streamObject("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 5 5 re f"));
  return quorrin::pdf::fuzz::onePageFile("/MediaBox [0 0 64 64] /Annots [4 0 R 5 0 R 6 0 R 7 0 R]", objects);
}

uft::Value floats(std::initializer_list<float> values) {
  uft::Value vector = uft::Vector::create(0, static_cast<uint32_t>(values.size()));
  for (float v : values) uft::Vector::append(vector, uft::Value::fromFloat(v));
  return vector;
}

// Each call builds a separate dictionary. One serves as the changes to the existing annotations,
// another gains a subtype and a page and becomes the new highlight.
uft::Value edits() {
  uft::Value properties = uft::Dict::create(8);
  empdf::putProperty(properties, empdf::kPropColor, floats({0.2f, 0.4f, 0.6f}));
  // One quadrilateral as four x, y corners: (1,20), (30,20), (1,10), (30,10). It lies within the
  // rectangle set below, x 1 to 30 and y 2 to 40.
  empdf::putProperty(properties, empdf::kPropQuadPoints, floats({1, 20, 30, 20, 1, 10, 30, 10}));
  uft::Value strokes = uft::Vector::create(0, 2);
  uft::Vector::append(strokes, floats({1, 1, 5, 9, 9, 9, 20, 3}));
  // A stroke of a single point, which has no segment to draw, beside the four-point one above.
  uft::Vector::append(strokes, floats({4, 4}));
  empdf::putProperty(properties, empdf::kPropInkList, strokes);
  uft::Value rect = uft::Dict::create(4);
  empdf::putProperty(rect, empdf::kPropRectX0, uft::Value::fromFloat(1));
  empdf::putProperty(rect, empdf::kPropRectY0, uft::Value::fromFloat(2));
  empdf::putProperty(rect, empdf::kPropRectX1, uft::Value::fromFloat(30));
  empdf::putProperty(rect, empdf::kPropRectY1, uft::Value::fromFloat(40));
  empdf::putProperty(properties, empdf::kPropRect, rect);
  empdf::putProperty(properties, empdf::kPropModDate, uft::String::fromCString("2024-02-29T12:00:00Z"));
  empdf::putProperty(properties, empdf::kPropContents, uft::String::fromCString("fuzz"));
  return properties;
}

// An error raised while painting ends only the painting, so the steps after either call still run.
// The caches are local, so the second call reuses nothing from the first.
void paint(quorrin::pdf::store::Store& store) {
  using namespace quorrin::pdf::render;
  // 64 rows of 192 bytes, all white; the size has to agree with the row length and dimensions
  // given to the target below.
  std::vector<uint8_t> pixels(64 * 64 * 3, 255);
  quorrin::imaging::PageTarget target{pixels.data(), 64 * 3, 64, 64, 3, {0, 1, 2}, false};
  // Flips y, as PDF's y axis points up and the pixel rows run down: (10, 20) goes to (10, 64 - 20)
  // = (10, 44).
  const quorrin::imaging::Matrix device{1, 0, 0, -1, 0, 64};
  PaintCaches caches(store.context());
  try {
    drawPageAnnotations(store, store.pages().pageDictionary(0), device, device, target, caches);
  } catch (const quorrin::ErrorRecord&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > quorrin::pdf::fuzz::kMaxFileSize) return 0;
  // Declared before the client, which gets a pointer to these bytes, so the string is destroyed
  // after it.
  const std::string file = pageFile(std::string_view(reinterpret_cast<const char*>(data), size));
  dptest::MemoryDocumentClient client(file.data(), file.size(), "application/pdf");
  auto* document = new empdf::PDFDocument(&client, quorrin::defaultAppContext());
  document->setURL(dp::String("file:///fuzz.pdf"));
  if (document->store() != nullptr) {
    empdf::PDFAnnotManager& manager = empdf::annotationManager(*document);
    const uft::Value changes = edits();
    for (empdf::PDFAnnot* annot : manager.annotationsOfPage(0)) {
      uft::Value properties = uft::Dict::create(8);
      // Reading comes before the edits below, so the getters meet this annotation's values before
      // its own setProperty calls.
      for (int32_t id = 0; id <= 36; ++id) annot->getProperty(properties, id);
      (void)annot->getSubtye();
      (void)annot->getThreadRoot();
      for (int32_t id : {5, 30, 36, 1, 12, 0}) annot->setProperty(changes, id);
    }
    // Points on the diagonal: against the rectangle from edits(), (10,10) is inside, (0,0) lies
    // below and to the left, and (32,32) is just past the right edge at 30.
    for (double x : {0.0, 10.0, 32.0}) {
      uft::Value hit = uft::Dict::create(4);
      (void)manager.hitTestPDFAnnots(x, x, 2.0, 0, hit);
    }
    paint(*document->store());
    // Listed afresh after the edits; the pointers are not used again once the first annotation is
    // removed.
    std::vector<empdf::PDFAnnot*> listed = manager.annotationsOfPage(0);
    // Deleting and creating go through the document's operations, which
    // report a damaged dictionary's failure as the reader's calls do.
    if (!listed.empty()) manager.remove(listed.front());
    uft::Value highlight = edits();
    empdf::putProperty(highlight, empdf::kPropSubtype, uft::Value::fromInt(empdf::kSubtypeHighlight));
    empdf::putProperty(highlight, empdf::kPropPage, uft::Value::fromInt(0));
    (void)manager.create(highlight);
    paint(*document->store());
    // Built once per process; the process id keeps fuzzers running side by side from writing to
    // the same file.
    static const std::string saved = "/tmp/pdf_annotations_fuzz_" + std::to_string(getpid()) + ".pdf";
    try {
      (void)empdf::saveDocumentCopyToPath(*document->store(), saved);
    } catch (const quorrin::ErrorRecord&) {
    }
    // Outside the try, so a file left by a failed save is deleted too.
    std::remove(saved.c_str());
  }
  // Reached with or without a store; the manager and annotation pointers are confined to the block
  // above, so none is used after this.
  document->release();
  return 0;
}
