#pragma once

#include <algorithm>
#include <cstdint>

#include "base/matrix.h"
#include "raster/arena.h"
#include "raster/path.h"
#include "raster/raster_view.h"
#include "raster/scan_records.h"

namespace quorrin {
class CooperativeScheduler;
}

namespace quorrin::imaging {

// Kinds of coverage runs.
enum CoverageKind : int32_t { kCoverageEmpty = 0, kCoverageFull = 1, kCoveragePartial = 2 };

// A run of a coverage row: it starts where the previous run ends.
struct CoverageRun {
  int32_t end;   // exclusive
  int32_t kind;  // CoverageKind
};

// Scan conversion of a path under a matrix into exact-area coverage, row by
// row, with the non-zero or the even-odd rule. Curves are flattened to within
// a small fraction of a pixel; the outline's segments are linked into chains
// that are monotone in y. A chain that starts or ends inside a row is carried
// over the whole row as a vertical line at its end point, paired with the
// chain it meets there. Rows over which no chain starts or ends, except in
// their first and last rows, are scanned together (a few of them) as one
// band, cut only where two neighbouring chains cross; in each band the
// chains keep their x order, and the area
// between each entering and leaving chain of the fill rule is accumulated
// exactly, segment by segment and row by row, whatever the winding or
// self-intersection. A band's crossings are followed one by one in order of
// y, up to a budget a row of the band: 64 · n + 4096 crossings
// of its n chains, about what sampling the row would cost (below), so that
// a band costs O(n log n) a row however many pairs cross. All crossings of
// a star of up to 175 edges crossing in one row are followed. Of those,
// crossings again (of two chains that already exchanged places in the
// band) are allowed four for each chain a row, one for each pair (up to
// 4096) and 64 more: past that the chains keep exchanging places. A band
// past either budget is finished from there in pieces 1/64 row high, in
// each of which the chains are taken in their x order at its middle. Its
// coverage is then off only where chains cross inside a piece, by the area
// between them there: nothing to see for chains exchanging places by
// rounding, at most |difference of their slopes dx/dy| / 32768 a piece,
// but for nearly horizontal chains that area spreads over many columns,
// each off by up to 1/128 (half a piece) for each pair crossing over it
// (dense flat polylines in one row were seen off by 0.03, and stars of
// 501 and 1001 edges crossing in one row by 0.004 and 0.007 at their
// centres).
// Coverage is produced for the columns spanX0..spanX1 of
// the bounds and the rows y0..y1; outline parts outside the clip's rows run
// along its top or bottom, parts left or right of the columns along the first
// or past the last column, keeping their winding.
//
// A path with a non-finite point after the matrix (inf or NaN) covers
// nothing. Everything lives in the heap given at construction. The work is
// charged to the heap's context (500 units per path point, 100 per chain,
// 1000 per row of each block scanned with chains in it, 200 per test of two
// neighbouring chains, and 200 per chain at each sample line of a band whose
// chains cross too often to be followed one crossing at a time), so a long
// conversion lets other core threads run; a cancelled thread's error passes
// through.
class Rasterizer {
 public:
  // Converts the points [first, end) of `path` (all points when end < 0).
  // Raises runtime code 2 for a coverage row of 2^30 or more columns, or the
  // heap's errors.
  Rasterizer(TransientHeap& heap, const Path& path, const RasterBounds& bounds, const Matrix& matrix, bool evenOdd,
             int32_t first = 0, int32_t end = -1);
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  // Rows and columns that can receive coverage (empty: x1 = x0, y1 = y0).
  [[nodiscard]] const IntRect& bounds() const { return m_bounds; }
  [[nodiscard]] bool isEmpty() const { return m_empty; }

  // Scans row y. Rows may come in any order; an earlier row than the last one
  // restarts the edge walk (the same coverage as a fresh scan). The row's
  // coverage is summed up when first asked for (below).
  void scanRow(int32_t y);

  // The runs of the last scanned row over spanX0..spanX1, then {empty,
  // INT32_MAX}.
  [[nodiscard]] const ArenaVector<CoverageRun>& runs() {
    if (!m_runsBuilt) buildRuns();
    return m_runs;
  }
  // Coverage in [0, 1] of column x of the last scanned row (spanX0 <= x < spanX1).
  [[nodiscard]] float coverage(int32_t x);
  // The coverage bytes of the last scanned row from spanX0 on, as
  // writeCoverageBytes gives them, once runs() was asked for the row (null
  // when the bounds are empty). The buffer stays the same for every row.
  [[nodiscard]] uint8_t* rowBytes() { return m_rowBytes; }
  // A crossing of the outline with a horizontal line: its x and the
  // direction of the edge (+1 downwards in the path, -1 upwards).
  struct LineCrossing {
    double x;
    int32_t direction;
  };
  // Takes the chains to row y without computing its coverage (rows in any
  // order, as for scanRow), so that crossingsAt inside the row looks only at
  // the chains that reach it.
  void startRow(int32_t y);
  // Appends the crossings of the (flattened, column-clipped) outline with the
  // line at y, in no particular order.
  void crossingsAt(double y, ArenaVector<LineCrossing>& out) const;
  [[nodiscard]] bool evenOdd() const { return m_evenOdd; }

