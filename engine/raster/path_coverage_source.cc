/*
 * Turns a filled path into per-pixel coverage by counting which of sixteen sample points in a
 * pixel lie inside. The constructor gets edges in sub-pixel units from PathRasterizer, sorts them
 * and zeroes the column counts. setRow then steps EdgeStepper over the row's four sample lines,
 * addLineSamples pairs the crossings into spans, addSampleSpan counts them, and finishRow turns
 * the counts into runs and bytes and clears them. run and coverageRow read that result, so they
 * describe the last row set.
 */
#include "raster/path_coverage_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/cooperative_scheduler.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

constexpr int32_t kEdgeCost = 100;
constexpr int32_t kFullPixel = PathCoverageSource::kSubsamples * PathCoverageSource::kSubsamples;

// floor or ceil of a sub-pixel position as an int64, saturated far beyond
// any raster.
int64_t toCell(double v) {
  constexpr double kLimit = 4.0e15;
  // The negated test also sends NaN to the lower limit, as casting NaN to an integer is undefined.
  // The limits are small enough that subtracting the span origin later cannot overflow.
  if (!(v > -kLimit)) return static_cast<int64_t>(-kLimit);
  if (v > kLimit) return static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(v);
}

int32_t clampToInt(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

uint8_t* rowBytes(TransientHeap& heap, int32_t spanX0, int32_t spanX1) {
  const int32_t width = std::max(0, spanX1 - spanX0);
  return static_cast<uint8_t*>(heap.alloc(static_cast<size_t>((width + 3) & ~3)));
}

}  // namespace

// Only a pointer to the edges is kept, so the list may be filled and sorted after construction, as
// long as that happens before the first advanceTo.
EdgeStepper::EdgeStepper(ArenaVector<RasterEdge>& edges, CooperativeScheduler& scheduler)
    : m_edges(&edges), m_scheduler(&scheduler), m_active(edges.heap()), m_crossings(edges.heap()) {}

void EdgeStepper::advanceTo(int32_t line) {
  // Edges that ended have been dropped from the active list, so going back needs a fresh walk from
  // the first edge.
  if (line < m_line) {
    m_active.clear();
    m_next = 0;
  }
  m_line = line;
  const double y = line + 0.5;
  const ArenaVector<RasterEdge>& edges = *m_edges;
  // Edges taken up on the way that ended before this line are dropped.
  size_t kept = 0;
  for (int32_t index : m_active) {
    if (edges[static_cast<size_t>(index)].y1 > y) m_active[kept++] = index;
  }
  m_active.truncate(kept);
  // Relies on the edges being sorted by y0: the walk stops at the first one starting below the
  // sample. An edge from 0.6 to 1.4 falls between the samples 0.5 and 1.5 and never becomes
  // active.
  for (; m_next < edges.size() && edges[m_next].y0 <= y; ++m_next) {
    if (edges[m_next].y1 > y) m_active.push(static_cast<int32_t>(m_next));
  }
  m_crossings.clear();
  m_crossings.reserve(m_active.size());
  for (int32_t index : m_active) {
    m_scheduler->chargeWork(kEdgeCost);
    const RasterEdge& e = edges[static_cast<size_t>(index)];
    m_crossings.append(EdgeCrossing{e.x0 + e.slope * (y - e.y0), e.direction});
  }
  std::sort(m_crossings.begin(), m_crossings.end(),
            [](const EdgeCrossing& a, const EdgeCrossing& b) { return a.x < b.x; });
}

