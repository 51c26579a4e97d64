#pragma once

#include <cstdint>
#include <vector>

namespace empdf {

class PDFLocation;

// A highlighted range of text: two locations of one document (a reference
// on each) and an RGB colour 0xRRGGBB.
struct Highlight {
  PDFLocation* start = nullptr;
  PDFLocation* end = nullptr;
  uint32_t color = 0;
};

// The highlights of a renderer: two lists ordered by start location
// (type 1, the user's highlights, and type 3, search hits) and the text
// selection (type 2, at most one). The selection is kept apart from the
// lists, so selecting never changes them. Other types are ignored.
class HighlightSet {
 public:
  static constexpr int kUser = 1;
  static constexpr int kSelection = 2;
  static constexpr int kSearch = 3;
  static constexpr uint32_t kUserColor = 0xCBCBF9;
  static constexpr uint32_t kSelectionColor = 0x808080;
  static constexpr uint32_t kSearchColor = 0xCBF9CB;

  HighlightSet() = default;
  HighlightSet(const HighlightSet&) = delete;
  HighlightSet& operator=(const HighlightSet&) = delete;
  ~HighlightSet();

  // Adds a highlight of type 1 or 3 from `start` to `end` (start strictly
  // before end) after those that start at or before it; its index, or -1.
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
  [[nodiscard]] std::vector<Highlight>* list(int type);
  [[nodiscard]] const std::vector<Highlight>* list(int type) const;

  std::vector<Highlight> m_user;
  std::vector<Highlight> m_search;
  Highlight m_selection;
  uint32_t m_selectionColor = kSelectionColor;
};

}  // namespace empdf
