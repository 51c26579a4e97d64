#include "raster/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "raster/row_sums_internal.h"
#include "runtime/app_context.h"
#include "runtime/cooperative_scheduler.h"
#include "runtime/sort_search.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

using rowsums::cellByte;
using rowsums::cellCoverage;
using rowsums::cellUnits;
using rowsums::kFullCell;
using rowsums::kVectorRows;
using rowsums::sumCells;

// Curves are flattened until no chord lies further than this from the curve
// (a sixteenth of a pixel), on either side of it (see cubicChords).
constexpr double kFlatness = 1.0 / 16;
constexpr int32_t kMaxCurveSegments = 1024;
// Coverage this close to 0 or 1 is taken as empty or full.
constexpr double kCoverageSlack = 1e-6;
// Crossings again of a pair of chains (after their first) that a band of n
// chains follows one by one at most, a row of it: kCrossingsPerChain · n +
// kCrossingsExtra, and one for each pair of chains up to kPairCrossings.
// An ordinary outline crosses again seldom: short chains in a row, as of a
// wavy line, cross the vertical extensions of their neighbours back and
// forth a few times each, and two curves crossing near where they touch
// cross back. Past that, the chains keep exchanging places (nearly parallel
// chains whose x differ by rounding), and the rest of the band is sampled.
// Crossings of any kind, first ones included, are followed up to
// kSamplesPerRow · n + kPairCrossings a row: sampling a row sorts and walks
// the n chains at each of its kSamplesPerRow sample lines, so following up
// to that many crossings (a heap step and up to three neighbour tests
// each) costs about as much as sampling would, and the band's cost stays
// linear in n a row however many pairs cross (a star of n edges has
// n(n - 1)/2 crossings). kPairCrossings lets a small outline's crossings
// all be followed: a star of up to 175 edges crossing in one row is exact.
constexpr size_t kCrossingsPerChain = 4;
constexpr size_t kCrossingsExtra = 64;
constexpr size_t kPairCrossings = size_t{1} << 12;
// Sample lines a row of a sampled band is cut at: the coverage error of a
// piece falls with the square of its height.
constexpr double kSamplesPerRow = 64;
constexpr double kNoCrossing = std::numeric_limits<double>::infinity();
// Work units charged to the context's budget.
constexpr int32_t kPointCost = 500;
constexpr int32_t kChainCost = 100;
constexpr int32_t kBandCost = 1000;
constexpr int32_t kPairCost = 200;
// Rows scanned together: at most this many, with this many cells at most
// (unless a single row has more). A taller block widens the chains' x extents
// over its band: each row then finishes more cells, and more neighbouring
// chains overlap and need their crossing sought.
constexpr int64_t kBlockRows = 8;
constexpr int64_t kBlockCells = int64_t{1} << 15;
// An outline at most kNarrowWidth columns wide within the clip (a glyph of
// text, or any outline clipped that narrow) has its chains' written spans
// joined into about one a row (see kWrittenJoinGap) however tall the block,
// so a taller block finishes few more cells a row and is set up half as
// often: kNarrowBlockRows rows. Taller still, more neighbouring chains
// overlap over a block and need their crossing sought.
constexpr int32_t kNarrowWidth = 32;
constexpr int64_t kNarrowBlockRows = 2 * kBlockRows;
// The x of a chain between its vertices, rounded, lies within a few units
// in the last place of the chain's x extent (at most 2^-19 for |x| up to
// 2^31, where the coverage columns end): the slack is a wide margin over
// that.
constexpr double kWrittenSlack = 1.0 / 16;
// Written spans this many columns apart or fewer are joined: summing a few
// zero cells costs less than passing from one span to the next.
constexpr int32_t kWrittenJoinGap = 8;
// Cells a row a block's clearing may pass over beside those it must clear,
// to clear the block in one pass rather than a span of a row at a time: a
// few stores of them cost less than a call for each span.
constexpr size_t kClearSlack = 32;

// The kind of a column's coverage: near 0 or 1 is empty or full, without
// branches (a row's mix of edge and inside columns is hard to guess).
int32_t coverageKind(float v) {
  const int32_t empty = v <= kCoverageSlack ? 1 : 0;
  const int32_t full = v >= 1 - kCoverageSlack ? 1 : 0;
  return kCoveragePartial - 2 * empty - full;
}
static_assert(kCoveragePartial - 2 == kCoverageEmpty && kCoveragePartial - 1 == kCoverageFull,
              "coverageKind counts down from partial");

// Sets n bytes to `byte`. The columns between a row's written cells are a
// few dozen at most in rows of glyphs: words, the last of them ending at n
// (stores that overlap within the n bytes), rather than a call of the
// library's.
void fillBytes(uint8_t* out, size_t n, uint8_t byte) {
  if (n > 64) {
    std::memset(out, byte, n);
  } else if (n >= 8) {
    const uint64_t word = byte * uint64_t{0x0101010101010101};
    for (size_t i = 0; i + 8 < n; i += 8) std::memcpy(out + i, &word, sizeof word);
    std::memcpy(out + n - 8, &word, sizeof word);
  } else if (n >= 4) {
    const uint32_t word = byte * uint32_t{0x01010101};
    std::memcpy(out, &word, sizeof word);
    std::memcpy(out + n - 4, &word, sizeof word);
  } else if (n > 0) {
    // The first, the middle and the last of up to three: every one of them.
    out[0] = byte;
    out[n / 2] = byte;
    out[n - 1] = byte;
  }
}

// Copies n bytes. Rows of glyphs are a few dozen bytes: two overlapping
// copies of a fixed size, moves of the compiler's own, rather than a call
// of the library's.
void copyBytes(const uint8_t* from, size_t n, uint8_t* out) {
  auto copyEnds = [&](auto piece) {
    constexpr size_t k = sizeof piece;
    std::memcpy(&piece, from, k);
    std::memcpy(out, &piece, k);
    std::memcpy(&piece, from + n - k, k);
    std::memcpy(out + n - k, &piece, k);
  };
  if (n > 32) {
    std::memcpy(out, from, n);
  } else if (n >= 16) {
    struct Sixteen {
      uint64_t low;
      uint64_t high;
    };
    copyEnds(Sixteen{});
  } else if (n >= 8) {
    copyEnds(uint64_t{});
  } else if (n >= 4) {
    copyEnds(uint32_t{});
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = from[i];
  }
}

template <typename T>
int threeWay(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int compareEventY(const void* a, const void* b, void*) {
  return threeWay(static_cast<const ScanEvent*>(a)->y, static_cast<const ScanEvent*>(b)->y);
}

int compareActiveX(const void* a, const void* b, void*) {
  return threeWay(static_cast<const ActiveEdge*>(a)->xTop, static_cast<const ActiveEdge*>(b)->xTop);
}

int compareEventYKind(const void* a, const void* b, void*) {
  const auto* p = static_cast<const CrossingRecord*>(a);
  const auto* q = static_cast<const CrossingRecord*>(b);
  const int order = threeWay(p->y, q->y);
  if (order != 0 || p->kind == q->kind) return order;
  return p->kind == kCrossingAtTop ? 1 : -1;
}

bool wholePixelRectangle(const Matrix& matrix, float width, float height, const IntRect& clip, IntRect& covered) {
  // The corners in path order, transformed as the rasterizer transforms them.
  const FloatPoint p[4] = {transformPoint(matrix, {0, 0}), transformPoint(matrix, {0, height}),
                           transformPoint(matrix, {width, height}), transformPoint(matrix, {width, 0})};
  const bool upright = p[0].x == p[1].x && p[2].x == p[3].x && p[0].y == p[3].y && p[1].y == p[2].y;
  const bool turned = p[0].y == p[1].y && p[2].y == p[3].y && p[0].x == p[3].x && p[1].x == p[2].x;
  if (!upright && !turned) return false;
  for (const FloatPoint& q : p) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || q.x != std::floor(q.x) || q.y != std::floor(q.y)) return false;
  }
  auto whole = [](float value) {
    return static_cast<int32_t>(std::clamp(static_cast<double>(value), double{INT32_MIN}, double{INT32_MAX}));
  };
  const IntRect box{whole(std::min(p[0].x, p[2].x)), whole(std::min(p[0].y, p[2].y)), whole(std::max(p[0].x, p[2].x)),
                    whole(std::max(p[0].y, p[2].y))};
  covered = IntRect::intersect(box, clip);
  return true;
}

