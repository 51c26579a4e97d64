#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

// The units of a text in a heap array of exactly their count, so that the
// sanitizers report any read or write past the end.
template <typename Unit>
class ExactCopy {
 public:
  ExactCopy(const Unit* units, size_t count) : m_units(new Unit[count]), m_count(count) {
    std::copy(units, units + count, m_units.get());
  }
  const Unit* begin() const { return m_units.get(); }
  const Unit* end() const { return m_units.get() + m_count; }
  size_t length() const { return m_count; }

 private:
  std::unique_ptr<Unit[]> m_units;
  size_t m_count;
};

// An exact copy of a container's units (std::string, std::u16string, ...).
template <typename Text>
ExactCopy<typename Text::value_type> exactCopy(const Text& text) {
  return ExactCopy<typename Text::value_type>(text.data(), text.size());
}
