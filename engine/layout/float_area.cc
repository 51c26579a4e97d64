#include "layout/float_area.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/predefined_atoms.h"
#include "layout/area_tree_node.h"

namespace layout {

namespace {

// The first float of a list reaching the band [y, y + height], or null.
const FloatRecord* reaching(const std::vector<FloatRecord>& list, float y, float height) {
  for (const FloatRecord& f : list) {
    if (f.top <= y + height && f.bottom > y) return &f;
  }
  return nullptr;
}

// The bottom, rounded up, of the lowest or the nearest float of a list
// reaching y; y when there is none. A float placed below a less intrusive
// one stands before it in the list, so bottoms are compared, not places.
float sideBottom(const std::vector<FloatRecord>& list, bool lowest, float y) {
  const FloatRecord* found = nullptr;
  for (const FloatRecord& f : list) {
    if (f.bottom >= y && (found == nullptr || (lowest ? f.bottom > found->bottom : f.bottom < found->bottom))) {
      found = &f;
    }
  }
  return found != nullptr ? std::ceil(found->bottom) : y;
}

}  // namespace

void FloatArea::addFloat(bool startSide, float edge, float top, float bottom) {
  std::vector<FloatRecord>& list = startSide ? m_start : m_end;
  // A float intrudes more the further its edge reaches into the line.
  auto atLeastAsFar = [startSide](float a, float b) { return startSide ? a >= b : a <= b; };
  size_t at = list.size();
  for (size_t i = 0; i < list.size(); ++i) {
    const FloatRecord& f = list[i];
    if (f.bottom > bottom && atLeastAsFar(f.edge, edge)) return;
    if (atLeastAsFar(edge, f.edge)) {
      at = i;
      break;
    }
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), FloatRecord{edge, top, bottom});
  // Floats after it that start no higher and end no lower are shadowed by
  // it. One that starts higher still narrows the lines above its top: a
  // float placed below another, at its side or further in, leaves it.
  auto following = list.begin() + static_cast<std::ptrdiff_t>(at) + 1;
  list.erase(std::remove_if(following, list.end(),
                            [top, bottom](const FloatRecord& f) { return f.top >= top && f.bottom <= bottom; }),
             list.end());
}

float FloatArea::lineBoxAt(const AreaTreeNode* box, float y, float height, float minWidth,
                           float step, float* start, float* end) const {
  const float s = step > 1 ? step : 1;
  const float startIn = *start;
  const float endIn = *end;
  while (true) {
    const FloatRecord* startFloat = reaching(m_start, y, height);
    const FloatRecord* endFloat = reaching(m_end, y, height);
    if (startFloat == nullptr && endFloat == nullptr) return y;
    const float offset = referenceOffset(box);
    float from = startIn;
    float to = endIn;
    if (startFloat != nullptr) from = std::max(from, startFloat->edge - offset);
    if (endFloat != nullptr) to = std::min(to, endFloat->edge - offset);
    if (minWidth > 0 && to - from < minWidth) {
      y += s;
      continue;
    }
    *start = from;
    *end = to;
    return y;
  }
}

void FloatArea::setReferenceBox(const AreaTreeNode* box) {
  if (m_referenceBox == nullptr) m_referenceBox = box;
}

float FloatArea::referenceOffset(const AreaTreeNode* box) const {
  if (m_referenceBox == nullptr || box == nullptr) return 0;
  float offset = 0;
  for (const AreaTreeNode* at = box; at != nullptr && at != m_referenceBox; at = at->parent) offset += at->x;
  return offset;
}

float FloatArea::clearancePosition(uint32_t clear, float y) const { return nextFloatEdge(clear, true, y); }

float FloatArea::nextFloatEdge(uint32_t clear, bool lowest, float y) const {
  switch (clear) {
    case uft::atoms::k_left:
      return sideBottom(m_start, lowest, y);
    case uft::atoms::k_right:
      return sideBottom(m_end, lowest, y);
    case uft::atoms::k_both: {
      const float left = sideBottom(m_start, lowest, y);
      const float right = sideBottom(m_end, lowest, y);
      if (lowest) return std::max(left, right);
      if (left == y) return right;
      if (right == y) return left;
      return std::min(left, right);
    }
    default:
      return y;
  }
}

void FloatArea::clear() {
  m_start.clear();
  m_end.clear();
  m_referenceBox = nullptr;
}

}  // namespace layout
