/*
 * Turns a PaintArea into the rows the raster works on: the constructor gathers the planes, soft
 * mask and blend kernel once, and each call then describes one run of pixels through row().
 * Weighing and compositing share that description, so the clip mask and the opacity-only rule
 * reach both alike. A compile-time check keeps the blend mode numbers of the graphics state and
 * the raster in step.
 */
#include "pdf/paint/paint_area.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "pdf/content/parsed_ext_gstate.h"
#include "raster/blend_mode.h"

namespace quorrin::pdf::render {

namespace {

// The graphics state numbers its blend modes (content::kBlendModes) as the
// raster's kernel table does, so that blendKernelFor passes the number on.
constexpr std::pair<int32_t, std::string_view> kKernelModes[] = {
    {imaging::kBlendNormal, "Normal"},
    {imaging::kBlendMultiply, "Multiply"},
    {imaging::kBlendScreen, "Screen"},
    {imaging::kBlendOverlay, "Overlay"},
    {imaging::kBlendDarken, "Darken"},
    {imaging::kBlendLighten, "Lighten"},
    {imaging::kBlendColorDodge, "ColorDodge"},
    {imaging::kBlendColorBurn, "ColorBurn"},
    {imaging::kBlendHardLight, "HardLight"},
    {imaging::kBlendSoftLight, "SoftLight"},
    {imaging::kBlendDifference, "Difference"},
    {imaging::kBlendExclusion, "Exclusion"},
    {imaging::kBlendHue, "Hue"},
    {imaging::kBlendSaturation, "Saturation"},
    {imaging::kBlendColor, "Color"},
    {imaging::kBlendLuminosity, "Luminosity"},
};
// A differing count, or a name found at another index, gives false and stops the build at the
// static_assert.
constexpr bool numberedAlike() {
  if (std::size(kKernelModes) != content::kBlendModes.size()) return false;
  for (const auto& [index, name] : kKernelModes) {
    if (content::kBlendModes[size_t(index)] != name) return false;
  }
  return true;
}
static_assert(numberedAlike());

// The planes of the area's target and, in a knockout group, of its
// initial backdrop.
imaging::PaintPlanes planesOf(const PaintArea& area) {
  TargetViews target(*area.target);
  imaging::PaintPlanes planes;
  // The colour view must be present; an alpha plane the target lacks keeps its default in
  // `planes`.
  planes.colour = *target.colour();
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

imaging::SpanKernel blendKernelFor(int32_t index, bool gray) {
  return imaging::chooseBlendKernel(index, false, gray ? 1 : 3);
}

// An opacity-only area drops the blend kernel, so its white lands as in Normal mode.
PaintCompositor::PaintCompositor(const PaintArea& area)
    : m_clipMask(area.clipMask),
      m_opacityOnly(area.opacityOnly),
      m_rows(planesOf(area), area.softMask, area.opacityOnly ? nullptr : area.blend) {}

imaging::PaintRow PaintCompositor::row(int32_t y, int32_t x, int32_t count, const uint8_t* coverage,
                                       const uint8_t* colour, int32_t colourStep, float alpha) const {
  // Static because the returned row keeps a pointer to it.
  static constexpr uint8_t kWhite[3] = {255, 255, 255};
  const uint8_t* clip = m_clipMask != nullptr ? m_clipMask->at(x, y) : nullptr;
  // Step 0 makes each pixel read the same white bytes (pixel 5 reads kWhite + 5 x 0), whatever
  // colour and step the caller gave.
  if (m_opacityOnly) return imaging::PaintRow{y, x, count, coverage, clip, kWhite, 0, alpha};
  return imaging::PaintRow{y, x, count, coverage, clip, colour, colourStep, alpha};
}

void PaintCompositor::weighRow(int32_t y, int32_t x, int32_t count, const uint8_t* coverage, float alpha,
                               uint8_t* out) const {
  // Only weights are wanted here, so the row carries no colour.
  m_rows.weigh(row(y, x, count, coverage, nullptr, 0, alpha), out);
}

void PaintCompositor::compositeRow(int32_t y, int32_t x, int32_t count, const uint8_t* coverage, const uint8_t* colour,
                                   int32_t colourStep, float alpha) const {
  m_rows.composite(row(y, x, count, coverage, colour, colourStep, alpha));
}

}  // namespace quorrin::pdf::render
