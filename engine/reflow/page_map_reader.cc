#include "reflow/page_map_reader.h"

#include "dom/dom.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "dom/traversal.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "reflow/page_positions.h"
#include "reflow/reflow_bookmark.h"

namespace pxf {

namespace {

std::string textOf(const uft::Value& value) {
  if (!value.isString()) return std::string();
  return std::string(uft::String::data(value), uft::String::length(value));
}

std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

std::string localNameOf(const mdom::Node& node) {
  uft::Value name;
  node.traversal()->nodeName(&name, node);
  const uft::Value local = name.isString() ? name : uft::QName::localName(name);
  return textOf(local);
}

uft::Value attributeOf(const mdom::Node& element, const char* name) {
  uft::Value value;
  element.traversal()->getAttribute(&value, element, uft::String::atomFromCString(name));
  return value.isString() || value.isNull() ? value : value.toString();
}

// The text of a URL given as a string or a URL value; empty for null.
std::string urlText(const uft::Value& url) {
  if (url.isNull() || url.isString()) return textOf(url);
  return textOf(uft::URL::toString(url));
}

}  // namespace

PageMapReader::PageMapReader(LocationHost* host, PagePositions* positions, const uft::Value& href,
                             const uft::Value& documentUrl, Reporter reporter)
    : m_host(host),
      m_positions(positions),
      m_href(urlText(href)),
      m_documentUrl(withoutFragment(urlText(documentUrl))),
      m_base(uft::URL::parse(uft::String::fromBytes(m_href.data(), m_href.size()))),
      m_reporter(std::move(reporter)),
      m_dom(mdom::KorvelDOM::create(0, 0)) {
  m_dom->begin(&m_base);
}

PageMapReader::~PageMapReader() = default;

void PageMapReader::setDocumentURL(const uft::Value& documentUrl) {
  m_documentUrl = withoutFragment(urlText(documentUrl));
}

void PageMapReader::feed(const char* bytes, size_t length) {
  if (m_failed || length == 0) return;
  mdom::ParseError error;
  if (!m_dom->write(nullptr, bytes, static_cast<int>(length), &error, nullptr)) {
    m_failed = true;
    m_reporter("W_PKG_XML_PARSE_ERROR " + m_href + " " + textOf(error.message()));
  }
}

void PageMapReader::finish() {
  if (!m_failed) {
    mdom::ParseError error;
    if (!m_dom->write(nullptr, nullptr, 0, &error, nullptr)) {
      m_failed = true;
      m_reporter("W_PKG_XML_PARSE_ERROR " + m_href + " " + textOf(error.message()));
    }
  }
  buildPageList();
}

void PageMapReader::buildPageList() {
  mdom::Node document;
  m_dom->getRootNode(&document);
  if (document.isNull()) {
    m_reporter("W_PKG_NO_ROOT " + m_href + " pagemapReady");
    return;
  }
  mdom::Node pageMap = document;
  for (pageMap.traversal()->moveToChild(pageMap, 0, true); !pageMap.isNull() && localNameOf(pageMap) != "page-map";
       pageMap.traversal()->moveToSibling(pageMap, 1, true)) {
  }
  if (pageMap.isNull()) {
    m_reporter("W_PKG_MISSING_ELEMENT " + m_href + " pagemaps");
    return;
  }
  PageList list;
  uft::Value frontName = uft::String::fromCString("");
  mdom::Node page = pageMap;
  int32_t count = 0;
  for (page.traversal()->moveToChild(page, 0, true); !page.isNull();
       page.traversal()->moveToSibling(page, 1, true), ++count) {
    if (localNameOf(page) != "page") continue;
    const uft::Value name = attributeOf(page, "name");
    const uft::Value href = attributeOf(page, "href");
    if (!href.isString()) {
      m_reporter("W_PKG_MISSING_ELEMENT " + m_href + " pagemap href");
      continue;
    }
    const std::string target = textOf(uft::URL::toString(uft::URL::resolve(m_base, uft::URL::parse(href))));
    if (withoutFragment(target) != m_documentUrl) {
      frontName = name;
      continue;
    }
    const size_t hash = target.find('#');
    std::string fragment = hash == std::string::npos ? std::string() : target.substr(hash);
    LocationRef location =
        LocationRef::adopt(locationFromBookmark(m_host, uft::String::fromBytes(fragment.data(), fragment.size())));
    const uint32_t offset = location && !location->node().isNull() ? m_positions->textOffsetOf(*location.get()) : 0;
    if (list.entries.empty() && offset != 0 && frontName.isString() && uft::String::length(frontName) != 0) {
      list.entries.push_back(PageMap{frontName, LocationRef::adopt(ReflowLocation::beginning(m_host)), 0});
      list.front = true;
    }
    list.entries.push_back(PageMap{name, std::move(location), offset});
    if (list.entries.size() == 1) list.firstPageIndex = count;
  }
  m_positions->setPageList(std::move(list));
}

}  // namespace pxf
