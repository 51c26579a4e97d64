#pragma once

#include "platform/renderer.h"

namespace dpdoc {

// Has `renderer` paint the view rectangle x0..x1, y0..y1 into `surface`,
// then gives a grey surface's painted rows its tone table and screen (its
// getGammaTable and getPaletteSize) once, over the whole rectangle; other
// pixel layouts keep the painted bytes. Renderers only paint, so the pixels
// a renderer paints through others (the documents of its media, a
// package's chapters) are screened once too. This is how the owner of a
// surface has it painted. Answers the renderer's paint result.
int paintSurface(Renderer& renderer, int x0, int y0, int x1, int y1, Surface* surface);

}  // namespace dpdoc