void Rasterizer::startRow(int32_t y) {
  if (m_empty) return;
  if (y < m_nextRow) {
    // The last scanned row's coverage outlives the restart: its readers may
    // still come.
    finish();
    restart();
  }
  m_nextRow = y + 1;
  applyEvents(y);
  for (const ActiveEdge& a : m_active) {
    Chain& c = m_chains[static_cast<size_t>(a.chain)];
    c.cursor = pieceAt(c, c.cursor, y);
  }
  m_activeRow = y;
}

void Rasterizer::crossingsAt(double y, ArenaVector<LineCrossing>& out) const {
  const Vertex* v = m_vertices.begin();
  auto add = [&](const Chain& c, int32_t low) {
    if (v[c.first].y <= y && y < v[c.last].y) out.push(LineCrossing{xOnPiece(c, pieceAt(c, low, y), y), c.direction});
  };
  if (m_activeRow != INT32_MIN && y >= m_activeRow && y < m_activeRow + 1.0) {
    // Every chain that reaches the row is active, its cursor at the row's top.
    for (const ActiveEdge& a : m_active) {
      const Chain& c = m_chains[static_cast<size_t>(a.chain)];
      add(c, std::max(c.cursor, c.first));
    }
    return;
  }
  for (const Chain& c : m_chains) {
    if (!(v[c.first].y <= y && y < v[c.last].y)) continue;
    // The segment holding y: from the last vertex at or above it.
    int32_t low = c.first;
    int32_t high = c.last;
    while (high - low > 1) {
      const int32_t middle = low + (high - low) / 2;
      if (v[middle].y <= y) {
        low = middle;
      } else {
        high = middle;
      }
    }
    add(c, low);
  }
}

float Rasterizer::coverage(int32_t x) {
  int32_t start = m_spanX0;
  for (const CoverageRun& run : runs()) {
    if (x < run.end) {
      if (x < start || run.kind == kCoverageEmpty) return 0;
      return run.kind == kCoverageFull ? 1.0f : m_coverage[x - m_spanX0];
    }
    start = run.end;
  }
  return 0;
}

void Rasterizer::writeCoverageBytes(int32_t x0, int32_t x1, uint8_t* out) {
  if (!m_rowFinished && x0 == m_spanX0 && x1 == m_spanX1) {
    // The whole row: its bytes go straight to `out`, in the one pass that
    // sums the cells.
    finishRow<false>(out);
    return;
  }
  // Else from the finished row, out of line: the call above then needs no
  // registers saved.
  auto fromFinished = [this](int32_t from, int32_t to, uint8_t * bytes) __attribute__((noinline)) {
    if (to <= from) return;
    if (m_rowBytes == nullptr) {
      std::memset(bytes, 0, static_cast<size_t>(to - from));
      return;
    }
    finish();
    copyBytes(m_rowBytes + (from - m_spanX0), static_cast<size_t>(to - from), bytes);
  };
  fromFinished(x0, x1, out);
}

Rasterizer::Rasterizer(TransientHeap& heap, const Path& path, const RasterBounds& bounds, const Matrix& matrix,
                       bool evenOdd, int32_t first, int32_t end)
    : m_evenOdd(evenOdd),
      m_clip{bounds.x0, bounds.y0, bounds.x1, bounds.y1},
      m_spanX0(bounds.spanX0),
      m_spanX1(std::max(bounds.spanX0, bounds.spanX1)),
      m_vertices(heap),
      m_chains(heap),
      m_starts(heap),
      m_ends(heap),
      m_active(heap),
      m_crossings(heap),
      m_pending(heap),
      m_swept(heap),
      m_sampled(heap),
      m_runs(heap),
      m_scheduler(&heap.context().scheduler()),
      m_written(heap),
      m_pieces(heap) {
  if (m_clip.x1 <= m_clip.x0 || m_clip.y1 <= m_clip.y0) {
    m_empty = true;
    m_runs.push(CoverageRun{INT32_MAX, kCoverageEmpty});
    return;
  }
  const size_t cells = allocateRowBuffers(heap);
  ArenaVector<PathPoint> points(heap);
  size_t curvePoints = 0;
  if (!devicePoints(path, matrix, first, end, points, curvePoints)) return;
  addOutline(points, curvePoints);
  if (m_chains.empty()) return;
  double yMin = 0;
  double yMax = 0;
  fileChainEvents(yMin, yMax);
  double xMin = 0;
  double xMax = 0;
  vertexXExtent(xMin, xMax);
  setBounds(xMin, yMin, xMax, yMax);
  allocateBlocks(heap, cells);
}

size_t Rasterizer::allocateRowBuffers(TransientHeap& heap) {
  const int64_t width = int64_t{m_spanX1} - m_spanX0;
  if (width >= (int64_t{1} << 30)) raiseCountOverflow();
  const size_t cells = static_cast<size_t>(width) + 2;
  // Not cleared: a column's coverage is read only in a row that wrote it.
  m_coverage = static_cast<float*>(heap.alloc(elementBytes(cells, sizeof(float))));
  // Whole words, as a reader of the bytes may take them.
  const size_t rowBytes = (cells + 3) & ~size_t{3};
  m_rowBytes = static_cast<uint8_t*>(heap.alloc(rowBytes));
  // buildRuns writes a run slot per column, then up to three runs.
  m_runs.reserve(cells + 2);
  std::memset(m_rowBytes, 0, rowBytes);
  // A row's pieces: at most two a written span and one more, and at most
  // one a column, so that readers never allocate (and a glyph's few columns
  // take little room).
  m_pieces.reserve(std::min(2 * kMaxWrittenSpans + 1, cells));
  m_runs.push(CoverageRun{INT32_MAX, kCoverageEmpty});
  return cells;
}

bool Rasterizer::devicePoints(const Path& path, const Matrix& matrix, int32_t first, int32_t end,
                              ArenaVector<PathPoint>& points, size_t& curvePoints) const {
  const int32_t last = end < 0 ? path.count() : std::min(end, path.count());
  // Transform first: a non-finite point makes the whole path cover nothing.
  first = std::min(std::max(first, 0), last);
  points.reserve(static_cast<size_t>(last - first));
  ChunkedList<PathPoint>::Cursor point = path.cursorAt(first);
  // The matrix in a local: the points' stores could otherwise alias it.
  const Matrix transform = matrix;
  PathPoint* out = points.begin();
  for (int32_t i = first; i < last; ++i, ++point) {
    const PathPoint& p = *point;
    FloatPoint q = transformPoint(transform, {p.x, p.y});
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    *out++ = PathPoint{q.x, q.y, p.kind};
    curvePoints += p.kind == kCurve ? 1 : 0;
  }
  points.extendTo(out);
  return !points.empty() && (points[0].kind == kMoveTo || points[0].kind == kClose);
}

void Rasterizer::addOutline(const ArenaVector<PathPoint>& points, size_t curvePoints) {
  // Room for the chords of a glyph's curves (two dozen a cubic, eight a
  // point) and two vertices for any other point, so that most outlines
  // never grow the vertex list; a large drawing's small curves flatten to a
  // chord or two, so its list grows from a bounded first block instead.
  constexpr size_t kMaxVertexReserve = size_t{1} << 16;
  m_vertices.reserve(std::min(8 * curvePoints + 2 * (points.size() - curvePoints) + 8, kMaxVertexReserve));

  FloatPoint current{0, 0};
  FloatPoint start{0, 0};
  bool open = false;
  auto close = [&] {
    if (open && !(current == start)) addLine(current.x, current.y, start.x, start.y);
    closeSubpath();
    current = start;
    open = false;
  };
  for (size_t i = 0; i < points.size(); ++i) {
    const PathPoint& p = points[i];
    FloatPoint q{p.x, p.y};
    m_scheduler->chargeWork(p.kind == kCurve ? 3 * kPointCost : kPointCost);
    switch (p.kind) {
      case kMoveTo:
        close();
        current = start = q;
        break;
      case kLineTo:
        addLine(current.x, current.y, q.x, q.y);
        current = q;
        open = true;
        break;
      case kCurve: {
        if (i + 2 >= points.size()) {
          i = points.size();
          break;
        }
        const FloatPoint cubic[4] = {
            current, q, {points[i + 1].x, points[i + 1].y}, {points[i + 2].x, points[i + 2].y}};
        addCubic(cubic);
        current = cubic[3];
        open = true;
        i += 2;
        break;
      }
      default:
        close();
        break;
    }
  }
  close();
  // Drop the chains merged into others.
  Chain* kept = m_chains.begin();
  for (const Chain& c : m_chains) {
    if (c.first >= 0) *kept++ = c;
  }
  m_chains.truncate(static_cast<size_t>(kept - m_chains.begin()));
}

