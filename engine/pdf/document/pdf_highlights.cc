#include "pdf/document/pdf_highlights.h"

#include <algorithm>

#include "pdf/document/pdf_location.h"

namespace empdf {

namespace {

void releaseRange(Highlight& highlight) {
  if (highlight.start != nullptr) highlight.start->release();
  if (highlight.end != nullptr) highlight.end->release();
  highlight.start = highlight.end = nullptr;
}

bool acceptedKind(const PDFLocation* location) {
  const LocationKind kind = location->fields().kind;
  return kind == LocationKind::kPageStart || kind == LocationKind::kContent || kind == LocationKind::kDestination;
}

}  // namespace

HighlightSet::~HighlightSet() {
  removeAll(kUser);
  removeAll(kSearch);
  releaseRange(m_selection);
}

std::vector<Highlight>* HighlightSet::list(int type) {
  return type == kUser ? &m_user : type == kSearch ? &m_search : nullptr;
}

const std::vector<Highlight>* HighlightSet::list(int type) const {
  return type == kUser ? &m_user : type == kSearch ? &m_search : nullptr;
}

int HighlightSet::add(int type, PDFLocation* start, PDFLocation* end) {
  std::vector<Highlight>* highlights = list(type);
  if (highlights == nullptr || start == nullptr || end == nullptr || !acceptedKind(start) || !acceptedKind(end) ||
      start->compare(end) >= 0) {
    return -1;
  }
  const auto at = std::upper_bound(highlights->begin(), highlights->end(), start,
                                   [](PDFLocation* value, const Highlight& h) { return h.start->compare(value) > 0; });
  start->addRef();
  end->addRef();
  const auto index = at - highlights->begin();
  highlights->insert(at, Highlight{start, end, type == kSearch ? kSearchColor : kUserColor});
  return static_cast<int>(index);
}

int HighlightSet::count(int type) const {
  if (type == kSelection) return m_selection.start != nullptr ? 1 : 0;
  const std::vector<Highlight>* highlights = list(type);
  return highlights == nullptr ? 0 : static_cast<int>(highlights->size());
}

const Highlight* HighlightSet::at(int type, int index) const {
  if (type == kSelection) return m_selection.start != nullptr && index == 0 ? &m_selection : nullptr;
  const std::vector<Highlight>* highlights = list(type);
  if (highlights == nullptr || index < 0 || static_cast<size_t>(index) >= highlights->size()) return nullptr;
  return &(*highlights)[static_cast<size_t>(index)];
}

bool HighlightSet::setColor(int type, int index, uint32_t color) {
  if (type == kSelection) {
    m_selectionColor = color;
    m_selection.color = color;
    return m_selection.start != nullptr;
  }
  auto* highlight = const_cast<Highlight*>(at(type, index));
  if (highlight == nullptr) return false;
  highlight->color = color;
  return true;
}

bool HighlightSet::remove(int type, int index) {
  if (type == kSelection) {
    const bool had = m_selection.start != nullptr;
    releaseRange(m_selection);
    return had;
  }
  std::vector<Highlight>* highlights = list(type);
  if (at(type, index) == nullptr) return false;
  releaseRange((*highlights)[static_cast<size_t>(index)]);
  highlights->erase(highlights->begin() + index);
  return true;
}

void HighlightSet::removeAll(int type) {
  if (type == kSelection) {
    releaseRange(m_selection);
    return;
  }
  std::vector<Highlight>* highlights = list(type);
  if (highlights == nullptr) return;
  for (Highlight& highlight : *highlights) releaseRange(highlight);
  highlights->clear();
}

void HighlightSet::select(PDFLocation* start, PDFLocation* end) {
  if (start != nullptr && end != nullptr && start->compare(end) > 0) std::swap(start, end);
  if (start != nullptr) start->addRef();
  if (end != nullptr) end->addRef();
  releaseRange(m_selection);
  if (start == nullptr || end == nullptr) {
    if (start != nullptr) start->release();
    if (end != nullptr) end->release();
    return;
  }
  m_selection = Highlight{start, end, m_selectionColor};
}

std::vector<const Highlight*> HighlightSet::paintOrder() const {
  std::vector<const Highlight*> order;
  if (m_selection.start != nullptr) order.push_back(&m_selection);
  for (const Highlight& h : m_user) order.push_back(&h);
  for (const Highlight& h : m_search) order.push_back(&h);
  return order;
}

}  // namespace empdf
