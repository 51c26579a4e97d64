/*
 * Builds clip coverage row by row, from a callback or a path's fill, and weighs each row by the
 * enclosing clip's mask. One factory fills every row at once; the other leaves rows to be made on
 * first read, which can in turn make rows of the parent masks. The sources are let go once the
 * last row exists.
 */
#include "pdf/paint/clip_mask.h"

#include "pdf/paint/fill_rows.h"
#include "raster/compositing_rule.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

namespace {

// The coverage of a path's fill in a heap of its own, which lives as long
// as the mask that reads it.
class PathRows {
 public:
  PathRows(AppContext& context, const IntRect& clip, const imaging::Path& path, const imaging::Matrix& matrix,
           bool evenOdd)
      : m_heap(context, 4096, 1024), m_rows(*m_heap.make<FillRows>(m_heap, clip, path, matrix, evenOdd, nullptr)) {}

  // Where the fill reaches inside the clip; empty when nowhere.
  [[nodiscard]] IntRect bounds() const { return m_rows.empty() ? IntRect{0, 0, 0, 0} : m_rows.bounds(); }

  // Writes the coverage of row y over the bounds' columns.
  void row(int32_t y, uint8_t* out) { m_rows.row(y, out); }

 private:
  // Must stay declared before m_rows, whose initialiser allocates from this heap.
  TransientHeap m_heap;
  FillRows& m_rows;
};

}  // namespace

ClipMask::ClipMask(std::shared_ptr<const ClipMask> parent, const IntRect& bounds, RowCoverage rowCoverage)
    : m_bounds(bounds),
      m_width(size_t(bounds.x1 - bounds.x0)),
      m_parent(std::move(parent)),
      m_rowCoverage(std::move(rowCoverage)),
      m_missing(size_t(bounds.y1 - bounds.y0)),
      m_values(new uint8_t[m_width * m_missing]),
      m_made(m_missing, 0) {}

// Must run once per row, since m_missing counts down with each call. The row is marked made only
// after its bytes are complete, so if the callback throws, the next read tries again.
void ClipMask::makeRow(int32_t y) const {
  const auto index = size_t(y - m_bounds.y0);
  uint8_t* row = m_values.get() + index * m_width;
  m_rowCoverage(y, row);
  // Coverage multiplies as fractions of 255: 128 inside a parent's 128 leaves 64.
  if (m_parent != nullptr) {
    const uint8_t* outer = m_parent->at(m_bounds.x0, y);
    imaging::bytemath::multiplyRow(outer, row, static_cast<int32_t>(m_width), row);
  }
  m_made[index] = 1;
  // With the last row made, dropping the callback and the parent frees whatever only they kept
  // alive, such as a path's heap.
  if (--m_missing != 0) return;
  m_rowCoverage = nullptr;
  m_parent.reset();
}

std::shared_ptr<const ClipMask> ClipMask::intersect(const std::shared_ptr<const ClipMask>& parent,
                                                    const IntRect& bounds, const RowCoverage& rowCoverage) {
  auto mask = std::make_shared<ClipMask>(parent, bounds, rowCoverage);
  // Making all rows here also drops the mask's copy of the callback, so it may refer to the
  // caller's locals.
  for (int32_t y = bounds.y0; y < bounds.y1; ++y) mask->makeRow(y);
  return mask;
}

std::shared_ptr<const ClipMask> ClipMask::ofPath(AppContext& context, const std::shared_ptr<const ClipMask>& parent,
                                                 const IntRect& clip, const imaging::Path& path,
                                                 const imaging::Matrix& matrix, bool evenOdd) {
  auto rows = std::make_shared<PathRows>(context, clip, path, matrix, evenOdd);
  const IntRect bounds = rows->bounds();
  // Null here means nothing is visible, whereas a null parent means no outer clip; passing this
  // result on as a parent would lift the clipping.
  if (bounds.x0 >= bounds.x1 || bounds.y0 >= bounds.y1) return nullptr;
  return std::make_shared<ClipMask>(parent, bounds, [rows](int32_t y, uint8_t* out) { rows->row(y, out); });
}

}  // namespace quorrin::pdf::render
