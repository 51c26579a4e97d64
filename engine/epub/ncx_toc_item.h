#pragma once

#include <memory>

#include "dom/node.h"
#include "platform/document.h"

namespace package {

// A table-of-contents item over an NCX element: its children are the
// element's navPoint children, its title the text of navLabel/text, its
// location the one the document gives for content/@src resolved against
// the element's base URL. Single owner: release deletes it; each child is
// a new item released on its own. Items must not be used after the document
// is released.
class NCXTOCItem final : public dpdoc::TOCItem {
 public:
  // The root item over a table-of-contents element (the NCX navMap), or
  // null for a null element. `keepAlive` holds whatever owns the element's
  // DOM for as long as any item lives.
  [[nodiscard]] static NCXTOCItem* create(dpdoc::Document* document, const mdom::Node& element,
                                          std::shared_ptr<void> keepAlive = nullptr);

  void release() override { delete this; }
  [[nodiscard]] dp::String getTitle() override;
  // Null when the item has no content/@src or the document has no location
  // for it.
  [[nodiscard]] dpdoc::Location* getLocation() override;
  [[nodiscard]] int getChildCount() override;
  // Null for an index out of range.
  [[nodiscard]] dpdoc::TOCItem* getChild(int index) override;

 private:
  NCXTOCItem(dpdoc::Document* document, const mdom::Node& element,
             std::shared_ptr<void> keepAlive);

  dpdoc::Document* m_document;
  std::shared_ptr<void> m_keepAlive;  // declared before the node: released after it
  mdom::Node m_element;
};

}  // namespace package
