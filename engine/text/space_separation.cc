#include "text/space_separation.h"

#include "fontscaler/font.h"
#include "text/lookup_dispatch_internal.h"
#include "text/opentype_layout.h"

namespace mtext::cts {
namespace {

constexpr uint32_t kLookupListField = 8;

bool covers(LayoutTable* table, int32_t* status, uint32_t subtable, uint32_t field, uint32_t glyph) {
  return coverageIndex(table, status, resolveOffset16(table, status, subtable, field), glyph) != kNotCovered;
}

// Whether any of the bytes [offset, offset + size) is not zero.
bool anyNonZero(LayoutTable* table, int32_t* status, uint32_t offset, uint32_t size) {
  for (uint32_t k = 0; k < size; k += 2) {
    if (table->readU16(status, offset + k) != 0) return true;
  }
  return false;
}

uint32_t valueRecordSize(uint32_t format) { return 2 * static_cast<uint32_t>(__builtin_popcount(format & 0xFF)); }

// Whether a ligature of the subtable has the glyph as a component after
// its first (the first is in the Coverage).
bool ligatureComponentIs(LayoutTable* table, int32_t* status, uint32_t subtable, uint32_t glyph) {
  const uint32_t sets = cappedCount(table, status, subtable + 4, subtable + 6, 2);
  for (uint32_t s = 0; s < sets; ++s) {
    const uint32_t set = resolveOffset16(table, status, subtable, 6 + 2 * s);
    if (set == 0) continue;
    const uint32_t ligatures = cappedCount(table, status, set, set + 2, 2);
    for (uint32_t l = 0; l < ligatures; ++l) {
      const uint32_t ligature = resolveOffset16(table, status, set, 2 + 2 * l);
      if (ligature == 0) continue;
      const uint32_t components = table->readU16(status, ligature + 2);
      for (uint32_t c = 1; c < components && *status == 0; ++c) {
        if (table->readU16(status, ligature + 4 + 2 * (c - 1)) == glyph) return true;
      }
    }
  }
  return false;
}

// Whether a pair adjustment moves a glyph before the given second glyph.
bool pairAdjustsBefore(LayoutTable* table, int32_t* status, uint32_t subtable, uint32_t glyph) {
  const uint32_t format = table->readU16(status, subtable);
  const uint32_t size1 = valueRecordSize(table->readU16(status, subtable + 4));
  const uint32_t size2 = valueRecordSize(table->readU16(status, subtable + 6));
  if (format == 1) {
    const uint32_t record = 2 + size1 + size2;
    const uint32_t sets = cappedCount(table, status, subtable + 8, subtable + 10, 2);
    for (uint32_t s = 0; s < sets; ++s) {
      const uint32_t set = resolveOffset16(table, status, subtable, 10 + 2 * s);
      if (set == 0) continue;
      const uint32_t pairs = cappedCount(table, status, set, set + 2, record);
      for (uint32_t p = 0; p < pairs; ++p) {
        if (table->readU16(status, set + 2 + p * record) == glyph) return true;
      }
    }
    return false;
  }
  // Format 2: the glyph's row in every first class; an unlisted glyph is of
  // class 0, whose records may adjust too.
  const uint32_t second = static_cast<uint32_t>(classValue(table, status, resolveOffset16(table, status, subtable, 10), glyph));
  const uint32_t classes1 = table->readU16(status, subtable + 12);
  const uint32_t classes2 = table->readU16(status, subtable + 14);
  if (second >= classes2) return true;
  const uint32_t record = size1 + size2;
  for (uint32_t c = 0; c < classes1 && *status == 0; ++c) {
    if (anyNonZero(table, status, subtable + 16 + (c * classes2 + second) * record, record)) return true;
  }
  return false;
}

// Whether a context of Coverages (format 3) lists the glyph at some place
// of its rule: behind, in or ahead of its input.
bool coverageContextReads(LayoutTable* table, int32_t* status, uint32_t subtable, bool chained, uint32_t glyph) {
  const RuleLayout rule = readRule(table, status, subtable + 2, chained, true);
  const uint32_t sequences[][2] = {
      {rule.backtrack, rule.backtrackCount}, {rule.input, rule.inputCount}, {rule.lookahead, rule.lookaheadCount}};
  for (const auto& [coverages, count] : sequences) {
    for (uint32_t k = 0; k < count && *status == 0; ++k) {
      const uint32_t offset = table->readU16(status, coverages + 2 * k);
      if (offset != 0 && coverageIndex(table, status, subtable + offset, glyph) != kNotCovered) return true;
    }
  }
  return *status != 0;
}

// Whether the subtable (its lookup type resolved) can read the glyph, or
// matches a context by glyph or class sequences (which may hold any glyph).
bool subtableReads(LayoutTable* table, int32_t* status, uint32_t tableTag, uint32_t type, uint32_t subtable,
                   uint32_t glyph) {
  const bool gsub = tableTag == kTagGSUB;
  bool ownCoverage = false;
  if (processorFor(tableTag, type, table->readU16(status, subtable), &ownCoverage) == nullptr) return true;
  const bool chained = type == (gsub ? 6u : 8u);
  if (chained || type == (gsub ? 5u : 7u)) {
    return !ownCoverage || coverageContextReads(table, status, subtable, chained, glyph);
  }
  if (gsub && type == 8) return true;  // reverse chains
  if (covers(table, status, subtable, 2, glyph)) return true;
  if (gsub && type == 4) return ligatureComponentIs(table, status, subtable, glyph);
  if (!gsub && type == 2) return pairAdjustsBefore(table, status, subtable, glyph);
  // Mark attachments: the glyph a mark attaches to.
  if (isMarkAttachment(tableTag, type)) return covers(table, status, subtable, 4, glyph);
  return false;
}

// Whether some lookup of the GSUB or GPOS table can read the glyph (or
// matches contexts, or passes over base glyphs).
bool tableReads(TableWindow* window, uint32_t tableTag, uint32_t glyph) {
  if (window == nullptr) return false;
  LayoutTable table(window);
  int32_t status = 0;
  const uint32_t list = resolveOffset16(&table, &status, 0, kLookupListField);
  if (list == 0) return status != 0;
  const uint32_t lookups = cappedCount(&table, &status, list, list + 2, 2);
  for (uint32_t l = 0; l < lookups && status == 0; ++l) {
    const uint32_t lookup = resolveOffset16(&table, &status, list, 2 + 2 * l);
    if (lookup == 0) continue;
    const uint32_t type = table.readU16(&status, lookup);
    if ((table.readU16(&status, lookup + 2) & kFlagIgnoreBaseGlyphs) != 0) return true;
    const uint32_t subtables = cappedCount(&table, &status, lookup + 4, lookup + 6, 2);
    for (uint32_t s = 0; s < subtables && status == 0; ++s) {
      const ResolvedSubtable resolved = resolveSubtable(&table, &status, tableTag, lookup, type, s);
      if (resolved.offset != 0 && subtableReads(&table, &status, tableTag, resolved.type, resolved.offset, glyph)) {
        return true;
      }
    }
  }
  return status != 0;
}

// Whether a pair of the 'kern' table has the glyph on either side; true for
// a table other than the common version 0 with format 0 subtables.
bool kernPairsRead(TableWindow* window, uint32_t glyph) {
  if (window == nullptr) return false;
  LayoutTable table(window);
  int32_t status = 0;
  if (table.readU16(&status, 0) != 0) return true;
  const uint32_t subtables = table.readU16(&status, 2);
  uint32_t at = 4;
  for (uint32_t s = 0; s < subtables && status == 0; ++s) {
    const uint32_t length = table.readU16(&status, at + 2);
    if ((table.readU16(&status, at + 4) >> 8) != 0 || length < 14) return true;
    const uint32_t pairs = cappedCount(&table, &status, at + 6, at + 14, 6);
    for (uint32_t p = 0; p < pairs; ++p) {
      const uint32_t pair = at + 14 + 6 * p;
      if (table.readU16(&status, pair) == glyph || table.readU16(&status, pair + 2) == glyph) return true;
    }
    at += length;
  }
  return status != 0;
}

}  // namespace

bool spaceSeparatesWords(const Font* font) {
  int32_t status = 0;
  const uint32_t space = font->glyphForChar(&status, 0x20);
  if (space == 0 || status != 0) return false;
  if (TableWindow* gdef = font->tableWindow(kTableGDEF)) {
    LayoutTable table(gdef);
    const int32_t glyphClass = classValue(&table, &status, resolveOffset16(&table, &status, 0, 4), space);
    if (status != 0 || (glyphClass != 0 && glyphClass != kGlyphBase)) return false;
  }
  return !tableReads(font->tableWindow(kTableGSUB), kTagGSUB, space) &&
         !tableReads(font->tableWindow(kTableGPOS), kTagGPOS, space) &&
         !kernPairsRead(font->tableWindow(kTableKern), space);
}

}  // namespace mtext::cts
