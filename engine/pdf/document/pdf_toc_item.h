#pragma once

#include <cstdint>
#include <string>

#include "pdf/store/object.h"
#include "platform/document.h"

namespace empdf {

class PDFDocument;

// One item of a PDF document's outline, built when the application asks
// for it. The root stands for the catalog's "Outlines" dictionary; its
// children follow "First" and then "Next". A chain of "Next" that returns
// to an item already counted ends there, and items nested deeper than
// kMaxDepth have no children, so a damaged outline cannot be walked without
// end. Single owner: release deletes it. Each item holds a reference on its
// document.
class PDFTOCItem final : public dpdoc::TOCItem {
 public:
  static constexpr int kMaxDepth = 64;

  // The root of `document`'s outline (the document must be open), or null
  // when the catalog has no "Outlines" dictionary. Raises runtime code 2
  // when "Root" or "Outlines" has the wrong type.
  [[nodiscard]] static PDFTOCItem* createRoot(PDFDocument* document);

  void release() override { delete this; }
  // The title; the null string for the root.
  [[nodiscard]] dp::String getTitle() override;
  // A destination location (with one reference) on the page the item's
  // destination names; null for the root and for items without a
  // destination in this document.
  [[nodiscard]] dpdoc::Location* getLocation() override;
  [[nodiscard]] int getChildCount() override;
  // Child `index`, or null past the last child and for a child whose
  // "Title" is not a string (a warning). Walking forwards costs one step
  // per child; going back restarts at "First".
  [[nodiscard]] dpdoc::TOCItem* getChild(int index) override;

 private:
  PDFTOCItem(PDFDocument* document, quorrin::pdf::store::Object node, std::string title, bool root, int depth);
  ~PDFTOCItem() override;

  [[nodiscard]] int32_t countChildren() const;

  PDFDocument* m_document;  // one holder reference
  quorrin::pdf::store::Object m_node;
  std::string m_title;
  bool m_isRoot;
  int m_depth;
  int32_t m_childCount = -1;
  quorrin::pdf::store::Object m_cursor;  // the child reached last, or null
  int32_t m_cursorIndex = 0;
};

}  // namespace empdf
