// Coverage and ClassDef lookups and the lookup-flag glyph filter.

#include "text/opentype_layout.h"

namespace mtext::cts {

namespace {

// One record of a table of glyph ranges (start, end, value: three 16-bit
// fields), the layout of Coverage and ClassDef format 2.
struct RangeRecord {
  bool found = false;
  uint32_t start = 0;
  uint32_t value = 0;
};

// The record of the range table behind the format word at `table` (its count
// at table + 2, its records sorted by start from table + 4) whose range holds
// `glyph`, by binary search.
RangeRecord findRange(LayoutTable* window, int32_t* status, uint32_t table, uint32_t glyph) {
  // The bounds are signed so that an empty table, with hi at -1, skips the loop and yields the
  // record whose found is false.
  int32_t lo = 0;
  int32_t hi = int32_t(window->readU16(status, table + 2)) - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    uint32_t record = table + 4 + 6 * uint32_t(mid);
    uint32_t start = window->readU16(status, record);
    // The end is read only once the start is known to be at or below the glyph, so a probe that
    // moves left costs one read.
    if (glyph < start) {
      hi = mid - 1;
    } else if (window->readU16(status, record + 2) >= glyph) {
      return RangeRecord{true, start, window->readU16(status, record + 4)};
    } else {
      lo = mid + 1;
    }
  }
  return RangeRecord{};
}

}  // namespace

// Format 1 is a sorted glyph array and the index is the position in it; format 2 stores ranges
// with the index of their first glyph. Both searches rely on ascending order, which is not checked
// here.
uint32_t coverageIndex(LayoutTable* window, int32_t* status, uint32_t coverage, uint32_t glyph) {
  // Offset 0 is what resolveOffset16 gives for a null offset, so an absent table covers nothing
  // and records no error.
  if (coverage == 0) return kNotCovered;
  uint32_t format = window->readU16(status, coverage);
  if (format == 1) {
    int32_t lo = 0;
    int32_t hi = int32_t(window->readU16(status, coverage + 2)) - 1;
    while (lo <= hi) {
      int32_t mid = (lo + hi) / 2;
      uint32_t entry = window->readU16(status, coverage + 4 + 2 * uint32_t(mid));
      if (glyph < entry) {
        hi = mid - 1;
      } else if (glyph == entry) {
        return uint32_t(mid);
      } else {
        lo = mid + 1;
      }
    }
    return kNotCovered;
  }
  if (format == 2) {
    RangeRecord range = findRange(window, status, coverage, glyph);
    if (!range.found) return kNotCovered;
    // Indices run on through a range: with start 10 and value 5, glyph 12 gets index 7.
    uint32_t index = range.value + glyph - range.start;
    // An index that does not fit 16 bits cannot select anything.
    return index < kNotCovered ? index : kNotCovered;
  }
  setError(status, kOtCoverageFormat);
  return kNotCovered;
}

// Class 0 is the answer for an absent table, an unlisted glyph and an unknown format alike; only
// the last sets an error here.
int32_t classValue(LayoutTable* window, int32_t* status, uint32_t classDef, uint32_t glyph) {
  if (classDef == 0) return 0;
  uint32_t format = window->readU16(status, classDef);
  if (format == 1) {
    uint32_t start = window->readU16(status, classDef + 2);
    uint32_t count = window->readU16(status, classDef + 4);
    // The first test keeps the subtraction from wrapping. With start 20 and count 5, glyph 24 is
    // the last one listed.
    if (glyph < start || glyph - start >= count) return 0;
    return int32_t(window->readU16(status, classDef + 6 + 2 * (glyph - start)));
  }
  if (format == 2) {
    RangeRecord range = findRange(window, status, classDef, glyph);
    return range.found ? int32_t(range.value) : 0;
  }
  setError(status, kOtClassDefFormat);
  return 0;
}

// Returns the count stored at `offset`, cut to the entries that fit between `entries` and the
// table's end, so callers can loop over the result. With length 100, entries at 60 and 6-byte
// entries, 40 bytes are left and a count of 10 becomes 6, with an error recorded.
uint32_t cappedCount(LayoutTable* window, int32_t* status, uint32_t offset, uint32_t entries, uint32_t entrySize) {
  uint32_t count = window->readU16(status, offset);
  int64_t length = window->length();
  int64_t left = length > int64_t(entries) ? length - int64_t(entries) : 0;
  // Compared by product: the division is needed only for a count that does
  // not fit.
  if (int64_t(count) * entrySize <= left) return count;
  setError(status, kOtIndexOutOfRange);
  return uint32_t(left / entrySize);
}

// `countField` is relative to `base`, as is the offset read. With countField 4 and index 3, the
// offset is read at base + 12. A result of 0 means either a null offset or a bad index; only the
// status tells them apart.
uint32_t indexedOffset(LayoutTable* window, int32_t* status, uint32_t base, uint32_t countField, uint32_t index) {
  if (index >= cappedCount(window, status, base + countField, base + countField + 2, 2)) {
    setError(status, kOtIndexOutOfRange);
    return 0;
  }
  return resolveOffset16(window, status, base, countField + 2 + 2 * index);
}

// Here `countField` is a position in the table itself, not relative to a base, and the entries
// behind the count are not checked against the table's length.
bool indexBelowCount(LayoutTable* window, int32_t* status, uint32_t countField, uint32_t index) {
  if (index < window->readU16(status, countField)) return true;
  setError(status, kOtIndexOutOfRange);
  return false;
}

