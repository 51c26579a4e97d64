#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/counted.h"

namespace dpdoc {

// A highlighted range: two locations of one document, a reference on each,
// and an RGB colour 0xRRGGBB.
template <class Location>
struct Highlight {
  dp::CountedRef<Location> start;
  dp::CountedRef<Location> end;
  uint32_t color = 0;
};

// The highlights a renderer stores: type 1 (the reader's) and type 3
// (search hits), each list ordered by start location. Other types store
// nothing here; each renderer gives them its own meaning. `Location` is a
// location kind of one document (addRef, release and compare).
template <class Location>
class HighlightLists {
 public:
  using Entry = Highlight<Location>;
  static constexpr int kUser = 1;
  static constexpr int kSearch = 3;
  static constexpr uint32_t kUserColor = 0xCBCBF9;
  static constexpr uint32_t kSearchColor = 0xCBF9CB;

  [[nodiscard]] static bool stores(int type) { return type == kUser || type == kSearch; }

  // Adds a highlight from `start` to `end` (start strictly before end), in
  // its type's colour, after those that start at or before it; its index,
  // or -1 for a type not stored, a missing end or an empty range.
  int add(int type, Location* start, Location* end) {
    std::vector<Entry>* entries = mutableList(type);
    if (entries == nullptr || start == nullptr || end == nullptr || start->compare(end) >= 0) return -1;
    const auto at = std::upper_bound(entries->begin(), entries->end(), start,
                                     [](Location* value, const Entry& h) { return h.start->compare(value) > 0; });
    const auto index = static_cast<int>(at - entries->begin());
    entries->insert(at, Entry{dp::CountedRef<Location>::share(start), dp::CountedRef<Location>::share(end),
                              type == kSearch ? kSearchColor : kUserColor});
    return index;
  }

  // The highlights of a type in start order (none for a type not stored).
  [[nodiscard]] const std::vector<Entry>& list(int type) const {
    static const std::vector<Entry> none;
    return type == kUser ? m_user : type == kSearch ? m_search : none;
  }
  [[nodiscard]] int count(int type) const { return static_cast<int>(list(type).size()); }
  // The highlight at `index`, or null.
  [[nodiscard]] const Entry* at(int type, int index) const {
    const std::vector<Entry>& entries = list(type);
    return index >= 0 && static_cast<size_t>(index) < entries.size() ? &entries[static_cast<size_t>(index)] : nullptr;
  }
  // False when there is no highlight there.
  bool setColor(int type, int index, uint32_t color) {
    if (at(type, index) == nullptr) return false;
    (*mutableList(type))[static_cast<size_t>(index)].color = color;
    return true;
  }
  // Removes one highlight (its references go); false when there is none.
  bool remove(int type, int index) {
    if (at(type, index) == nullptr) return false;
    std::vector<Entry>* entries = mutableList(type);
    entries->erase(entries->begin() + index);
    return true;
  }
  void clear(int type) {
    if (std::vector<Entry>* entries = mutableList(type)) entries->clear();
  }

 private:
  [[nodiscard]] std::vector<Entry>* mutableList(int type) {
    return type == kUser ? &m_user : type == kSearch ? &m_search : nullptr;
  }

  std::vector<Entry> m_user;
  std::vector<Entry> m_search;
};

}  // namespace dpdoc