void Rasterizer::fileChainEvents(double& yMin, double& yMax) {
  // Events: every chain starts at its top and ends at its bottom.
  m_starts.reserve(m_chains.size());
  m_ends.reserve(m_chains.size());
  const Vertex* v = m_vertices.begin();
  yMin = v[m_chains[0].first].y;
  yMax = yMin;
  for (size_t i = 0; i < m_chains.size(); ++i) {
    const Chain& c = m_chains[i];
    m_scheduler->chargeWork(kChainCost);
    m_starts.append(ScanEvent{v[c.first].y, static_cast<int32_t>(i), kEventChainStart});
    m_ends.append(ScanEvent{v[c.last].y, static_cast<int32_t>(i), kEventChainEnd});
    yMin = std::min(yMin, v[c.first].y);
    yMax = std::max(yMax, v[c.last].y);
  }
  auto byY = [](const ScanEvent& a, const ScanEvent& b) { return compareEventY(&a, &b, nullptr); };
  sortRecords(m_starts.begin(), m_starts.size(), byY);
  sortRecords(m_ends.begin(), m_ends.size(), byY);
}

void Rasterizer::vertexXExtent(double& xMin, double& xMax) const {
  // The x extent of the chains is that of all the vertices made: those of a
  // chain merged into another were copied into it. Two lanes keep the
  // comparisons of neighbouring vertices independent.
  const Vertex* v = m_vertices.begin();
  const size_t vertexCount = m_vertices.size();
  xMin = v[0].x;
  xMax = xMin;
  double xMinOdd = xMin;
  double xMaxOdd = xMin;
  size_t k = 1;
  for (; k + 1 < vertexCount; k += 2) {
    xMin = std::min(xMin, v[k].x);
    xMax = std::max(xMax, v[k].x);
    xMinOdd = std::min(xMinOdd, v[k + 1].x);
    xMaxOdd = std::max(xMaxOdd, v[k + 1].x);
  }
  if (k < vertexCount) {
    xMin = std::min(xMin, v[k].x);
    xMax = std::max(xMax, v[k].x);
  }
  xMin = std::min(xMin, xMinOdd);
  xMax = std::max(xMax, xMaxOdd);
}

void Rasterizer::setBounds(double xMin, double yMin, double xMax, double yMax) {
  auto clampInt = [](double value, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
  };
  const int32_t x0 = std::max(m_clip.x0, m_spanX0);
  const int32_t x1 = std::max(x0, std::min(m_clip.x1, m_spanX1));
  m_bounds.x0 = clampInt(std::floor(xMin), x0, x1);
  m_bounds.x1 = std::max(m_bounds.x0, clampInt(std::ceil(xMax), x0, x1));
  m_bounds.y0 = clampInt(std::floor(yMin), m_clip.y0, m_clip.y1);
  m_bounds.y1 = std::max(m_bounds.y0, clampInt(std::ceil(yMax), m_clip.y0, m_clip.y1));
}

void Rasterizer::allocateBlocks(TransientHeap& heap, size_t cells) {
  // At most every chain is active.
  m_active.reserve(m_chains.size());
  m_crossings.reserve(8);
  // Rows are scanned in blocks of up to kBlockRows rows (kNarrowBlockRows
  // for a narrow outline), fewer for wide rows so that the block's cells
  // stay within kBlockCells.
  m_stride = cells;
  const int64_t tallest = m_bounds.x1 - m_bounds.x0 <= kNarrowWidth ? kNarrowBlockRows : kBlockRows;
  const int64_t rows = std::min<int64_t>({tallest, std::max<int64_t>(1, kBlockCells / static_cast<int64_t>(cells)),
                                          std::max(1, m_bounds.y1 - m_bounds.y0)});
  m_blockRowCount = static_cast<int32_t>(rows);
  const auto blockCells = static_cast<size_t>(rows) * cells;
  m_cells = static_cast<uint32_t*>(heap.alloc(elementBytes(blockCells, sizeof(uint32_t))));
  // Each active chain files one written span.
  m_written.reserve(std::min(m_chains.size(), kMaxWrittenSpans));
}

// Adds a segment of the outline in path order. The parts above or below the
// clip's rows run along its top or bottom row boundary, the parts left or
// right of the coverage columns along the first column or just past the last
// one: they keep their winding (and the outline stays connected) without
// producing coverage of their own.
void Rasterizer::addLine(double x0, double y0, double x1, double y1) {
  const double left = m_spanX0;
  const double right = m_spanX1;
  const double top = m_clip.y0;
  const double bottom = m_clip.y1;
  auto inside = [&](double x, double y) { return x >= left && x <= right && y >= top && y <= bottom; };
  if (inside(x0, y0) && inside(x1, y1)) {
    addPiece(x0, y0, x1, y1);
    return;
  }
  // Cut where the segment passes a limit, in the segment's own order; between
  // the cuts each piece lies wholly on one side of every limit.
  double cuts[6];
  int n = 0;
  auto cutAt = [&](double a, double b, double limit) {
    if ((a < limit) != (b < limit)) {
      const double t = (limit - a) / (b - a);
      if (t > 0 && t < 1) cuts[n++] = t;
    }
  };
  cutAt(x0, x1, left);
  cutAt(x0, x1, right);
  cutAt(y0, y1, top);
  cutAt(y0, y1, bottom);
  // At most four cuts: an insertion sort.
  for (int i = 1; i < n; ++i) {
    for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
  }
  cuts[n++] = 1;
  double ax = std::clamp(x0, left, right);
  double ay = std::clamp(y0, top, bottom);
  for (int i = 0; i < n; ++i) {
    const double t = cuts[i];
    const double bx = std::clamp(t == 1 ? x1 : x0 + (x1 - x0) * t, left, right);
    const double by = std::clamp(t == 1 ? y1 : y0 + (y1 - y0) * t, top, bottom);
    addPiece(ax, ay, bx, by);
    ax = bx;
    ay = by;
  }
}

// Appends a piece to the open chain when it continues it in the same vertical
// direction (a horizontal piece continues any chain), else starts a new chain.
inline void Rasterizer::addPiece(double x0, double y0, double x1, double y1) {
  if (x0 == x1 && y0 == y1) return;
  if (m_openChain >= 0) {
    Chain& open = m_chains[static_cast<size_t>(m_openChain)];
    const Vertex& tail = m_vertices.back();
    const bool joined = tail.x == x0 && tail.y == y0;
    if (joined && (y0 == y1 || open.direction == (y1 > y0 ? 1 : -1))) {
      m_vertices.push(Vertex{x1, y1});
      open.last += 1;
      return;
    }
    closeChain();
  }
  // A horizontal piece before the first chain of a sub-path is taken up when
  // the sub-path closes.
  if (y0 == y1) return;
  const auto first = static_cast<int32_t>(m_vertices.size());
  m_vertices.push(Vertex{x0, y0});
  m_vertices.push(Vertex{x1, y1});
  m_openChain = static_cast<int32_t>(m_chains.push(Chain{first, first + 1, first - 1, y1 > y0 ? 1 : -1, 0, 0}));
  if (m_subpathFirstChain < 0) m_subpathFirstChain = m_openChain;
}

// Finishes the open chain: an upward chain is turned round so that every
// chain's vertices run downwards.
void Rasterizer::closeChain() {
  if (m_openChain < 0) return;
  const Chain& c = m_chains[static_cast<size_t>(m_openChain)];
  if (c.direction < 0) std::reverse(m_vertices.begin() + c.first, m_vertices.begin() + c.last + 1);
  m_openChain = -1;
}

