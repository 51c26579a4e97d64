/*
 * Confines a source to a path, row by row: one stage counts how many of each pixel's 16
 * sub-samples lie inside the path, the other uses the resulting runs to choose how the source goes
 * through. setRow does the counting, filling m_counts, m_bytes and m_runs, with addSpan recording
 * each inside span; run then looks up the stretch at x, so a row must be set before it is run or
 * its coverage read. MaskedSourceStage::run asks the coverage stage first, then gives that stretch
 * to the operation for its kind.
 */
#include "raster/shape_coverage_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/path_rasterizer.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

constexpr int32_t kSubSamples = 4;

}  // namespace

// The order of the members matters: m_usable is initialised first, so a negative span width raises
// before the row buffers are sized from it. Counts and steps get two entries beyond the width,
// because a span ending at the right edge writes at index width.
ShapeCoverageStage::ShapeCoverageStage(TransientHeap& heap, const RasterBounds& bounds, const Path& path,
                                       const Matrix& matrix, bool evenOdd)
    : m_usable(usableMatrix(bounds, matrix)),
      m_shape(heap, path, bounds, matrix, evenOdd),
      m_spanX0(bounds.spanX0),
      m_spanX1(std::max(bounds.spanX0, bounds.spanX1)),
      m_counts(static_cast<int32_t*>(heap.alloc(elementBytes(uint64_t(m_spanX1 - m_spanX0) + 2, sizeof(int32_t))))),
      m_steps(static_cast<int32_t*>(heap.alloc(elementBytes(uint64_t(m_spanX1 - m_spanX0) + 2, sizeof(int32_t))))),
      m_bytes(static_cast<uint8_t*>(heap.alloc((size_t(m_spanX1 - m_spanX0) + 3) & ~size_t{3}))),
      m_crossings(heap),
      m_runs(heap),
      m_outputs(m_bytes, m_spanX0, m_spanX1, bounds.y0, bounds.y1) {
  const size_t width = static_cast<size_t>(m_spanX1 - m_spanX0);
  std::fill(m_counts, m_counts + width + 2, 0);
  outputCount = CoverageOutputs::kCount;
  outputs = m_outputs.triples();
  this->bounds = m_usable ? m_shape.bounds() : IntRect{bounds.x0, bounds.y0, bounds.x0, bounds.y0};
}

// Refuses a negative span width; sets up the path rasterizer for the clip box
// (once more relative to the clip box when that fails) and tells whether it
// could map the box to path space.
bool ShapeCoverageStage::usableMatrix(const RasterBounds& bounds, const Matrix& matrix) {
  if (bounds.spanX1 < bounds.spanX0) raiseRasterOverflow();
  PathRasterizer setUp;
  setUp.scale = kSubSamples;
  const IntRect clip{bounds.x0, bounds.y0, bounds.x1, bounds.y1};
  setUp.setup(clip, matrix, nullptr, false);
  if (setUp.failed) setUp.setup(clip, matrix, nullptr, true);
  return !setUp.failed;
}

// Adds the sub-samples [from, to) (sub-pixel units from spanX0 · 4) to the
// pixel counts: partial pixels directly, whole pixels through steps.
void ShapeCoverageStage::addSpan(int32_t from, int32_t to) {
  const int32_t limit = (m_spanX1 - m_spanX0) * kSubSamples;
  from = std::clamp(from, 0, limit);
  to = std::clamp(to, 0, limit);
  if (from >= to) return;
  const int32_t first = from / kSubSamples;
  const int32_t last = to / kSubSamples;
  if (first == last) {
    m_counts[first] += to - from;
    return;
  }
  // Spans over several pixels cost the same four writes at any length. With from = 3 and to = 14,
  // pixel 0 gets 1 and pixel 3 gets 2 directly, while the steps +4 at 1 and -4 at 3 give pixels 1
  // and 2 their 4 each once setRow sums them: 11 in all.
  m_counts[first] += kSubSamples - from % kSubSamples;
  m_steps[first + 1] += kSubSamples;
  m_steps[last] -= kSubSamples;
  m_counts[last] += to % kSubSamples;
}

