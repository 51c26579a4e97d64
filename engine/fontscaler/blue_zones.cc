/*
 * Builds the alignment zones that stem edges snap to at one scale, then moves edges onto them.
 * init must run first: it lists the zones in character space, swaps flat edges for close family
 * values, settles overshoot suppression and boost, and then fixes the flat edges in device space.
 * capture only reads that state, so a new scale or darkening amount needs a new init.
 */
#include "fontscaler/blue_zones.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace mtext::cts {

void BlueZones::init(const BlueZoneInputs& in) {
  const CffPrivate& p = *in.privateValues;
  const int32_t upem = int32_t(in.unitsPerEm == 0 ? 1000 : in.unitsPerEm);
  *this = BlueZones();
  m_private = in.privateValues;
  m_scale = in.scale;
  m_blueScale = p.blueScale;
  // Whole pairs only, at most 7 and 5, which is what the 12 entries of m_zones can take; an odd
  // last value is dropped.
  uint32_t bluePairs = p.blueCount > 15 ? 7 : p.blueCount / 2;
  uint32_t otherPairs = p.otherBlueCount > 11 ? 5 : p.otherBlueCount / 2;
  int32_t emBottom = -120 * 65536, emTop = 880 * 65536;
  if (in.ascender - in.descender == upem) {
    emBottom = int32_t(uint32_t(in.descender) << 16);
    emTop = int32_t(uint32_t(in.ascender) << 16);
  }
  const int32_t* bv = p.blueValues;
  if (p.languageGroup == 1 &&
      (bluePairs == 0 || (bluePairs == 2 && bv[0] < emBottom && bv[1] < emBottom && bv[2] > emTop && bv[3] > emTop))) {
    // Each edge lies half a pixel outside its rounded position: a bottom at -2.3 pixels rounds to
    // -2 and is put at -2.5. The early return leaves no zones, so capture gives 0.
    m_emBoxBottom = HintEdge{0x31, 0, emBottom, roundPixel(fixedMul(emBottom, m_scale)) - 0x8000, m_scale};
    int32_t top = saturatingAdd(emTop, saturatingAdd(in.darkenY, in.darkenY));
    m_emBoxTop = HintEdge{0x32, 0, top, roundPixel(fixedMul(top, m_scale)) + 0x8000, m_scale};
    m_useEmBoxEdges = true;
    return;
  }
  int32_t maxHeight = 0;
  for (uint32_t k = 0; k < bluePairs; ++k) {
    int32_t bottom = bv[2 * k], top = bv[2 * k + 1];
    if (top < bottom) continue;
    if (saturatingSub(top, bottom) > maxHeight) maxHeight = saturatingSub(top, bottom);
    BlueZone& z = m_zones[m_count++];
    // The first pair is a bottom zone, flat at its top; later pairs are top zones, flat at their
    // bottom.
    if (k == 0) {
      z = BlueZone{bottom, top, top, 0, 1};
    } else {
      int32_t shift = saturatingAdd(in.darkenY, in.darkenY);
      z = BlueZone{saturatingAdd(bottom, shift), saturatingAdd(top, shift), saturatingAdd(bottom, shift), 0, 0};
    }
  }
  for (uint32_t k = 0; k < otherPairs; ++k) {
    int32_t bottom = p.otherBlues[2 * k], top = p.otherBlues[2 * k + 1];
    if (top < bottom) continue;
    if (saturatingSub(top, bottom) > maxHeight) maxHeight = saturatingSub(top, bottom);
    m_zones[m_count++] = BlueZone{bottom, top, top, 0, 1};
  }
  // Family values replace a zone's flat edge when less than a pixel away.
  const int32_t unitsPerPixel = fixedDiv(0x10000, m_scale);
  // At scale 0.02 a pixel is 50 units, so a family edge 10 units away replaces the flat edge.
  // Distances are taken from `own`, since csFlat changes during the search.
  for (uint32_t i = 0; i < m_count; ++i) {
    BlueZone& z = m_zones[i];
    const int32_t own = z.csFlat;
    int32_t minDiff = 0x7FFFFFFF;
    auto consider = [&](int32_t candidate) {
      int32_t diff = saturatingSub(own, candidate) < 0 ? saturatingSub(candidate, own) : saturatingSub(own, candidate);
      if (diff < unitsPerPixel && diff < minDiff) {
        z.csFlat = candidate;
        minDiff = diff;
      }
      return diff == 0;
    };
    if (z.isBottomZone) {
      bool exact = false;
      for (uint32_t j = 0; j < p.familyOtherBlueCount && !exact; j += 2) {
        if (j + 1 < p.familyOtherBlueCount) exact = consider(p.familyOtherBlues[j + 1]);
      }
      if (!exact && p.familyBlueCount >= 2) consider(p.familyBlues[1]);
    } else {
      for (uint32_t j = 2; j < p.familyBlueCount; j += 2) {
        if (consider(saturatingAdd(p.familyBlues[j], saturatingAdd(in.darkenY, in.darkenY)))) break;
      }
    }
  }
  // Keeps even the tallest zone within about a pixel while overshoot is suppressed: a 40-unit zone
  // caps the threshold at 0.025.
  if (maxHeight > 0 && m_blueScale > fixedDiv(0x10000, maxHeight)) m_blueScale = fixedDiv(0x10000, maxHeight);
  if (m_scale < m_blueScale) {
    m_suppressOvershoot = true;
    // At three quarters of blueScale the boost is 0.6 * 0.25 = 0.15 pixel. The cap holds it below
    // half a pixel, where rounding could carry a whole-pixel edge to the next one.
    m_boost = fixedMul(0x999A, 0x10000 - fixedDiv(m_scale, m_blueScale));
    if (m_boost > 0x7FFF) m_boost = 0x7FFF;
  }
  if (in.stemDarkening) m_boost = 0;
  for (uint32_t i = 0; i < m_count; ++i) {
    BlueZone& z = m_zones[i];
    int32_t ds = fixedMul(z.csFlat, m_scale);
    z.dsFlat = roundPixel(z.isBottomZone ? saturatingSub(ds, m_boost) : saturatingAdd(ds, m_boost));
  }
}

