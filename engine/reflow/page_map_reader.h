#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "foundation/value.h"

namespace mdom {
class KorvelDOM;
}

namespace pxf {

class LocationHost;
class PagePositions;

// Reads a page map, the XML document that names the pages of a printed
// edition and where each begins:
//   <page-map><page name="12" href="chapter.xhtml#p12"/>...</page-map>
// or the page list of an NCX (pageList/pageTarget: navLabel/text and
// content/@src) or of an EPUB 3 navigation document (the page-list nav:
// ol/li/a, its text and @href). Elements are matched by local name; href is
// resolved against the page map's own URL. At the end it builds the page
// list of this document: the pages whose href names it, each with the
// location of its fragment (a bookmark of this document), and the name of
// the last page of another document listed before this one's first (the
// printed page open where this document begins). A page map is
// optional: every problem is a warning ("W_PKG_..." text given to the
// reporter), and the document reads on without it.
class PageMapReader {
 public:
  using Reporter = std::function<void(const std::string& warning)>;

  // href: the page map's URL; documentUrl: this document's. The host and
  // positions outlive the reader.
  PageMapReader(LocationHost* host, PagePositions* positions, const uft::Value& href, const uft::Value& documentUrl,
                Reporter reporter);
  ~PageMapReader();
  PageMapReader(const PageMapReader&) = delete;
  PageMapReader& operator=(const PageMapReader&) = delete;

  // This document's URL, when it was not known at construction.
  void setDocumentURL(const uft::Value& documentUrl);
  // Feeds bytes of the page map; a parse failure warns once and the rest is
  // not read.
  void feed(const char* bytes, size_t length);
  // The end of the stream: builds the page list into the positions.
  void finish();

 private:
  void buildPageList();

  LocationHost* m_host;
  PagePositions* m_positions;
  std::string m_href;
  std::string m_documentUrl;  // without fragment
  uft::Value m_base;          // the page map's URL, parsed
  Reporter m_reporter;
  std::unique_ptr<mdom::KorvelDOM> m_dom;
  bool m_failed = false;
};

}  // namespace pxf