  // The coverage byte floor(p + 0.5), p = coverage · 255 in single
  // precision and clamped to 0..255 (a NaN gives 0): the byte that
  // writeCoverageBytes gives a column whose coverage() is `coverage`. 2p is
  // exact in single precision (a doubling), and floor(p + 0.5) =
  // (floor(2p) + 1) / 2 for p >= 0.
  [[nodiscard]] static uint8_t coverageByte(float coverage) {
    const float twice = std::min(std::max(0.0f, coverage * 510.0f), 510.0f);
    return static_cast<uint8_t>((static_cast<int32_t>(twice) + 1) >> 1);
  }
  // Writes the coverage bytes of the last scanned row, columns x0..x1-1
  // (within spanX0..spanX1), to `out`.
  void writeCoverageBytes(int32_t x0, int32_t x1, uint8_t* out);

 private:
  struct Vertex {
    double x;
    double y;
  };
  // Consecutive outline segments running the same way in y (horizontal ones
  // included, as jumps): the vertices first..last of m_vertices, y never
  // decreasing. Its pieces are numbered first - 1 (above its top, where the
  // chain is taken as vertical at its top x), first .. last - 1 (segment from
  // that vertex) and last (below its bottom, vertical at its bottom x). The
  // chains of a closed outline meet in pairs at every top and every bottom,
  // so these vertical extensions come in coincident pairs of opposite
  // directions and change no winding.
  struct Chain {
    int32_t first;
    int32_t last;
    int32_t cursor;     // piece holding the current y
    int32_t direction;  // +1 ran downwards in the path, -1 upwards
    int32_t slot;       // index in the active list, in a band with crossings
    int32_t live;
  };
  // A chain in a band with crossings: the winding left of it, its part in
  // the fill rule (+1 the inside begins, -1 it ends, 0 neither), the y its
  // area is accumulated to and a piece at or above the one holding that y
  // (where its next walk starts), its place in the band's x order at the
  // band's top and its cursor there.
  struct SweptChain {
    double sign;
    double since;
    int32_t windingBefore;
    int32_t piece;
    int32_t rank;
    int32_t bandCursor;
  };

  // The steps of the constructor, in order: the row buffers for the
  // bounds' columns (answers their cell count), the points from `first` to
  // `end` on the device (false when one is not finite or the first draws),
  // the chains of their outline, the chains' start and end events (and the
  // y extent), the vertices' x extent, the bounds within the clip and the
  // scan blocks.
  [[nodiscard]] size_t allocateRowBuffers(TransientHeap& heap);
  [[nodiscard]] bool devicePoints(const Path& path, const Matrix& matrix, int32_t first, int32_t end,
                                  ArenaVector<PathPoint>& points, size_t& curvePoints) const;
  void addOutline(const ArenaVector<PathPoint>& points, size_t curvePoints);
  void fileChainEvents(double& yMin, double& yMax);
  void vertexXExtent(double& xMin, double& xMax) const;
  void setBounds(double xMin, double yMin, double xMax, double yMax);
  void allocateBlocks(TransientHeap& heap, size_t cells);
  void addLine(double x0, double y0, double x1, double y1);
  void addPiece(double x0, double y0, double x1, double y1);
  void closeChain();
  void closeSubpath();
  void addCubic(const FloatPoint p[4]);
  void restart();
  void applyEvents(int32_t row);
  void prepareBand(double ya, double yb);
  [[nodiscard]] double xOnPiece(const Chain& chain, int32_t piece, double y) const;
  [[nodiscard]] int32_t pieceAt(const Chain& chain, int32_t piece, double y) const;
  [[nodiscard]] double nextVertexY(const Chain& chain, int32_t piece) const;
  [[nodiscard]] bool jumpsTo(const Chain& chain, int32_t piece, double y) const;
  [[nodiscard]] double firstCrossing(const Chain& a, const Chain& b, double from, double to) const;
  template <bool kAtTop>
  void testPair(size_t i, double from, double to);
  [[nodiscard]] bool crossingAfter(uint32_t p, uint32_t q) const;
  void accumulateSince(int32_t chain, double y);
  void prunePending();
  void sweepBand(double ya, double yb);
  void sampleBand(double ya, double yb);
  void accumulateBand(double ya, double yb);
  int32_t accumulateChain(const ActiveEdge& edge, int32_t piece, double ya, double yb, double unit);
  // A chain walk's row of the block: its cells and the y of its bottom,
  // with the block's row stride and first column (in locals, which the
  // walk's stores cannot alias).
  struct RowCursor {
    uint32_t* cells;
    double bottom;
    size_t stride;
    double left;
    void next() {
      cells += stride;
      bottom += 1;
    }
  };
  void accumulatePiece(RowCursor& rows, const Vertex* p, double x, double y, double xEnd, double yEnd, double unit);
  void accumulateVertical(RowCursor& rows, double x, double y, double yEnd, double unit);
  void accumulate(const RowCursor& rows, double xTop, double xBottom, double h, uint32_t whole, double unit,
                  double steep);
  void addWritten(const ActiveEdge& edge);
  void joinWritten();
  void scanBlock(int32_t y);
  template <bool kFull>
  void finishRow(uint8_t* bytes);
  void finish();
  void buildRuns();

