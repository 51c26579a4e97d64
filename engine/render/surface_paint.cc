#include "render/surface_paint.h"

#include "platform/locked_surface.h"
#include "raster/halftone.h"

namespace dpdoc {

int paintSurface(Renderer& renderer, int x0, int y0, int x1, int y1, Surface* surface) {
  const int result = renderer.paint(x0, y0, x1, y1, surface);
  // Only grey surfaces are screened: others are not locked again.
  if (surface == nullptr || x0 >= x1 || y0 >= y1 || surface->getPixelLayout() != kPixelL) return result;
  const LockedSurface painted(surface, x0, y0, x1, y1);
  quorrin::imaging::screenLockedRows(painted, x0, y0, x1, y1);
  return result;
}

}  // namespace dpdoc
