#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

// The computed box properties that layout attaches to elements and area
// nodes: small immutable struct values, shared between elements; a change
// makes a new record.
namespace layout {

// Four sides in the order top, right, bottom, left: margins, paddings and
// the border widths of an area node.
struct Insets {
  float top;
  float right;
  float bottom;
  float left;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // The payload when value is insets, else null.
  [[nodiscard]] static const Insets* fromValue(const uft::Value& value);
};

// The shared insets of four floats from a process-wide table of 64 slots
// (hashed on the bytes, no probing: colliding requests evict each other).
// Equal floats meeting in the table share one value; NaN never matches.
[[nodiscard]] uft::Value internInsets(float top, float right, float bottom, float left);

// The insets of an inline box as they stand on a line: none count 0 on
// every side, and so does a side that is auto (the largest float) or no
// finite number, as auto margins of inline boxes are 0.
[[nodiscard]] Insets lineInsets(const uft::Value& value);

// One border side: a plain record inside Borders.
struct Border {
  float width = 0;
  uft::Value color;  // a colour, "currentColor", "none", "transparent" or a paint link
  uft::Value style;  // a border-style keyword, or null

  // True when the width is above 0 and the style is neither null, none nor
  // hidden.
  [[nodiscard]] bool visible() const;
};

// Four border sides, top, right, bottom, left.
struct Borders {
  Border sides[4];

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const Borders* fromValue(const uft::Value& value);
  // True when side i has a width above 0 and a style other than none and
  // hidden.
  [[nodiscard]] bool visible(int side) const;
};

enum BackgroundRepeat : int32_t { kNoRepeat = 0, kRepeatX = 1, kRepeatY = 2, kRepeatBoth = 3 };

struct Background {
  uft::Value color;
  uft::Value image;  // a URL value or a loaded resource
  int32_t repeat = kNoRepeat;
  uft::Value x;  // a number, a length or a percentage; null when not given
  uft::Value y;
  // Pixels per point where the background was declared: an image whose
  // document measures in points is laid out at its size times this.
  float pointScale = 1;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const Background* fromValue(const uft::Value& value);
};

// A text decoration of inline content: an underline, overline,
// line-through or hyperlink underline, drawn thickness thick at its kind's
// place, moved up by offset (the element's baseline shift, and for a
// line-through half the x-height above the baseline), in the paint values
// in force where it was declared. cjk: the locale is Japanese, Korean or
// Chinese.
struct TextDecoration {
  float offset = 0;
  float thickness = 0;
  uft::Value alignedSubtree;
  uft::Value paint;  // Dict of paint properties
  uft::Value kind;   // underline, overline, line-through or kelvane-hyperlink
  uint8_t cjk = 0;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const TextDecoration* fromValue(const uft::Value& value);
};

// The border and background of an inline element, drawn on every line it
// stands on from top (below the baseline, y downwards) height high.
struct InlineBorderAndBackground {
  uft::Value border;      // Borders, or null
  uft::Value background;  // Background, or null
  float top = 0;
  float height = 0;
  uft::Value alignedSubtree;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const InlineBorderAndBackground* fromValue(const uft::Value& value);
};

// A region of a page master: a rectangle of the page, its columns, the
// region the flow continues in, and how it overlaps the others (regions
// with a higher overlapOrder lie above; 0 overlaps nothing).
struct Region {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  int32_t columnCount = 1;
  float columnGap = 0;
  uft::Value nextRegion;
  uft::Value regionOverlap;
  int32_t overlapOrder = 0;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static uft::Value make(float x, float y, float width, float height);
  [[nodiscard]] static Region* fromValue(const uft::Value& value);
};

// The mark of a subtree aligned with the top (1) or bottom (0) of its line.
// The value's identity is the id: compared by identity, used as a key.
struct AlignedSubtreeId {
  uint8_t top;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static uft::Value make(bool top);
  [[nodiscard]] static const AlignedSubtreeId* fromValue(const uft::Value& value);
};

}  // namespace layout
