#pragma once

#include <cstdint>

#include "fontscaler/table_window.h"

namespace mtext::cts {

// Horizontal kerning pairs of a `kern` table (Microsoft version 0 or Apple
// version 1 layout; subtable formats 0 and 2).
class KernReader {
 public:
  // None without an error when the table has no usable subtable; records
  // 0x004A1307 for an unknown version and 0x00531301/0x005B1301 when out of
  // memory.
  static KernReader* create(ClientMemory* memory, int32_t* status, TableWindow* kern);
  void destroy();
  // The summed adjustment of the pair in font units; the cross value is 0.
  void kerning(int32_t* status, uint32_t left, uint32_t right, int32_t* value, int32_t* crossValue) const;

 private:
  struct Subtable {
    int32_t format;
    uint32_t offset;
    uint32_t dataStart;  // 0 when the subtable is not used
    int32_t lastPair;
  };
  int32_t pairValue(int32_t* status, const Subtable& s, uint32_t left, uint32_t right) const;
  int32_t classValue(int32_t* status, const Subtable& s, uint32_t left, uint32_t right) const;

  ClientMemory* m_memory = nullptr;
  TableWindow* m_window = nullptr;
  uint32_t m_count = 0;
  Subtable* m_subtables = nullptr;
};

}  // namespace mtext::cts
