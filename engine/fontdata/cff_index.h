#pragma once

#include <cstdint>

// The INDEX structure of the Compact Font Format (Adobe TN 5176, section 5),
// read alike by every font engine of the library. Each engine reads bytes its
// own way and reports faults in its own error model: the reader takes any
// byte source with `uint32_t readBigEndian(int64_t position, uint32_t size)`
// (size 1 to 4) and answers a fault instead of raising or recording one.
// The reader asks only for bytes below the `dataEnd` it is given.
namespace fontdata {

// Where an INDEX lies, in absolute positions of the font data. Entry i spans
// from data + offset[i] - 1 for offset[i + 1] - offset[i] bytes; every entry
// ends by `end`, which is checked against the data when the INDEX is read.
struct CffIndex {
  uint32_t count = 0;
  uint32_t offsetSize = 0;
  int64_t offsetArray = 0;  // offset[0]
  int64_t data = 0;         // the byte offset 1 names
  int64_t end = 0;          // the first byte after the INDEX
};

// One entry's bytes.
struct CffIndexEntry {
  int64_t offset = 0;
  uint32_t length = 0;
};

enum class CffIndexFault : uint8_t {
  kNone,
  kOffsetSize,   // an offset size outside 1..4
  kOutsideData,  // offsets past the data or running backwards, or an entry past the count
};

// An INDEX, or the empty INDEX with the fault that stopped its reading.
struct CffIndexRead {
  CffIndex index;
  CffIndexFault fault = CffIndexFault::kNone;
};

struct CffIndexEntryRead {
  CffIndexEntry entry;
  CffIndexFault fault = CffIndexFault::kNone;
};

// Reads the header and last offset of the INDEX at `position` of data that
// ends at `dataEnd`. The whole INDEX must lie inside the data.
template <class Bytes>
[[nodiscard]] CffIndexRead readCffIndex(Bytes& bytes, int64_t position, int64_t dataEnd) {
  const CffIndexRead outside{CffIndex{}, CffIndexFault::kOutsideData};
  if (position < 0 || position > dataEnd - 2) return outside;
  CffIndex index;
  index.count = bytes.readBigEndian(position, 2);
  if (index.count == 0) {
    index.offsetArray = index.data = index.end = position + 2;
    return {index, CffIndexFault::kNone};
  }
  if (position > dataEnd - 3) return outside;
  index.offsetSize = bytes.readBigEndian(position + 2, 1);
  if (index.offsetSize < 1 || index.offsetSize > 4) return {CffIndex{}, CffIndexFault::kOffsetSize};
  index.offsetArray = position + 3;
  index.data = index.offsetArray + int64_t{index.offsetSize} * (int64_t{index.count} + 1);
  if (index.data > dataEnd) return outside;
  const uint32_t last = bytes.readBigEndian(index.data - index.offsetSize, index.offsetSize);
  if (last == 0 || last - 1 > dataEnd - index.data) return outside;
  index.end = index.data + last - 1;
  return {index, CffIndexFault::kNone};
}

// Entry `i` of an INDEX read by readCffIndex: inside the INDEX or a fault.
template <class Bytes>
[[nodiscard]] CffIndexEntryRead cffIndexEntry(Bytes& bytes, const CffIndex& index, uint32_t i) {
  const CffIndexEntryRead outside{CffIndexEntry{}, CffIndexFault::kOutsideData};
  if (i >= index.count) return outside;
  const int64_t at = index.offsetArray + int64_t{i} * index.offsetSize;
  const uint32_t first = bytes.readBigEndian(at, index.offsetSize);
  const uint32_t next = bytes.readBigEndian(at + index.offsetSize, index.offsetSize);
  if (first == 0 || next < first || next - 1 > index.end - index.data) return outside;
  return {CffIndexEntry{index.data + first - 1, next - first}, CffIndexFault::kNone};
}

}  // namespace fontdata
