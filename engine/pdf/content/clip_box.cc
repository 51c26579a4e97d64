/*
 * Intersects a clip box with boxes mapped through a graphics state's current or device matrix.
 */
#include "pdf/content/clip_box.h"

#include "base/matrix.h"
#include "pdf/content/graphics_state.h"

namespace quorrin::pdf::content {

bool ClipBox::bounded() const {
  // One edge still at its FLT_MAX limit makes the answer false.
  return m_box.x0 > kUnbounded.x0 && m_box.y0 > kUnbounded.y0 && m_box.x1 < kUnbounded.x1 && m_box.y1 < kUnbounded.y1;
}

void ClipBox::narrow(const FloatRect& box, const GState& state) {
  FloatRect mapped{};
  imaging::transformRect(mapped, box, m_space == ClipSpace::kDevice ? state.deviceMatrix() : state.currentMatrix());
  m_box = FloatRect::common(m_box, mapped);
}

}  // namespace quorrin::pdf::content