PathCoverageSource::PathCoverageSource(TransientHeap& heap, const RasterBounds& clip, const Path& path,
                                       const Matrix& matrix, bool evenOdd, int32_t first, int32_t end)
    : m_edges(heap),
      m_stepper(m_edges, heap.context().scheduler()),
      m_evenOdd(evenOdd),
      m_spanX0(clip.spanX0),
      m_spanX1(std::max(clip.spanX0, clip.spanX1)),
      m_bytes(rowBytes(heap, m_spanX0, m_spanX1)),
      m_runs(heap),
      m_outputs(m_bytes, m_spanX0, m_spanX1, clip.y0, clip.y1) {
  outputCount = CoverageOutputs::kCount;
  outputs = m_outputs.triples();
  bounds = IntRect{clip.x0, clip.y0, clip.x0, clip.y0};
  m_runs.push(CoverageRun{INT32_MAX, kCoverageEmpty});
  if (clip.x1 <= clip.x0 || clip.y1 <= clip.y0 || m_spanX1 <= m_spanX0) return;
  const int64_t width = int64_t{m_spanX1} - m_spanX0;
  if (width >= (int64_t{1} << 30)) raiseCountOverflow();

  PathRasterizer rasterizer;
  rasterizer.scale = kSubsamples;
  const FloatRect box = rasterizer.rasterizePath(m_edges, path, matrix, first, end);
  if (m_edges.empty()) return;
  // The sub-pixel box is rounded outward to whole pixels: x from 5 to 18 gives columns 1 to 5, end
  // exclusive.
  const IntRect reached{clampToInt(std::floor(double{box.x0} / kSubsamples)),
                        clampToInt(std::floor(double{box.y0} / kSubsamples)),
                        clampToInt(std::ceil(double{box.x1} / kSubsamples)),
                        clampToInt(std::ceil(double{box.y1} / kSubsamples))};
  const IntRect b{std::max(reached.x0, clip.x0), std::max(reached.y0, clip.y0), std::min(reached.x1, clip.x1),
                  std::min(reached.y1, clip.y1)};
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return;
  bounds = b;
  m_empty = false;
  std::sort(m_edges.begin(), m_edges.end(), [](const RasterEdge& a, const RasterEdge& e) { return a.y0 < e.y0; });
  // The extra column takes the closing step of a span that ends exactly at spanX1. The counts are
  // zeroed in full only here, so finishRow must clear whatever a row touched or its samples would
  // leak into the next row.
  const size_t cells = static_cast<size_t>(width) + 1;
  m_samples = static_cast<int32_t*>(heap.alloc(elementBytes(cells, sizeof(int32_t))));
  m_steps = static_cast<int32_t*>(heap.alloc(elementBytes(cells, sizeof(int32_t))));
  std::memset(m_samples, 0, cells * sizeof(int32_t));
  std::memset(m_steps, 0, cells * sizeof(int32_t));
  const size_t words = (cells + 63) / 64;
  m_touchedBits = static_cast<uint64_t*>(heap.alloc(elementBytes(words, sizeof(uint64_t))));
  std::memset(m_touchedBits, 0, words * sizeof(uint64_t));
}

void PathCoverageSource::addSampleSpan(int64_t first, int64_t end) {
  // Sample columns of the span, as column indices from spanX0 x 4.
  const int64_t origin = int64_t{m_spanX0} * kSubsamples;
  first = std::max(first, origin) - origin;
  end = std::min(end, int64_t{m_spanX1} * kSubsamples) - origin;
  if (first >= end) return;
  // With the origin at 0, the span 2..13 has p0 = 0 and p1 = 3. Column 0 gets 2 samples, column 3
  // gets 1, and the steps +4 at column 1 and -4 at column 3 stand for 4 samples each in columns 1
  // and 2, 11 in all.
  const int64_t p0 = first / kSubsamples;
  const int64_t p1 = end / kSubsamples;
  m_touchedLow = std::min(m_touchedLow, static_cast<int32_t>(p0));
  m_touchedHigh = std::max(m_touchedHigh, static_cast<int32_t>(p1));
  auto touch = [this](int64_t column) { m_touchedBits[column >> 6] |= uint64_t{1} << (column & 63); };
  touch(p0);
  if (p0 == p1) {
    m_samples[p0] += static_cast<int32_t>(end - first);
    return;
  }
  touch(p0 + 1);
  touch(p1);
  m_samples[p0] += static_cast<int32_t>(kSubsamples - (first - p0 * kSubsamples));
  m_steps[p0 + 1] += kSubsamples;
  m_steps[p1] -= kSubsamples;
  m_samples[p1] += static_cast<int32_t>(end - p1 * kSubsamples);
}

void PathCoverageSource::addLineSamples() {
  // A sample column c holds the sample at c + 0.5: a span [xa, xb) of the
  // fill holds the columns ceil(xa - 0.5) .. ceil(xb - 0.5) - 1.
  int32_t winding = 0;
  double spanStart = 0;
  for (const EdgeCrossing& c : m_stepper.crossings()) {
    const bool wasInside = winding != 0;
    winding = m_evenOdd ? winding ^ 1 : winding + c.direction;
    const bool inside = winding != 0;
    if (inside && !wasInside) spanStart = c.x;
    // A span is added only when the winding returns to zero, which depends on every sub-path being
    // closed. A span from 1.2 to 3.5 covers columns 1 and 2; the sample at 3.5 is outside.
    if (!inside && wasInside) addSampleSpan(toCell(std::ceil(spanStart - 0.5)), toCell(std::ceil(c.x - 0.5)));
  }
}

