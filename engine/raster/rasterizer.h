#pragma once

#include <cstdint>

#include "raster/arena.h"
#include "raster/matrix.h"
#include "raster/path.h"
#include "raster/raster_view.h"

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
// a small fraction of a pixel; within a row the row is cut into sub-bands at
// every vertex and every crossing of two edges, so that the area of the
// filled region in each pixel is exact for the flattened outline, whatever
// the winding or self-intersection. Coverage is produced for the columns
// spanX0..spanX1 of the bounds and the rows y0..y1; edges left of the columns
// still carry their winding.
//
// A path with a non-finite point after the matrix (inf or NaN) covers
// nothing. Everything lives in the heap given at construction.
class Rasterizer {
 public:
  // Converts the points [first, end) of `path` (all points when end < 0).
  // Raises runtime code 2 for a coverage row of 2^30 or more columns, or the
  // heap's errors.
  Rasterizer(TransientHeap& heap, const Path& path, const RasterBounds& bounds, const Matrix& matrix,
             bool evenOdd, int32_t first = 0, int32_t end = -1);
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  // Rows and columns that can receive coverage (empty: x1 = x0, y1 = y0).
  [[nodiscard]] const IntRect& bounds() const { return m_bounds; }
  [[nodiscard]] bool isEmpty() const { return m_empty; }

  // Scans row y. Rows may come in any order; an earlier row than the last one
  // restarts the edge walk (the same coverage as a fresh scan).
  void scanRow(int32_t y);

  // The runs of the last scanned row over spanX0..spanX1, then {empty,
  // INT32_MAX}.
  [[nodiscard]] const ArenaVector<CoverageRun>& runs() const { return m_runs; }
  // Coverage in [0, 1] of column x of the last scanned row (spanX0 <= x < spanX1).
  [[nodiscard]] float coverage(int32_t x) const { return m_coverage[x - m_spanX0]; }
  // A crossing of the outline with a horizontal line: its x and the
  // direction of the edge (+1 downwards in the path, -1 upwards).
  struct LineCrossing {
    double x;
    int32_t direction;
  };
  // Appends the crossings of the (flattened, column-clipped) outline with the
  // line at y, in no particular order.
  void crossingsAt(double y, ArenaVector<LineCrossing>& out) const;
  [[nodiscard]] bool evenOdd() const { return m_evenOdd; }

  // The coverage byte floor(coverage · 255 + 0.5) of column x.
  [[nodiscard]] static uint8_t coverageByte(float coverage) {
    // The product in single precision, the rounding in double.
    float scaled = coverage * 255.0f;
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 255;
    return static_cast<uint8_t>(static_cast<double>(scaled) + 0.5);
  }
  // Writes the coverage bytes of the last scanned row, columns x0..x1-1
  // (within spanX0..spanX1), to `out`: runs are filled, partial pixels
  // converted one by one.
  void writeCoverageBytes(int32_t x0, int32_t x1, uint8_t* out) const;

 private:
  struct Edge {
    double topX;
    double topY;
    double bottomX;
    double bottomY;
    int32_t direction;  // +1 ran downwards in the path, -1 upwards
  };
  struct RowEdge {
    double topY;
    double bottomY;
    double topX;
    double bottomX;
    int32_t direction;
    [[nodiscard]] double xAt(double y) const;
  };
  struct BandEdge {
    double xTop;
    double xBottom;
    int32_t direction;
  };

  void addLine(double x0, double y0, double x1, double y1);
  void addClippedLine(double x0, double y0, double x1, double y1);
  void addCubic(const FloatPoint p[4]);
  void collectRowEdges(int32_t y);
  void scanBand(double ya, double yb);
  void accumulate(double xTop, double xBottom, double h, double sign);
  void finishRow();

  bool m_evenOdd;
  bool m_empty = false;
  bool m_reachesRight = false;  // a piece of the outline lay right of the columns
  IntRect m_clip;
  int32_t m_spanX0;
  int32_t m_spanX1;
  IntRect m_bounds{0, 0, 0, 0};
  ArenaVector<Edge> m_edges;        // sorted by top y after construction
  ArenaVector<int32_t> m_active;    // indices of edges that reach the current row
  size_t m_nextEdge = 0;
  int32_t m_lastRow = INT32_MIN;
  ArenaVector<RowEdge> m_rowEdges;
  ArenaVector<double> m_cuts;
  ArenaVector<BandEdge> m_band;
  ArenaVector<CoverageRun> m_runs;
  double* m_area = nullptr;   // partial areas per column (width + 2)
  double* m_cover = nullptr;  // full-height steps per column, summed left to right
  float* m_coverage = nullptr;
};

}  // namespace quorrin::imaging
