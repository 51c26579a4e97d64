/*
 * Turns a paint area into the planes, blend kernel and masks that the row compositor works from,
 * then builds one row description per call, which is either weighed on its own or composited and
 * noted as painted.
 */
#include "raster/paint_compositor.h"

#include "base/painted_rows.h"
#include "raster/blend_mode.h"

namespace quorrin::imaging {

namespace {

// The planes of the area's target and, in a knockout group, of its
// initial backdrop.
PaintPlanes planesOf(const PaintArea& area) {
  TargetViews target(*area.target);
  PaintPlanes planes;
  planes.colour = *target.colour();
  // Only colour is required of a target; an absent alpha plane leaves its field at the default.
  if (target.alpha() != nullptr) planes.alpha = *target.alpha();
  if (target.ownAlpha() != nullptr) planes.ownAlpha = *target.ownAlpha();
  if (area.knockout != nullptr) {
    TargetViews initial(*area.knockout);
    planes.initialColour = *initial.colour();
    if (initial.alpha() != nullptr) planes.initialAlpha = *initial.alpha();
    planes.knockout = true;
  }
  return planes;
}

}  // namespace

SpanKernel blendKernelFor(int32_t index, bool gray) { return chooseBlendKernel(index, false, gray ? 1 : 3); }

PaintCompositor::PaintCompositor(const PaintArea& area)
    : m_clipMask(area.clipMask),
      m_opacityOnly(area.opacityOnly),
      m_rows(planesOf(area), area.softMask, area.opacityOnly ? nullptr : area.blend),
      m_painted(area.target->painted),
      m_x0(area.target->x0),
      m_y0(area.target->y0) {}

PaintRow PaintCompositor::row(int32_t y, int32_t x, int32_t count, const uint8_t* coverage, const uint8_t* colour,
                              int32_t colourStep, float alpha) const {
  // Static because the returned row points at it after this call ends; step 0 makes every pixel
  // reuse these bytes.
  static constexpr uint8_t kWhite[3] = {255, 255, 255};
  // A null mask means the clip is a plain rectangle, which is not tested here, so callers must
  // pass only pixels inside it.
  const uint8_t* clip = m_clipMask != nullptr ? m_clipMask->at(x, y) : nullptr;
  if (m_opacityOnly) return PaintRow{y, x, count, coverage, clip, kWhite, 0, alpha};
  return PaintRow{y, x, count, coverage, clip, colour, colourStep, alpha};
}

void PaintCompositor::weighRow(int32_t y, int32_t x, int32_t count, const uint8_t* coverage, float alpha,
                               uint8_t* out) const {
  m_rows.weigh(row(y, x, count, coverage, nullptr, 0, alpha), out);
}

void PaintCompositor::compositeRow(int32_t y, int32_t x, int32_t count, const uint8_t* coverage, const uint8_t* colour,
                                   int32_t colourStep, float alpha) const {
  m_rows.composite(row(y, x, count, coverage, colour, colourStep, alpha));
  // Painted rows count from the target's origin, with the end one past the last column: origin
  // 100, x 130 and count 20 note columns 30 to 50, even where coverage is zero.
  if (m_painted != nullptr) m_painted->note(y - m_y0, x - m_x0, x - m_x0 + count);
}

}  // namespace quorrin::imaging
