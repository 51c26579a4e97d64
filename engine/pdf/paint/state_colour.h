#pragma once

#include "pdf/colorspace/color_space_ref.h"
#include "pdf/content/graphics_state.h"

namespace quorrin::pdf::render {

// The resources of the content `state` belongs to, or null.
[[nodiscard]] const store::Dictionary* resourcesOf(const content::GState& state);

// The fill (stroke false) or stroke colour space of `state` parsed into
// `space` (DeviceGray while none was set), Separation and DeviceN allowed.
// Raises as parseColorSpace does.
void stateColorSpace(ColorSpaceRef& space, AppContext& context, const content::GState& state, bool stroke);

// The components of `color` in `space`: those set, or the space's initial
// colour (black; a full tint for Separation and DeviceN).
void componentsOf(const content::Color& color, const imaging::ColorSpace& space, float* out);

// Whether the stroke (true) or fill colour of `state` marks the page: it is
// not the page colour (all components 1 in an additive space, all 0 in a
// subtractive one); a pattern or an indexed colour always does, a space
// without components never.
[[nodiscard]] bool colourMarksPage(AppContext& context, const content::GState& state, bool stroke);

}  // namespace quorrin::pdf::render
