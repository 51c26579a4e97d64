#pragma once

namespace dpdoc {
class Surface;
}

namespace image {

class ImageRenderer;

// Draws the renderer's picture into the rectangle (x0, y0)-(x1, y1) of the
// surface (device pixels; also the clip), placed by the renderer's image
// matrix. Failures end the paint quietly; errors of the imaging go to the
// document's reportCoreError. Never throws.
void paintImage(ImageRenderer& renderer, int x0, int y0, int x1, int y1, dpdoc::Surface* surface);

}  // namespace image
