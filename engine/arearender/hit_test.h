#pragma once

#include <cstdint>

#include "dom/node.h"

namespace mrend {

// The flag of Renderer::hitTest by which a point beside the text snaps to
// the nearest text.
constexpr int32_t kHitNearestText = 4;

// What Renderer::hitTest found at a view point: the element (null for
// none), the cluster of a text hit in the element's glyph-run list (-1 for a
// hit that is on no character), the point in the element's user space, the
// point in the view of an embedded object's renderer (0 for other hits), and
// the two values that the glyph run gives with the cluster (the point's
// offsets from the cluster's leading edge and bottom; the largest float past
// the end of a line).
struct HitResult {
  mdom::Node node;
  int32_t characterIndex = -1;
  float x = 0, y = 0;
  float embeddedX = 0, embeddedY = 0;
  float textA = 0, textB = 0;
};

// The text offset of a text hit: where the caret goes, before the hit
// cluster or, when the point lies past its middle, after it. -1 when the hit
// is on no character.
[[nodiscard]] int32_t caretOffset(const HitResult& hit);

}  // namespace mrend
