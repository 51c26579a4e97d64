#pragma once

#include <cstdint>

#include "fontscaler/growable_array.h"
#include "fontscaler/stem_hints.h"

namespace mtext::cts {

class BlueZones;

// What a hint map uses of the glyph renderer.
struct HintContext {
  const BlueZones* zones;
  int32_t darkenY;  // vertical darkening amount, font units (16.16)
  bool hinted;      // renderer flag 1
};

// A piecewise linear map of character-space y to device y built from the
// active horizontal stems: edges sorted by character coordinate, each with
// its device position and the scale up to the next edge.
class HintMap {
 public:
  static constexpr uint32_t kMaxEdges = 192;

  void init(const HintContext* context, HintMap* initialMap, GrowableArray* moves, int32_t scale);
  bool isValid() const { return m_isValid; }
  void build(GrowableArray* hStems, GrowableArray* vStems, HintMask* mask, int32_t origin, bool initial);
  void insertEdges(HintEdge* bottom, HintEdge* top);
  void adjustEdges();
  int32_t map(int32_t cs);

  uint32_t count() const { return m_count; }
  const HintEdge& edge(uint32_t i) const { return m_edges[i]; }

  // The bottom (or top) edge of horizontal stem i.
  static HintEdge fromStem(const GrowableArray* stems, uint32_t i, const HintContext* context, int32_t origin,
                           int32_t scale, bool bottom);

 private:
  void insertAt(uint32_t index, const HintEdge* first, const HintEdge* second);

  const HintContext* m_context = nullptr;
  HintMap* m_initialMap = nullptr;
  GrowableArray* m_moves = nullptr;
  bool m_isValid = false;
  bool m_hinted = false;
  int32_t m_scale = 0;
  uint32_t m_count = 0;
  uint32_t m_lastIndex = 0;
  HintEdge m_edges[kMaxEdges];
};

}  // namespace mtext::cts
