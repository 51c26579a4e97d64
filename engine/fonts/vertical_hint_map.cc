/*
 * Moves the horizontal stem edges of a glyph onto the pixel grid and maps other heights between
 * them. BlueZones is worked out for one font dictionary and scale; prepare() then takes the active
 * stems, places those caught by a blue zone first, adds the others where they fit, and lets
 * fitStems() round them and set the slopes. After that map() turns font heights into device
 * heights, piece by piece along the edges, so prepare() has to run before it.
 */
#include "fonts/vertical_hint_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts {
namespace {

constexpr uint32_t kStemChunk = 10;

// Stays in 0 to 1 for negative values too: -1.25 gives 0.75.
float fraction(float v) { return v - std::floor(v); }

}  // namespace

void StemList::push(Stem stem) {
  if (m_count == m_capacity) {
    uint32_t capacity = m_capacity + kStemChunk;
    // Growing copies the stems into a new block, so pointers to earlier items no longer follow the
    // list.
    auto* items = static_cast<Stem*>(m_heap->alloc(size_t{capacity} * sizeof(Stem)));
    if (m_count != 0) std::memcpy(items, m_items, m_count * sizeof(Stem));
    m_items = items;
    m_capacity = capacity;
  }
  m_items[m_count++] = stem;
}

void HintMask::activateAll(uint32_t count) {
  if (count > kMaxHints) raiseMalformedData();
  active = true;
  hintCount = count;
  std::memset(bytes, 0, sizeof bytes);
  // Hints count from the high bit of each byte: hint 9 is bit 0x40 of byte 1.
  for (uint32_t i = 0; i < count; ++i) bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
}

BlueZones::BlueZones(const CffPrivateDict& fontDict, float scale) : dict(&fontDict), yScale(scale) {
  auto add = [&](float bottom, float top, bool isBottom) {
    if (top < bottom) return;
    zones[count++] = Zone{bottom, top, 0, isBottom};
  };
  // An odd last value has no partner and is ignored.
  int blues = std::min(fontDict.blueValues.count / 2, 7);
  for (int i = 0; i < blues; ++i) {
    // The first BlueValues pair is a bottom zone and the later ones are top zones; OtherBlues
    // pairs are all bottom zones.
    add(fontDict.blueValues.values[2 * i], fontDict.blueValues.values[2 * i + 1], i == 0);
  }
  int others = std::min(fontDict.otherBlues.count / 2, 5);
  for (int i = 0; i < others; ++i) {
    add(fontDict.otherBlues.values[2 * i], fontDict.otherBlues.values[2 * i + 1], true);
  }
  float height = 0;
  for (int i = 0; i < count; ++i) height = std::max(height, zones[i].top - zones[i].bottom);
  blueScale = fontDict.blueScale;
  if (height > 0) {
    // Keeps blueScale times the tallest zone at one pixel or less: a height of 20 limits it to
    // 0.05.
    if (blueScale > 1 / height) blueScale = 1 / height;
    if (blueScale == 0) blueScale = 0.4f / height;
  }
  if (blueScale > yScale) {
    suppressOvershoot = true;
    adjustment = (1 - yScale / blueScale) / 2;
  }
  for (int i = 0; i < count; ++i) {
    Zone& zone = zones[i];
    // The flat edge is the top of a bottom zone and the bottom of a top zone. The adjustment
    // favours rounding away from the glyph's middle: a top zone at 9.4 with 0.25 added rounds to
    // 10 instead of 9.
    float p = zone.isBottom ? zone.top * yScale - adjustment : zone.bottom * yScale + adjustment;
    zone.flat = std::floor(p + 0.5f);
  }
}

void VerticalHintMap::prepare(const StemList& horizontal, const StemList& vertical, HintMask& mask,
                              float yOffset, const BlueZones& zones) {
  // Mask bits number the horizontal stems first, so stem i below is bit i. The caller's mask is
  // changed.
  if (!mask.active) mask.activateAll(horizontal.count() + vertical.count());
  m_count = 0;
  m_cached = 0;
  const uint32_t stems = std::min(horizontal.count(), HintMask::kMaxHints);
  const float fuzz = zones.dict->blueFuzz;
  const float shift = zones.dict->blueShift;

  // The edges of stem i: one (ghost) or two, bottom first.
  auto edgesOf = [&](uint32_t i, Edge (&out)[2]) {
    const Stem& stem = horizontal[i];
    float width = stem.upper - stem.lower;
    auto make = [&](int32_t kind, float y) {
      float fontY = y + yOffset;
      return Edge{kind, fontY, fontY * m_yScale, m_yScale};
    };
    // Widths -21 and -20 mark ghost stems with a single real edge: lower 21 and upper 0 give a
    // bottom edge at 0.
    if (width == -21) {
      out[0] = make(kBottomGhost, stem.upper);
      return 1;
    }
    if (width == -20) {
      out[0] = make(kTopGhost, stem.lower);
      return 1;
    }
    out[0] = make(kStemBottom, std::min(stem.lower, stem.upper));
    out[1] = make(kStemTop, std::max(stem.lower, stem.upper));
    return 2;
  };

  bool inserted[HintMask::kMaxHints] = {};
  // Stems caught by a zone go in first, so that where stems collide the aligned one stays.
  for (uint32_t i = 0; i < stems && zones.count > 0; ++i) {
    if (!mask.has(i)) continue;
    Edge edges[2];
    int n = edgesOf(i, edges);
    for (int z = 0; z < zones.count; ++z) {
      const BlueZones::Zone& zone = zones.zones[z];
      Edge* catching = nullptr;
      for (int e = 0; e < n; ++e) {
        bool bottomEdge = edges[e].kind == kBottomGhost || edges[e].kind == kStemBottom;
        if (bottomEdge != zone.isBottom) continue;
        if (zone.bottom - fuzz <= edges[e].fontY && edges[e].fontY <= zone.top + fuzz) {
          catching = &edges[e];
        }
      }
      if (catching == nullptr) continue;
      float target;
      if (zones.suppressOvershoot) {
        target = zone.flat;
      } else {
        target = std::floor(catching->hintedY + 0.5f);
        // An overshoot of at least blueShift stays visible by a full pixel: with flat 0, an edge
        // at -0.3 rounds to 0 but is put at -1.
        if (zone.isBottom && zone.top - catching->fontY >= shift) {
          target = std::min(target, zone.flat - 1);
        } else if (!zone.isBottom && catching->fontY - zone.bottom >= shift) {
          target = std::max(target, zone.flat + 1);
        }
      }
      // Both edges move alike, which keeps the stem's width; kFitted stops fitStems() from moving
      // them again.
      float move = target - catching->hintedY;
      for (int e = 0; e < n; ++e) {
        edges[e].hintedY += move;
        edges[e].kind |= kFitted;
      }
      // A stem refused here is tried again below at its unaligned position.
      inserted[i] = insert(edges[0], n == 2 ? &edges[1] : nullptr);
      break;
    }
  }
  for (uint32_t i = 0; i < stems; ++i) {
    if (!mask.has(i) || inserted[i]) continue;
    Edge edges[2];
    int n = edgesOf(i, edges);
    inserted[i] = insert(edges[0], n == 2 ? &edges[1] : nullptr);
  }
  fitStems();
  m_prepared = true;
}

