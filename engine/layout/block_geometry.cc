/*
 * Turns margins, widths, heights and break values into used ones by plain arithmetic, with no
 * layout context. State lives with the caller: the pending pair gathers margins until they are
 * applied, and the width bounds are narrowed in place. A block clamps its width before it resolves
 * auto margins, since these divide what that width leaves free.
 */
#include "layout/block_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "layout/value_access.h"

namespace layout {
namespace {

// Marks auto margins and unbounded widths by exact comparison, so callers must pass this same
// value.
constexpr float kLargest = std::numeric_limits<float>::max();

}  // namespace

// Margins 10, 20 and -5 leave the pair at 20 and -5, a total of 15.
void PendingMargins::join(float margin) {
  if (margin >= 0) {
    positive = std::max(positive, margin);
  } else {
    negative = std::min(negative, margin);
  }
}

void resolveHorizontalMargins(float available, float width, float edges, float* left, float* right) {
  const bool leftAuto = *left == kLargest;
  const bool rightAuto = *right == kLargest;
  if (!leftAuto && !rightAuto) return;
  // With 500 available, width 300 and edges 20, 180 is free: 90 for each of two auto sides, or 130
  // for one beside a fixed 50.
  float free = available == kLargest || width == kLargest ? 0 : available - width - edges;
  if (leftAuto && rightAuto) {
    free *= 0.5f;
  } else {
    free -= leftAuto ? *right : *left;
  }
  if (free < 0) free = 0;
  if (leftAuto) *left = free;
  if (rightAuto) *right = free;
}

float defaultMinFlowWidth(float fontSize) {
  if (fontSize <= 20) return 5 * fontSize;
  // Whole multiples of the font size nearest 80: size 30 gives 3 * 30 = 90.
  if (fontSize <= 80) return fontSize * std::floor(80 / fontSize + 0.5f);
  return fontSize;
}

void clampWidth(float w, float* minWidth, float* maxWidth) {
  // A maximum below the minimum is raised to it first, so that the minimum
  // wins also when w lies above both.
  if (*maxWidth < *minWidth) *maxWidth = *minWidth;
  if (w > *maxWidth) {
    *minWidth = *maxWidth;
  } else if (w < *minWidth) {
    *maxWidth = *minWidth;
  } else {
    *minWidth = *maxWidth = w;
  }
}

float intrinsicWidth(const uft::Value& inlineSize, const uft::Value& blockSize, float height, float maxHeight) {
  if (!inlineSize.isNumber()) return -1;
  const float i = static_cast<float>(inlineSize.toDouble());
  const float k = blockSize.isNumber() ? static_cast<float>(blockSize.toDouble()) : 0;
  // Without a block size there is no ratio: the inline size stands.
  if (!(k > 0)) return i;
  float t = k;
  if (height >= 0) {
    t = height;
  } else if (maxHeight >= 0 && t > maxHeight) {
    t = maxHeight;
  }
  // An intrinsic 200 by 100 at height 50 becomes 100 wide.
  return t == k ? i : i * t / k;
}

float usedHeight(float specified, float minHeight, float contentHeight) {
  if (specified >= 0) return specified;
  return std::max(minHeight, std::ceil(contentHeight));
}

uft::Value mergeBreakValues(const uft::Value& a, const uft::Value& b) {
  if (a.isNull()) return b;
  if (b.isNull()) return a;
  const uft::AtomIndex x = keyword(a);
  const uft::AtomIndex y = keyword(b);
  // The outer loop runs by rank, so right beats always from either side.
  for (uft::AtomIndex wins :
       {uft::atoms::kEmptyString, uft::atoms::k_left, uft::atoms::k_right, uft::atoms::k_always}) {
    if (x == wins) return a;
    if (y == wins) return b;
  }
  return a;
}

}  // namespace layout