int32_t BlueZones::capture(HintEdge* bottom, HintEdge* top) const {
  if (m_private == nullptr) return 0;
  const int32_t fuzz = m_private->blueFuzz, shift = m_private->blueShift;
  for (uint32_t i = 0; i < m_count; ++i) {
    const BlueZone& z = m_zones[i];
    HintEdge* edge = z.isBottomZone ? bottom : top;
    if (edge == nullptr || !edge->isValid()) continue;
    if (z.isBottomZone ? !edge->isBottom() : !edge->isTop()) continue;
    if (edge->csCoord < saturatingSub(z.csBottom, fuzz) || edge->csCoord > saturatingAdd(z.csTop, fuzz)) continue;
    int32_t position;
    // Unless overshoot is suppressed, an edge less than blueShift from the zone's flat side is
    // just rounded; one farther out must clear the flat position by a whole pixel.
    if (m_suppressOvershoot) {
      position = z.dsFlat;
    } else if (z.isBottomZone) {
      position = saturatingSub(z.csTop, edge->csCoord) < shift ? roundPixel(edge->dsCoord)
                                                              : std::min(roundPixel(edge->dsCoord), saturatingSub(z.dsFlat, 0x10000));
    } else {
      position = saturatingSub(edge->csCoord, z.csBottom) < shift ? roundPixel(edge->dsCoord)
                                                                 : std::max(roundPixel(edge->dsCoord), saturatingAdd(z.dsFlat, 0x10000));
    }
    // Both edges move by the same distance, which keeps the stem's device width.
    int32_t move = saturatingSub(position, edge->dsCoord);
    for (HintEdge* e : {bottom, top}) {
      if (e != nullptr && e->isValid()) {
        e->dsCoord = saturatingAdd(e->dsCoord, move);
        e->lock();
      }
    }
    return 1;
  }
  return 0;
}

}  // namespace mtext::cts
