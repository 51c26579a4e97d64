/*
 * Keeps a renderer's highlights by sending each call either to the stored lists or to the single
 * selection, according to type. A selection exists exactly when its start is set, and that is the
 * test used throughout. Its colour is held separately, so it outlives the selection itself.
 */
#include "pdf/document/pdf_highlights.h"

#include <utility>

#include "pdf/document/pdf_location.h"

namespace empdf {

namespace {

// Item start and item end locations are refused.
bool acceptedKind(const PDFLocation* location) {
  const LocationKind kind = location->fields().kind;
  return kind == LocationKind::kPageStart || kind == LocationKind::kContent || kind == LocationKind::kDestination;
}

}  // namespace

// Here, where a location is a complete type to release.
HighlightSet::HighlightSet() = default;
HighlightSet::~HighlightSet() = default;

int HighlightSet::add(int type, PDFLocation* start, PDFLocation* end) {
  if (start == nullptr || end == nullptr || !acceptedKind(start) || !acceptedKind(end)) return -1;
  return m_lists.add(type, start, end);
}

int HighlightSet::count(int type) const {
  if (type == kSelection) return m_selection.start ? 1 : 0;
  return m_lists.count(type);
}

const Highlight* HighlightSet::at(int type, int index) const {
  if (type == kSelection) return m_selection.start && index == 0 ? &m_selection : nullptr;
  return m_lists.at(type, index);
}

// For the selection the colour is stored even when the result is false, and the next select uses
// it.
bool HighlightSet::setColor(int type, int index, uint32_t color) {
  if (type == kSelection) {
    m_selectionColor = color;
    m_selection.color = color;
    return static_cast<bool>(m_selection.start);
  }
  return m_lists.setColor(type, index, color);
}

bool HighlightSet::remove(int type, int index) {
  if (type == kSelection) {
    const bool had = static_cast<bool>(m_selection.start);
    m_selection = Highlight{};
    return had;
  }
  return m_lists.remove(type, index);
}

void HighlightSet::removeAll(int type) {
  if (type == kSelection) {
    m_selection = Highlight{};
    return;
  }
  m_lists.clear(type);
}

void HighlightSet::select(PDFLocation* start, PDFLocation* end) {
  if (start == nullptr || end == nullptr) {
    m_selection = Highlight{};
    return;
  }
  // Only the local pointers are swapped. Locations that compare as 0 stay in the order given.
  if (start->compare(end) > 0) std::swap(start, end);
  m_selection = Highlight{dp::CountedRef<PDFLocation>::share(start), dp::CountedRef<PDFLocation>::share(end),
                          m_selectionColor};
}

// The pointers refer into this set, so they must be used before it changes.
std::vector<const Highlight*> HighlightSet::paintOrder() const {
  std::vector<const Highlight*> order;
  if (m_selection.start) order.push_back(&m_selection);
  for (const int type : {kUser, kSearch}) {
    for (const Highlight& h : m_lists.list(type)) order.push_back(&h);
  }
  return order;
}

}  // namespace empdf
