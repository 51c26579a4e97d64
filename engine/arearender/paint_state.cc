/*
 * Keeps the nested states of a painting walk: transform, clip, group layer and target. A state
 * becomes the pass's current one when built and hands that place back when destroyed, so states
 * must end in the reverse order of their start. Some borrow the enclosing state's device and
 * change its clip and layers, others own a device; either way the clip is saved at the start and
 * put back at the end. Errors from the closing composite are parked on the pass.
 */
#include "arearender/paint_state.h"

#include <utility>

#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/clip_paths.h"
#include "arearender/path_data.h"
#include "dom/traversal.h"
#include "raster/canvas.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"
#include "style/svg_matrix.h"
#include "vocabulary/attribute_configs.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;
using quorrin::IntRect;

// The device of a state over `canvas`, made in `own`; with no canvas, the
// previous state's.
imaging::PaintDevice* deviceFor(std::optional<imaging::PaintDevice>& own, RenderPass& pass, imaging::Canvas* canvas,
                                const PaintState* previous) {
  // A null canvas needs an enclosing state to borrow from, so the first state of a pass has to
  // bring a canvas.
  if (canvas == nullptr) return &previous->device();
  own.emplace(*pass.app, *canvas);
  return &*own;
}

}  // namespace

bool guarded(const GuardEntry* list, const mdom::Node& node) {
  for (const GuardEntry* e = list; e != nullptr; e = e->next) {
    if (*e->element == node) return true;
  }
  return false;
}

bool elementTransform(const mdom::Node& element, imaging::Matrix& out) {
  const uft::Value value = attributeOf(element, kTransformAttribute);
  if (value.isNull()) return false;
  svg::Matrix m;
  if (!svg::Matrix::queryTransform(value, &m)) return false;
  // Written before the identity test, so a false return can still have changed out; a null or
  // unusable attribute leaves it untouched.
  out = m;
  return !(out == imaging::Matrix{});
}

RenderPass::RenderPass(Renderer& owner, bool direct)
    : StyleContext(owner.context()), renderer(&owner), directMode(direct) {
  owner.m_currentPass = this;
}

RenderPass::~RenderPass() { renderer->m_currentPass = nullptr; }

PaintState::PaintState(RenderPass& pass, const mdom::Node& element, const mdom::Node& clipPath,
                       const uft::Value& clipValue, const mdom::Node& mask, float opacity)
    : m_pass(&pass),
      m_previous(pass.currentState),
      m_node(element),
      m_device(&m_previous->device()),
      m_savedClip(m_device->saveClip()),
      m_opacity(opacity),
      m_mask(mask) {
  pass.currentState = this;
  try {
    imaging::Matrix own;
    m_transform = m_previous->transform();
    if (elementTransform(element, own)) imaging::concatMatrix(m_transform, own, m_previous->transform());
    // Only the clip flag is inherited. With the layer flag copied too, this state's destructor
    // would end a layer that an enclosing state opened.
    m_flags |= m_previous->flags() & kClipped;
    if ((opacity < 1 || !mask.isNull()) && !pass.directMode) {
      m_device->beginLayer();
      m_flags |= kLayerOpen;
    }
    quorrin::TransientHeap& heap = pass.app->transientHeap();
    // Read after the layer may have opened, since target() then names the layer's canvas.
    const IntRect bounds = imaging::drawableRect(target().bounds());
    if (!clipPath.isNull()) {
      intersectClip(clipRegionFor(pass, clipPath, element, bounds));
    } else if (!clipValue.isNull()) {
      const imaging::Path path = buildPathFromData(heap, clipValue);
      // The region lies inside the clip already: it replaces it.
      m_device->restoreClip(imaging::ClipStack(clipRegionToPath(heap, clip(), path, bounds, m_transform)));
      m_flags |= kClipped;
    }
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so the changes are undone here;
    // the layer is dropped without being composited.
    if ((m_flags & kLayerOpen) != 0) m_device->dropGroup();
    m_device->restoreClip(std::move(m_savedClip));
    pass.currentState = m_previous;
    throw;
  }
}

PaintState::PaintState(RenderPass& pass, imaging::Canvas& canvas, const imaging::Matrix& transform)
    : m_pass(&pass),
      m_previous(pass.currentState),
      m_transform(transform),
      m_device(deviceFor(m_ownDevice, pass, &canvas, m_previous)),
      m_savedClip(m_device->saveClip()) {
  pass.currentState = this;
}

PaintState::PaintState(RenderPass& pass, const imaging::Matrix& matrix, imaging::Canvas* canvas)
    : m_pass(&pass),
      m_previous(pass.currentState),
      m_device(deviceFor(m_ownDevice, pass, canvas, m_previous)),
      m_savedClip(m_device->saveClip()) {
  // The clip opens to the whole target, as a device of the state's own
  // starts.
  if (canvas == nullptr)
    m_device->restoreClip(imaging::ClipStack(imaging::ClipRegion(imaging::drawableRect(target().bounds()))));
  // The first state takes the matrix as it is; under another state, an identity matrix just copies
  // the transform.
  if (m_previous == nullptr) {
    m_transform = matrix;
  } else if (matrix == imaging::Matrix{}) {
    m_transform = m_previous->transform();
  } else {
    imaging::concatMatrix(m_transform, matrix, m_previous->transform());
  }
  pass.currentState = this;
}

PaintState::~PaintState() {
  // Compositing comes first, while this state's clip is still in force and the state is still the
  // pass's current one.
  if ((m_flags & kLayerOpen) != 0) {
    try {
      compositeLayer();
    } catch (const quorrin::ErrorRecord& error) {
      // An exception leaving the destructor would end the program. The first error is kept and
      // later ones do not overwrite it.
      if (!m_pass->deferredError) m_pass->deferredError = error;
    } catch (...) {
      if (!m_pass->deferredError) m_pass->deferredError = quorrin::ErrorRecord{nullptr, 0, 0, nullptr};
    }
  }
  m_device->restoreClip(std::move(m_savedClip));
  m_pass->currentState = m_previous;
}

void PaintState::intersectClip(const imaging::ClipRegion& region) {
  m_device->clipSpans(region);
  m_flags |= kClipped;
}

bool PaintState::clipHolds(int32_t x, int32_t y) const { return m_device->clip().holds(x, y); }

void PaintState::compositeLayer() {
  if (m_mask.isNull()) return m_device->endLayer(m_opacity, nullptr);
  const imaging::LayerMaskMaker mask = [this](const IntRect& painted) {
    return applyMask(*m_pass, *this, m_mask, painted);
  };
  m_device->endLayer(m_opacity, &mask);
}

}  // namespace mrend
