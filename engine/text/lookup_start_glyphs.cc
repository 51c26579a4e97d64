#include "text/lookup_start_glyphs.h"

#include <algorithm>

#include "text/lookup_dispatch_internal.h"

namespace mtext::cts {

namespace {

using Ranges = std::vector<LookupStartGlyphs::Range>;

// Appends the glyphs of the Coverage (formats 1 and 2, every entry read;
// offset 0 is an absent Coverage); false for another format. Read errors go to the status word.
bool addCoverage(LayoutTable* table, int32_t* status, uint32_t coverage, Ranges* ranges) {
  if (coverage == 0) return true;
  const uint32_t format = table->readU16(status, coverage);
  const uint32_t count = table->readU16(status, coverage + 2);
  if (format == 1) {
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t glyph = table->readU16(status, coverage + 4 + 2 * k);
      ranges->push_back({glyph, glyph});
    }
    return true;
  }
  if (format == 2) {
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t record = coverage + 4 + 6 * k;
      const uint32_t first = table->readU16(status, record);
      const uint32_t last = table->readU16(status, record + 2);
      if (first <= last) ranges->push_back({first, last});
    }
    return true;
  }
  return false;
}

// Whether every Coverage a format 3 context subtable reads before it knows
// whether the current glyph is its first input glyph (the backtrack ones)
// reads cleanly; the first input Coverage's glyphs are appended.
bool addCoverageContext(LayoutTable* table, int32_t* status, uint32_t subtable, bool chained, Ranges* ranges) {
  const RuleLayout rule = readRule(table, status, subtable + 2, chained, true);
  if (rule.inputCount == 0) return false;
  Ranges unused;
  for (uint32_t k = 0; k < rule.backtrackCount; ++k) {
    const uint32_t offset = table->readU16(status, rule.backtrack + 2 * k);
    if (offset != 0 && !addCoverage(table, status, subtable + offset, &unused)) return false;
  }
  const uint32_t first = table->readU16(status, rule.input);
  return first == 0 || addCoverage(table, status, subtable + first, ranges);
}

// Whether every ClassDef entry reads cleanly (formats 1 and 2; offset 0 is
// an absent ClassDef).
bool classDefIsSound(LayoutTable* table, int32_t* status, uint32_t classDef) {
  if (classDef == 0) return true;
  const uint32_t format = table->readU16(status, classDef);
  if (format == 1) {
    const uint32_t count = table->readU16(status, classDef + 4);
    if (count != 0) table->readU16(status, classDef + 6 + 2 * (count - 1));
    return *status == 0;
  }
  if (format == 2) {
    const uint32_t count = table->readU16(status, classDef + 2);
    if (count != 0) table->readU16(status, classDef + 4 + 6 * count - 2);
    return *status == 0;
  }
  return false;
}

// Whether the skip test of the lookup flags can record nothing at any
// glyph: no GDEF or no flags, or GDEF class definitions, mark filtering
// set and its Coverage that read cleanly.
bool skipTestIsSound(TableWindow* gdef, uint32_t flags, uint32_t markFilteringSet) {
  if (gdef == nullptr || flags == 0) return true;
  LayoutTable table(gdef, false);
  int32_t status = 0;
  if (!classDefIsSound(&table, &status, resolveOffset16(&table, &status, 0, 4))) return false;
  if ((flags >> 8) != 0 && !classDefIsSound(&table, &status, resolveOffset16(&table, &status, 0, 10))) {
    return false;
  }
  if ((flags & kFlagUseMarkFilteringSet) == 0) return status == 0;
  const uint32_t sets = resolveOffset16(&table, &status, 0, 12);
  if (sets == 0) return status == 0;
  if (table.readU16(&status, sets) != 1 || markFilteringSet >= table.readU16(&status, sets + 2)) return false;
  const uint32_t coverage = table.readU32(&status, sets + 4 + 4 * markFilteringSet);
  Ranges unused;
  return addCoverage(&table, &status, coverage == 0 ? 0 : sets + coverage, &unused) && status == 0;
}

}  // namespace

std::unique_ptr<LookupStartGlyphs> LookupStartGlyphs::build(LayoutTable* table, uint32_t tableTag, TableWindow* gdef,
                                                            uint32_t lookup) {
  int32_t status = 0;
  const uint32_t type = table->readU16(&status, lookup);
  const uint32_t flags = table->readU16(&status, lookup + 2);
  const uint32_t subtableCount = cappedCount(table, &status, lookup + 4, lookup + 6, 2);
  const uint32_t markFilteringSet =
      (flags & kFlagUseMarkFilteringSet) != 0 ? table->readU16(&status, lookup + 6 + 2 * subtableCount) : 0xFFFF;
  if (status != 0 || !skipTestIsSound(gdef, flags, markFilteringSet)) return nullptr;
  Ranges ranges;
  for (uint32_t i = 0; i < subtableCount; ++i) {
    const ResolvedSubtable resolved = resolveSubtable(table, &status, tableTag, lookup, type, i);
    if (resolved.offset == 0) {
      if (status != 0) return nullptr;
      continue;
    }
    bool ownCoverage = false;
    if (processorFor(tableTag, resolved.type, table->readU16(&status, resolved.offset), &ownCoverage) == nullptr) {
      return nullptr;
    }
    const bool chained = resolved.type == (tableTag == kTagGSUB ? 6u : 8u);
    const bool added = ownCoverage
                           ? addCoverageContext(table, &status, resolved.offset, chained, &ranges)
                           : addCoverage(table, &status, resolveOffset16(table, &status, resolved.offset, 2), &ranges);
    if (!added || status != 0) return nullptr;
  }
  return std::unique_ptr<LookupStartGlyphs>(new LookupStartGlyphs(ranges));
}

LookupStartGlyphs::LookupStartGlyphs(const std::vector<Range>& ranges) {
  if (ranges.empty()) return;
  uint32_t first = ranges[0].first;
  uint32_t last = ranges[0].last;
  for (const Range& range : ranges) {
    first = std::min(first, range.first);
    last = std::max(last, range.last);
  }
  m_first = first;
  m_bitCount = last - first + 1;
  m_words.assign((m_bitCount + 63) / 64, 0);
  for (const Range& range : ranges) {
    for (uint32_t glyph = range.first; glyph <= range.last; ++glyph) {
      const uint32_t bit = glyph - first;
      m_words[bit >> 6] |= uint64_t(1) << (bit & 63);
    }
  }
}

}  // namespace mtext::cts