// Ends a sub-path: its last chain runs into its first. Any horizontal pieces
// that came before the first chain join the last chain, so the two meet in
// one point; when both run the same way in y they become one chain.
void Rasterizer::closeSubpath() {
  const int32_t firstIndex = m_subpathFirstChain;
  m_subpathFirstChain = -1;
  if (m_openChain < 0 || firstIndex < 0 || m_openChain == firstIndex) {
    closeChain();
    return;
  }
  const Chain first = m_chains[static_cast<size_t>(firstIndex)];
  const Vertex start =
      first.direction > 0 ? m_vertices[static_cast<size_t>(first.first)] : m_vertices[static_cast<size_t>(first.last)];
  const Vertex tail = m_vertices.back();
  if (tail.y == start.y) {
    size_t added = 0;
    if (tail.x != start.x) {
      m_vertices.push(start);
      ++added;
    }
    if (first.direction == m_chains[static_cast<size_t>(m_openChain)].direction) {
      // The first chain's vertices after its start, in path order: they are
      // stored in that order when it runs downwards, else reversed.
      const auto count = static_cast<size_t>(first.last - first.first);
      const size_t size = m_vertices.size() + count;
      if (size > m_vertices.capacity()) m_vertices.reserve(std::max(size, 2 * m_vertices.capacity()));
      const Vertex* from = m_vertices.begin() + first.first;
      Vertex* to = m_vertices.end();
      if (first.direction > 0) {
        for (size_t k = 0; k < count; ++k) to[k] = from[k + 1];
      } else {
        for (size_t k = 0; k < count; ++k) to[k] = from[count - 1 - k];
      }
      m_vertices.extendTo(to + count);
      added += count;
      m_chains[static_cast<size_t>(firstIndex)].first = -1;  // merged
    }
    m_chains[static_cast<size_t>(m_openChain)].last += static_cast<int32_t>(added);
  }
  closeChain();
}

void Rasterizer::addCubic(const FloatPoint p[4]) {
  const double x[4] = {p[0].x, p[1].x, p[2].x, p[3].x};
  const double y[4] = {p[0].y, p[1].y, p[2].y, p[3].y};
  // The chords lie within the control points' box but for their inner ends,
  // moved off the curve by a fraction of the flatness (at most about a
  // twelfth of it): when that box is well inside the clip's rows and the
  // coverage columns (by more than that and the rounding of a chord's end),
  // no chord needs cutting.
  constexpr double kMargin = 1.0 / 64;
  const auto [xLow, xHigh] = std::minmax({x[0], x[1], x[2], x[3]});
  const auto [yLow, yHigh] = std::minmax({y[0], y[1], y[2], y[3]});
  if (xLow > m_spanX0 + kMargin && xHigh < m_spanX1 - kMargin && yLow > m_clip.y0 + kMargin &&
      yHigh < m_clip.y1 - kMargin) {
    // Each chord starts where the last one ended. While the open chain ends
    // there and the chord runs its way in y (or level), the chord only adds
    // its end to the chain; `direction` is then the chain's, else 0. Those
    // ends go straight into room made for them (a chord adds at most two
    // vertices), counted into the chain when a chord starts another chain
    // and at the end.
    const int32_t n = cubicChordCount(x, y, kFlatness, kMaxCurveSegments);
    const size_t room = m_vertices.size() + 2 * static_cast<size_t>(n);
    if (room > m_vertices.capacity()) m_vertices.reserve(std::max(room, 2 * m_vertices.capacity()));
    Vertex* out = m_vertices.end();
    const bool continues = m_openChain >= 0 && out[-1].x == x[0] && out[-1].y == y[0];
    double direction = continues ? m_chains[static_cast<size_t>(m_openChain)].direction : 0;
    auto flush = [this, &out] {
      if (out == m_vertices.end()) return;
      m_chains[static_cast<size_t>(m_openChain)].last += static_cast<int32_t>(out - m_vertices.end());
      m_vertices.extendTo(out);
    };
    cubicChords(x, y, n, [&](double x0, double y0, double x1, double y1) {
      // Down the chain's way, or level (and not a point) on a chain.
      const double climb = (y1 - y0) * direction;
      if (climb > 0 || (climb == 0 && direction != 0 && x0 != x1)) {
        *out++ = Vertex{x1, y1};
        return;
      }
      flush();
      addPiece(x0, y0, x1, y1);
      out = m_vertices.end();
      const bool joined = m_openChain >= 0 && out[-1].x == x1 && out[-1].y == y1;
      direction = joined ? m_chains[static_cast<size_t>(m_openChain)].direction : 0;
    });
    flush();
    return;
  }
  flattenCubic(x, y, kFlatness, kMaxCurveSegments,
               [this](double x0, double y0, double x1, double y1) { addLine(x0, y0, x1, y1); });
}

// The x of a chain's piece at y (y within the piece, or at one of its ends).
double Rasterizer::xOnPiece(const Chain& chain, int32_t piece, double y) const {
  if (piece < chain.first) return m_vertices[static_cast<size_t>(chain.first)].x;
  if (piece >= chain.last) return m_vertices[static_cast<size_t>(chain.last)].x;
  const Vertex& a = m_vertices[static_cast<size_t>(piece)];
  const Vertex& b = m_vertices[static_cast<size_t>(piece) + 1];
  if (y >= b.y) return b.x;
  if (y <= a.y) return a.x;
  return a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y));
}

// The piece holding the chain just below y, from `piece` on (jumps at y are
// passed over).
int32_t Rasterizer::pieceAt(const Chain& chain, int32_t piece, double y) const {
  const Vertex* v = m_vertices.begin();
  while (piece < chain.last && v[piece + 1].y <= y) ++piece;
  return piece;
}

// Whether the chain arrives at `piece` by a jump (a horizontal piece) at y.
bool Rasterizer::jumpsTo(const Chain& chain, int32_t piece, double y) const {
  const Vertex* v = m_vertices.begin();
  return piece > chain.first && piece <= chain.last && v[piece].y == y && v[piece - 1].y == y;
}

// The y where the piece ends (infinity below the chain's bottom).
double Rasterizer::nextVertexY(const Chain& chain, int32_t piece) const {
  return piece < chain.last ? m_vertices[static_cast<size_t>(piece) + 1].y : kNoCrossing;
}

void Rasterizer::restart() {
  m_blockY0 = INT32_MIN;
  m_blockY1 = INT32_MIN;
  m_activeRow = INT32_MIN;
  m_nextStart = 0;
  m_nextEnd = 0;
  m_active.clear();
  for (Chain& c : m_chains) {
    c.cursor = c.first - 1;
    c.live = 0;
  }
}

// Brings the active list to the row: chains that start above its bottom join
// it, chains that end at or above its top leave it.
void Rasterizer::applyEvents(int32_t row) {
  const double top = row;
  const double bottom = top + 1;
  while (m_nextStart < m_starts.size() && m_starts[m_nextStart].y < bottom) {
    const int32_t index = m_starts[m_nextStart++].chain;
    Chain& c = m_chains[static_cast<size_t>(index)];
    c.cursor = c.first - 1;
    c.live = 1;
    m_active.push(ActiveEdge{0, 0, 0, 0, index, c.direction, 0, c.cursor});
  }
  bool ended = false;
  while (m_nextEnd < m_ends.size() && m_ends[m_nextEnd].y <= top) {
    m_chains[static_cast<size_t>(m_ends[m_nextEnd++].chain)].live = 0;
    ended = true;
  }
  if (!ended) return;
  ActiveEdge* kept = m_active.begin();
  for (const ActiveEdge& a : m_active) {
    if (m_chains[static_cast<size_t>(a.chain)].live != 0) *kept++ = a;
  }
  m_active.truncate(static_cast<size_t>(kept - m_active.begin()));
}

