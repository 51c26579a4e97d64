#include "raster/render_support.h"

#include "raster/color_space.h"
#include "raster/pixel_stage.h"
#include "raster/tracked_alloc.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

// ---- GroupBounds ----

namespace {

void unite(FloatRect& into, const FloatRect& box) {
  if (GroupBounds::isEmpty(box)) return;
  if (GroupBounds::isEmpty(into)) {
    into = box;
    return;
  }
  into = FloatRect::united(into, box);
}

// The box under a matrix; an empty box stays empty (its corners would map to
// a real box under most matrices).
FloatRect mapped(const FloatRect& box, const Matrix& m) {
  if (GroupBounds::isEmpty(box)) return GroupBounds::kEmpty;
  FloatRect out;
  transformRect(out, box, m);
  return out;
}

}  // namespace

void GroupBounds::compute(const GroupBounds& calculator, FloatRect& out) {
  FloatRect box = kEmpty;
  const BoundsElement* element = calculator.element;
  if (element != nullptr) {
    const int32_t n = element->childCount();
    if (n > 0) {
      for (int32_t i = 0; i < n; ++i) {
        const BoundsElement* child = element->child(i);
        if (child == nullptr) continue;
        FloatRect own = kEmpty;
        if (!child->ownBounds(own)) continue;
        FloatRect placed = mapped(own, child->matrix());
        if (isEmpty(placed)) continue;
        const float dx = child->offsetX();
        const float dy = child->offsetY();
        unite(box, FloatRect{placed.x0 + dx, placed.y0 + dy, placed.x1 + dx, placed.y1 + dy});
      }
    } else if (!element->ownBounds(box)) {
      box = kEmpty;
    }
  }
  out = mapped(box, calculator.matrix);
}

// ---- PaintSource ----

PixelStage& PaintSource::create(TransientHeap& heap) const { return m_factory(heap, m_parameters); }

PixelStage& PaintSource::createWithReferences(TransientHeap& heap, WrappingFactory wrap, ColorSpace* space,
                                              CountedObject* shared) const {
  PixelStage& inner = create(heap);
  AppContext& context = heap.context();
  const RCPtr<ColorSpace> spaceRef = RCPtr<ColorSpace>::share(context, space);
  const RCPtr<CountedObject> sharedRef = RCPtr<CountedObject>::share(context, shared);
  return wrap(heap, inner, spaceRef, sharedRef);
}

// ---- GraphicsState ----

namespace {

const FillState& defaultFill() {
  static const FillState state;
  return state;
}

const StrokeState& defaultStroke() {
  static const StrokeState state;
  return state;
}

}  // namespace

GraphicsState::GraphicsState() : m_fill(&defaultFill()), m_stroke(&defaultStroke()) {}

GraphicsState::GraphicsState(const GraphicsState& parent)
    : opacity(parent.opacity), m_fill(parent.m_fill), m_stroke(parent.m_stroke) {}

namespace {

// The state's own copy of a shared part, made on the first call. The flag is
// set only once the copy exists, so a copy that raises leaves the state
// sharing as before.
template <typename State>
State& ownCopy(TransientHeap& heap, const State*& shared, State*& own, uint32_t& flags, uint32_t bit) {
  if ((flags & bit) == 0) {
    own = newTracked<State>(heap, *shared);
    shared = own;
    flags |= bit;
  }
  return *own;
}

}  // namespace

FillState& GraphicsState::writableFill(TransientHeap& heap) {
  return ownCopy(heap, m_fill, m_ownFill, m_flags, kFillCopied);
}

StrokeState& GraphicsState::writableStroke(TransientHeap& heap) {
  return ownCopy(heap, m_stroke, m_ownStroke, m_flags, kStrokeCopied);
}

}  // namespace quorrin::imaging