uint32_t LayoutTable::readOnWindow(int32_t* status, uint32_t offset, int size) {
  uint32_t value = size == 2 ? m_window->readU16(status, offset) : m_window->readU32(status, offset);
  // A read that recorded nothing has fetched the table: locking it whole now
  // changes nothing the window would do, and later reads inside it go
  // straight to its bytes. Tried once.
  if (m_mayLock && status != nullptr && *status == 0) {
    m_mayLock = false;
    // A failed lock stays in this local status: the caller's read has succeeded and must not
    // report an error.
    int32_t scratch = 0;
    m_span.offset = 0;
    m_span.length = -1;
    m_window->lockSpan(&scratch, &m_span);
    if (scratch == 0 && m_span.pointer != nullptr) {
      m_bytes = m_span.pointer;
      m_length = uint64_t(m_span.length);
    }
  }
  return value;
}

// The TableWindow overloads wrap the window for a single call and forward, so the lookup rules
// live only in the LayoutTable versions.
uint32_t coverageIndex(TableWindow* window, int32_t* status, uint32_t coverage, uint32_t glyph) {
  LayoutTable table(window, false);
  return coverageIndex(&table, status, coverage, glyph);
}

int32_t classValue(TableWindow* window, int32_t* status, uint32_t classDef, uint32_t glyph) {
  LayoutTable table(window, false);
  return classValue(&table, status, classDef, glyph);
}

uint32_t cappedCount(TableWindow* window, int32_t* status, uint32_t offset, uint32_t entries, uint32_t entrySize) {
  LayoutTable table(window, false);
  return cappedCount(&table, status, offset, entries, entrySize);
}

uint32_t indexedOffset(TableWindow* window, int32_t* status, uint32_t base, uint32_t countField, uint32_t index) {
  LayoutTable table(window, false);
  return indexedOffset(&table, status, base, countField, index);
}

uint32_t resolveOffset16(TableWindow* window, int32_t* status, uint32_t base, uint32_t field) {
  LayoutTable table(window, false);
  return resolveOffset16(&table, status, base, field);
}

// Small counts use the member array, larger ones a heap block that only grows. Positions already
// in the member array are not copied when a larger count moves to the heap.
int32_t* MatchPositions::reserve(uint32_t count) {
  if (count <= kStack) return m_stack;
  if (count <= m_heapCapacity) return m_heap;
  auto* grown = static_cast<int32_t*>(m_memory->realloc(m_memory, m_heap, sizeof(int32_t) * size_t(count)));
  // m_heap is replaced only after success, so a failed call leaves the old block and its capacity
  // in place.
  if (grown == nullptr) return nullptr;
  m_heap = grown;
  m_heapCapacity = count;
  return m_heap;
}

// A stored 0 stays 0 instead of becoming `base`, so callers can test for absence: base 100 with a
// stored 30 gives 130.
uint32_t resolveOffset16(LayoutTable* window, int32_t* status, uint32_t base, uint32_t field) {
  uint32_t offset = window->readU16(status, base + field);
  return offset == 0 ? 0 : base + offset;
}

bool hasScript(int32_t* status, TableWindow* window, uint32_t scriptTag) {
  uint32_t scriptList = resolveOffset16(window, status, 0, 4);
  if (scriptList == 0) return false;
  uint32_t count = cappedCount(window, status, scriptList, scriptList + 2, 6);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = scriptList + 2 + 6 * i;
    // A matching tag with a null Script offset does not count, and the scan goes on to later
    // records.
    if (window->readU32(status, record) == scriptTag && window->readU16(status, record + 4) != 0) return true;
  }
  return false;
}

int32_t LookupContext::glyphClass(int32_t at) const {
  if (gdef == nullptr) return 0;
  return classValue(gdef, status, resolveOffset16(gdef, status, 0, 4), glyph(at));
}

// Only bases, ligatures and marks can be skipped. A mark must pass each test in turn: the ignore
// flag, the filtering set, then the attachment class.
bool LookupContext::isSkipped(int32_t at) const {
  if (lookupFlags == 0 || gdef == nullptr) return false;
  int32_t glyphKind = glyphClass(at);
  if (glyphKind == kGlyphBase) return (lookupFlags & kFlagIgnoreBaseGlyphs) != 0;
  if (glyphKind == kGlyphLigature) return (lookupFlags & kFlagIgnoreLigatures) != 0;
  if (glyphKind != kGlyphMark) return false;
  if ((lookupFlags & kFlagIgnoreMarks) != 0) return true;
  if ((lookupFlags & kFlagUseMarkFilteringSet) != 0) {
    uint32_t sets = resolveOffset16(gdef, status, 0, 12);
    if (sets == 0) return true;
    // The cast turns a negative set index into a huge one, which the count then rejects.
    if (gdef->readU16(status, sets) != 1 || uint32_t(markFilteringSet) >= gdef->readU16(status, sets + 2)) {
      setError(status, kOtMarkFilteringSet);
      return true;
    }
    uint32_t coverage = gdef->readU32(status, sets + 4 + 4 * uint32_t(markFilteringSet));
    // A null coverage offset is an absent Coverage: nothing is in the set.
    if (coverage == 0 || cts::coverageIndex(gdef, status, sets + coverage, glyph(at)) == kNotCovered) return true;
  }
  // The high byte of the flags names the one mark attachment class to keep: with 0x0300, marks of
  // any class but 3 are skipped, including unlisted ones of class 0.
  int32_t attachmentType = (lookupFlags >> 8) & 0xFF;
  if (attachmentType == 0) return false;
  return classValue(gdef, status, resolveOffset16(gdef, status, 0, 10), glyph(at)) != attachmentType;
}

// Without a filter callback every match is accepted.
bool LookupContext::approves(const int32_t* positions, int32_t count) const {
  if (filter == nullptr || filter->approve == nullptr) return true;
  return filter->approve(filter, run, positions, count, features, featureCount) != 0;
}

}  // namespace mtext::cts
