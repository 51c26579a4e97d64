/*
 * Turns the fill or stroke colour of a state into a parsed space with concrete component values,
 * and decides from them whether painting would show on the page. colourMarksPage runs the others
 * in order: stateColorSpace parses the space, componentsOf fills a local buffer, and the values
 * are compared with the page's. Nothing is kept between calls, so each one parses the space again.
 */
#include "pdf/paint/state_colour.h"

#include <string_view>

#include "pdf/colorspace/color_space_parser.h"
#include "pdf/colorspace/derived_color_space.h"
#include "pdf/content/content_source.h"

namespace quorrin::pdf::render {

namespace {

constexpr std::string_view kDeviceFamilies[3] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};

// Subtractive spaces mark with ink: their page colour is no ink at all.
bool subtractive(const imaging::ColorSpace& space) { return space.isCmyk() || space.family() == kFamilySeparation; }

}  // namespace

const store::Dictionary* resourcesOf(const content::GState& state) {
  if (state.resources == nullptr || !state.resources->resources()) return nullptr;
  return &*state.resources->resources();
}

void stateColorSpace(ColorSpaceRef& space, AppContext& context, const content::GState& state, bool stroke) {
  const content::ColorSpaceRecord* record = state.colorSpace(stroke);
  // No record counts as family 0. Families 0 to 2 index kDeviceFamilies, so 2 gives DeviceCMYK;
  // from 3 up the record's own name is parsed.
  const int32_t family = record != nullptr ? record->family : 0;
  const std::string_view name = family < 3 ? kDeviceFamilies[family] : std::string_view(record->name);
  parseColorSpace(space, context, name, resourcesOf(state), nullptr, kSpecialFamilies, 0);
}

void componentsOf(const content::Color& color, const imaging::ColorSpace& space, float* out) {
  const int32_t count = space.components();
  if (color.set) {
    // Missing components read as 0: two stored numbers in a three-component space give c0, c1, 0.
    for (int32_t k = 0; k < count; ++k) out[k] = k < static_cast<int32_t>(color.count) ? color.components[k] : 0;
    return;
  }
  const bool tints = space.family() == kFamilySeparation;
  for (int32_t k = 0; k < count; ++k) out[k] = tints ? 1.0f : 0.0f;
  if (space.isCmyk()) out[3] = 1.0f;
}

bool colourMarksPage(AppContext& context, const content::GState& state, bool stroke) {
  ColorSpaceRef space;
  stateColorSpace(space, context, state, stroke);
  // Patterns and indexed colours are taken to mark.
  if (space.kind == kColorSpacePattern || space.kind == kColorSpaceIndexed) return true;
  if (!space.space || space.space->components() == 0) return false;
  const imaging::ColorSpace& s = *space.space;
  float components[content::Color::kMaxComponents];
  componentsOf(stroke ? state.strokeColor : state.fillColor, s, components);
  const float page = subtractive(s) ? 0.0f : 1.0f;
  for (int32_t k = 0; k < s.components(); ++k) {
    // The comparison is exact: RGB 1, 1, 0.99 marks, 1, 1, 1 does not.
    if (components[k] != page) return true;
  }
  return false;
}

}  // namespace quorrin::pdf::render
