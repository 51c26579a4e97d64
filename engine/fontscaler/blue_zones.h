#pragma once

#include <cstdint>

#include "fontscaler/cff_font.h"
#include "fontscaler/stem_hints.h"

namespace mtext::cts {

struct BlueZone {
  int32_t csBottom, csTop;  // character space, top zones after the darkening shift
  int32_t csFlat;           // the edge glyphs align to
  int32_t dsFlat;           // its device position, a whole pixel
  int32_t isBottomZone;
};

// What the zones are built from: the renderer's geometry and the font.
struct BlueZoneInputs {
  const CffPrivate* privateValues;
  int32_t scale;           // vertical scale sy, character to device (16.16)
  int32_t darkenY;         // vertical darkening amount in font units (16.16)
  bool stemDarkening;      // renderer flag 2
  uint32_t unitsPerEm;     // 0 counts as 1000
  int32_t ascender, descender;  // font units
};

// The alignment zones of a CFF font at the renderer's current vertical
// scale, or two synthetic em-box edges for ideographic fonts without zones.
class BlueZones {
 public:
  void init(const BlueZoneInputs& in);
  // Moves and locks both valid edges of a stem that lies in a zone; 1 when
  // captured.
  int32_t capture(HintEdge* bottom, HintEdge* top) const;

  bool useEmBoxEdges() const { return m_useEmBoxEdges; }
  const HintEdge& emBoxBottom() const { return m_emBoxBottom; }
  const HintEdge& emBoxTop() const { return m_emBoxTop; }
  uint32_t count() const { return m_count; }
  const BlueZone& zone(uint32_t i) const { return m_zones[i]; }
  bool suppressOvershoot() const { return m_suppressOvershoot; }
  int32_t boost() const { return m_boost; }

 private:
  const CffPrivate* m_private = nullptr;
  int32_t m_scale = 0;
  uint32_t m_count = 0;
  bool m_suppressOvershoot = false;
  bool m_useEmBoxEdges = false;
  int32_t m_blueScale = 0;
  int32_t m_boost = 0;
  HintEdge m_emBoxTop{}, m_emBoxBottom{};
  BlueZone m_zones[12] = {};
};

// Nearest whole pixel, halves upward (16.16).
inline int32_t roundPixel(int32_t v) { return int32_t((int64_t(v) + 0x8000) & ~int64_t(0xFFFF)); }

}  // namespace mtext::cts
