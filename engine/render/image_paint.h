#pragma once

#include <cstdint>

namespace dpdoc {
class Surface;
}

namespace image {

class ImageRenderer;

// Size classes of a decoded picture, which choose its resampling filter.
enum class ImageSizeClass { kSmall, kMedium, kLarge };

// Large: wider than 1800 or taller than 2400 pixels; medium: otherwise wider
// or taller than 199; small: at most 199 both ways.
[[nodiscard]] ImageSizeClass classifyImageSize(int32_t width, int32_t height);

// A resampling filter: its kind and quality.
struct FilterChoice {
  int kind;
  int quality;
  bool operator==(const FilterChoice& other) const { return kind == other.kind && quality == other.quality; }
};

// The filter of the colour channels: (3, 3) for medium pictures, (0, 2) for
// the others. Alpha is always resampled with (0, 2).
[[nodiscard]] FilterChoice colourFilterFor(ImageSizeClass sizeClass);
constexpr FilterChoice kAlphaFilter{0, 2};

// Draws the renderer's picture into the rectangle (x0, y0)-(x1, y1) of the
// surface (device pixels; also the clip), placed by the renderer's image
// matrix, anti-aliased along the picture's edges and composited over the
// surface's pixels. Failures end the paint quietly; errors of the imaging
// (an unusable pixel layout, a singular matrix, memory) go to the document's
// reportCoreError. Never throws.
void paintImage(ImageRenderer& renderer, int x0, int y0, int x1, int y1, dpdoc::Surface* surface);

}  // namespace image
