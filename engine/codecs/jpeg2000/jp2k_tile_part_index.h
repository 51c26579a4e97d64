#pragma once

#include <cstdint>
#include <vector>

#include "codecs/jpeg2000/jp2k_memory_funcs.h"

namespace quorrin::jp2k {

class JP2KDecDataMgr;

// Where every tile-part of a seekable codestream lies, found by one scan of
// the SOT markers after the main header.
class JP2KTilePartIndex {
 public:
  struct Entry {
    int32_t part;    // TPsot
    int32_t length;  // bytes from the SOT marker; 0 runs to the end
    int64_t offset;  // stream position of the SOT marker
  };

  // Scans from the tile data start and returns the reader there. 0, or 15
  // when a measured length is negative.
  int32_t build(int32_t tileCount, JP2KDecDataMgr& mgr);
  // 0 with the entry's length and offset; 15 (both -1) when absent.
  int32_t find(int32_t tile, int32_t part, int32_t& length, int64_t& offset) const;
  void clear() {
    m_tiles.clear();
    m_order.clear();
  }
  // Tile and part of every indexed tile-part, in stream order.
  struct Position {
    int32_t tile;
    int32_t part;
  };
  [[nodiscard]] const std::vector<Position, JP2KStdAllocator<Position>>& order() const { return m_order; }
  [[nodiscard]] int32_t tileCount() const { return static_cast<int32_t>(m_tiles.size()); }

 private:
  using EntryList = std::vector<Entry, JP2KStdAllocator<Entry>>;
  void insert(int32_t tile, const Entry& entry);

  std::vector<EntryList, JP2KStdAllocator<EntryList>> m_tiles;
  std::vector<Position, JP2KStdAllocator<Position>> m_order;
};

// Marker probes at the reader's position; none consumes bytes unless said.
// Isot, Psot (negative when the top bit is set) and TPsot of the SOT segment
// at the read position, each -1 when 12 bytes cannot be had.
[[nodiscard]] int32_t JP2KPeekTileIndex(JP2KDecDataMgr& mgr);
[[nodiscard]] int32_t JP2KPeekTilePartLength(JP2KDecDataMgr& mgr);
[[nodiscard]] int32_t JP2KPeekTilePartIndex(JP2KDecDataMgr& mgr);
// True when the data is exhausted or the next marker is EOC.
[[nodiscard]] bool JP2KAtCodestreamEnd(JP2KDecDataMgr& mgr);
// True when the next marker is SOT.
[[nodiscard]] bool JP2KAtTilePartStart(JP2KDecDataMgr& mgr);
// True when the data is exhausted or the next marker is SOT or EOC.
[[nodiscard]] bool JP2KAtTilePartEnd(JP2KDecDataMgr& mgr);
// Moves forward to the next SOT marker (true) or stops at EOC or the end of
// the data (false).
bool JP2KFindNextTilePart(JP2KDecDataMgr& mgr);

}  // namespace quorrin::jp2k
