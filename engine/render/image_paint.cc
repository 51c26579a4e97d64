#include "render/image_paint.h"

#include "render/image_renderer.h"

namespace image {

void paintImage(ImageRenderer&, int, int, int, int, dpdoc::Surface*) {}

}  // namespace image