bool VerticalHintMap::insert(const Edge& first, const Edge* second) {
  int32_t needed = second != nullptr ? 2 : 1;
  if (m_count + needed > kMaxEdges) return false;
  int32_t at = 0;
  while (at < m_count && m_edges[at].fontY <= first.fontY) ++at;
  const Edge& top = second != nullptr ? *second : first;
  if (at < m_count) {
    const Edge& above = m_edges[at];
    if (second != nullptr && second->fontY > above.fontY) return false;
    // A top edge directly above means that the new edge would fall inside an existing stem. The
    // low bits are compared because kFitted may be set as well.
    if ((above.kind & 0xf) == kStemTop) return false;
    if (above.hintedY < top.hintedY) return false;
  }
  // Together with the tests above this keeps hinted heights from decreasing as font heights rise.
  if (at > 0 && m_edges[at - 1].hintedY > first.hintedY) return false;
  std::memmove(&m_edges[at + needed], &m_edges[at], size_t(m_count - at) * sizeof(Edge));
  m_edges[at] = first;
  if (second != nullptr) m_edges[at + 1] = *second;
  m_count += needed;
  return true;
}

void VerticalHintMap::fitStems() {
  for (int32_t i = 0; i < m_count;) {
    int32_t size = (m_edges[i].kind & 0xf) == kStemBottom && i + 1 < m_count ? 2 : 1;
    if ((m_edges[i].kind & kFitted) == 0) {
      float b = m_edges[i].hintedY;
      float t = m_edges[i + size - 1].hintedY;
      // Each move brings the nearer edge to a whole pixel and keeps the width. For edges at 2.3
      // and 4.6, down is -0.3 and up is 0.4, so with room on both sides they become 2 and 4.3.
      float down = std::max(-fraction(b), -fraction(t));
      float up = std::min(1 - fraction(b), 1 - fraction(t));
      bool first = i == 0;
      bool last = i + size >= m_count;
      // The edge below already has its final place, since the loop works upwards.
      bool roomBelow = first || m_edges[i - 1].hintedY <= b + down;
      float move;
      if (last || m_edges[i + size].hintedY >= t + up) {
        move = roomBelow && up > -down ? down : up;
      } else if (!first) {
        move = roomBelow ? down : 0;
      } else {
        move = down;
      }
      for (int32_t e = i; e < i + size; ++e) m_edges[e].hintedY += move;
    }
    i += size;
  }
  for (int32_t i = 0; i + 1 < m_count; ++i) {
    Edge& e = m_edges[i];
    const Edge& next = m_edges[i + 1];
    // Edges at equal font heights keep their initial slope, which avoids a division by zero.
    if (next.fontY != e.fontY) e.slope = (next.hintedY - e.hintedY) / (next.fontY - e.fontY);
  }
  if (m_count > 0) m_edges[m_count - 1].slope = m_yScale;
}

float VerticalHintMap::map(float y) {
  if (m_count == 0) return y * m_yScale;
  // Starting from the last edge found saves steps for nearby heights; the two loops reach the
  // right edge from any start.
  int32_t i = m_cached;
  while (i + 1 < m_count && m_edges[i + 1].fontY <= y) ++i;
  while (i > 0 && m_edges[i].fontY > y) --i;
  m_cached = i;
  const Edge& e = m_edges[i];
  if (y < e.fontY) return (y - e.fontY) * m_yScale + e.hintedY;  // below the first edge
  // With edges 0 at 0 and 480 at 10, height 240 maps to 5. Past the last edge the slope is the
  // plain scale.
  return (y - e.fontY) * e.slope + e.hintedY;
}

}  // namespace quorrin::fonts
