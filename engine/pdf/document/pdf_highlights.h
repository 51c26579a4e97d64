#pragma once

#include <cstdint>
#include <vector>

#include "platform/highlight_lists.h"

namespace empdf {

class PDFLocation;

using Highlight = dpdoc::Highlight<PDFLocation>;

// The highlights of a renderer: the two stored lists (type 1, the user's
// highlights, and type 3, search hits) and the text selection (type 2, at
// most one). The selection is kept apart from the lists, so selecting never
// changes them. Other types are ignored.
class HighlightSet {
 public:
  using Lists = dpdoc::HighlightLists<PDFLocation>;
  static constexpr int kUser = Lists::kUser;
  static constexpr int kSelection = 2;
  static constexpr int kSearch = Lists::kSearch;
  static constexpr uint32_t kSelectionColor = 0x808080;

  HighlightSet();
  HighlightSet(const HighlightSet&) = delete;
  HighlightSet& operator=(const HighlightSet&) = delete;
  ~HighlightSet();

  // Adds a highlight of type 1 or 3 from `start` to `end` (start strictly
  // before end, each a page start, content or destination location) after
  // those that start at or before it; its index, or -1.
  int add(int type, PDFLocation* start, PDFLocation* end);
  [[nodiscard]] int count(int type) const;
  // The highlight at `index` (the selection for type 2), or null.
  [[nodiscard]] const Highlight* at(int type, int index) const;
  // False when there is no highlight there.
  bool setColor(int type, int index, uint32_t color);
  // Removes one highlight; false when there is none there.
  bool remove(int type, int index);
  void removeAll(int type);
  // Replaces the selection by the range between two locations (in either
  // order); null ends clear it.
  void select(PDFLocation* start, PDFLocation* end);

  // Every highlight in painting order: the selection, then type 1, then
  // type 3.
  [[nodiscard]] std::vector<const Highlight*> paintOrder() const;

 private:
  Lists m_lists;
  Highlight m_selection;
  uint32_t m_selectionColor = kSelectionColor;
};

}  // namespace empdf
