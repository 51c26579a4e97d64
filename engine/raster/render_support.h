#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "raster/stroker.h"
#include "runtime/counted.h"

namespace quorrin {
class AppContext;
class TransientHeap;
}

namespace quorrin::imaging {

class ColorSpace;
class PixelStage;

// ---- Bounds of a group of elements ----

// An element of the renderer's tree as the bounds calculation sees it.
class BoundsElement {
 public:
  virtual ~BoundsElement() = default;
  [[nodiscard]] virtual int32_t childCount() const = 0;
  // The child's rendering interface; null when the child is not drawn.
  [[nodiscard]] virtual const BoundsElement* child(int32_t index) const = 0;
  // The element's own bounds in its own space; false when it has none.
  virtual bool ownBounds(FloatRect& out) const = 0;
  // Element space to the parent's space, then a shift by the two offsets.
  [[nodiscard]] virtual Matrix matrix() const = 0;
  [[nodiscard]] virtual float offsetX() const = 0;
  [[nodiscard]] virtual float offsetY() const = 0;
};

// The bounds of an element (the union over its children, or its own bounds
// when it has none) in the space of `matrix`. An empty box is {1, 1, -1, -1}
// (x0 >= x1).
struct GroupBounds {
  const BoundsElement* element;
  Matrix matrix;

  static constexpr FloatRect kEmpty{1, 1, -1, -1};
  [[nodiscard]] static bool isEmpty(const FloatRect& r) { return !(r.x0 < r.x1) || !(r.y0 < r.y1); }
  // Writes the bounds to `out`; an element without any bounds gives kEmpty
  // whatever the matrices.
  static void compute(const GroupBounds& calculator, FloatRect& out);
};

// ---- Paint sources ----

// Builds the pixel stage of a paint class from its parameter block, through
// the renderer's stage factories.
class PaintSource {
 public:
  using StageFactory = PixelStage& (*)(TransientHeap& heap, const void* parameters);
  // Wraps a stage for a colour space and a second shared object; both
  // references stay counted for the call.
  using WrappingFactory = PixelStage& (*)(TransientHeap& heap, PixelStage& inner, const RCPtr<ColorSpace>& space,
                                          const RCPtr<CountedObject>& shared);

  PaintSource(StageFactory factory, const void* parameters) : m_factory(factory), m_parameters(parameters) {}

  // A new stage in `heap` for the parameter block.
  [[nodiscard]] PixelStage& create(TransientHeap& heap) const;
  // The same stage wrapped by `wrap` with the paint's colour space and the
  // other shared object (each reference raised for the call, dropped after).
  [[nodiscard]] PixelStage& createWithReferences(TransientHeap& heap, WrappingFactory wrap, ColorSpace* space,
                                                 CountedObject* shared) const;

 private:
  StageFactory m_factory;
  const void* m_parameters;
};

// ---- The renderer's graphics state ----

// The fill part of a graphics state, shared until written.
struct FillState {
  const void* paint = nullptr;  // the renderer's paint record; null: the default
  float opacity = 1;
  int32_t rule = 0;  // 0 non-zero, 1 even-odd
};

// The stroke part, shared until written.
struct StrokeState {
  const void* paint = nullptr;
  float opacity = 1;
  float width = 1;
  DashVector dashes;
  float dashOffset = 0;
  int32_t cap = kCapButt;
  int32_t join = kJoinMiter;
  float miterLimit = 4;
};

// A graphics state whose fill and stroke parts are shared with the state it
// was made from until one of them is written: the first write copies the
// part into the transient heap (a copy whose destructor runs when the heap's
// mark is restored) and the state keeps the copy.
class GraphicsState {
 public:
  // The defaults: opacity 1, default fill and stroke parts.
  GraphicsState();
  // Shares `parent`'s fill and stroke parts.
  explicit GraphicsState(const GraphicsState& parent);
  GraphicsState& operator=(const GraphicsState&) = delete;

  [[nodiscard]] const FillState& fill() const { return *m_fill; }
  [[nodiscard]] const StrokeState& stroke() const { return *m_stroke; }
  // The fill part for writing (copied on the first call).
  FillState& writableFill(TransientHeap& heap);
  // The stroke part for writing (copied on the first call; the dash vector
  // by its copy constructor, which raises runtime code 0 when its block
  // cannot be had).
  StrokeState& writableStroke(TransientHeap& heap);
  [[nodiscard]] bool ownsFill() const { return (m_flags & kFillCopied) != 0; }
  [[nodiscard]] bool ownsStroke() const { return (m_flags & kStrokeCopied) != 0; }

  float opacity = 1;

 private:
  static constexpr uint32_t kFillCopied = 4;
  static constexpr uint32_t kStrokeCopied = 16;

  uint32_t m_flags = 0;
  const FillState* m_fill;
  const StrokeState* m_stroke;
  FillState* m_ownFill = nullptr;
  StrokeState* m_ownStroke = nullptr;
};

}  // namespace quorrin::imaging