  bool m_evenOdd;
  bool m_empty = false;
  IntRect m_clip;
  int32_t m_spanX0;
  int32_t m_spanX1;
  IntRect m_bounds{0, 0, 0, 0};
  ArenaVector<Vertex> m_vertices;
  ArenaVector<Chain> m_chains;
  int32_t m_openChain = -1;          // chain being extended while the path is read
  int32_t m_subpathFirstChain = -1;  // first chain of the sub-path being read
  ArenaVector<ScanEvent> m_starts;   // chain tops, sorted by y
  ArenaVector<ScanEvent> m_ends;     // chain bottoms, sorted by y
  size_t m_nextStart = 0;
  size_t m_nextEnd = 0;
  ArenaVector<ActiveEdge> m_active;  // in x order
  double m_bandTop = 0;              // the band prepareBand took the chains to
  double m_bandBottom = 0;
  ArenaVector<CrossingRecord> m_crossings;  // the band's, in the order filed
  ArenaVector<uint32_t> m_pending;          // records not yet taken (a heap)
  ArenaVector<SweptChain> m_swept;          // by chain, in a band with crossings
  // A band's chains while sampleBand orders them by their x at a piece's
  // middle.
  struct SampledEdge {
    double x;
    ActiveEdge edge;
  };
  ArenaVector<SampledEdge> m_sampled;
  int32_t m_nextRow = INT32_MIN;
  int32_t m_activeRow = INT32_MIN;  // row the active list was brought to
  // The last scanned row (m_row) is finished into m_rowBytes, m_coverage and
  // m_pieces when first asked; its runs are built from them.
  int32_t m_row = INT32_MIN;
  bool m_rowFinished = true;
  ArenaVector<CoverageRun> m_runs;
  bool m_runsBuilt = true;
  // Long conversions share the core thread: the work is charged to the
  // context's budget, which yields the thread when spent.
  CooperativeScheduler* m_scheduler;
  // Rows m_blockY0..m_blockY1-1 are scanned together as one block, over
  // which the active list keeps its chains. Per row of the block and column
  // (m_stride = width + 2): the change of the row's coverage from the column
  // before in whole units (see row_sums_internal.h), so that the coverage of
  // a column is the sum of the cells up to it. A cell holds its change from
  // the block that last wrote it until the next block that may write it
  // clears it; the rows' written columns (below) are the only ones read.
  int32_t m_blockRowCount = 1;
  int32_t m_blockY0 = INT32_MIN;
  int32_t m_blockY1 = INT32_MIN;
  size_t m_stride = 0;
  uint32_t* m_cells = nullptr;
  // The cells the block's bands may write in any of its rows, filed for
  // each active chain and then joined (see joinWritten), so that finishRow
  // passes over the columns between them (between a shape's edges) in one
  // step. Kept in order of their first column while they come in that
  // order, else sorted when joined.
  struct WrittenColumns {
    int32_t low;
    int32_t high;  // inclusive
  };
  static constexpr size_t kMaxWrittenSpans = 256;
  ArenaVector<WrittenColumns> m_written;
  bool m_writtenInOrder = true;
  // The last scanned row as finishRow left it, left to right: columns
  // from..to-1 that all have `value` (constant), or each its own coverage in
  // m_coverage.
  struct RowPiece {
    int32_t from;
    int32_t to;
    float value;
    int32_t constant;
  };
  ArenaVector<RowPiece> m_pieces;
  float* m_coverage = nullptr;
  // The coverage bytes of the last scanned row, once finished.
  uint8_t* m_rowBytes = nullptr;
};

// The pixels the rectangle (0, 0)-(width, height) covers under `matrix`, as
// the rasterizer would find them, when its sides run along the axes and its
// corners fall on whole device coordinates: each of those pixels is then
// covered whole and no other is touched, so the rectangle can be filled as
// whole spans. `covered` takes them clipped to `clip` (possibly empty).
// False when the rectangle needs scan conversion.
[[nodiscard]] bool wholePixelRectangle(const Matrix& matrix, float width, float height, const IntRect& clip,
                                       IntRect& covered);

}  // namespace quorrin::imaging
