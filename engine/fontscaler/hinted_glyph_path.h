#pragma once

#include <cstdint>

#include "fontscaler/growable_array.h"
#include "fontscaler/hint_map.h"
#include "fontscaler/path_sink.h"
#include "fontscaler/stem_hints.h"

namespace mtext::cts {

// The renderer's analysis of the device transform that the glyph path uses
// (16.16 values).
struct GlyphGeometry {
  int32_t sx, k, sy;      // scale part (sx, 0, k, sy)
  int32_t r[4];           // unit direction part
  int32_t darkenX, darkenY;  // darkening amounts in font units
  bool darken;            // darkening active
  bool reverse;           // offsets run the other way (second run)
};

// Sits between the Type 2 interpreter and a path sink: offsets segments by
// the darkening amounts, re-joins them, maps y through the current hint map
// and x through the scale, and closes every subpath explicitly. One segment
// is held back because its end is known only when the next has arrived.
class HintedGlyphPath {
 public:
  void init(const GlyphGeometry* geometry, const HintContext* context, ClientMemory* memory, int32_t* status,
            PathSink* sink, GrowableArray* hStems, GrowableArray* vStems, HintMask* mask, int32_t hintOriginY,
            int32_t tx, int32_t ty);
  void finish();
  void moveTo(int32_t x, int32_t y);
  void lineTo(int32_t x, int32_t y);
  void curveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
  void closePath();
  HintMap* initialMap() { return &m_initialMap; }
  GrowableArray* moves() { return &m_moves; }

  struct Point {
    int32_t x, y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }
  };

 private:
  Point hintPoint(HintMap* map, Point p);
  Point darkenOffset(Point from, Point to) const;
  bool intersect(Point a0, Point a1, Point b0, Point b1, Point* out) const;
  void emitMove(Point p);
  void emitQueued(HintMap* map, Point* q0, Point q1, bool close);
  void queue(int32_t op, Point p0, Point p1, Point p2, Point p3);
  void rebuildIfNew();

  const GlyphGeometry* m_geometry = nullptr;
  PathSink* m_sink = nullptr;
  HintMap m_currentMap, m_firstMap, m_initialMap;
  GrowableArray m_moves;
  int32_t m_tx = 0, m_ty = 0;
  bool m_pathIsOpen = false;
  bool m_moveIsPending = true;
  GrowableArray* m_hStems = nullptr;
  GrowableArray* m_vStems = nullptr;
  HintMask* m_mask = nullptr;
  int32_t m_hintOriginY = 0;
  int32_t m_miterLimit = 0;
  int32_t m_snapThreshold = 0x199A;
  Point m_offsetStart0{}, m_offsetStart1{}, m_currentCS{}, m_currentDS{}, m_start{};
  bool m_elemIsQueued = false;
  int32_t m_prevElemOp = 0;
  Point m_prev[4] = {};
};

}  // namespace mtext::cts
