#include "epub/ncx_toc_item.h"

#include <utility>

#include "dom/traversal.h"
#include "epub/package_xml_internal.h"
#include "foundation/string.h"
#include "foundation/url.h"

namespace package {

NCXTOCItem* NCXTOCItem::create(dpdoc::Document* document, const mdom::Node& element,
                               std::shared_ptr<void> keepAlive) {
  if (element.isNull()) return nullptr;
  return new NCXTOCItem(document, element, std::move(keepAlive));
}

NCXTOCItem::NCXTOCItem(dpdoc::Document* document, const mdom::Node& element,
                       std::shared_ptr<void> keepAlive)
    : m_document(document), m_keepAlive(std::move(keepAlive)), m_element(element) {}

dp::String NCXTOCItem::getTitle() {
  mdom::Node text = childNamed(childNamed(m_element, "navLabel"), "text");
  if (text.isNull()) return dp::String();
  std::string title = textOf(text);
  return dp::String::fromBytes(title.data(), title.size());
}

dpdoc::Location* NCXTOCItem::getLocation() {
  mdom::Node content = childNamed(m_element, "content");
  if (!hasAttribute(content, "src")) return nullptr;
  std::string src = attributeOf(content, "src");
  uft::Value base;
  content.traversal()->baseURL(&base, content);
  uft::Value reference = uft::URL::parse(uft::String::fromBytes(src.data(), src.size()));
  uft::Value target = reference;
  if (!base.isNull()) {
    uft::Value baseURL = uft::URL::fromValue(base) ? base : uft::URL::parse(base.toStringKeepNull());
    target = uft::URL::resolve(baseURL, reference);
  }
  std::string url = stringOf(uft::URL::toString(target));
  return m_document->getLocationFromBookmark(dp::String::fromBytes(url.data(), url.size()));
}

int NCXTOCItem::getChildCount() {
  return static_cast<int>(childrenNamed(m_element, "navPoint").size());
}

dpdoc::TOCItem* NCXTOCItem::getChild(int index) {
  std::vector<mdom::Node> children = childrenNamed(m_element, "navPoint");
  if (index < 0 || static_cast<size_t>(index) >= children.size()) return nullptr;
  return create(m_document, children[index], m_keepAlive);
}

}  // namespace package
