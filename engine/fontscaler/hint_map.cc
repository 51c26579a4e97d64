/*
 * Maps vertical character-space coordinates to device space through a list of hint edges sorted by
 * csCoord, with one linear scale per segment between neighbours. build fills the list from the
 * selected stems, strongest claims first, and adjustEdges then moves edges to whole pixels; map
 * reads the result. A non-initial map places its free stems through the initial map, which it
 * builds on demand. Final positions are written back to the stems, so later maps reuse them as
 * locked edges. Coordinates and scales are 16.16.
 */
#include "fontscaler/hint_map.h"

#include <algorithm>
#include <cstring>

#include "fontscaler/blue_zones.h"

namespace mtext::cts {

namespace {
// Stem widths that mark a stem with a single real edge, the bottom for -21 and the top for -20.
constexpr int32_t kBottomGhostWidth = -21 * 65536;
constexpr int32_t kTopGhostWidth = -20 * 65536;
// Half a pixel: the smallest device gap to the neighbouring edge that a move may leave.
constexpr int32_t kMinCounter = 0x8000;
}  // namespace

// Makes one edge of stem i; flags stay 0 when the stem lacks that edge. A stem with min 121 and
// max 100 has width -21, so it gives a bottom edge at 100 and no top edge.
HintEdge HintMap::fromStem(const GrowableArray* stems, uint32_t i, const HintContext* context, int32_t origin,
                           int32_t scale, bool bottom) {
  const StemHint* stem = stems->get<StemHint>(i);
  HintEdge edge{0, i, 0, 0, scale};
  if (stem == nullptr) return edge;
  int32_t width = wrappingAdd(stem->max, int32_t(0u - uint32_t(stem->min)));
  int32_t value = 0;
  uint32_t flags = 0;
  if (width == kBottomGhostWidth) {
    if (bottom) { flags = HintEdge::kGhostBottom; value = stem->max; }
  } else if (width == kTopGhostWidth) {
    if (!bottom) { flags = HintEdge::kGhostTop; value = stem->min; }
  } else if (width < 0) {
    flags = bottom ? HintEdge::kPairBottom : HintEdge::kPairTop;
    value = bottom ? stem->max : stem->min;
  } else {
    flags = bottom ? HintEdge::kPairBottom : HintEdge::kPairTop;
    value = bottom ? stem->min : stem->max;
  }
  // Darkening moves only top edges, by twice darkenY, so the stem thickens upward and its bottom
  // stays put.
  if ((flags & (HintEdge::kGhostTop | HintEdge::kPairTop)) != 0) value = saturatingAdd(value, saturatingAdd(context->darkenY, context->darkenY));
  edge.flags = flags;
  edge.csCoord = saturatingAdd(value, origin);
  if (flags == 0) edge.csCoord = origin;
  // An earlier map has already placed this stem; repeating that position, locked, keeps it from
  // shifting when the hint mask changes.
  if (flags != 0 && stem->used) {
    edge.dsCoord = edge.isTop() ? stem->maxDS : stem->minDS;
    edge.lock();
  } else {
    edge.dsCoord = fixedMul(edge.csCoord, scale);
  }
  return edge;
}

// Leaves the map empty and invalid; build must run before hints have an effect, and until then map
// only scales.
void HintMap::init(const HintContext* context, HintMap* initialMap, GrowableArray* moves, int32_t scale) {
  m_context = context;
  m_initialMap = initialMap;
  m_moves = moves;
  m_isValid = false;
  m_hinted = context->hinted;
  m_scale = scale;
  m_count = 0;
  m_lastIndex = 0;
}

int32_t HintMap::map(int32_t cs) {
  if (m_count == 0 || !m_hinted) return fixedMul(cs, m_scale);
  // The search resumes at the segment of the previous lookup, since successive points tend to be
  // close. It walks up, then down, so any order of calls gives the right segment.
  uint32_t i = m_lastIndex < m_count ? m_lastIndex : 0;
  while (i + 1 < m_count && cs >= m_edges[i + 1].csCoord) ++i;
  while (i > 0 && cs < m_edges[i].csCoord) --i;
  m_lastIndex = i;
  // Below the lowest edge no segment exists, so the plain scale applies, anchored at that edge.
  if (i == 0 && cs < m_edges[0].csCoord) {
    return saturatingAdd(fixedMul(saturatingSub(cs, m_edges[0].csCoord), m_scale), m_edges[0].dsCoord);
  }
  return saturatingAdd(fixedMul(saturatingSub(cs, m_edges[i].csCoord), m_edges[i].scale), m_edges[i].dsCoord);
}

// The caller must have checked that there is room and that the order is kept.
void HintMap::insertAt(uint32_t index, const HintEdge* first, const HintEdge* second) {
  uint32_t n = second != nullptr ? 2 : 1;
  std::memmove(&m_edges[index + n], &m_edges[index], sizeof(HintEdge) * (m_count - index));
  m_edges[index] = *first;
  if (second != nullptr) m_edges[index + 1] = *second;
  m_count += n;
}

// Adds a pair or a single edge, or silently drops it when it would break the order in either
// space, overlap a stem already present or overflow the list. Earlier insertions therefore win.
void HintMap::insertEdges(HintEdge* bottom, HintEdge* top) {
  HintEdge* first;
  HintEdge* second = nullptr;
  if (!bottom->isValid()) {
    if (!top->isValid()) return;
    first = top;
  } else if (!top->isValid()) {
    first = bottom;
  } else {
    first = bottom;
    second = top;
  }
  uint32_t index = 0;
  while (index < m_count && m_edges[index].csCoord <= first->csCoord) ++index;
  if (index < m_count) {
    // An existing edge lies between the two new ones, so the stems overlap.
    if (second != nullptr && m_edges[index].csCoord < second->csCoord) return;
    // The next edge up closes a pair, so the new edge would fall inside that stem.
    if (m_edges[index].isPairTop()) return;
  }
  if (m_initialMap != nullptr && m_initialMap != this && m_initialMap->isValid() && !first->isLocked()) {
    if (second != nullptr) {
      // The stem's middle goes through the initial map while its width keeps the plain scale. For
      // edges 100 and 140 at scale 0.5, with 120 mapped to 61, half is 10 and the edges land at 51
      // and 71.
      int32_t mid = m_initialMap->map(int32_t((int64_t(first->csCoord) + second->csCoord) / 2));
      int32_t half = fixedMul(int32_t((int64_t(second->csCoord) - first->csCoord) / 2), m_scale);
      first->dsCoord = saturatingSub(mid, half);
      second->dsCoord = saturatingAdd(mid, half);
    } else {
      first->dsCoord = m_initialMap->map(first->csCoord);
    }
  }
  if (index > 0 && first->dsCoord < m_edges[index - 1].dsCoord) return;
  if (index < m_count) {
    int32_t upper = second != nullptr ? second->dsCoord : first->dsCoord;
    if (upper > m_edges[index].dsCoord) return;
  }
  if (m_count > (second != nullptr ? kMaxEdges - 2 : kMaxEdges - 1)) return;
  insertAt(index, first, second);
}

void HintMap::build(GrowableArray* hStems, GrowableArray* vStems, HintMask* mask, int32_t origin, bool initial) {
  // The nested call passes initial as true, so it cannot recurse again.
  if (!initial && m_initialMap != nullptr && !m_initialMap->isValid()) {
    HintMask fresh;
    fresh.init(mask->status());
    m_initialMap->build(hStems, vStems, &fresh, origin, true);
  }
  if (!mask->isValid()) mask->setAll(hStems->count() + vStems->count());
  m_count = 0;
  m_lastIndex = 0;
  uint8_t bits[12];
  // A working copy: stems handled in the first pass are cleared here without altering the caller's
  // mask. Bits run from the most significant, so stem 10 is 0x20 of byte 1.
  std::memcpy(bits, mask->bytes(), sizeof bits);
  auto bitSet = [&](uint32_t i) { return i < mask->bitCount() && (bits[i / 8] & (0x80 >> (i % 8))) != 0; };
  auto clearBit = [&](uint32_t i) { bits[i / 8] = uint8_t(bits[i / 8] & ~(0x80 >> (i % 8))); };
  const BlueZones* zones = m_context->zones;
  if (zones != nullptr && zones->useEmBoxEdges()) {
    HintEdge invalid{0, 0, 0, 0, 0};
    HintEdge emBottom = zones->emBoxBottom(), emTop = zones->emBoxTop();
    insertEdges(&emBottom, &invalid);
    insertEdges(&invalid, &emTop);
  }
  const uint32_t stems = hStems->count();
  // Locked stems and those captured by a blue zone go in first, because insertEdges rejects
  // whatever conflicts with edges already present.
  for (uint32_t i = 0; i < stems; ++i) {
    if (!bitSet(i)) continue;
    HintEdge bottom = fromStem(hStems, i, m_context, origin, m_scale, true);
    HintEdge top = fromStem(hStems, i, m_context, origin, m_scale, false);
    bool captured = bottom.isLocked() || top.isLocked();
    if (!captured && zones != nullptr) captured = zones->capture(&bottom, &top) != 0;
    if (captured) {
      insertEdges(&bottom, &top);
      clearBit(i);
    }
  }
  if (initial) {
    // With no edges on both sides of zero, the initial map gets an edge fixing 0 to 0, subject to
    // the same order checks as in insertEdges.
    if (m_count == 0 || m_edges[0].csCoord > 0 || m_edges[m_count - 1].csCoord < 0) {
      HintEdge baseline{0x31, 0, 0, 0, m_scale};
      uint32_t index = 0;
      while (index < m_count && m_edges[index].csCoord <= 0) ++index;
      bool fits = !(index < m_count && m_edges[index].isPairTop());
      if (fits && index > 0 && m_edges[index - 1].dsCoord > 0) fits = false;
      if (fits && index < m_count && m_edges[index].dsCoord < 0) fits = false;
      if (fits && m_count < kMaxEdges) insertAt(index, &baseline, nullptr);
    }
  } else {
    for (uint32_t i = 0; i < stems; ++i) {
      if (!bitSet(i)) continue;
      HintEdge bottom = fromStem(hStems, i, m_context, origin, m_scale, true);
      HintEdge top = fromStem(hStems, i, m_context, origin, m_scale, false);
      insertEdges(&bottom, &top);
    }
  }
  adjustEdges();
  if (!initial) {
    for (uint32_t k = 0; k < m_count; ++k) {
      const HintEdge& e = m_edges[k];
      // Synthetic edges come from no stem, so their index must not be used to write one.
      if (e.isSynthetic()) continue;
      StemHint* stem = hStems->get<StemHint>(e.index);
      if (stem == nullptr) continue;
      if (e.isTop()) stem->maxDS = e.dsCoord;
      else stem->minDS = e.dsCoord;
      stem->used = 1;
    }
  }
  m_isValid = true;
  mask->setNew(false);
}

// Walks upward and shifts each unlocked pair or single edge as a unit, so that one of its edges
// meets a pixel boundary.
void HintMap::adjustEdges() {
  m_moves->clear();
  uint32_t i = 0;
  while (i < m_count) {
    uint32_t j = m_edges[i].isPair() ? i + 1 : i;
    if (j >= m_count) j = i;
    if (!m_edges[i].isLocked()) {
      int32_t fracDown = m_edges[i].dsCoord & 0xFFFF, fracUp = m_edges[j].dsCoord & 0xFFFF;
      // The shortest moves up and down that align either edge. For 10.25 and 12.5 they are +0.5
      // and -0.25; with room both ways the shorter wins, giving 10.0 and 12.25.
      int32_t moveUp = std::min(fracDown ? 0x10000 - fracDown : 0, fracUp ? 0x10000 - fracUp : 0);
      int32_t moveDown = std::max(-fracDown, -fracUp);
      bool roomUp = j >= m_count - 1 || int64_t(m_edges[j + 1].dsCoord) >= int64_t(m_edges[j].dsCoord) + moveUp + kMinCounter;
      bool roomDown = i == 0 || int64_t(m_edges[i - 1].dsCoord) <= int64_t(m_edges[i].dsCoord) + moveDown - kMinCounter;
      int32_t move;
      if (roomUp && roomDown) {
        move = moveUp <= -moveDown ? moveUp : moveDown;
      } else if (roomUp) {
        move = moveUp;
      } else if (roomDown) {
        move = moveDown;
        // Up was nearer but the edge above blocked it. That edge may still move, so the remaining
        // distance, which also undoes the downward move, is saved for a second try.
        if (moveUp < -moveDown && j + 1 < m_count && !m_edges[j + 1].isLocked()) {
          HintMove saved{j, moveUp - moveDown};
          m_moves->push(&saved);
        }
      } else {
        move = 0;
        if (j + 1 < m_count && !m_edges[j + 1].isLocked()) {
          HintMove saved{j, moveUp};
          m_moves->push(&saved);
        }
      }
      m_edges[i].dsCoord = saturatingAdd(m_edges[i].dsCoord, move);
      if (j != i) m_edges[j].dsCoord = saturatingAdd(m_edges[j].dsCoord, move);
    }
    // Edges at the same csCoord span nothing to divide by, so the lower one keeps its scale.
    if (i > 0 && m_edges[i].csCoord != m_edges[i - 1].csCoord) {
      m_edges[i - 1].scale =
          fixedDiv(saturatingSub(m_edges[i].dsCoord, m_edges[i - 1].dsCoord),
                   saturatingSub(m_edges[i].csCoord, m_edges[i - 1].csCoord));
    }
    if (j != i) {
      if (m_edges[j].csCoord != m_edges[j - 1].csCoord) {
        m_edges[j - 1].scale =
            fixedDiv(saturatingSub(m_edges[j].dsCoord, m_edges[j - 1].dsCoord),
                     saturatingSub(m_edges[j].csCoord, m_edges[j - 1].csCoord));
      }
      i += 2;
    } else {
      i += 1;
    }
  }
  // Retries run from the top down, so a stem that moves up can make room for the one below it.
  for (uint32_t k = m_moves->count(); k > 0; --k) {
    const HintMove* move = m_moves->get<HintMove>(k - 1);
    if (move == nullptr) break;
    uint32_t j = move->index;
    if (j + 1 >= m_count) continue;
    if (int64_t(m_edges[j + 1].dsCoord) >= int64_t(m_edges[j].dsCoord) + move->moveUp + 0x8000) {
      m_edges[j].dsCoord = saturatingAdd(m_edges[j].dsCoord, move->moveUp);
      // The saved index is the pair's top edge, so its bottom edge just below moves along and the
      // width is kept.
      if (m_edges[j].isPair() && j > 0) m_edges[j - 1].dsCoord = saturatingAdd(m_edges[j - 1].dsCoord, move->moveUp);
    }
  }
}

}  // namespace mtext::cts
