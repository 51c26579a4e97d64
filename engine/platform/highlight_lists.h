#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/counted_ref.h"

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

  // Adds a highlight from `start` to `end` (start strictly before end), in
  // its type's colour, after those that start at or before it; its index,
  // or -1 for a type not stored, a missing end or an empty range.
  int add(int type, Location* start, Location* end) {
    const int stored = slot(type);
    if (stored < 0 || start == nullptr || end == nullptr || start->compare(end) >= 0) return -1;
    std::vector<Entry>& entries = m_lists[static_cast<size_t>(stored)];
    const auto at = std::upper_bound(entries.begin(), entries.end(), start,
                                     [](Location* value, const Entry& h) { return h.start->compare(value) > 0; });
    const auto index = static_cast<int>(at - entries.begin());
    entries.insert(at, Entry{dp::CountedRef<Location>::share(start), dp::CountedRef<Location>::share(end),
                             kStored[static_cast<size_t>(stored)].color});
    return index;
  }

  // The highlights of a type in start order (none for a type not stored).
  [[nodiscard]] const std::vector<Entry>& list(int type) const {
    static const std::vector<Entry> none;
    const int at = slot(type);
    return at >= 0 ? m_lists[static_cast<size_t>(at)] : none;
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
  // The stored types, each with the colour its highlights start in; a
  // type's list is the one at its place here.
  struct StoredType {
    int type;
    uint32_t color;
  };
  static constexpr std::array<StoredType, 2> kStored{{{kUser, kUserColor}, {kSearch, kSearchColor}}};

  // The place of a type's list, or -1 for a type not stored.
  [[nodiscard]] static int slot(int type) {
    for (size_t k = 0; k < kStored.size(); ++k) {
      if (kStored[k].type == type) return static_cast<int>(k);
    }
    return -1;
  }
  [[nodiscard]] std::vector<Entry>* mutableList(int type) {
    const int at = slot(type);
    return at >= 0 ? &m_lists[static_cast<size_t>(at)] : nullptr;
  }

  std::array<std::vector<Entry>, kStored.size()> m_lists;
};

}  // namespace dpdoc
