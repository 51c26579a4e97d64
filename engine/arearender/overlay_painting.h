#pragma once

#include "base/rect.h"

namespace quorrin::imaging {
class Surface;
}

namespace mrend {

class RenderPass;
class Renderer;
struct PageName;
struct PaintHighlight;

// Paints what renderTo lays over the tree. Both raise the heap's and the
// imaging's errors.

// A page label: its white box at its box opacity, then its text line filled
// in the label's colour, under the label's matrix over the pass's current
// transform.
void paintPageLabel(RenderPass& pass, const PageName& label);

// A highlight on the renderer's shown page: one rectangle per run of text
// of its range, multiplied into the client pixels of `surface` within
// `view` by the highlight's colour, so that white turns the colour and the
// text under it stays as dark as it was.
void paintHighlight(const Renderer& renderer, quorrin::imaging::Surface& surface, const quorrin::IntRect& view,
                    const PaintHighlight& highlight);

}  // namespace mrend
