/*
 * Scans the subtable headers of a kerning table once, then answers pair queries by summing over
 * the subtables it accepted. create reads either header layout and notes where each subtable's
 * data begins, with a start of 0 marking one to ignore. kerning walks those notes and uses a
 * binary search for format 0 or a class lookup for format 2. The window is only borrowed and must
 * outlive the reader.
 */
#include "fontscaler/kern_reader.h"

namespace mtext::cts {

KernReader* KernReader::create(ClientMemory* memory, int32_t* status, TableWindow* kern) {
  // The first 32 bits tell the layouts apart. 0x00010000 is version 1 with a separate 32-bit
  // count; otherwise the upper half is a 16-bit version that must be 0 and the lower half the
  // count, so 0x00000002 means version 0 with two subtables.
  uint32_t header = kern->readU32(status, 0);
  bool apple = header == 0x00010000;
  uint32_t count, at;
  if (apple) {
    count = kern->readU32(status, 4);
    at = 8;
  } else {
    if (header > 0xFFFF) {
      setError(status, kStatusKernVersion);
      return nullptr;
    }
    count = header;
    at = 4;
  }
  if (count == 0 || *status != 0) return nullptr;
  // Each subtable needs at least its 6-byte header: a count beyond what the
  // table can hold is cut there instead of allocating for it.
  int64_t room = kern->length() / 6 + 1;
  if (int64_t(count) > room) count = uint32_t(room);
  auto* reader = static_cast<KernReader*>(allocZeroed(memory, sizeof(KernReader)));
  if (reader == nullptr) {
    setError(status, kStatusKernNoMemory);
    return nullptr;
  }
  reader->m_memory = memory;
  reader->m_window = kern;
  reader->m_count = count;
  reader->m_subtables = static_cast<Subtable*>(allocZeroed(memory, sizeof(Subtable) * count));
  if (reader->m_subtables == nullptr) {
    setError(status, kStatusKernPairsNoMemory);
    reader->destroy();
    return nullptr;
  }
  bool anyUsed = false;
  uint64_t o = at;
  // The 64-bit offset cannot wrap when lengths are added, and the bound leaves room for the small
  // header offsets added to it.
  for (uint32_t i = 0; i < count && *status == 0 && o <= 0xFFFFFFF0u; ++i) {
    Subtable& s = reader->m_subtables[i];
    uint32_t offset = uint32_t(o);
    uint32_t length, coverage;
    bool used;
    s.offset = offset;
    if (apple) {
      length = kern->readU32(status, offset);
      coverage = kern->readU16(status, offset + 4);
      s.format = coverage & 0xFF;
      s.dataStart = offset + 8;
      // Vertical and cross-stream subtables, and those with a non-zero tuple index, are ignored.
      used = (coverage & 0xC000) == 0 && kern->readU16(status, offset + 6) == 0;
    } else {
      length = kern->readU16(status, offset + 2);
      coverage = kern->readU16(status, offset + 4);
      s.format = coverage >> 8;
      s.dataStart = offset + 6;
      // Horizontal must be set, with minimum and cross-stream clear. A coverage of 0x0201 passes
      // and is format 2.
      used = (coverage & 7) == 1;
    }
    if (used && s.format == 0) {
      // An empty subtable gets -1, so the search loop never starts. The 8 bytes skipped are the
      // pair count and the three search fields.
      s.lastPair = int32_t(kern->readU16(status, s.dataStart)) - 1;
      s.dataStart += 8;
    } else if (used && s.format == 2) {
      s.lastPair = -1;
    } else {
      used = false;
    }
    // Zero cannot be a real start: used data begins at byte 10 or later.
    if (!used) s.dataStart = 0;
    anyUsed = anyUsed || used;
    if (length == 0) break;  // a zero length would revisit the same subtable
    o += length;
  }
  if (*status != 0 || !anyUsed) {
    reader->destroy();
    return nullptr;
  }
  return reader;
}

// create also calls this on a partly built reader, hence the null check.
void KernReader::destroy() {
  if (m_subtables != nullptr) m_memory->free(m_memory, m_subtables);
  m_memory->free(m_memory, this);
}

// Binary search over 6-byte records that must be sorted by left glyph, then right. Both glyphs
// form one key, so left 5 and right 9 look for 0x00050009. A missing pair gives 0.
int32_t KernReader::pairValue(int32_t* status, const Subtable& s, uint32_t left, uint32_t right) const {
  uint32_t key = left << 16 | (right & 0xFFFF);
  int64_t lo = 0, hi = s.lastPair;
  while (lo <= hi && *status == 0) {
    int64_t mid = (lo + hi) / 2;
    uint64_t pair = s.dataStart + 6 * uint64_t(mid);
    if (pair > 0xFFFFFFF0u) return 0;
    uint32_t found = m_window->readU32(status, uint32_t(pair));
    if (found == key) return m_window->readS16(status, uint32_t(pair + 4));
    if (found < key) lo = mid + 1;
    else hi = mid - 1;
  }
  return 0;
}

// Table offsets count from the subtable's start, not from dataStart. The stored classes are byte
// offsets, the left one already including the array's position: left 20 and right 2 read the value
// at byte 22.
int32_t KernReader::classValue(int32_t* status, const Subtable& s, uint32_t left, uint32_t right) const {
  uint32_t leftTable = s.offset + m_window->readU16(status, s.dataStart + 2);
  uint32_t rightTable = s.offset + m_window->readU16(status, s.dataStart + 4);
  uint32_t leftFirst = m_window->readU16(status, leftTable);
  uint32_t leftCount = m_window->readU16(status, leftTable + 2);
  uint32_t rightFirst = m_window->readU16(status, rightTable);
  uint32_t rightCount = m_window->readU16(status, rightTable + 2);
  // Glyphs outside either class range have no kerning. The first test also keeps the unsigned
  // subtraction from wrapping.
  if (left < leftFirst || left - leftFirst >= leftCount) return 0;
  if (right < rightFirst || right - rightFirst >= rightCount) return 0;
  uint32_t leftClass = m_window->readU16(status, leftTable + 4 + 2 * (left - leftFirst));
  uint32_t rightClass = m_window->readU16(status, rightTable + 4 + 2 * (right - rightFirst));
  return m_window->readS16(status, s.offset + leftClass + rightClass);
}

void KernReader::kerning(int32_t* status, uint32_t left, uint32_t right, int32_t* value, int32_t* crossValue) const {
  *value = 0;
  if (crossValue != nullptr) *crossValue = 0;
  for (uint32_t i = 0; i < m_count; ++i) {
    const Subtable& s = m_subtables[i];
    if (s.dataStart == 0) continue;
    *value += s.format == 0 ? pairValue(status, s, left, right) : classValue(status, s, left, right);
  }
}

}  // namespace mtext::cts
