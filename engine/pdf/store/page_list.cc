/*
 * Maps page numbers to references and dictionaries and back, and works out a page's box and
 * rotation. For counts and lookups the linearization data is asked first; where it has no answer
 * the page tree serves, read in full on first need and kept in m_pageTree for later calls. An
 * unknown reference gives an empty answer from findPageIndex but raises in pageIndexOfReference.
 */
#include "pdf/store/page_list.h"

#include <algorithm>

#include "pdf/store/store.h"

namespace quorrin::pdf::store {

namespace {

// Compares identity, not contents: two equal dictionaries stored apart are different objects.
bool sameObject(const Object& a, const Object& b) {
  return a.slot() == b.slot() && a.heap() == b.heap();
}

}  // namespace

PageList::PageList(Store& store) : m_store(store) {}

const PageTree& PageList::pageTree() {
  if (!m_pageTree) m_pageTree = readPageTree(m_store.trailer().getDictionary("Root"));
  return *m_pageTree;
}

int32_t PageList::pageCount() {
  const std::optional<Dictionary>& linearization = m_store.linearization().linearizationDictionary();
  int32_t count;
  if (linearization) {
    count = linearization->getInteger("N");
  } else {
    count = static_cast<int32_t>(pageTree().pages.size());
  }
  if (count <= 0) raiseMalformedData();
  return count;
}

Reference PageList::pageReference(int32_t page) {
  int32_t number = m_store.linearization().linearizedPageObjectNumber(page);
  if (number >= 0) return Reference{number, 0};
  if (page == 0 && !m_pageTree) {
    // The first page needs no walk over the whole tree.
    if (const std::optional<Reference> first = firstTreePage()) return *first;
  }
  const std::vector<Reference>& pages = pageTree().pages;
  if (page < 0 || static_cast<size_t>(page) >= pages.size()) raiseMalformedData();
  return pages[static_cast<size_t>(page)];
}

std::optional<Reference> PageList::firstTreePage() {
  // Stops after one page and stays out of m_pageTree, since pageCount would take a partial tree's
  // size for the whole count.
  const PageTree first = readPageTree(m_store.trailer().getDictionary("Root"), 1);
  if (first.pages.empty()) return std::nullopt;
  return first.pages.front();
}

Dictionary PageList::pageDictionary(int32_t page) { return Dictionary(m_store.resolveReference(pageReference(page))); }

std::optional<int32_t> PageList::findPageIndex(Reference reference) {
  if (std::optional<int32_t> page; m_store.linearization().findPageIndex(reference, page)) return page;
  const PageTree& tree = pageTree();
  const auto found = tree.indexOfPage.find(referenceKey(reference));
  if (found == tree.indexOfPage.end()) return std::nullopt;
  return found->second;
}

int32_t PageList::pageIndexOfReference(Reference reference) {
  const std::optional<int32_t> page = findPageIndex(reference);
  if (!page) raiseMalformedData();
  return *page;
}

// The page's reference is recovered from its parent's Kids: get(i) gives the object to compare,
// slotAt(i) the raw reference to look up. A page its parent does not list raises.
int32_t PageList::pageIndexOf(const Dictionary& page) {
  Dictionary parent = page.getDictionary("Parent");
  Array kids = parent.getArray("Kids");
  for (uint32_t i = 0; i < kids.count(); ++i) {
    Slot* slot = kids.slotAt(i);
    if (slot->type != ObjectType::kReference) raiseMalformedData();
    if (sameObject(kids.get(i), page)) {
      return pageIndexOfReference(*reinterpret_cast<Reference*>(slot->value));
    }
  }
  raiseMalformedData();
}

void PageList::pageBox(const Dictionary& page, FloatRect& rect, int32_t& rotation) {
  Object media = getInheritedPageAttribute(page, "MediaBox");
  FloatRect mediaBox{0, 0, 612, 792};
  if (!media.isNull()) mediaBox = readRect(Array(media));
  rect = mediaBox;
  Object crop = getInheritedPageAttribute(page, "CropBox");
  if (!crop.isNull()) {
    FloatRect c = readRect(Array(crop));
    // The crop box is cut to the media box, and the outer max keeps a crop lying outside from
    // turning inside out: media x 0 to 612 with crop 700 to 800 gives 700 to 700, width 0.
    float x0 = std::max(mediaBox.x0, c.x0);
    float y0 = std::max(mediaBox.y0, c.y0);
    rect = FloatRect{x0, y0, std::max(x0, std::min(mediaBox.x1, c.x1)),
                    std::max(y0, std::min(mediaBox.y1, c.y1))};
  }
  Object rotate = getInheritedPageAttribute(page, "Rotate");
  rotation = 0;
  if (!rotate.isNull()) {
    if (!rotate.is(ObjectType::kInteger)) raiseMalformedData();
    int32_t value = rotate.integerValue();
    if (value % 90 != 0) raiseMalformedData();
    rotation = value % 360;
    // The remainder keeps the sign of the value, so -90 becomes 270 here, while 450 has already
    // become 90.
    if (rotation < 0) rotation += 360;
  }
}

}  // namespace quorrin::pdf::store
