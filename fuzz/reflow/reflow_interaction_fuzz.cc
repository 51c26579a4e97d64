// Document streams read as reflow documents (the first byte picks the type)
// and laid out into a small page, then used as a reader does: hit tests over
// a grid, the boxes between two hits, highlights added, recoloured and
// removed, a press, drag and release of the pointer, link lists and the
// keyboard focus moved, activated and hidden, the page painted with its
// highlights in between.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../../tests/test_event_records.h"
#include "../../tests/test_surfaces.h"
#include "fuzzed_document.h"
#include "platform/document.h"
#include "platform/renderer.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

void pointer(dpdoc::Renderer* renderer, int code, int x, int y) {
  dpdoc::Event event;
  event.type = dpdoc::Event::kPointer;
  event.code = code;
  event.x = x;
  event.y = y;
  event.state = dpdoc::Event::kMoveSelects;
  renderer->handleEvent(&event);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  reflow_fuzz::FuzzedDocument fuzzed(data, size, kWidth, kHeight);
  if (fuzzed.document == nullptr) return 0;
  dpdoc::Document* document = fuzzed.document;
  dpdoc::Renderer* renderer = fuzzed.renderer;
  std::vector<dpdoc::Location*> hits;
  for (int y = 0; y < kHeight; y += 8) {
    for (int x = 0; x < kWidth; x += 8) {
      if (dpdoc::Location* hit = renderer->hitTest(x, y, (x + y) % 16 == 0 ? 4 : 0)) hits.push_back(hit);
    }
  }
  for (size_t i = 0; i + 1 < hits.size(); i += 2) {
    dpdoc::RangeInfo* range = renderer->getRangeInfo(hits[i], hits[i + 1]);
    double box[4];
    for (int k = 0; k <= range->getBoxCount(); ++k) static_cast<void>(range->getBox(k, k % 2, box));
    static_cast<void>(range->startsBeforeThisScreen() || range->endsAfterThisScreen());
    range->release();
    const int index = renderer->addHighlight(1 + int(i % 3), hits[i], hits[i + 1]);
    renderer->setHighlightColor(1 + int(i % 3), index, 0x808080);
  }
  pointer(renderer, dpdoc::Event::kPress, 4, 4);
  pointer(renderer, dpdoc::Event::kMove, kWidth - 4, kHeight - 4);
  pointer(renderer, dpdoc::Event::kRelease, kWidth - 4, kHeight - 4);
  testsurface::PixelSurface surface(kWidth, kHeight);
  renderer->paint(0, 0, kWidth, kHeight, &surface);
  dpdoc::LinkInfo link;
  static_cast<void>(renderer->getLinkCount() + renderer->getExternalLinkCount());
  static_cast<void>(renderer->getLinkInfo(0, &link));
  for (int subKind : {2, 2, 3, 1, 0, 10, 9}) static_cast<void>(testevent::navigate(renderer, subKind));
  renderer->paint(0, 0, kWidth, kHeight, &surface);
  renderer->removeHighlight(1, 0);
  renderer->removeAllHighlights(3);
  for (dpdoc::Location* hit : hits) hit->release();
  renderer->release();
  document->release();
  return 0;
}
