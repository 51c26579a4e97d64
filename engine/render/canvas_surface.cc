#include "render/canvas_surface.h"

namespace mrend {

uint8_t* CanvasSurface::lockPixels(int x, int y, int, int, int* stride) {
  *stride = m_stride;
  return m_base + static_cast<intptr_t>(x - m_xOrigin) * m_bytesPerPixel +
         static_cast<intptr_t>(y - m_yOrigin) * m_stride;
}

}  // namespace mrend
