#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/rect.h"
#include "raster/clip_region.h"

namespace quorrin::imaging {

// A clip's coverage, a byte a pixel over its bounds, the same whenever it is
// read. Masks are immutable and shared: clips that narrow one keep it as
// their parent, and saving a clip copies a pointer. A mask comes in one of
// two forms:
// - coverage: each row is what a row function writes, weighed by the
//   parent's row; a row is made when first read (or all rows at once), so
//   that a clip as large as the page around a few words costs the rows
//   painted, not the page;
// - spans: every pixel wholly in or out, kept as a span list (the pixel
//   pipeline walks it as is); its byte rows are made only when read.
class ClipMask {
 public:
  // Writes the coverage of row y for the bounds' columns.
  using RowCoverage = std::function<void(int32_t y, uint8_t* out)>;

  // The coverage mask over `bounds` (not empty) whose row y is what
  // `rowCoverage` writes, weighed by `parent`'s (when given, its bounds
  // holding `bounds`). Rows are made when first read.
  ClipMask(std::shared_ptr<const ClipMask> parent, const IntRect& bounds, RowCoverage rowCoverage);
  // The mask of a span list: 255 inside, 0 outside, over its bounds.
  explicit ClipMask(ClipRegion spans);
  ClipMask(const ClipMask&) = delete;
  ClipMask& operator=(const ClipMask&) = delete;

  // The coverage mask as above with every row made before it returns.
  [[nodiscard]] static std::shared_ptr<const ClipMask> intersect(const std::shared_ptr<const ClipMask>& parent,
                                                                 const IntRect& bounds, const RowCoverage& rowCoverage);

  [[nodiscard]] const IntRect& bounds() const { return m_bounds; }
  // The span list of a mask in the span form; null for a coverage mask.
  [[nodiscard]] const ClipRegion* spans() const { return m_spans ? &*m_spans : nullptr; }

  // The coverage of row `y` from column `x` on (a pixel inside the bounds).
  [[nodiscard]] const uint8_t* at(int32_t x, int32_t y) const {
    if (m_made[size_t(y - m_bounds.y0)] == 0) makeRow(y);
    return place(x, y);
  }

  // Where the coverage of row `y` from column `x` on (a pixel inside the
  // bounds) is kept, whether that row is made yet or not, for asking memory
  // for it ahead of at(); null while a span mask has made no byte row.
  [[nodiscard]] const uint8_t* place(int32_t x, int32_t y) const {
    if (m_values == nullptr) return nullptr;
    return m_values.get() + size_t(y - m_bounds.y0) * m_width + size_t(x - m_bounds.x0);
  }

 private:
  void makeRow(int32_t y) const;

  IntRect m_bounds;
  size_t m_width;
  std::optional<ClipRegion> m_spans;
  // What the rows not yet made are made of; kept while one is missing.
  mutable std::shared_ptr<const ClipMask> m_parent;
  mutable RowCoverage m_rowCoverage;
  mutable size_t m_missing;
  mutable std::unique_ptr<uint8_t[]> m_values;
  mutable std::vector<uint8_t> m_made;
};

// The clip in force: a rectangle of whole pixels that holds every pixel a
// paint may change and, unless the rectangle alone clips, a mask whose
// bounds hold the rectangle. Copying a clip stack saves it: narrowing the
// copy leaves the original as it was, and the two share the masks they
// had in common.
class ClipStack {
 public:
  // The clip of the rectangle `rect`, with no mask.
  explicit ClipStack(const IntRect& rect) : m_rect(rect) {}
  // The clip of a span list, over its bounds.
  explicit ClipStack(ClipRegion spans);

  [[nodiscard]] const IntRect& rect() const { return m_rect; }
  [[nodiscard]] bool isEmpty() const { return m_rect.x0 >= m_rect.x1 || m_rect.y0 >= m_rect.y1; }
  // The mask in force; null when the rectangle alone clips.
  [[nodiscard]] const ClipMask* mask() const { return m_mask.get(); }
  // The span list the pixel pipeline walks: the mask's, when it has the span
  // form; null otherwise.
  [[nodiscard]] const ClipRegion* spans() const { return m_mask != nullptr ? m_mask->spans() : nullptr; }

  // Narrows the rectangle to `rect`; a coverage mask stays as it is, a span
  // list is cut to the rectangle.
  void narrow(const IntRect& rect);
  // Narrows the clip to `bounds` weighed by the coverage `rowCoverage`
  // writes for row y over the columns of the new rectangle: a coverage mask,
  // whose rows are made now or, with `lazily`, when first read (then
  // `rowCoverage` must stay valid as long as the mask). An empty rectangle
  // drops the mask.
  void narrow(const IntRect& bounds, ClipMask::RowCoverage rowCoverage, bool lazily);
  // Narrows the clip to the span list `spans`. A clip of spans or of its
  // rectangle alone stays a span list (the intersection); over a coverage
  // mask the spans make a coverage mask of their own.
  void narrow(const ClipRegion& spans);

  // Whether the clip lets the device pixel (x, y) through at all.
  [[nodiscard]] bool holds(int32_t x, int32_t y) const;

 private:
  IntRect m_rect;
  std::shared_ptr<const ClipMask> m_mask;
};

}  // namespace quorrin::imaging