// Takes every active chain to the band ya..yb (its x just below ya and at yb,
// its x extent over the band) and orders the list by x just below ya, ties
// by the slope there.
void Rasterizer::prepareBand(double ya, double yb) {
  const Vertex* v = m_vertices.begin();
  // A band that starts where the last one ended: a chain with no jump there
  // has its x at the top already.
  const bool follows = ya == m_bandBottom;
  m_bandTop = ya;
  m_bandBottom = yb;
  for (ActiveEdge& a : m_active) {
    Chain& c = m_chains[static_cast<size_t>(a.chain)];
    c.cursor = pieceAt(c, std::max(c.cursor, a.ahead), ya);
    const int32_t piece = c.cursor;
    a.xTop = follows && a.bottomIsTop != 0 ? a.xBottom : xOnPiece(c, piece, ya);
    double low = a.xTop;
    double high = a.xTop;
    int32_t k = piece + 1;
    // (The running extent second: the comparison then keeps it in its
    // register, as the processor's min and max do.)
    auto take = [&] {
      low = std::min(v[k].x, low);
      high = std::max(v[k].x, high);
    };
    // The vertices above yb: all the rest of a chain that ends above it,
    // else those before its first vertex at or below yb.
    if (v[c.last].y < yb) {
      for (; k <= c.last; ++k) take();
    } else {
      for (; v[k].y < yb; ++k) take();
    }
    a.ahead = k - 1;
    a.xBottom = xOnPiece(c, k - 1, yb);
    a.bottomIsTop = k > c.last || v[k].y > yb ? 1 : 0;
    a.xMin = std::min(low, a.xBottom);
    a.xMax = std::max(high, a.xBottom);
  }
  // The slope of a chain's piece just below ya (0 outside the chain or on a
  // jump), needed only to order chains that meet at ya.
  auto slope = [this, v](const ActiveEdge& a) {
    const Chain& c = m_chains[static_cast<size_t>(a.chain)];
    const int32_t piece = c.cursor;
    if (piece < c.first || piece >= c.last) return 0.0;
    const Vertex& p = v[piece];
    const Vertex& q = v[piece + 1];
    return q.y > p.y ? (q.x - p.x) / (q.y - p.y) : 0.0;
  };
  // Insertion sort: the list is mostly in order from the band above, so an
  // edge in place is passed over without being moved.
  auto before = [&slope](const ActiveEdge& a, const ActiveEdge& b) {
    int order = compareActiveX(&a, &b, nullptr);
    if (order == 0) order = threeWay(slope(a), slope(b));
    return order < 0;
  };
  ActiveEdge* first = m_active.begin();
  ActiveEdge* last = m_active.end();
  for (ActiveEdge* i = first + 1; i < last; ++i) {
    if (!before(*i, i[-1])) continue;
    ActiveEdge value = *i;
    ActiveEdge* j = i;
    do {
      *j = j[-1];
      --j;
    } while (j > first && before(value, j[-1]));
    *j = value;
  }
}

// The first y in [from, to) where chain b passes to the left of chain a (a
// lies left of b just below `from`, both cursors on the piece holding it),
// or kNoCrossing. The difference of their x is piecewise linear between the
// two chains' vertices, with a step where either jumps.
double Rasterizer::firstCrossing(const Chain& a, const Chain& b, double from, double to) const {
  int32_t pa = a.cursor;
  int32_t pb = b.cursor;
  double yPrevious = from;
  double dPrevious = xOnPiece(b, pb, from) - xOnPiece(a, pa, from);
  // A chain that jumps at `from` may have passed the other in the jump (and
  // may pass back before either reaches a vertex): they cross at `from`.
  // Otherwise they are in order there, up to rounding.
  if (dPrevious < 0 && (jumpsTo(a, pa, from) || jumpsTo(b, pb, from))) return from;
  dPrevious = std::max(0.0, dPrevious);
  for (;;) {
    const double y = std::min({nextVertexY(a, pa), nextVertexY(b, pb), to});
    const double before = xOnPiece(b, pb, y) - xOnPiece(a, pa, y);
    if (before < 0) return yPrevious + (y - yPrevious) * (dPrevious / (dPrevious - before));
    if (y >= to) return kNoCrossing;
    pa = pieceAt(a, pa, y);
    pb = pieceAt(b, pb, y);
    const double after = xOnPiece(b, pb, y) - xOnPiece(a, pa, y);
    if (after < 0) return y;
    yPrevious = y;
    dPrevious = after;
  }
}

// Looks for a crossing of the neighbours i, i + 1 between from and to and
// files it among the band's crossings. The sweep goes down the band, so the
// chains' cursors move on to `from` (at the band's top, prepareBand put
// them there): the next test of either chain walks it from there.
template <bool kAtTop>
inline void Rasterizer::testPair(size_t i, double from, double to) {
  m_scheduler->chargeWork(kPairCost);
  const ActiveEdge& a = m_active[i];
  const ActiveEdge& b = m_active[i + 1];
  if (a.xMax <= b.xMin) return;  // apart over the whole band
  Chain& left = m_chains[static_cast<size_t>(a.chain)];
  Chain& right = m_chains[static_cast<size_t>(b.chain)];
  if constexpr (!kAtTop) {
    left.cursor = pieceAt(left, left.cursor, from);
    right.cursor = pieceAt(right, right.cursor, from);
  }
  const double y = firstCrossing(left, right, from, to);
  if (y == kNoCrossing) return;
  m_crossings.push(CrossingRecord{y, a.chain, b.chain, y <= from ? kCrossingAtTop : kCrossingInside});
}

// Whether the band's crossing record p comes after q: by y, a crossing at
// the top of its band after the others, and records of one y in the order
// they were filed.
inline bool Rasterizer::crossingAfter(uint32_t p, uint32_t q) const {
  const int order = compareEventYKind(&m_crossings[p], &m_crossings[q], nullptr);
  return order != 0 ? order > 0 : p > q;
}

// The chain's area in the band from where it was last accumulated down to y,
// with its part in the fill rule there; its next walk goes on from the piece
// this one stopped at. Kept out of line, so that the chain walk is inlined
// here and in accumulateBand only.
__attribute__((noinline)) void Rasterizer::accumulateSince(int32_t chain, double y) {
  SweptChain& s = m_swept[static_cast<size_t>(chain)];
  if (s.sign != 0 && y > s.since) {
    const Chain& c = m_chains[static_cast<size_t>(chain)];
    s.piece = accumulateChain(m_active[static_cast<size_t>(c.slot)], s.piece, s.since, y, s.sign * kFullCell);
  }
  s.since = y;
}

// Keeps of the pending records only the first to come of each pair of
// neighbours in its order. Those dropped are not needed: two chains that
// become neighbours again (or cross back) are tested then, and a new record
// of them is filed. Of two records of one pair, taking the first exchanges
// the pair; the other names the pair out of its order and is passed over,
// unless the pair crossed back before it comes, and then the record filed
// at that return comes no later than it. The records kept are renumbered
// in the order they were filed, so that those of one y still come in that
// order.
void Rasterizer::prunePending() {
  auto after = [this](uint32_t p, uint32_t q) { return crossingAfter(p, q); };
  auto place = [this](uint32_t p) { return m_chains[static_cast<size_t>(m_crossings[p].left)].slot; };
  uint32_t* kept = m_pending.begin();
  for (const uint32_t p : m_pending) {
    const CrossingRecord& r = m_crossings[p];
    if (m_chains[static_cast<size_t>(r.right)].slot == place(p) + 1) *kept++ = p;
  }
  m_pending.truncate(static_cast<size_t>(kept - m_pending.begin()));
  std::sort(m_pending.begin(), m_pending.end(),
            [&](uint32_t p, uint32_t q) { return place(p) != place(q) ? place(p) < place(q) : after(q, p); });
  kept = m_pending.begin();
  for (const uint32_t p : m_pending) {
    if (kept == m_pending.begin() || place(kept[-1]) != place(p)) *kept++ = p;
  }
  m_pending.truncate(static_cast<size_t>(kept - m_pending.begin()));
  std::sort(m_pending.begin(), m_pending.end());
  for (size_t k = 0; k < m_pending.size(); ++k) {
    m_crossings[k] = m_crossings[m_pending[k]];
    m_pending[k] = static_cast<uint32_t>(k);
  }
  m_crossings.truncate(m_pending.size());
  std::make_heap(m_pending.begin(), m_pending.end(), after);
}

