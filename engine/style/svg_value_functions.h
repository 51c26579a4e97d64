#pragma once

#include "foundation/value.h"

namespace css {
class LengthContext;
}

namespace svg {

// The geometry that SVG elements derive from their attributes. Each
// function takes the length context of the element being computed and its
// inputs (null for a missing attribute), and returns a new Value. Lengths
// resolve through css::Length::resolve: x, width, cx, rx, x1, x2 and a
// circle's r against the axis "width", the others against "height" (the
// atoms are the configurations asked of the context). Nothing is shared
// between calls, so the functions may run on any thread.

// "MLLLZ" through (0, 0), (w, 0), (w, h), (0, h); a missing size is 100%.
[[nodiscard]] uft::Value originRectPathValue(css::LengthContext* context, const uft::Value& width,
                                             const uft::Value& height);
// The rectangle of an SVG rect: missing x and y are 0, a missing size is
// 100%, a missing radius takes the other one (both missing: 0); plain when
// a radius is 0 or less, else Path::roundedRectPath.
[[nodiscard]] uft::Value rectPathValue(css::LengthContext* context, const uft::Value& x,
                                       const uft::Value& y, const uft::Value& width,
                                       const uft::Value& height, const uft::Value& rx,
                                       const uft::Value& ry);
// The rectangle path of a viewport: the same as rectPathValue.
[[nodiscard]] inline uft::Value viewportValue(css::LengthContext* context, const uft::Value& x,
                                              const uft::Value& y, const uft::Value& width,
                                              const uft::Value& height, const uft::Value& rx,
                                              const uft::Value& ry) {
  return rectPathValue(context, x, y, width, height, rx, ry);
}
// The ellipse "MCCCCZ" of a circle (rx = ry = r) or an ellipse; missing
// centre coordinates are 0, a missing radius is 100%.
[[nodiscard]] uft::Value circlePathValue(css::LengthContext* context, const uft::Value& cx,
                                         const uft::Value& cy, const uft::Value& r);
[[nodiscard]] uft::Value ellipsePathValue(css::LengthContext* context, const uft::Value& cx,
                                          const uft::Value& cy, const uft::Value& rx,
                                          const uft::Value& ry);
// "ML" from (x1, y1) to (x2, y2); missing coordinates are 0.
[[nodiscard]] uft::Value linePathValue(css::LengthContext* context, const uft::Value& x1,
                                       const uft::Value& y1, const uft::Value& x2,
                                       const uft::Value& y2);
// The svg::Matrix that places the viewBox (an svg::RealRect) into the
// viewport (x, y, width, height) as preserveAspectRatio (a tuple of keyword
// atoms: optional "defer", an alignment or "none", then "meet" or "slice")
// asks. Without a viewBox: null when x and y are both missing, else the
// translation by (x, y).
[[nodiscard]] uft::Value viewportTransformValue(css::LengthContext* context, const uft::Value& x,
                                                const uft::Value& y, const uft::Value& width,
                                                const uft::Value& height,
                                                const uft::Value& viewBox,
                                                const uft::Value& preserveAspectRatio);
// The same at (0, 0) with size 100% × 100%; the identity without a viewBox.
[[nodiscard]] uft::Value viewBoxTransformValue(css::LengthContext* context,
                                               const uft::Value& viewBox,
                                               const uft::Value& preserveAspectRatio);
// The transform of an SVG use: the transform input unchanged when x and y
// are both missing; else its matrix (when it answers "transform") followed
// by a translation by (x, y) in its own coordinates, or the bare
// translation. width and height are not read.
[[nodiscard]] uft::Value useTransformValue(css::LengthContext* context,
                                           const uft::Value& transform, const uft::Value& x,
                                           const uft::Value& y, const uft::Value& width,
                                           const uft::Value& height);
// A gradient stop's offset as a float in [0, 1]: a number (also as the px
// length a length parser makes of it) as it is, a "%" length as its
// fraction, each clamped; null unchanged; anything else null.
[[nodiscard]] uft::Value percentFractionValue(const uft::Value& offset);
// The atom "none" when overflow is the atom "visible"; else the plain
// rectangle of x, y, width, height (defaults 0, 0, 100%, 100%).
[[nodiscard]] uft::Value viewportClipValue(css::LengthContext* context,
                                           const uft::Value& overflow, const uft::Value& x,
                                           const uft::Value& y, const uft::Value& width,
                                           const uft::Value& height);
// The float 300 × height / width of the viewBox when both are positive,
// else 150.
[[nodiscard]] uft::Value intrinsicHeightValue(const uft::Value& viewBox);

}  // namespace svg