void ShapeCoverageStage::setRow(int32_t y) {
  m_row = y;
  m_outputs.startRow();
  const IntRect& b = m_shape.bounds();
  // On an inactive row the buffers keep what an earlier row left, so run and coverage test
  // m_rowActive before they look at them.
  m_rowActive = m_usable && y >= b.y0 && y < b.y1 && !m_shape.isEmpty();
  if (!m_rowActive) return;
  m_shape.startRow(y);
  const int32_t width = m_spanX1 - m_spanX0;
  std::fill(m_counts, m_counts + width + 2, 0);
  std::fill(m_steps, m_steps + width + 2, 0);
  for (int32_t k = 0; k < kSubSamples; ++k) {
    m_crossings.clear();
    m_shape.crossingsAt(y + (k + 0.5) / kSubSamples, m_crossings);
    // The sort need not be stable: crossings at equal x round to the same boundary, so swapping
    // them can only add empty spans or split one span into two that touch.
    std::sort(m_crossings.begin(), m_crossings.end(),
              [](const Rasterizer::LineCrossing& a, const Rasterizer::LineCrossing& b) { return a.x < b.x; });
    // A sub-sample centre lies right of a crossing at x when (j + 0.5)/4 > x.
    int32_t winding = 0;
    int32_t spanStart = 0;
    for (const Rasterizer::LineCrossing& c : m_crossings) {
      const bool before = m_shape.evenOdd() ? (winding & 1) != 0 : winding != 0;
      winding += c.direction;
      const bool after = m_shape.evenOdd() ? (winding & 1) != 0 : winding != 0;
      // The boundary is the first sub-sample whose centre is not left of the crossing. A crossing
      // 1.3 pixels into the span gives ceil(5.2 - 0.5) = 5, whose centre is at 1.375. Clamping
      // comes before the cast because converting a double outside the int32_t range is undefined;
      // addSpan trims the rest.
      double position = std::ceil((c.x - m_spanX0) * kSubSamples - 0.5);
      int32_t boundary = static_cast<int32_t>(std::clamp(position, -1.0, double(width) * kSubSamples + 1));
      if (!before && after) spanStart = boundary;
      if (before && !after) addSpan(spanStart, boundary);
    }
    // Edges right of the columns were dropped: a span still open runs to the end.
    const bool inside = m_shape.evenOdd() ? (winding & 1) != 0 : winding != 0;
    if (inside) addSpan(spanStart, width * kSubSamples);
  }
  m_runs.clear();
  int32_t sum = 0;
  int32_t runKind = -1;
  for (int32_t i = 0; i < width; ++i) {
    sum += m_steps[i];
    const int32_t count = m_counts[i] + sum;
    m_counts[i] = count;
    const int32_t kind = count <= 0 ? kCoverageEmpty : count >= 16 ? kCoverageFull : kCoveragePartial;
    // Partial counts are 1..15, so the byte is 16..240; a full count of 16 would give 256 and wrap
    // to 0, but full pixels take the other kind and leave their byte unwritten.
    if (kind == kCoveragePartial) m_bytes[i] = static_cast<uint8_t>(count * 16);
    if (kind != runKind) {
      if (runKind >= 0) m_runs.push(CoverageRun{m_spanX0 + i, runKind});
      runKind = kind;
    }
  }
  // A trailing empty run is not pushed, since the endless empty run that follows covers it; that
  // last run also serves a row of zero width.
  if (runKind > 0) m_runs.push(CoverageRun{m_spanX1, runKind});
  m_runs.push(CoverageRun{INT32_MAX, kCoverageEmpty});
}

int32_t ShapeCoverageStage::run(int32_t x, int32_t xLimit) {
  currentOutput = kCoverageEmpty;
  if (!m_rowActive) return xLimit;
  return m_outputs.runAt(m_runs, x, xLimit, currentOutput);
}

MaskedSourceStage::MaskedSourceStage(PixelStage& coverage, PixelStage& source, SpanOperation* const operations[3],
                                     CursorTriple* outputTriples, int32_t outputTripleCount, PixelStage* planes)
    : m_coverage(&coverage),
      m_source(&source),
      m_planes(planes),
      m_operations{operations[0], operations[1], operations[2]} {
  outputs = outputTriples;
  outputCount = outputTripleCount;
  flags = kNoRowNotifications;
}

int32_t MaskedSourceStage::run(int32_t x, int32_t xLimit) {
  int32_t end = m_coverage->run(x, xLimit);
  SpanOperation* operation = m_operations[std::clamp(m_coverage->currentOutput, 0, 2)];
  // The operation may stop before the coverage run ends, and its output kind is read only after it
  // has run, because an operation such as KindDispatchOp sets the kind while running.
  const int32_t result = operation->run(x, end);
  currentOutput = operation->outputKind();
  return result;
}

void MaskedSourceStage::attach(RasterPipeline& pipeline) {
  attachInput(m_coverage, pipeline);
  attachInput(m_source, pipeline);
  if (m_planes != nullptr) attachInput(m_planes, pipeline);
}

void MaskedSourceStage::detach() {
  detachInput(m_coverage);
  detachInput(m_source);
  if (m_planes != nullptr) detachInput(m_planes);
}

}  // namespace quorrin::imaging
