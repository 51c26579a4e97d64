// Document streams read as reflow documents (XHTML with the built-in DTD
// and its entities, SVG with path data, plain XML: the first byte picks the
// type; every URL it links reads the same bytes), loaded, laid out into
// small pages and the first pages painted (with page numbers or not); the last screen's text read,
// iterated and searched, its bookmark followed, the font size changed, and
// a screen location and an iterator kept past the document.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../../tests/test_surfaces.h"
#include "fuzzed_document.h"
#include "platform/document.h"
#include "platform/renderer.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  reflow_fuzz::FuzzedDocument fuzzed(data, size, kWidth, kHeight);
  if (fuzzed.document == nullptr) return 0;
  dpdoc::Document* document = fuzzed.document;
  dpdoc::Renderer* renderer = fuzzed.renderer;
  renderer->showPageNumbers((data[0] & 4) != 0);
  testsurface::PixelSurface surface(kWidth, kHeight);
  for (int page = 0; page < 3; ++page) {
    renderer->paint(0, 0, kWidth, kHeight, &surface);
    if (!renderer->nextScreen()) break;
  }
  dpdoc::Location* beginning = renderer->getScreenBeginning();
  dpdoc::Location* end = renderer->getScreenEnd();
  (void)document->getText(beginning, end);
  if (dpdoc::ContentIterator* words = document->getContentIterator(1, beginning)) {
    for (int i = 0; i < 4; ++i) (void)words->next(1 | 4 | 8);
    if (dpdoc::Location* at = words->getCurrentLocation(0)) at->release();
    words->release();
  }
  dpdoc::Range found;
  if (document->findText(beginning, end, 0, dp::String("e"), &found)) {
    found.beginning->release();
    found.end->release();
  }
  if (beginning != nullptr) {
    if (dpdoc::Location* marked = document->getLocationFromBookmark(beginning->getBookmark())) {
      renderer->navigateToLocation(marked);
      marked->release();
    }
  }
  renderer->setFontSize(18);
  if (end != nullptr) end->release();
  end = renderer->getScreenEnd();
  dpdoc::ContentIterator* kept = document->getContentIterator(1, end);
  renderer->release();
  document->release();
  // Kept past the document: detached.
  if (beginning != nullptr) beginning->release();
  if (end != nullptr) {
    (void)end->getBookmark();
    (void)end->getPagePosition();
    end->release();
  }
  if (kept != nullptr) {
    (void)kept->next(1);
    (void)kept->previous(1);
    if (dpdoc::Location* at = kept->getCurrentLocation(0)) at->release();
    kept->release();
  }
  return 0;
}
