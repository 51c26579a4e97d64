#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <string>

namespace quorrin::pdf::store {
class Dictionary;
}

namespace quorrin::pdf::text {

// Vertical metrics of a CID, in text-space units: the vertical advance and
// the position vector from the horizontal to the vertical origin.
struct CIDVerticalMetrics {
  float w1y;
  float vx;
  float vy;
  friend bool operator==(const CIDVerticalMetrics& a, const CIDVerticalMetrics& b) {
    return a.w1y == b.w1y && a.vx == b.vx && a.vy == b.vy;
  }
};

// Values by CID, kept as ranges of CIDs with one value each: a range of the
// font's W array stays one entry however many CIDs it spans. Assigning a
// range replaces what earlier ranges said about its CIDs.
template <typename Value>
class CIDRangeMap {
 public:
  // Gives the CIDs first to last (first <= last) the value.
  void assign(uint32_t first, uint32_t last, const Value& value) {
    // Cut the ranges that overlap [first, last] down to their outside parts.
    auto it = m_ranges.upper_bound(first);
    if (it != m_ranges.begin()) {
      auto before = std::prev(it);
      if (before->second.last >= first) {
        Range tail = before->second;
        before->second.last = first - 1;
        if (before->first == first) m_ranges.erase(before);
        if (tail.last > last) m_ranges[last + 1] = Range{tail.last, tail.value};
      }
    }
    for (it = m_ranges.lower_bound(first); it != m_ranges.end() && it->first <= last;) {
      Range range = it->second;
      it = m_ranges.erase(it);
      if (range.last > last) m_ranges[last + 1] = range;
    }
    m_ranges[first] = Range{last, value};
  }
  // The value of `cid`, or null when no range holds it.
  [[nodiscard]] const Value* find(uint32_t cid) const {
    auto it = m_ranges.upper_bound(cid);
    if (it == m_ranges.begin()) return nullptr;
    --it;
    return cid <= it->second.last ? &it->second.value : nullptr;
  }
  [[nodiscard]] size_t rangeCount() const { return m_ranges.size(); }

 private:
  struct Range {
    uint32_t last;
    Value value;
  };
  std::map<uint32_t, Range> m_ranges;  // by first CID
};

// The glyph metrics of a CID-keyed font, read from its descendant font
// dictionary: DW and W for horizontal writing, DW2 and W2 for vertical
// writing, in text-space units (the dictionary's values / 1000).
class CIDWidths {
 public:
  // CIDs of a character collection run from 0 to this; CIDs of W and W2
  // are clamped into that range.
  static constexpr uint32_t kMaxCid = 0xFFFF;

  // Reads the metrics of `descendant`. Raises runtime code 2 for a DW that
  // is not an integer, a W, DW2 or W2 that is not an array, and malformed
  // groups in W and W2.
  explicit CIDWidths(const store::Dictionary& descendant);

  // The advance of `cid`: its W entry, else DW.
  [[nodiscard]] float width(uint32_t cid) const;
  // The vertical metrics of `cid`: its W2 entry, else (DW2's advance,
  // half its width, DW2's origin).
  [[nodiscard]] CIDVerticalMetrics verticalMetrics(uint32_t cid) const;
  [[nodiscard]] size_t widthRangeCount() const { return m_widths.rangeCount(); }

 private:
  void readWidths(const store::Dictionary& descendant);
  void readVerticalMetrics(const store::Dictionary& descendant);

  float m_defaultWidth = 1.0f;
  float m_defaultW1y = -1.0f;
  float m_defaultVy = 0.88f;
  CIDRangeMap<float> m_widths;
  CIDRangeMap<CIDVerticalMetrics> m_verticalMetrics;
};

// The name of the CID-to-Unicode CMap of a Type 0 font ("Adobe-Japan1-UCS2"
// and its siblings: registry, hyphen, ordering, "-UCS2") from the
// CIDSystemInfo of its first descendant font, and in `collection` the
// character collection (a CIDCollection; known only for the registry
// "Adobe"). Raises runtime code 2 when DescendantFonts is not an array of a
// dictionary, or CIDSystemInfo lacks Registry or Ordering strings.
[[nodiscard]] std::string cidToUnicodeCMapName(const store::Dictionary& type0Font,
                                               int32_t& collection);

}  // namespace quorrin::pdf::text