// Sweeps the band ya..yb (no chain starts or ends inside) from crossing to
// crossing, in order of y, found as the pairs that become neighbours are
// tested. At a crossing the two chains exchange places: the winding between
// them changes, and so their part in the fill rule (where the inside begins
// or ends), no other chain's. So each chain's area is accumulated from one
// change of its part to the next, and a crossing costs a few steps
// whatever the number of chains.
void Rasterizer::sweepBand(double ya, double yb) {
  m_crossings.clear();
  const size_t n = m_active.size();
  for (size_t i = 0; i + 1 < n; ++i) testPair<true>(i, ya, yb);
  // Most bands have no crossing.
  if (m_crossings.empty()) {
    accumulateBand(ya, yb);
    return;
  }
  auto insideOf = [this](int32_t winding) { return m_evenOdd ? (winding & 1) != 0 : winding != 0; };
  auto signOf = [&insideOf](int32_t before, int32_t direction) {
    const bool was = insideOf(before);
    const bool now = insideOf(before + direction);
    return now == was ? 0.0 : (now ? 1.0 : -1.0);
  };
  if (m_swept.size() < m_chains.size()) {
    m_swept.reserve(m_chains.size());
    m_swept.extendTo(m_swept.begin() + m_chains.size());
  }
  int32_t winding = 0;
  for (size_t i = 0; i < n; ++i) {
    const ActiveEdge& a = m_active[i];
    Chain& c = m_chains[static_cast<size_t>(a.chain)];
    c.slot = static_cast<int32_t>(i);
    m_swept[static_cast<size_t>(a.chain)] =
        SweptChain{signOf(winding, a.direction), ya, winding, c.cursor, static_cast<int32_t>(i), c.cursor};
    winding += a.direction;
  }
  // The chains' cursors move down the band with the crossings; they go back
  // to the band's top when it is done.
  auto finishSweep = [this] {
    for (const ActiveEdge& e : m_active) {
      m_chains[static_cast<size_t>(e.chain)].cursor = m_swept[static_cast<size_t>(e.chain)].bandCursor;
    }
  };
  // The records pending, as a heap of their indices, earliest on top.
  auto after = [this](uint32_t p, uint32_t q) { return crossingAfter(p, q); };
  m_pending.clear();
  for (size_t k = 0; k < m_crossings.size(); ++k) m_pending.push(static_cast<uint32_t>(k));
  std::make_heap(m_pending.begin(), m_pending.end(), after);
  // (In 64 bits: n · (n − 1) wraps a 32-bit size past 65,536 chains.)
  const auto pairs = static_cast<size_t>(std::min<uint64_t>(uint64_t{n} * (n - 1) / 2, kPairCrossings));
  const auto rows = static_cast<size_t>(std::max(1.0, std::ceil(yb - ya)));
  const size_t maxAgain = (kCrossingsPerChain * n + pairs + kCrossingsExtra) * rows;
  // Each crossing followed files at most three records, most of which are
  // passed over later (their chains are no longer neighbours). Past 4n + 64
  // of them they are pruned to one a pair of neighbours, at O(log n) a
  // crossing followed since the last pruning: the records stay O(n),
  // however many crossings the band has.
  const size_t maxRecords = 4 * n + kCrossingsExtra;
  // Crossings of any kind followed at most, about the cost of sampling.
  const size_t maxFollowed = (static_cast<size_t>(kSamplesPerRow) * n + kPairCrossings) * rows;
  // A pair's crossings alternate: out of its order at the band's top, back
  // into it (a return). Each return is a crossing again and makes the
  // pair's next one a crossing again too: counted as two, returns count
  // every crossing again (and one more for each pair that ends in its
  // order at the top).
  size_t again = 0;
  size_t followed = 0;
  while (!m_pending.empty()) {
    std::pop_heap(m_pending.begin(), m_pending.end(), after);
    const CrossingRecord record = m_crossings[m_pending.back()];
    m_pending.truncate(m_pending.size() - 1);
    Chain& a = m_chains[static_cast<size_t>(record.left)];
    Chain& b = m_chains[static_cast<size_t>(record.right)];
    const auto left = static_cast<size_t>(a.slot);
    const auto right = static_cast<size_t>(b.slot);
    if (right != left + 1) continue;  // no longer neighbours: a later record holds
    const double y = record.y;
    // The pair was in the other order at the band's top: it crosses back.
    const bool back = m_swept[static_cast<size_t>(record.left)].rank > m_swept[static_cast<size_t>(record.right)].rank;
    if (followed >= maxFollowed || (back && again >= maxAgain)) {
      for (const ActiveEdge& e : m_active) accumulateSince(e.chain, y);
      sampleBand(y, yb);
      finishSweep();
      return;
    }
    ++followed;
    if (back) again += 2;
    accumulateSince(record.left, y);
    accumulateSince(record.right, y);
    std::swap(m_active[left], m_active[right]);
    a.slot = static_cast<int32_t>(right);
    b.slot = static_cast<int32_t>(left);
    SweptChain& sa = m_swept[static_cast<size_t>(record.left)];
    SweptChain& sb = m_swept[static_cast<size_t>(record.right)];
    sb.windingBefore = sa.windingBefore;
    sa.windingBefore = sb.windingBefore + b.direction;
    sa.sign = signOf(sa.windingBefore, a.direction);
    sb.sign = signOf(sb.windingBefore, b.direction);
    auto retest = [&](size_t i) {
      const size_t filed = m_crossings.size();
      testPair<false>(i, y, yb);
      if (m_crossings.size() == filed) return;
      m_pending.push(static_cast<uint32_t>(filed));
      std::push_heap(m_pending.begin(), m_pending.end(), after);
    };
    if (left > 0) retest(left - 1);
    retest(left);
    if (right + 1 < n) retest(right);
    if (m_crossings.size() > maxRecords) prunePending();
  }
  for (const ActiveEdge& e : m_active) accumulateSince(e.chain, yb);
  finishSweep();
}

// Accumulates the band ya..yb, whose chains cross too often to be followed
// crossing by crossing, in the pieces between sample lines kSamplesPerRow a
// row: in each piece the chains are taken in their x order at its middle.
// Only a pair that crosses inside a piece is out of order there, over at
// most half its height h, so a piece's coverage is off by at most the area
// between such a pair there: |difference of their slopes dx/dy| · h² / 8
// (1/32768 pixel for slopes that differ by 1), or for a chain that jumps
// across others inside the piece, h / 2 in each column of the jump; nothing
// for chains that keep their order. Chains that exchange places by the
// rounding of their x lie within a few units in the last place of each
// other. The cost is a sort of the chains a piece, whatever the number of
// crossings or vertices.
void Rasterizer::sampleBand(double ya, double yb) {
  const size_t n = m_active.size();
  const double pieces = std::ceil(yb * kSamplesPerRow) - std::floor(ya * kSamplesPerRow);
  // Charged before the sampling changes anything, as a test of each chain
  // with its neighbour at each sample line.
  m_scheduler->chargeWork(static_cast<int32_t>(std::min(pieces * static_cast<double>(n) * kPairCost, 1e9)));
  m_sampled.clear();
  m_sampled.reserve(n);
  for (const ActiveEdge& a : m_active) m_sampled.push(SampledEdge{0, a});
  // The chains' cursors move down the band with the pieces, so that neither
  // the sampling nor the accumulation walks a chain from the band's top
  // again (sweepBand takes them back there).
  for (double y = ya; y < yb;) {
    const double next = std::min(yb, (std::floor(y * kSamplesPerRow) + 1) / kSamplesPerRow);
    const double middle = (y + next) / 2;
    for (SampledEdge& s : m_sampled) {
      Chain& c = m_chains[static_cast<size_t>(s.edge.chain)];
      c.cursor = pieceAt(c, c.cursor, y);
      s.x = xOnPiece(c, pieceAt(c, c.cursor, middle), middle);
    }
    std::sort(m_sampled.begin(), m_sampled.end(), [](const SampledEdge& p, const SampledEdge& q) { return p.x < q.x; });
    for (size_t i = 0; i < n; ++i) m_active[i] = m_sampled[i].edge;
    accumulateBand(y, next);
    y = next;
  }
}

// Accumulates the band ya..yb, in which the active list is in x order: each
// chain where the fill rule's inside begins adds the area right of it, each
// chain where it ends takes that area away again.
void Rasterizer::accumulateBand(double ya, double yb) {
  int32_t winding = 0;
  bool inside = false;
  for (const ActiveEdge& a : m_active) {
    winding += a.direction;
    const bool now = m_evenOdd ? (winding & 1) != 0 : winding != 0;
    if (now != inside) {
      accumulateChain(a, m_chains[static_cast<size_t>(a.chain)].cursor, ya, yb, now ? kFullCell : -kFullCell);
    }
    inside = now;
  }
}

