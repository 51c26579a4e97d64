/*
 * Reads a list of printed pages from XML and passes the entries that point into one content
 * document to PagePositions. Bytes go through feed into a DOM, and finish ends the parse and calls
 * buildPageList, which walks the finished tree. Three formats are accepted: pageListElement finds
 * the list and names its page elements, and readPage gets name and href from each. Hrefs are
 * resolved against the list's own URL and compared with m_documentUrl without fragments, so the
 * document URL has to be right before finish is called. Problems are reported as warnings and
 * nothing is thrown here.
 */
#include "reflow/page_map_reader.h"

#include <vector>

#include "dom/dom.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "dom/traversal.h"
#include "dom/value_coercion.h"
#include "foundation/predefined_atoms.h"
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

// Without a '#', find returns npos and substr keeps the whole URL.
std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

std::string localNameOf(const mdom::Node& node) {
  uft::Value name;
  node.traversal()->nodeName(&name, node);
  // A node name comes either as a plain string or as a qualified name, whose local part is taken;
  // prefixes and namespaces therefore play no part in the comparisons below.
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

// The first element child of that local name, or a null node.
mdom::Node childNamed(const mdom::Node& parent, const char* localName) {
  if (parent.isNull()) return mdom::Node();
  mdom::Node child = parent;
  // The loop has no body: it stops at the first match, or with child null once the siblings run
  // out, and that null node is the result for "not found".
  for (child.traversal()->moveToChild(child, 0, true); !child.isNull() && localNameOf(child) != localName;
       child.traversal()->moveToSibling(child, 1, true)) {
  }
  return child;
}

// The text of an element's descendants, white space normalised; null for a
// null node.
uft::Value labelOf(const mdom::Node& element) {
  if (element.isNull()) return uft::Value();
  const std::string label = mdom::normalizedNodeText(element);
  return uft::String::fromBytes(label.data(), label.size());
}

// The first descendant nav element whose epub:type holds the token, or a
// null node.
mdom::Node navOfType(const mdom::Node& parent, const std::string& token) {
  static const uft::Value typeName = uft::QName::create(
      uft::predefinedAtom(uft::atoms::kNsOps), uft::String::atomFromCString(""), uft::String::atomFromCString("type"));
  mdom::Node child = parent;
  for (child.traversal()->moveToChild(child, 0, true); !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    if (localNameOf(child) == "nav") {
      uft::Value type;
      child.traversal()->getAttribute(&type, child, typeName);
      // The attribute holds tokens parted by spaces. Padding both sides makes whole tokens match
      // only: "page-list" is found in "toc page-list" but not in "my-page-list".
      const std::string padded = " " + textOf(type.isNull() ? type : type.toString()) + " ";
      if (padded.find(" " + token + " ") != std::string::npos) return child;
    }
    // Each child's subtree is searched before its next sibling, so the result is the first match
    // in document order.
    mdom::Node below = navOfType(child, token);
    if (!below.isNull()) return below;
  }
  return mdom::Node();
}

// The element that lists the pages and the local name of its page
// elements: a page map's page-map (page), an NCX's pageList (pageTarget),
// a navigation document's page-list nav (li of its ol); a null node when
// the document is none of these.
mdom::Node pageListElement(const mdom::Node& document, const char** pageName) {
  mdom::Node root = document;
  for (root.traversal()->moveToChild(root, 0, true); !root.isNull(); root.traversal()->moveToSibling(root, 1, true)) {
    const std::string name = localNameOf(root);
    if (name == "page-map") {
      *pageName = "page";
      return root;
    }
    if (name == "ncx") {
      *pageName = "pageTarget";
      return childNamed(root, "pageList");
    }
    if (name == "html") {
      *pageName = "li";
      mdom::Node nav = navOfType(root, "page-list");
      // A nav without an ol gives a null node, which the caller reports just like a missing list.
      return nav.isNull() ? nav : childNamed(nav, "ol");
    }
  }
  return mdom::Node();
}

// The name and href of one page element of a page list.
void readPage(const mdom::Node& page, uft::Value* name, uft::Value* href) {
  const std::string kind = localNameOf(page);
  if (kind == "page") {
    *name = attributeOf(page, "name");
    *href = attributeOf(page, "href");
  } else if (kind == "pageTarget") {
    *name = labelOf(childNamed(childNamed(page, "navLabel"), "text"));
    *href = attributeOf(childNamed(page, "content"), "src");
  } else {
    // A list item without a link can still carry a name in a span, but its href stays null and
    // buildPageList skips it with a warning.
    const mdom::Node link = childNamed(page, "a");
    *name = labelOf(link.isNull() ? childNamed(page, "span") : link);
    *href = link.isNull() ? uft::Value() : attributeOf(link, "href");
  }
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

// Changes only the comparison made later in buildPageList; a list already handed over is not
// rebuilt.
void PageMapReader::setDocumentURL(const uft::Value& documentUrl) {
  m_documentUrl = withoutFragment(urlText(documentUrl));
}

void PageMapReader::feed(const char* bytes, size_t length) {
  // An empty chunk must not reach the parser, because a write of length 0 is how finish signals
  // the end. After a fault further bytes are ignored, so the fault is reported once.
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
  // Runs after a parse fault too, so pages that reached the DOM before the fault can still be
  // used.
  buildPageList();
}

void PageMapReader::buildPageList() {
  mdom::Node document;
  m_dom->getRootNode(&document);
  if (document.isNull()) {
    m_reporter("W_PKG_NO_ROOT " + m_href + " pagemapReady");
    return;
  }
  const char* pageName = "";
  const mdom::Node pageMap = pageListElement(document, &pageName);
  if (pageMap.isNull()) {
    m_reporter("W_PKG_MISSING_ELEMENT " + m_href + " pagemaps");
    return;
  }
  std::vector<PageMap> list;
  // The last page of another document listed before this one's first: the
  // page open where this document begins.
  uft::Value opening;
  mdom::Node page = pageMap;
  for (page.traversal()->moveToChild(page, 0, true); !page.isNull(); page.traversal()->moveToSibling(page, 1, true)) {
    if (localNameOf(page) != pageName) continue;
    uft::Value name;
    uft::Value href;
    readPage(page, &name, &href);
    if (!href.isString()) {
      m_reporter("W_PKG_MISSING_ELEMENT " + m_href + " pagemap href");
      continue;
    }
    // Resolving makes relative hrefs comparable: with a list at book/map.xml, "ch2.xhtml#p6"
    // becomes book/ch2.xhtml#p6.
    const std::string target = textOf(uft::URL::toString(uft::URL::resolve(m_base, uft::URL::parse(href))));
    if (withoutFragment(target) != m_documentUrl) {
      // Each foreign page replaces the one before until this document's first page is listed. With
      // pages 4 and 5 in the previous document and 6 in this one, opening ends as 5. An empty name
      // counts as none.
      if (list.empty()) opening = name.isString() && uft::String::length(name) != 0 ? name : uft::Value();
      continue;
    }
    const size_t hash = target.find('#');
    // The fragment keeps its '#', as in "#p6"; an href without one gives the empty string as
    // bookmark.
    const std::string fragment = hash == std::string::npos ? std::string() : target.substr(hash);
    list.push_back(PageMap{
        name, LocationRef::adopt(locationFromBookmark(m_host, uft::String::fromBytes(fragment.data(), fragment.size())))});
  }
  // With no page in this document, opening would merely be the last foreign page of the whole
  // list, which may come after this document, so it is dropped.
  if (list.empty()) opening = uft::Value();
  m_positions->setPageList(std::move(list), opening);
}

}  // namespace pxf
