#pragma once

// Builds small sfnt fonts for the font scaler tests.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mtext::cts::testing {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
inline void set16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
inline Bytes bytesOf(std::initializer_list<uint32_t> words16) {
  Bytes b;
  for (uint32_t w : words16) put16(b, w);
  return b;
}

// A font file with the given tables (tag -> bytes), table data 4-aligned.
inline Bytes buildSfnt(const std::map<std::string, Bytes>& tables) {
  Bytes out;
  put32(out, 0x00010000);
  put16(out, uint32_t(tables.size()));
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  uint32_t offset = uint32_t(12 + 16 * tables.size());
  Bytes data;
  for (const auto& [tag, bytes] : tables) {
    for (char c : tag) out.push_back(uint8_t(c));
    put32(out, 0);
    put32(out, offset + uint32_t(data.size()));
    put32(out, uint32_t(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
    while (data.size() % 4) data.push_back(0);
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A version 1 `head` table with the given units per em.
inline Bytes headTable(uint32_t unitsPerEm, uint32_t macStyle = 0) {
  Bytes b(54, 0);
  set16(b, 0, 1);
  set16(b, 18, unitsPerEm);
  set16(b, 44, macStyle);
  return b;
}

// A `cmap` with one format 4 subtable (3, 1) of the given segments
// {start, end, delta} (a final 0xFFFF segment is added).
struct Segment {
  uint32_t start, end;
  int32_t delta;
};
inline Bytes cmapFormat4(std::vector<Segment> segments, uint32_t platform = 3, uint32_t encoding = 1) {
  segments.push_back({0xFFFF, 0xFFFF, 1});
  uint32_t n = uint32_t(segments.size());
  Bytes sub;
  put16(sub, 4);
  put16(sub, 16 + 8 * n);
  put16(sub, 0);
  put16(sub, 2 * n);
  put16(sub, 0);
  put16(sub, 0);
  put16(sub, 0);
  for (const Segment& s : segments) put16(sub, s.end);
  put16(sub, 0);
  for (const Segment& s : segments) put16(sub, s.start);
  for (const Segment& s : segments) put16(sub, uint32_t(s.delta) & 0xFFFF);
  for (size_t i = 0; i < n; ++i) put16(sub, 0);
  Bytes b;
  put16(b, 0);
  put16(b, 1);
  put16(b, platform);
  put16(b, encoding);
  put32(b, 12);
  b.insert(b.end(), sub.begin(), sub.end());
  return b;
}

}  // namespace mtext::cts::testing
