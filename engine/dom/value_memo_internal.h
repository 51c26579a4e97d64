#pragma once

// Results worked out from Values that do not change once made (the values
// of a parsed style sheet's rules, their compiled selector paths), kept by
// the identity of those Values. The chapters of a book attach the same few
// sheets, so each document asks again what the first one worked out. A kept
// entry holds its Values: no address it names can be given to another Value
// while it is kept. A fixed table of slots, each key in the one its words
// hash to: a later key that falls in a taken slot replaces the entry there.
// One memo per thread and use, so no lock is needed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/value.h"

namespace mdom {

template <class Result>
class ValueIdentityMemo {
 public:
  static constexpr size_t kSlots = 1024;
  // Plain words the result depends on besides the two Values (parsers,
  // contexts, kinds).
  using Words = std::array<uintptr_t, 3>;

  // The result kept for (first, second, words), or null.
  [[nodiscard]] const Result* find(const uft::Value& first, const uft::Value& second,
                                   const Words& words) const {
    if (!m_slots) return nullptr;
    const Slot& slot = m_slots[slotOf(first, second, words)];
    return slot.used && slot.first.word() == first.word() && slot.second.word() == second.word() &&
                   slot.words == words
               ? &slot.result
               : nullptr;
  }

  void keep(const uft::Value& first, const uft::Value& second, const Words& words, Result result) {
    if (!m_slots) m_slots = std::make_unique<Slot[]>(kSlots);
    m_slots[slotOf(first, second, words)] = Slot{first, second, words, std::move(result), true};
  }

 private:
  struct Slot {
    uft::Value first;
    uft::Value second;
    Words words{};
    Result result{};
    bool used = false;
  };

  static size_t slotOf(const uft::Value& first, const uft::Value& second, const Words& words) {
    uint64_t hash = first.word();
    for (uintptr_t word : {second.word(), words[0], words[1], words[2]}) {
      hash = (hash ^ word) * 0x9e3779b97f4a7c15u;
    }
    return static_cast<size_t>(hash >> 32) % kSlots;
  }

  std::unique_ptr<Slot[]> m_slots;
};

}  // namespace mdom