// The chain's x at the band's top and bottom were found by prepareBand: a
// band cut at crossings takes them where its ends are the prepared ones.
// The walk starts at `piece` (at or above the one holding ya) and returns
// the piece it stopped at, at or above the one holding yb. The row of the
// block is found once, at ya, and followed down the chain's pieces.
__attribute__((always_inline)) inline int32_t Rasterizer::accumulateChain(const ActiveEdge& edge, int32_t piece,
                                                                          double ya, double yb, double unit) {
  const Chain& chain = m_chains[static_cast<size_t>(edge.chain)];
  const Vertex* v = m_vertices.begin();
  // A y a hair above a row boundary can round onto it when the block's top
  // is subtracted (1 - 1e-17 is 1): in the block's last row that would be
  // the row past the block.
  const int32_t row = std::min(static_cast<int32_t>(ya - m_blockY0), m_blockY1 - m_blockY0 - 1);
  RowCursor rows{m_cells + static_cast<size_t>(row) * m_stride, m_blockY0 + (row + 1.0), m_stride,
                 static_cast<double>(m_spanX0)};
  int32_t i = pieceAt(chain, piece, ya);
  double y = ya;
  double x;
  if (i < chain.first) {
    // Above the top: vertical at the top vertex.
    const Vertex& top = v[chain.first];
    const double yEnd = std::min(top.y, yb);
    if (yEnd > y) accumulateVertical(rows, top.x, y, yEnd, unit);
    if (yEnd >= yb) return i;
    y = yEnd;
    i = chain.first;
    x = top.x;
  } else {
    x = ya == m_bandTop ? edge.xTop : xOnPiece(chain, i, ya);
  }
  for (; i < chain.last; ++i) {
    const Vertex& a = v[i];
    const Vertex& b = v[i + 1];
    if (b.y >= yb) {
      double xEnd = b.x;
      if (yb == m_bandBottom) {
        xEnd = edge.xBottom;
      } else if (b.y != yb) {
        xEnd = a.x + (b.x - a.x) * ((yb - a.y) / (b.y - a.y));
      }
      if (yb > y) accumulatePiece(rows, &a, x, y, xEnd, yb, unit);
      return i;
    }
    if (b.y > y) accumulatePiece(rows, &a, x, y, b.x, b.y, unit);
    y = b.y;
    x = b.x;
  }
  // Below the bottom: vertical at the bottom vertex.
  if (yb > y) accumulateVertical(rows, x, y, yb, unit);
  return i;
}

// Accumulates the part (x, y)-(xEnd, yEnd) of a straight piece (y < yEnd)
// row by row, from the row `rows` is at, or the next one when the piece
// starts on its bottom boundary; `rows` is left at the row the piece ends
// in. Where it passes from one row to the next its x is found from the
// piece's vertices p[0], p[1] by its slope, divided out once before the
// rows are walked rather than inside the walk; the rows on both sides of a
// boundary take the same x. The piece's height in a row, in whole units,
// is the difference of the units from its top there and from its bottom
// there down to the row's bottom (a whole row's is full coverage): the
// heights of a chain's pieces in a row then add up to the units from its
// first y there to its last exactly, however many pieces and bands cut
// the row, so a chain that crosses the whole row adds exactly full
// coverage and two chains over the same rows cancel exactly.
inline void Rasterizer::accumulatePiece(RowCursor& rows, const Vertex* p, double x, double y, double xEnd, double yEnd,
                                        double unit) {
  // Pieces follow each other down the chain: this one starts where the last
  // one ended, within its row or on the row's bottom.
  if (y == rows.bottom) rows.next();
  const double dx = p[1].x - p[0].x;
  const double dy = p[1].y - p[0].y;  // > 0
  // dx / dy and dy / |dx| from one division: dx · |dx| and dy · dy times
  // 1 / (dy · |dx|). A vertical piece (dx = 0) has the slope 0 and is
  // infinitely steep.
  const double run = std::fabs(dx);
  const double inverse = 1 / (dy * run);
  const double slope = dx == 0 ? 0.0 : dx * run * inverse;
  const double steep = dy * dy * inverse;
  const uint32_t rowUnits = cellUnits(unit);
  uint32_t fromTop = cellUnits(unit * (rows.bottom - y));
  while (yEnd > rows.bottom) {
    const double xNext = p[0].x + slope * (rows.bottom - p[0].y);
    accumulate(rows, x, xNext, rows.bottom - y, fromTop, unit, steep);
    x = xNext;
    y = rows.bottom;
    rows.next();
    fromTop = rowUnits;
  }
  accumulate(rows, x, xEnd, yEnd - y, fromTop - cellUnits(unit * (rows.bottom - yEnd)), unit, steep);
}

// A chain's vertical extension above its top or below its bottom, x from y
// to yEnd: a piece of slope 0 (its x stays x exactly), within one column.
inline void Rasterizer::accumulateVertical(RowCursor& rows, double x, double y, double yEnd, double unit) {
  const Vertex ends[2] = {{x, y}, {x, yEnd}};
  accumulatePiece(rows, ends, x, y, x, yEnd, unit);
}

// Adds the area right of a straight piece within a band of height h in the
// row of the block `rows` is at to the coverage of the columns it passes,
// and its height to every column wholly right of it, in cell units: `unit`
// is full coverage in them, signed by the piece's part in the fill rule,
// and `whole` the piece's height in them (see accumulatePiece). The row
// keeps each column's coverage as the difference from the column before
// (the cells), so a column receives the change of the piece's area from its
// left neighbour and the first column past the piece the rest of its
// height. The piece's running area is taken to whole units at each column
// it passes and the cells receive the differences, so the piece adds
// `whole` however the area was rounded on the way. Pieces lie within the
// coverage columns (addLine clamps them there; x found between vertices may
// stray below the first column by the rounding of the interpolation, which
// truncation takes to that column all the same), so x counted from the
// first column truncates to its column. Most pieces lie within one column:
// their area there is h times the part of the column right of their
// middle, which is within [0, h] up to the rounding of x below the first
// column. `steep` is the piece's |dy/dx| (the height it falls a column),
// needed only when it passes more than one column: found once a piece, it
// keeps a division out of each row's work.
inline void Rasterizer::accumulate(const RowCursor& rows, double xTop, double xBottom, double h, uint32_t whole,
                                   double unit, double steep) {
  uint32_t* cells = rows.cells;
  const double left = rows.left;
  const double xl = std::min(xTop, xBottom) - left;
  const double xr = std::max(xTop, xBottom) - left;
  const auto first = static_cast<int32_t>(xl);
  const auto c0 = static_cast<double>(first);
  const double signedH = unit * h;
  // The first column's right side.
  double side = c0 + 1;
  if (xr <= side) {
    const uint32_t a = cellUnits(signedH * (side - (xl + xr) / 2));
    cells[first] += a;
    cells[first + 1] += whole - a;
    return;
  }
  // Past the first column: the columns the piece passes wholly, each
  // taking s times the distance of its centre from xl, then the one from
  // `side` on that holds xr (or starts there), and the rest of h in the
  // column after it. Most such pieces pass into the second column only.
  const double s = unit * steep;
  uint32_t previous = cellUnits(0.5 * s * (side - xl) * (side - xl));
  cells[first] += previous;
  int32_t c = first + 1;
  if (xr >= side + 1) {
    const auto lastColumn = static_cast<int32_t>(xr);
    for (double centre = side + 0.5 - xl; c < lastColumn; ++c, centre += 1) {
      const uint32_t a = cellUnits(s * centre);
      cells[c] += a - previous;
      previous = a;
    }
    side = lastColumn;
  }
  const double g = xr - side;
  const uint32_t a = cellUnits(signedH - 0.5 * s * g * g);
  cells[c] += a - previous;
  cells[c + 1] += whole - a;
}

// Files the cells an active chain may write in the block's band, in every
// row of the block: the columns of its x extent over the band, and the one
// past it. The extent is widened by kWrittenSlack each way for the
// rounding of the x found between vertices (a few units in the last place),
// which takes in the column beside it only where the extent ends that close
// to a column boundary. They are joined to the last span when they continue
// it or start within kWrittenJoinGap columns past it. At kMaxWrittenSpans
// (a band with very many chains) they become one, from the first column
// written to the last, so that a row's pieces stay within their room.
inline void Rasterizer::addWritten(const ActiveEdge& edge) {
  const double left = m_spanX0;
  const auto low = static_cast<int32_t>(std::max(edge.xMin - left - kWrittenSlack, 0.0));
  const int32_t high =
      std::min(static_cast<int32_t>(std::max(edge.xMax - left + kWrittenSlack, 0.0)) + 1, m_spanX1 - m_spanX0 + 1);
  if (!m_written.empty()) {
    WrittenColumns& last = m_written.back();
    if (low >= last.low && low <= last.high + kWrittenJoinGap) {
      last.high = std::max(last.high, high);
      return;
    }
    if (low < last.low) m_writtenInOrder = false;
  }
  if (m_written.size() == kMaxWrittenSpans) {
    WrittenColumns all{low, high};
    for (const WrittenColumns& w : m_written)
      all = WrittenColumns{std::min(all.low, w.low), std::max(all.high, w.high)};
    m_written.clear();
    m_writtenInOrder = true;
    m_written.push(all);
    return;
  }
  m_written.push(WrittenColumns{low, high});
}

