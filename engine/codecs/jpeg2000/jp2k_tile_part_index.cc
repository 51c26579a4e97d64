/*
 * Scans the codestream once from one SOT marker to the next and records where each tile-part
 * starts and how long it is, so that later lookups need no scan. The length in the marker segment
 * is tried first; if it does not lead to another marker, the bytes are searched for the next SOT.
 * The data manager's read position is shared by all steps, and the scan returns it to the start of
 * the tile data when done.
 */
#include "codecs/jpeg2000/jp2k_tile_part_index.h"

#include "codecs/jpeg2000/jp2k_dec_data_mgr.h"

namespace quorrin::jp2k {

namespace {

// Reads a big-endian field at an offset from the SOT marker, without moving on. A 4-byte length
// above 0x7FFFFFFF turns negative, which build rejects like a failed read.
int32_t sotField(JP2KDecDataMgr& mgr, int32_t at, int32_t bytes) {
  if (mgr.ensureBytes(12) != 0) return -1;
  uint32_t v = 0;
  for (int32_t i = 0; i < bytes; ++i) v = (v << 8) | mgr.byteAt(at + i);
  return static_cast<int32_t>(v);
}

bool nextIs(JP2KDecDataMgr& mgr, uint8_t second) {
  return mgr.ensureBytes(2) == 0 && mgr.byteAt(0) == 0xFF && mgr.byteAt(1) == second;
}

}  // namespace

int32_t JP2KPeekTileIndex(JP2KDecDataMgr& mgr) { return sotField(mgr, 4, 2); }
int32_t JP2KPeekTilePartLength(JP2KDecDataMgr& mgr) { return sotField(mgr, 6, 4); }
int32_t JP2KPeekTilePartIndex(JP2KDecDataMgr& mgr) { return sotField(mgr, 10, 1); }

bool JP2KAtCodestreamEnd(JP2KDecDataMgr& mgr) {
  if (mgr.isExhausted() || mgr.ensureBytes(2) != 0) return true;
  return mgr.byteAt(0) == 0xFF && mgr.byteAt(1) == 0xD9;
}

bool JP2KAtTilePartStart(JP2KDecDataMgr& mgr) { return nextIs(mgr, 0x90); }

bool JP2KAtTilePartEnd(JP2KDecDataMgr& mgr) {
  if (mgr.isExhausted() || mgr.ensureBytes(2) != 0) return true;
  return mgr.byteAt(0) == 0xFF && (mgr.byteAt(1) == 0x90 || mgr.byteAt(1) == 0xD9);
}

bool JP2KFindNextTilePart(JP2KDecDataMgr& mgr) {
  uint8_t previous = 0;
  for (;;) {
    if (mgr.isExhausted() || mgr.ensureBytes(2) != 0) return false;
    if (mgr.byteAt(0) == 0xFF && mgr.byteAt(1) == 0xD9) return false;
    if (previous == 0xFF && mgr.byteAt(0) == 0x90) {
      // Both marker bytes are needed by the caller, so this steps back from 0x90 onto the 0xFF
      // already read.
      mgr.seek(0, -1);
      return true;
    }
    bool flag = false;
    previous = mgr.readByte(flag);
  }
}

void JP2KTilePartIndex::insert(int32_t tile, const Entry& entry) {
  m_order.push_back({tile, entry.part});
  EntryList& list = m_tiles[tile];
  auto at = list.begin();
  while (at != list.end() && at->part < entry.part) ++at;
  // Keeps the list sorted by part number. A repeated number goes before its older entry, so find
  // returns the newer one.
  list.insert(at, entry);
}

int32_t JP2KTilePartIndex::build(int32_t tileCount, JP2KDecDataMgr& mgr) {
  clear();
  m_tiles.resize(static_cast<size_t>(tileCount > 0 ? tileCount : 0));
  mgr.returnToTileDataStart();
  int32_t result = 0;
  for (;;) {
    if (JP2KAtCodestreamEnd(mgr)) break;
    const int32_t psot = JP2KPeekTilePartLength(mgr);
    const int32_t isot = JP2KPeekTileIndex(mgr);
    const int32_t tpsot = JP2KPeekTilePartIndex(mgr);
    const int64_t position = mgr.tell();
    if (!JP2KAtTilePartStart(mgr) || isot < 0 || isot >= tileCount || tpsot < 0 || psot < 0) break;
    // A zero length means the tile-part runs to the end of the codestream, so nothing can follow
    // it.
    if (psot == 0) {
      insert(isot, {tpsot, 0, position});
      break;
    }
    const bool moved = mgr.seek(0, psot) >= 0;
    if (moved && !mgr.isExhausted() && (JP2KAtTilePartStart(mgr) || JP2KAtTilePartEnd(mgr))) {
      insert(isot, {tpsot, psot, position});
      continue;
    }
    // Psot does not lead to a marker: measure the tile-part up to the next
    // SOT marker instead.
    mgr.seek(1, position + 2);
    if (JP2KFindNextTilePart(mgr)) {
      // Measured from marker to marker, so it counts the SOT segment just as the coded length
      // does.
      const int64_t length = mgr.tell() - position;
      if (length < 0 || length > 0x7FFFFFFF) {
        result = kJP2KInvalid;
        break;
      }
      insert(isot, {tpsot, static_cast<int32_t>(length), position});
      continue;
    }
    insert(isot, {tpsot, 0, position});
    break;
  }
  mgr.returnToTileDataStart();
  return result;
}

int32_t JP2KTilePartIndex::find(int32_t tile, int32_t part, int32_t& length,
                                int64_t& offset) const {
  length = -1;
  offset = -1;
  if (tile < 0 || tile >= tileCount() || part < 0) return kJP2KInvalid;
  for (const Entry& e : m_tiles[tile]) {
    if (e.part == part) {
      length = e.length;
      offset = e.offset;
      return 0;
    }
    // The list is sorted, so a larger part number proves that the wanted one is absent.
    if (e.part > part) break;
  }
  return kJP2KInvalid;
}

}  // namespace quorrin::jp2k
