/*
 * Derives the shapes and transforms of SVG elements from their attributes. Lengths are first
 * resolved to floats on the width or height axis, a missing one replaced by zero or by the full
 * size; the floats then go to Path, PathBuffer or Matrix, which make the returned value. The
 * functions that deal with a viewBox in a viewport share one placement routine, which scales the
 * box, aligns it and returns a single matrix.
 */
#include "style/svg_value_functions.h"

#include <algorithm>
#include <cstring>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "style/css_length.h"
#include "style/svg_matrix.h"
#include "style/svg_path.h"
#include "style/svg_rect.h"

namespace svg {
namespace {

using uft::Value;

enum class Axis { kHorizontal, kVertical };

// The length resolved on its axis; a missing one takes the fallback.
float resolved(css::LengthContext* context, const Value& length, Axis axis,
               const Value& fallback) {
  Value axisName = uft::predefinedAtom(axis == Axis::kHorizontal ? uft::atoms::k_width
                                                                 : uft::atoms::k_height);
  // The fallback takes the same way as a given length, so a missing size of 100% also depends on
  // the context and the axis.
  return css::Length::resolve(length.isNull() ? fallback : length, context, axisName);
}

float zeroIfMissing(css::LengthContext* context, const Value& length, Axis axis) {
  return resolved(context, length, axis, Value::fromFloat(0));
}

float fullIfMissing(css::LengthContext* context, const Value& length, Axis axis) {
  return resolved(context, length, axis, css::Length::hundredPercent());
}

// Compares the value's word with that of the predefined atom, not their texts.
bool isAtom(const Value& value, uft::AtomIndex atom) {
  return value.word() == uft::predefinedAtomBareWord(atom);
}

// Alignment of one axis: 0 min, 1 mid, 2 max.
struct AspectRatio {
  // The defaults mean centred on both axes and "meet"; they hold for a missing attribute and for
  // the parts a short tuple leaves out.
  bool none = false;
  bool slice = false;
  int alignX = 1;
  int alignY = 1;
};

int alignmentOf(const char* text, size_t offset) {
  if (std::strncmp(text + offset, "Min", 3) == 0) return 0;
  if (std::strncmp(text + offset, "Max", 3) == 0) return 2;
  return 1;  // "Mid", and any other keyword
}

AspectRatio aspectRatioOf(const Value& keywords) {
  AspectRatio ratio;
  if (!uft::Tuple::isTuple(keywords)) return ratio;
  size_t count = uft::Tuple::length(keywords);
  size_t i = 0;
  // "defer" is stepped over and has no further effect. For "defer xMinYMax slice" the alignment is
  // then read at index 1 and the last keyword at index 2.
  if (i < count && uft::String::equalsCString(uft::Tuple::at(keywords, i).toString(), "defer")) ++i;
  if (i >= count) return ratio;
  Value align = uft::Tuple::at(keywords, i).toString();
  const char* text = uft::String::data(align);
  if (std::strcmp(text, "none") == 0) {
    ratio.none = true;
  } else if (uft::String::length(align) == 8 && text[0] == 'x' && text[4] == 'Y') {
    // In "xMinYMax" the two keywords start at 1 and 5, so alignX becomes 0 and alignY 2. Text of
    // another length or shape leaves both axes centred.
    ratio.alignX = alignmentOf(text, 1);
    ratio.alignY = alignmentOf(text, 5);
  }
  if (i + 1 < count) {
    // Any word here other than "meet" counts as "slice".
    ratio.slice = !uft::String::equalsCString(uft::Tuple::at(keywords, i + 1).toString(), "meet");
  }
  return ratio;
}

// The offset that aligns content of size `content` in `room`.
float alignOffset(int alignment, float room, float content) {
  if (alignment == 0) return 0;
  if (alignment == 2) return room - content;
  // When slicing, the content can be larger than the room and the offset negative: room 100 and
  // content 200 give -50, so equal parts stick out on both sides.
  return (room - content) / 2;
}

Matrix placeViewBox(float x, float y, float width, float height, const RealRect& box,
                    const Value& preserveAspectRatio) {
  // A box size of zero or less gives the scale 1 instead of a division by it.
  float sx = box.width > 0 ? width / box.width : 1;
  float sy = box.height > 0 ? height / box.height : 1;
  AspectRatio ratio = aspectRatioOf(preserveAspectRatio);
  if (!ratio.none) {
    // The smaller scale keeps the whole box visible, the larger one fills the viewport and lets
    // the box overflow on one axis.
    float scale = ratio.slice ? std::max(sx, sy) : std::min(sx, sy);
    sx = sy = scale;
  }
  // A viewport size of zero or less would give a scale that flattens or mirrors the content, so 1
  // takes its place.
  if (sx <= 0) sx = 1;
  if (sy <= 0) sy = 1;
  float tx = 0;
  float ty = 0;
  // With "none" the box is stretched to the viewport on each axis and no room is left to
  // distribute.
  if (box.width > 0 && box.height > 0 && !ratio.none) {
    tx = alignOffset(ratio.alignX, width, box.width * sx);
    ty = alignOffset(ratio.alignY, height, box.height * sy);
  }
  // Subtracting the scaled box origin puts that corner at (x + tx, y + ty). A box {0, 0, 100, 50}
  // in a 200 by 200 viewport has scales 2 and 4; by default 2 is used for both, ty is (200 - 100)
  // / 2 = 50, and the result is Matrix(2, 0, 0, 2, 0, 50).
  return Matrix(sx, 0, 0, sy, x + tx - sx * box.x, y + ty - sy * box.y);
}

}  // namespace

Value originRectPathValue(css::LengthContext* context, const Value& width, const Value& height) {
  return Path::rectPath(0, 0, fullIfMissing(context, width, Axis::kHorizontal),
                        fullIfMissing(context, height, Axis::kVertical));
}

Value rectPathValue(css::LengthContext* context, const Value& x, const Value& y,
                    const Value& width, const Value& height, const Value& rx, const Value& ry) {
  // The missing radius is filled in before lengths are resolved, so a borrowed percentage is taken
  // on its new axis. With only rx = 10%, a context of 200 by 100 gives the radii 20 and 10.
  const Value& radiusX = rx.isNull() ? ry : rx;
  const Value& radiusY = ry.isNull() ? rx : ry;
  return Path::roundedRectPath(zeroIfMissing(context, x, Axis::kHorizontal),
                               zeroIfMissing(context, y, Axis::kVertical),
                               fullIfMissing(context, width, Axis::kHorizontal),
                               fullIfMissing(context, height, Axis::kVertical),
                               zeroIfMissing(context, radiusX, Axis::kHorizontal),
                               zeroIfMissing(context, radiusY, Axis::kVertical));
}

Value circlePathValue(css::LengthContext* context, const Value& cx, const Value& cy,
                      const Value& r) {
  // The radius is resolved once, on the width axis, and used for both directions; resolving it on
  // each axis would turn a percentage into an ellipse.
  float radius = fullIfMissing(context, r, Axis::kHorizontal);
  return Path::ellipsePath(zeroIfMissing(context, cx, Axis::kHorizontal),
                           zeroIfMissing(context, cy, Axis::kVertical), radius, radius);
}

Value ellipsePathValue(css::LengthContext* context, const Value& cx, const Value& cy,
                       const Value& rx, const Value& ry) {
  return Path::ellipsePath(zeroIfMissing(context, cx, Axis::kHorizontal),
                           zeroIfMissing(context, cy, Axis::kVertical),
                           fullIfMissing(context, rx, Axis::kHorizontal),
                           fullIfMissing(context, ry, Axis::kVertical));
}

Value linePathValue(css::LengthContext* context, const Value& x1, const Value& y1,
                    const Value& x2, const Value& y2) {
  PathBuffer buffer;
  buffer.moveTo(zeroIfMissing(context, x1, Axis::kHorizontal),
                zeroIfMissing(context, y1, Axis::kVertical));
  buffer.lineTo(zeroIfMissing(context, x2, Axis::kHorizontal),
                zeroIfMissing(context, y2, Axis::kVertical));
  return buffer.toPath();
}

Value viewportTransformValue(css::LengthContext* context, const Value& x, const Value& y,
                             const Value& width, const Value& height, const Value& viewBox,
                             const Value& preserveAspectRatio) {
  const RealRect* box = RealRect::fromValue(viewBox);
  float left = zeroIfMissing(context, x, Axis::kHorizontal);
  float top = zeroIfMissing(context, y, Axis::kVertical);
  // Without a box the size has no influence, so width and height are not resolved on this path.
  if (box == nullptr) {
    if (x.isNull() && y.isNull()) return Value();
    return Matrix::sharedTranslation(left, top);
  }
  return Matrix::make(placeViewBox(left, top, fullIfMissing(context, width, Axis::kHorizontal),
                                   fullIfMissing(context, height, Axis::kVertical), *box,
                                   preserveAspectRatio));
}

Value viewBoxTransformValue(css::LengthContext* context, const Value& viewBox,
                            const Value& preserveAspectRatio) {
  if (RealRect::fromValue(viewBox) == nullptr) return Matrix::make(Matrix());
  // The two null values stand for width and height, which fall back to 100%.
  return viewportTransformValue(context, Value::fromFloat(0), Value::fromFloat(0), Value(), Value(),
                                viewBox, preserveAspectRatio);
}

Value useTransformValue(css::LengthContext* context, const Value& transform, const Value& x,
                        const Value& y, const Value&, const Value&) {
  if (x.isNull() && y.isNull()) return transform;
  Matrix translation(1, 0, 0, 1, zeroIfMissing(context, x, Axis::kHorizontal),
                     zeroIfMissing(context, y, Axis::kVertical));
  Matrix matrix;
  if (!Matrix::queryTransform(transform, &matrix)) return Matrix::make(translation);
  // Multiplying on the right applies the translation first, so the transform acts on it too:
  // scale(2) with x = 10 and no y gives Matrix(2, 0, 0, 2, 20, 0), a shift of 20 outside.
  matrix.postMultiply(translation);
  return Matrix::make(matrix);
}

Value percentFractionValue(const Value& offset) {
  if (offset.isNull()) return offset;
  float fraction = 0;
  // This is null when the offset is not a length, which is why both length branches below test it
  // before reading the unit.
  const css::Length* length = css::Length::fromValue(offset);
  if (offset.isFloat()) {
    fraction = offset.asFloat();
  } else if (offset.isInt()) {
    fraction = static_cast<float>(offset.asInt());
  } else if (length != nullptr && isAtom(length->unit, uft::atoms::kPercent)) {
    // 50% gives 0.5; 150% gives 1.5 and is cut to 1 at the end.
    fraction = length->magnitude * 0.01f;
  } else if (length != nullptr && isAtom(length->unit, uft::atoms::k_px)) {
    fraction = length->magnitude;  // a bare number, read as a px length
  } else {
    // A length in another unit has no meaning as a fraction and gives null.
    return Value();
  }
  // Offsets outside [0, 1] are clamped (SVG 1.1 13.2.4).
  return Value::fromFloat(std::min(std::max(fraction, 0.0f), 1.0f));
}

Value viewportClipValue(css::LengthContext* context, const Value& overflow, const Value& x,
                        const Value& y, const Value& width, const Value& height) {
  // A missing overflow is not this atom, so it leads to the clip rectangle like any other keyword.
  if (isAtom(overflow, uft::atoms::k_visible)) return uft::predefinedAtom(uft::atoms::k_none);
  return Path::rectPath(zeroIfMissing(context, x, Axis::kHorizontal),
                        zeroIfMissing(context, y, Axis::kVertical),
                        fullIfMissing(context, width, Axis::kHorizontal),
                        fullIfMissing(context, height, Axis::kVertical));
}

Value intrinsicHeightValue(const Value& viewBox) {
  const RealRect* box = RealRect::fromValue(viewBox);
  // The size test also keeps the division below from meeting a zero width.
  if (box == nullptr || box->width <= 0 || box->height <= 0) return Value::fromFloat(150.0f);
  // A viewBox of 400 by 100 gives 300 * 100 / 400 = 75, the height that keeps its proportions at a
  // width of 300.
  return Value::fromFloat(300.0f * box->height / box->width);
}

}  // namespace svg
