#pragma once

// The pieces of the subtable dispatch that the plan walk and the lookup
// start-glyph sets share: the processor of a lookup type and format, the
// subtable behind an extension, and where a context rule's sequences lie.

#include <cstdint>

#include "text/opentype_layout.h"

namespace mtext::cts {

using Processor = LookupResult (*)(LookupContext*);

// The processor of a lookup type and subtable format of the table (GSUB or
// GPOS); none for a combination that is not supported. `ownCoverage` is set
// for the format 3 context processors, which check their own coverages.
Processor processorFor(uint32_t tableTag, uint32_t type, uint32_t format, bool* ownCoverage);

// Whether the lookup type is one of the GPOS mark attachments (4 to 6).
inline bool isMarkAttachment(uint32_t tableTag, uint32_t type) {
  return tableTag == kTagGPOS && type >= 4 && type <= 6;
}

// Subtable `index` of the lookup at `lookup` (of the given type), with an
// extension unwrapped: its offset (0 for a null or unusable subtable) and
// its real lookup type. An extension of a format other than 1, a null
// extension offset or an extension of an extension records
// kOtUnsupportedSubtable.
struct ResolvedSubtable {
  uint32_t offset = 0;
  uint32_t type = 0;
};
ResolvedSubtable resolveSubtable(LayoutTable* window, int32_t* status, uint32_t tableTag, uint32_t lookup,
                                 uint32_t type, uint32_t index);

// Where the sequences and lookup records of a context rule lie, and their
// counts.
struct RuleLayout {
  uint32_t backtrack = 0;
  uint32_t backtrackCount = 0;
  uint32_t input = 0;
  uint32_t inputCount = 0;
  uint32_t lookahead = 0;
  uint32_t lookaheadCount = 0;
  uint32_t records = 0;
  uint32_t recordCount = 0;
};

// Reads a rule of format 1 or 2 (whose stored input values start with the
// second glyph) or the body of a format 3 subtable (from its byte 2, every
// input Coverage stored). A rule without input glyphs has inputCount 0 and
// nothing else read.
RuleLayout readRule(LayoutTable* window, int32_t* status, uint32_t start, bool chained, bool firstInputStored);

}  // namespace mtext::cts
