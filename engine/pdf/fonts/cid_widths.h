#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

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
// range replaces what earlier ranges said about its CIDs. The ranges are a
// sorted vector: W arrays list their CIDs in ascending order almost always,
// so each assignment is an append (or widens the last range when it goes on
// with the same value), and a font's thousands of single-CID entries cost
// no node each.
template <typename Value>
class CIDRangeMap {
 public:
  // Gives the CIDs first to last (first <= last) the value.
  void assign(uint32_t first, uint32_t last, const Value& value) {
    if (m_ranges.empty() || first > m_ranges.back().last) {
      if (!m_ranges.empty() && m_ranges.back().last + 1 == first && m_ranges.back().value == value) {
        m_ranges.back().last = last;
      } else {
        m_ranges.push_back(Range{first, last, value});
      }
      return;
    }
    // Out of order: keep the outside parts of the ranges that overlap
    // [first, last] and put the new range between them.
    auto begin = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                                  [](const Range& range, uint32_t cid) { return range.last < cid; });
    auto end = std::upper_bound(begin, m_ranges.end(), last,
                                [](uint32_t cid, const Range& range) { return cid < range.first; });
    std::vector<Range> middle;
    if (begin != end && begin->first < first) middle.push_back(Range{begin->first, first - 1, begin->value});
    middle.push_back(Range{first, last, value});
    if (begin != end && std::prev(end)->last > last) {
      middle.push_back(Range{last + 1, std::prev(end)->last, std::prev(end)->value});
    }
    auto at = m_ranges.erase(begin, end);
    m_ranges.insert(at, middle.begin(), middle.end());
  }
  // The value of `cid`, or null when no range holds it.
  [[nodiscard]] const Value* find(uint32_t cid) const {
    auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), cid,
                               [](uint32_t key, const Range& range) { return key < range.first; });
    if (it == m_ranges.begin()) return nullptr;
    --it;
    return cid <= it->last ? &it->value : nullptr;
  }
  [[nodiscard]] size_t rangeCount() const { return m_ranges.size(); }

 private:
  struct Range {
    uint32_t first;
    uint32_t last;
    Value value;
  };
  std::vector<Range> m_ranges;  // by first CID, disjoint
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
