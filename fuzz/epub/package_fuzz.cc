// A package document over arbitrary bytes: loading, metadata, the NCX table
// of contents, bookmarks and every entry read through the chapters' resource
// path never crash, leak or read outside the input. No chapter provider is
// registered, so spine items stay without documents.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../../tests/platform/memory_document_client.h"
#include "epub/package_document.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"

namespace {

constexpr char kURL[] = "fuzz:///book.epub";

void walk(dpdoc::TOCItem* item, int depth) {
  if (item == nullptr) return;
  (void)item->getTitle();
  if (dpdoc::Location* location = item->getLocation()) {
    (void)location->getBookmark();
    location->release();
  }
  int count = item->getChildCount();
  for (int i = 0; i < count && depth < 8; ++i) walk(item->getChild(i), depth + 1);
  item->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dptest::MemoryDocumentClient host(data, size, "application/epub+zip", kURL);
  auto* document = new package::PackageDocument(&host);
  document->setURL(dp::String(kURL));
  for (const char* name : {"DC.title", "DC.identifier", "page-progression-direction"}) {
    (void)document->getMetadata(dp::String(name), 0);
  }
  (void)document->getPageProgressionDirection();
  walk(document->getTOCRoot(), 0);
  if (document->isLoaded()) {
    for (int i = 0; i < document->chapterCount(); ++i) {
      dp::String url(document->chapterURL(i).c_str());
      (void)dpio::readStreamFully(document->openResource(url));
      if (dpdoc::Location* location = document->getLocationFromBookmark(url)) location->release();
    }
  }
  dp::ErrorList* errors = document->getErrorList();
  if (errors->count() == 0 && !document->isLoaded()) abort();
  errors->release();
  document->release();
  return 0;
}
