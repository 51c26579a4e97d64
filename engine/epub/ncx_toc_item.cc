/*
 * Reads table-of-contents entries from the DOM on demand: an item caches neither its title nor its
 * children. Title, target and child list each branch on the format, and every child gets its
 * parent's document, keep-alive and format.
 */
#include "epub/ncx_toc_item.h"

#include <string>
#include <utility>

#include "dom/traversal.h"
#include "dom/value_coercion.h"
#include "epub/package_xml_internal.h"
#include "foundation/string.h"
#include "foundation/url.h"

namespace package {

namespace {

// The label element of a navigation document's li: its a, else its span.
mdom::Node navigationLabel(const mdom::Node& item) {
  mdom::Node label = childNamed(item, "a");
  return label.isNull() ? childNamed(item, "span") : label;
}

}  // namespace

NCXTOCItem* NCXTOCItem::create(dpdoc::Document* document, const mdom::Node& element,
                               std::shared_ptr<void> keepAlive, Format format) {
  if (element.isNull()) return nullptr;
  return new NCXTOCItem(document, element, std::move(keepAlive), format);
}

NCXTOCItem::NCXTOCItem(dpdoc::Document* document, const mdom::Node& element,
                       std::shared_ptr<void> keepAlive, Format format)
    : m_document(document), m_format(format), m_keepAlive(std::move(keepAlive)), m_element(element) {}

dp::String NCXTOCItem::getTitle() {
  const bool ncx = m_format == Format::kNcx;
  mdom::Node text = ncx ? childNamed(childNamed(m_element, "navLabel"), "text") : navigationLabel(m_element);
  if (text.isNull()) return dp::String();
  std::string title = ncx ? textOf(text) : mdom::normalizedNodeText(text);
  return dp::String::fromBytes(title.data(), title.size());
}

dpdoc::Location* NCXTOCItem::getLocation() {
  const bool ncx = m_format == Format::kNcx;
  mdom::Node target = ncx ? childNamed(m_element, "content") : childNamed(m_element, "a");
  const char* attribute = ncx ? "src" : "href";
  // A li with a span but no a leaves target null, so this test must come before target.traversal()
  // is used.
  if (!hasAttribute(target, attribute)) return nullptr;
  std::string src = attributeOf(target, attribute);
  uft::Value base;
  target.traversal()->baseURL(&base, target);
  uft::Value reference = uft::URL::parse(uft::String::fromBytes(src.data(), src.size()));
  uft::Value resolved = reference;
  // Without a base the reference is passed on as written. With a base ending in "text/toc.ncx",
  // "ch1.xhtml#s2" becomes "text/ch1.xhtml#s2" under the same root.
  if (!base.isNull()) {
    uft::Value baseURL = uft::URL::fromValue(base) ? base : uft::URL::parse(base.toStringKeepNull());
    resolved = uft::URL::resolve(baseURL, reference);
  }
  std::string url = stringOf(uft::URL::toString(resolved));
  // When the document is a PackageDocument, this lookup counts the pages of the chapters up to the
  // target, so it can be slow.
  return m_document->getLocationFromBookmark(dp::String::fromBytes(url.data(), url.size()));
}

std::vector<mdom::Node> NCXTOCItem::children() const {
  if (m_format == Format::kNcx) return childrenNamed(m_element, "navPoint");
  // Takes the li directly under the ol; deeper lists belong to those items.
  return childrenNamed(childNamed(m_element, "ol"), "li");
}

int NCXTOCItem::getChildCount() { return static_cast<int>(children().size()); }

dpdoc::TOCItem* NCXTOCItem::getChild(int index) {
  // The list is rebuilt on each call, so visiting n children by index gathers it n times.
  std::vector<mdom::Node> items = children();
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return nullptr;
  return create(m_document, items[index], m_keepAlive, m_format);
}

}  // namespace package