// Sorts the written spans and joins those that overlap or touch, once a
// block, so that each row of it is finished over disjoint spans in order.
// Each span is widened to whole groups of four cells (within the row's
// cells), which the row sums take at once: only a span that reaches the end
// of the row then sums a last group of fewer. No span starts past the last
// coverage column (width): a chain's columns are clipped to the coverage
// columns.
void Rasterizer::joinWritten() {
  if (!m_writtenInOrder) {
    std::sort(m_written.begin(), m_written.end(),
              [](const WrittenColumns& a, const WrittenColumns& b) { return a.low < b.low; });
    m_writtenInOrder = true;
  }
  const auto lastCell = static_cast<int32_t>(m_stride) - 1;
  WrittenColumns* kept = m_written.begin();
  for (const WrittenColumns& span : m_written) {
    const WrittenColumns w{span.low & ~3, std::min(span.high | 3, lastCell)};
    if (kept != m_written.begin() && w.low <= kept[-1].high + 1) {
      kept[-1].high = std::max(kept[-1].high, w.high);
    } else {
      *kept++ = w;
    }
  }
  m_written.truncate(static_cast<size_t>(kept - m_written.begin()));
}

void Rasterizer::scanRow(int32_t y) {
  if (m_empty) return;
  if (y < m_nextRow) restart();
  m_nextRow = y + 1;
  m_pieces.clear();
  m_runsBuilt = false;
  if (y < m_bounds.y0 || y >= m_bounds.y1) {
    std::memset(m_rowBytes, 0, static_cast<size_t>(m_spanX1 - m_spanX0));
    m_rowFinished = true;
    return;
  }
  if (y >= m_blockY1) scanBlock(y);
  m_row = y;
  m_rowFinished = false;
}

// Scans the rows from y on, up to m_blockRowCount of them, over which no
// chain starts or ends (within the bounds), as one band: each row's cells
// lie in its own part of the block.
void Rasterizer::scanBlock(int32_t y) {
  applyEvents(y);
  m_activeRow = y;
  // The chains that remain to start join at the row of their top, those
  // active leave after the row of their bottom (see applyEvents); events lie
  // within the clip's rows.
  int32_t y1 = static_cast<int32_t>(std::min<int64_t>(m_bounds.y1, int64_t{y} + m_blockRowCount));
  if (m_nextStart < m_starts.size()) y1 = std::min(y1, static_cast<int32_t>(std::floor(m_starts[m_nextStart].y)));
  if (m_nextEnd < m_ends.size()) y1 = std::min(y1, static_cast<int32_t>(std::ceil(m_ends[m_nextEnd].y)));
  // Charged before the block changes anything: a cancelled thread's error
  // leaves the last row as it was.
  if (!m_active.empty()) m_scheduler->chargeWork(static_cast<int32_t>(kBandCost * (int64_t{y1} - y)));
  m_blockY0 = y;
  m_blockY1 = y1;
  m_written.clear();
  m_writtenInOrder = true;
  if (!m_active.empty()) {
    prepareBand(y, y1);
    // The cells the block's chains may write are cleared before its bands
    // write them, in each of its rows; no other cell is read, so the cells
    // between the spans and between the rows may be cleared too: in one
    // pass from the first row's first span to the last row's last one
    // where that clears at most kClearSlack more cells a row (the rows of
    // a glyph, most of whose columns are written), else span by span.
    for (const ActiveEdge& a : m_active) addWritten(a);
    joinWritten();
    const auto rows = static_cast<size_t>(y1 - y);
    size_t spanCells = 0;
    for (const WrittenColumns& w : m_written) spanCells += static_cast<size_t>(w.high - w.low + 1);
    const auto from = static_cast<size_t>(m_written[0].low);
    const size_t to = (rows - 1) * m_stride + static_cast<size_t>(m_written.back().high) + 1;
    if (to - from <= rows * (spanCells + kClearSlack)) {
      std::fill(m_cells + from, m_cells + to, 0U);
    } else {
      for (size_t row = 0; row < rows; ++row) {
        uint32_t* cells = m_cells + row * m_stride;
        for (const WrittenColumns& w : m_written) std::fill(cells + w.low, cells + w.high + 1, 0U);
      }
    }
    sweepBand(y, y1);
  }
}

// The coverage bytes of the last scanned row into bytes[0..width): the
// running sum of its cells, over the cells written; between and right of
// those every column has the sum so far. With kFull also the coverage of its
// partial columns and its pieces, for buildRuns. The cells stay until the
// next block clears them, so that the row can be finished again.
template <bool kFull>
void Rasterizer::finishRow(uint8_t* bytes) {
  const int32_t width = m_spanX1 - m_spanX0;
  uint32_t sum = 0;
  // Columns from..to-1, where no cell was written, all have the sum of the
  // cells so far.
  auto fillColumns = [&](int32_t from, int32_t to) {
    fillBytes(bytes + from, static_cast<size_t>(to - from), cellByte(sum));
    if constexpr (kFull) {
      const float value = cellCoverage(sum);
      if (coverageKind(value) == kCoveragePartial) std::fill(m_coverage + from, m_coverage + to, value);
      m_pieces.push(RowPiece{from, to, value, 1});
    }
  };
  // In locals: the stores could otherwise alias the members.
  const uint32_t* cells = m_cells + static_cast<size_t>(m_row - m_blockY0) * m_stride;
  float* coverage = m_coverage;
  int32_t done = 0;  // columns finished
  // The spans are disjoint and in order (see joinWritten); cells past the
  // last coverage column are never read.
  for (const WrittenColumns& span : m_written) {
    if (span.low > done) fillColumns(done, span.low);
    const int32_t end = std::min(span.high + 1, width);
    sum = sumCells<kFull, kVectorRows>(cells + span.low, end - span.low, sum, bytes + span.low, coverage + span.low);
    if constexpr (kFull) m_pieces.push(RowPiece{span.low, end, 0, 0});
    done = end;
  }
  if (done < width) fillColumns(done, width);
}

// Finishes the last scanned row into m_rowBytes, m_coverage and m_pieces
// once.
void Rasterizer::finish() {
  if (m_rowFinished) return;
  finishRow<true>(m_rowBytes);
  m_rowFinished = true;
}

// Builds the runs of the last scanned row from the pieces finishRow left:
// coverage near 0 or 1 is empty or full, the rest partial.
void Rasterizer::buildRuns() {
  finish();
  m_runsBuilt = true;
  m_runs.clear();
  int32_t openKind = kCoverageEmpty;  // the run being built, from spanX0
  // Without branches: a column's kind is hard to guess. Every column writes
  // the open run into the next slot (room for one a column was reserved),
  // which is kept when the kind changes; each kept run then differs in kind
  // from the one before it.
  CoverageRun* run = m_runs.end();
  auto add = [&](int32_t x, int32_t kind) {
    *run = CoverageRun{x, openKind};
    run += kind != openKind ? 1 : 0;
    openKind = kind;
  };
  const int32_t spanX0 = m_spanX0;
  for (const RowPiece& piece : m_pieces) {
    if (piece.constant != 0) {
      add(spanX0 + piece.from, coverageKind(piece.value));
      continue;
    }
    for (int32_t i = piece.from; i < piece.to; ++i) add(spanX0 + i, coverageKind(m_coverage[i]));
  }
  m_runs.extendTo(run);
  // A row whose first column is not empty opened with an empty run of no
  // columns.
  if (!m_runs.empty() && m_runs[0].end == m_spanX0) {
    std::memmove(m_runs.begin(), m_runs.begin() + 1, (m_runs.size() - 1) * sizeof(CoverageRun));
    m_runs.truncate(m_runs.size() - 1);
  }
  // The closing run {empty, INT32_MAX} takes in an empty run at the end.
  if (openKind != kCoverageEmpty) {
    *m_runs.end() = CoverageRun{m_spanX1, openKind};
    m_runs.extendTo(m_runs.end() + 1);
  }
  *m_runs.end() = CoverageRun{INT32_MAX, kCoverageEmpty};
  m_runs.extendTo(m_runs.end() + 1);
}

}  // namespace quorrin::imaging
