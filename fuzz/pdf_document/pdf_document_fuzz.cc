// Opens arbitrary bytes as a PDF document through its client, as the
// binding does, and walks what an application reads first: page count,
// metadata, page labels and their search, the outline with its locations,
// bookmarks, the first page's geometry, and on short documents the text:
// a search, the text of the whole, a reading unit by unit and a tap; the
// first page's links, media objects and pointer and key events.
#include <cstddef>
#include <cstdint>

#include "../../tests/platform/memory_document_client.h"
#include "../../tests/test_surfaces.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_document_provider.h"
#include "platform/renderer.h"

namespace {

constexpr int kMaxItems = 256;

template <typename T>
void release(T* object) {
  if (object != nullptr) object->release();
}

void walkOutline(dpdoc::TOCItem* item, int depth, int& budget) {
  const int count = item->getChildCount();
  for (int i = 0; i < count && budget > 0 && depth < 16; ++i, --budget) {
    dpdoc::TOCItem* child = item->getChild(i);
    if (child == nullptr) continue;
    (void)child->getTitle();
    dpdoc::Location* location = child->getLocation();
    if (location != nullptr) (void)location->getBookmark();
    release(location);
    walkOutline(child, depth + 1, budget);
    child->release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Embedded PDF files of screen annotations open as documents too.
  empdf::registerPDFDocumentProvider();
  dptest::MemoryDocumentClient client(data, size, "application/pdf");
  auto* document = new empdf::PDFDocument(&client, quorrin::defaultAppContext());
  document->setURL(dp::String("file:///fuzz.pdf"));
  const int32_t pages = document->getIntPageCount();
  for (const char* name : {"DC.title", "DC.creator", "DC.date", "page-progression-direction"}) {
    (void)document->getMetadata(dp::String(name), 0);
  }
  (void)document->getPageProgressionDirection();
  for (int32_t page = 0; page < pages && page < 16; ++page) {
    (void)document->getPagePosition(document->getPageName(page));
  }
  if (dpdoc::TOCItem* root = document->getTOCRoot()) {
    int budget = kMaxItems;
    walkOutline(root, 0, budget);
    root->release();
  }
  for (dpdoc::Location* location : {document->getBeginning(), document->getEnd()}) {
    if (location == nullptr) continue;
    dpdoc::Location* back = document->getLocationFromBookmark(location->getBookmark());
    if (back != nullptr) (void)back->compare(location);
    release(back);
    location->release();
  }
  if (pages > 0 && pages <= 8) {
    dpdoc::Location* start = document->getBeginning();
    dpdoc::Location* end = document->getEnd();
    dpdoc::Range found;
    if (document->findText(start, end, 4 | 8, dp::String("the"), &found)) {
      (void)document->getText(found.beginning, found.end);
      release(found.beginning);
      release(found.end);
    }
    (void)document->getText(start, end);
    if (dpdoc::ContentIterator* units = document->getContentIterator(1, start)) {
      for (int i = 0; i < 64 && !units->next(13).isNull(); ++i) {
      }
      release(units->getCurrentLocation(0));
      for (int i = 0; i < 64 && !units->previous(13).isNull(); ++i) {
      }
      units->release();
    }
    release(start);
    release(end);
  }
  if (dpdoc::Renderer* renderer = document->createRenderer(nullptr)) {
    dpdoc::Rectangle rectangle;
    renderer->getNaturalSize(&rectangle, 0);
    release(renderer->hitTest(100, 100, 6));
    // The links of the first page and their boxes.
    for (int i = 0; i < 8; ++i) {
      dpdoc::LinkInfo link;
      if (!renderer->getLinkInfo(i, &link) && !renderer->getExternalLinkInfo(i, &link)) break;
      if (dpdoc::RangeInfo* range = renderer->getRangeInfo(link.start, link.end)) {
        double box[4];
        for (int b = 0; b < range->getBoxCount() && b < 4; ++b) (void)range->getBox(b, 0, box);
        range->release();
      }
    }
    // The pointer over the page, the link focus keys, the live annotations.
    for (const int action : {dpdoc::Event::kMove, dpdoc::Event::kPress, dpdoc::Event::kRelease}) {
      dpdoc::Event event;
      event.type = dpdoc::Event::kPointer;
      event.code = action;
      event.x = event.y = 100;
      event.state = dpdoc::Event::kMoveSelects;
      renderer->handleEvent(&event);
    }
    (void)renderer->hitTestForAnnotation(100.0f, 100.0f, &rectangle, nullptr);
    renderer->setPagingMode(3);
    for (const int key : {0, 2, 2, 3, 1, 10, 9}) {
      dpdoc::Event event;
      event.type = dpdoc::Event::kKey;
      event.code = key;
      renderer->handleEvent(&event);
    }
    renderer->getNaturalSize(&rectangle, 0);
    // The first page reflowed: painted, hit, a word, its screens.
    renderer->setPagingMode(2);
    renderer->setViewport(120, 160, 0);
    testsurface::PixelSurface surface(120, 160);
    for (int i = 0; i < 3; ++i) {
      renderer->paint(0, 0, 120, 160, &surface);
      release(renderer->hitTest(60, 80, 6));
      dpdoc::Location* wordStart = nullptr;
      dpdoc::Location* wordEnd = nullptr;
      if (renderer->getWordBoundary(60, 80, 6, &wordStart, &wordEnd) != 0) {
        if (dpdoc::RangeInfo* range = renderer->getRangeInfo(wordStart, wordEnd)) range->release();
        release(wordStart);
        release(wordEnd);
      }
      release(renderer->getScreenEnd());
      if (!renderer->nextScreen()) break;
    }
    renderer->setFontSize(30);
    (void)renderer->previousScreen();
    renderer->paint(0, 0, 120, 160, &surface);
    renderer->release();
  }
  document->release();
  return 0;
}
