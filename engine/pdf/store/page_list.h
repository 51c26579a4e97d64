#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/rect.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::content {
class ContentParser;
}

namespace quorrin::pdf::store {

class Store;

// The pages of a document's page tree in page order, and how many kids the
// walk skipped (loops, kids that are no page or node, nodes too deep).
struct PageTree {
  std::vector<Reference> pages;
  // The index in `pages` of each page, by its reference's key, so a page's
  // number costs no search through the pages.
  std::unordered_map<uint64_t, int32_t> indexOfPage;
  int32_t skippedKids = 0;
};

// The key of `reference` in PageTree::indexOfPage.
inline uint64_t referenceKey(Reference reference) {
  return (uint64_t{static_cast<uint32_t>(reference.number)} << 32) | static_cast<uint32_t>(reference.generation);
}

// The pages of one store's document: their count, their page objects, the
// page a page object is, and a page's geometry and contents. A linearized
// file answers from its linearization data where it can, so that a page is
// found without reading the whole page tree.
class PageList {
 public:
  explicit PageList(Store& store);
  PageList(const PageList&) = delete;
  PageList& operator=(const PageList&) = delete;

  // The page count: "N" of a linearized file, else the pages the page tree
  // reaches (readPageTree). Raises runtime code 2 when there is none.
  [[nodiscard]] int32_t pageCount();
  // The page tree's pages, read on first use and kept.
  [[nodiscard]] const PageTree& pageTree();
  // The page object of `page`; runtime code 2 for a page out of range.
  [[nodiscard]] Reference pageReference(int32_t page);
  [[nodiscard]] Dictionary pageDictionary(int32_t page);
  [[nodiscard]] int32_t pageIndexOf(const Dictionary& page);
  // The page whose page object `reference` names, or nothing when it names
  // no page of the document. Raises what reading the page list raises.
  [[nodiscard]] std::optional<int32_t> findPageIndex(Reference reference);
  // The same, raising runtime code 2 when `reference` names no page.
  [[nodiscard]] int32_t pageIndexOfReference(Reference reference);
  // The first page the page tree reaches, walked no further than to it;
  // none when the tree reaches no page. Raises what reading the catalog's
  // "Pages" raises.
  [[nodiscard]] std::optional<Reference> firstTreePage();
  void pageBox(const Dictionary& page, FloatRect& rect, int32_t& rotation);
  // A content parser of `page`'s contents with its inherited resources;
  // `owner` is the caller's word. Raises runtime code 2 when the inherited
  // "Resources" is neither null nor a dictionary. Defined with the content
  // parser (library be_pdf_content), which callers link.
  [[nodiscard]] std::unique_ptr<content::ContentParser> createPageContentParser(const Dictionary& page,
                                                                               void* owner);

 private:
  Store& m_store;
  std::optional<PageTree> m_pageTree;
};

}  // namespace quorrin::pdf::store
