#pragma once

#include <memory>
#include <vector>

#include "dom/node.h"
#include "platform/document.h"

namespace package {

// A table-of-contents item over an element of the list's file, in one of
// two formats:
// - NCX: its children are the element's navPoint children, its title the
//   text of navLabel/text, its target content/@src;
// - navigation document (EPUB 3): the element is the toc nav or one of its
//   li; its children are the li of its ol child, its title the text of its
//   a (or span) child with white space collapsed, its target a/@href.
// Its location is the one the document gives for the target resolved
// against the element's base URL. Single owner: release deletes it; each
// child is a new item released on its own. Items must not be used after
// the document is released.
class NCXTOCItem final : public dpdoc::TOCItem {
 public:
  enum class Format { kNcx, kNavigation };

  // The root item over a table-of-contents element (the NCX navMap or the
  // toc nav), or null for a null element. `keepAlive` holds whatever owns
  // the element's DOM for as long as any item lives.
  [[nodiscard]] static NCXTOCItem* create(dpdoc::Document* document, const mdom::Node& element,
                                          std::shared_ptr<void> keepAlive = nullptr,
                                          Format format = Format::kNcx);

  void release() override { delete this; }
  [[nodiscard]] dp::String getTitle() override;
  // Null when the item has no target or the document has no location for
  // it.
  [[nodiscard]] dpdoc::Location* getLocation() override;
  [[nodiscard]] int getChildCount() override;
  // Null for an index out of range.
  [[nodiscard]] dpdoc::TOCItem* getChild(int index) override;

 private:
  NCXTOCItem(dpdoc::Document* document, const mdom::Node& element,
             std::shared_ptr<void> keepAlive, Format format);
  [[nodiscard]] std::vector<mdom::Node> children() const;

  dpdoc::Document* m_document;
  Format m_format;
  std::shared_ptr<void> m_keepAlive;  // declared before the node: released after it
  mdom::Node m_element;
};

}  // namespace package
