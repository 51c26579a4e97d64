#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/value.h"

namespace mdom {
class KorvelDOM;
}

namespace pxf {

// A reflow document's own file on its way into its source DOM, as the bytes
// arrive: the parser reads the first kTruncationLimit bytes (a longer file
// is cut there and reported "E_PKG_RESOURCE_TOO_LONG <url>"), a file whose
// parsed part passes kArtificialSectionsLimit bytes is to be cut into
// sections ("W_PKG_ARTIFICIAL_PAGE_BREAKS <url>"), and the first fault of
// the parser ends the parse ("E_PKG_XML_PARSE_ERROR <url> <cause>"); a file
// cut at the limit is not faulted for the elements the cut left open. The
// DOM is borrowed from begin on; nothing raises.
class MainStreamFeed {
 public:
  // The parser sees at most this many bytes of the file.
  static constexpr uint32_t kTruncationLimit = 4096000;
  // A file above this many bytes is cut into artificial sections.
  static constexpr uint32_t kArtificialSectionsLimit = 204800;

  // Limits and faults go to report, as the document's errors.
  explicit MainStreamFeed(std::function<void(const std::string&)> report) : m_report(std::move(report)) {}
  MainStreamFeed(const MainStreamFeed&) = delete;
  MainStreamFeed& operator=(const MainStreamFeed&) = delete;

  // Starts the parse of the file at url (a URL value, or null when the file
  // has none) into dom; urlText names the file in reports. A file served as
  // HTML has a document element html without a namespace in XHTML's.
  void begin(mdom::KorvelDOM& dom, const uft::Value& url, std::string urlText, bool servedAsHtml = false);
  // Parses the next bytes of the file; with final the parse ends. Does
  // nothing before begin.
  void write(const char* bytes, uint32_t length, bool final);

  // The bytes that arrived, parsed or not (UINT32_MAX at most).
  [[nodiscard]] uint32_t bytesReceived() const { return m_bytesReceived; }
  [[nodiscard]] bool parseFailed() const { return m_parseFailed; }
  // Whether the parsed part is long enough to be cut into sections.
  [[nodiscard]] bool needsSections() const { return m_needsSections; }

 private:
  // Hands bytes (null with length 0: the end) to the parser unless it
  // failed before.
  void parse(const char* bytes, uint32_t length);

  std::function<void(const std::string&)> m_report;
  mdom::KorvelDOM* m_dom = nullptr;  // borrowed
  uft::Value m_url;
  std::string m_urlText;
  uint32_t m_bytesReceived = 0;
  bool m_truncated = false;
  bool m_parseFailed = false;
  bool m_needsSections = false;
  bool m_servedAsHtml = false;
};

}  // namespace pxf