void PathCoverageSource::setRow(int32_t y) {
  m_row = y;
  m_outputs.startRow();
  m_runs.clear();
  if (m_empty || y < bounds.y0 || y >= bounds.y1) {
    m_runs.push(CoverageRun{INT32_MAX, kCoverageEmpty});
    return;
  }
  m_touchedLow = INT32_MAX;
  m_touchedHigh = -1;
  for (int32_t k = 0; k < kSubsamples; ++k) {
    m_stepper.advanceTo(static_cast<int32_t>(int64_t{y} * kSubsamples + k));
    addLineSamples();
  }
  finishRow();
}

void PathCoverageSource::coverageRow(int32_t x0, int32_t x1, uint8_t* out) const {
  int32_t x = x0;
  for (const CoverageRun& run : m_runs) {
    const int32_t end = std::min(run.end, x1);
    // The bytes count only in partial runs: finishRow does not write those of empty or full
    // columns, which may still hold another row's values.
    for (; x < end; ++x) {
      *out++ = run.kind == kCoverageFull ? 255 : run.kind == kCoveragePartial ? m_bytes[x - m_spanX0] : 0;
    }
    if (x >= x1) return;
  }
}

// Turns the row's counts into runs and partial bytes, and clears the counts.
// Only the touched columns are visited one by one: the columns between two of
// them (the inside of a wide shape) all have the same samples and go as one
// run.
void PathCoverageSource::finishRow() {
  auto push = [this](int32_t endX, int32_t kind) {
    if (!m_runs.empty() && m_runs.back().kind == kind) {
      m_runs.back().end = endX;
    } else {
      m_runs.push(CoverageRun{endX, kind});
    }
  };
  auto kindOf = [](int32_t samples) {
    return samples == 0 ? kCoverageEmpty : samples >= kFullPixel ? kCoverageFull : kCoveragePartial;
  };
  const int32_t width = m_spanX1 - m_spanX0;
  int32_t whole = 0;
  int32_t next = 0;  // the first column not finished
  // Columns must come in ascending order because `whole` is the running sum of the steps. After a
  // single span 2..13, column 0 gets byte 32 and column 1 byte 64; reaching column 3 first fills
  // the untouched column 2 with 64, then stores 16 for its own sample.
  auto finishColumn = [&](int32_t i) {
    const int32_t to = std::min(i, width);
    if (to > next) {
      const int32_t kind = kindOf(whole);
      if (kind == kCoveragePartial) std::memset(m_bytes + next, whole * 16, static_cast<size_t>(to - next));
      push(m_spanX0 + to, kind);
    }
    whole += m_steps[i];
    const int32_t samples = m_samples[i] + whole;
    m_samples[i] = 0;
    m_steps[i] = 0;
    // Past the last column only the counts are cleared.
    if (i >= width) return;
    const int32_t kind = kindOf(samples);
    if (kind == kCoveragePartial) m_bytes[i] = static_cast<uint8_t>(samples * 16);
    push(m_spanX0 + i + 1, kind);
    next = i + 1;
  };
  if (m_touchedHigh >= 0) {
    for (int32_t w = m_touchedLow >> 6; w <= m_touchedHigh >> 6; ++w) {
      uint64_t bits = m_touchedBits[w];
      m_touchedBits[w] = 0;
      for (; bits != 0; bits &= bits - 1) finishColumn(w * 64 + __builtin_ctzll(bits));
    }
  }
  // Each span's closing step lies in a touched column, so `whole` is zero again by now and the
  // rest of the span is empty.
  push(m_spanX1, kCoverageEmpty);
  m_runs.push(CoverageRun{INT32_MAX, kCoverageEmpty});
}

// Needs no test for empty rows, since setRow and the constructor both leave a run reaching
// INT32_MAX.
int32_t PathCoverageSource::run(int32_t x, int32_t xLimit) {
  return m_outputs.runAt(m_runs, x, xLimit, currentOutput);
}

}  // namespace quorrin::imaging
