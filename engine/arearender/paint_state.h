#pragma once

#include <cstdint>
#include <optional>

#include "arearender/style_scope.h"
#include "base/matrix.h"
#include "base/rect.h"
#include "dom/node.h"
#include "raster/clip_stack.h"
#include "raster/paint_device.h"
#include "runtime/error_record.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {
class Canvas;
class ColorSpace;
class PixelStage;
struct PlaneTriple;
}  // namespace quorrin::imaging

namespace mrend {

class Renderer;

// The elements whose clip region or mask is being evaluated, innermost
// first: an element met again on its own list refers to itself.
struct GuardEntry {
  const mdom::Node* element;
  const GuardEntry* next;
};

// True when `node` is on the list (null: the empty list).
[[nodiscard]] bool guarded(const GuardEntry* list, const mdom::Node& node);

class PaintState;

// One pass of a renderer over the tree (paint, bounds): the default style
// records, the innermost style scope and paint state, the guard lists. It
// lives on the stack of the operation that starts it and is the renderer's
// current pass while it lives.
class RenderPass : public StyleContext {
 public:
  // directMode: no paint state opens a group layer (hit testing).
  RenderPass(Renderer& renderer, bool directMode);
  RenderPass(const RenderPass&) = delete;
  RenderPass& operator=(const RenderPass&) = delete;
  ~RenderPass();

  Renderer* renderer;
  PaintState* currentState = nullptr;
  const GuardEntry* clipGuard = nullptr;
  const GuardEntry* maskGuard = nullptr;
  bool directMode;
  int32_t depth = 0;  // elements entered, for the nesting limit of the walks
  // The first error raised while a group layer was composited; the pass
  // owner reports it when the walk is over.
  std::optional<quorrin::ErrorRecord> deferredError;
};

// Where an element's user space lies on the device, which device pixels may
// change, which canvas receives the pixels, and how the element is blended
// as a whole. States nest like the elements: the constructors make the new
// state the pass's current one, the destructor composites an open group
// layer onto the enclosing canvas and restores the previous state. A state
// over a canvas of its own paints through a paint device of its own; the
// others paint through their previous state's, whose group layers they
// open.
class PaintState {
 public:
  // kClipped: a clip narrower than the target is in force, which painting
  // straight into the target would not respect.
  enum Flag : uint32_t { kLayerOpen = 1, kClipped = 2 };

  // An element state: the element's transform over the current state's,
  // a group layer when opacity < 1 or a mask is given, and the clip of its
  // clip path. Raises the heap's and the imaging's errors (the state is
  // then not started).
  PaintState(RenderPass& pass, const mdom::Node& element, const mdom::Node& clipPath, const uft::Value& clipValue,
             const mdom::Node& mask, float opacity);
  // A root state: `canvas` as target, its bounds as clip, `transform` as is.
  PaintState(RenderPass& pass, quorrin::imaging::Canvas& canvas, const quorrin::imaging::Matrix& transform);
  // A matrix state: `matrix` over the current transform, the target's whole
  // bounds as clip; target `canvas`, or the current state's when null.
  PaintState(RenderPass& pass, const quorrin::imaging::Matrix& matrix, quorrin::imaging::Canvas* canvas);
  PaintState(const PaintState&) = delete;
  PaintState& operator=(const PaintState&) = delete;
  ~PaintState();

  [[nodiscard]] const quorrin::imaging::Matrix& transform() const { return m_transform; }
  [[nodiscard]] quorrin::imaging::PaintDevice& device() const { return *m_device; }
  // The device's canvas: the innermost layer's, else the device's own.
  [[nodiscard]] quorrin::imaging::Canvas& target() const { return *m_device->canvas(); }
  // The clip as the span list the pixel pipeline walks: every state's clip
  // is one.
  [[nodiscard]] const quorrin::imaging::ClipRegion& clip() const { return *m_device->clip().spans(); }
  [[nodiscard]] uint32_t flags() const { return m_flags; }
  [[nodiscard]] float opacity() const { return m_opacity; }
  [[nodiscard]] const mdom::Node& node() const { return m_node; }
  [[nodiscard]] PaintState* previous() const { return m_previous; }

  // Narrows the device's clip to `region` (page outlines, clip paths) until
  // the state ends.
  void intersectClip(const quorrin::imaging::ClipRegion& region);
  // Whether the clip lets the device pixel (x, y) through. Hit tests ask it
  // at the origin, where they put the point under test, so that what the
  // clip cuts away from the paint is not hit either.
  [[nodiscard]] bool clipHolds(int32_t x, int32_t y) const;

 private:
  void compositeLayer();

  RenderPass* m_pass;
  PaintState* m_previous;
  mdom::Node m_node;
  quorrin::imaging::Matrix m_transform;
  std::optional<quorrin::imaging::PaintDevice> m_ownDevice;
  quorrin::imaging::PaintDevice* m_device;
  // The device's clip before the state, which comes back at its end.
  quorrin::imaging::ClipStack m_savedClip;
  float m_opacity = 1;
  mdom::Node m_mask;
  uint32_t m_flags = 0;
};

// The element's own transform attribute; false when it has none (or it is
// the identity).
bool elementTransform(const mdom::Node& element, quorrin::imaging::Matrix& out);

}  // namespace mrend
