#pragma once

// OpenType layout (GSUB, GPOS, GDEF) read straight from the font's table
// windows: Coverage and ClassDef lookups, the lookup-flag glyph filter, the
// feature set and lookup plan of one request, the plan walk with its subtable
// dispatch, and the subtable processors.
//
// Every structure is addressed by its byte offset from the start of its
// table. Only a font's layout cache keeps anything (its plans and the glyphs
// each planned lookup can start at); every lookup reads the font data. Errors are
// recorded in the caller's status word (first error wins) and never stop the
// walk by themselves.

#include <cstdint>

#include "fontscaler/font_stream.h"
#include "fontscaler/status.h"
#include "fontscaler/table_window.h"
#include "text/text_run.h"

namespace mtext::cts {

constexpr uint32_t kTagGSUB = makeTag('G', 'S', 'U', 'B');
constexpr uint32_t kTagGPOS = makeTag('G', 'P', 'O', 'S');
constexpr uint32_t kNotCovered = 0xFFFF;

// Status codes of the layout engine (module 0x14).
enum : int32_t {
  kOtCoverageFormat = 0x02901404,
  kOtClassDefFormat = 0x02C31404,
  kOtMarkFilteringSet = 0x02ED1407,
  kOtSetArguments = 0x01671403,
  kOtSetRecord = 0x016E1401,
  kOtSetEntries = 0x01211401,
  kOtSetLookupIndices = 0x009A1401,
  kOtSetVerticalEntry = 0x01521401,
  kOtPlanArguments = 0x01AA1403,
  kOtPlanRecord = 0x01B11401,
  kOtPlanList = 0x01D71401,
  kOtPlanArrays = 0x01F71401,
  kOtPlanQueryArguments = 0x021D1403,
  kOtApplyArguments = 0x08131403,
  kOtUnsupportedSubtable = 0x07E81404,
  kOtSequenceIndex = 0x05A61407,
  kOtEmptySequence = 0x034A1407,
  kOtSequenceCodes = 0x035E1401,
  kOtLigaturePositions = 0x03DA1401,
  kOtContextInput = 0x06101407,
  kOtChainContextInput = 0x065D1407,
  kOtCoverageContextInput = 0x06DB1407,
  // Records that the font data refers past its own arrays: a lookup index at
  // or above lookupCount, a coverage index at or above the count of the
  // array it selects. The structure is treated as absent.
  kOtIndexOutOfRange = 0x06011407,
  // A ligature caret of a format other than 1 or 3 (given as 0).
  kOtCaretFormat = 0x088C1404,
  // An attachment anchor of a format other than 1, 2 or 3.
  kOtAnchorFormat = 0x04FC1407,
  // Nested lookups went deeper than kMaxNestingDepth or used up the work
  // budget of one plan application (the remaining nested records are passed
  // over), or the application tried more subtables than its budget allows
  // (the walk stops there).
  kOtNestingLimit = 0x06021407,
  // A multiple substitution would grow the run beyond the items one plan
  // application may add; it is not applied.
  kOtGrowthLimit = 0x0603140F,
};

// Nested lookup depth and the nested applications allowed per application of
// a plan (a base plus a share per item of the range).
constexpr int32_t kMaxNestingDepth = 32;
constexpr int32_t kNestedWorkBase = 4096;
constexpr int32_t kNestedWorkPerItem = 64;
// Items one plan application may add: a base plus a share per item.
constexpr int32_t kGrowthBase = 1024;
constexpr int32_t kGrowthPerItem = 16;
// Subtables one plan application may try: a base plus a share per item. Every
// lookup tries its subtables at every position, and the lookups of damaged
// data can share one long subtable array, so the tries are bounded by the run
// rather than by the table.
constexpr int32_t kSubtableWorkBase = 1 << 16;
constexpr int32_t kSubtableWorkPerItem = 1 << 14;

// Lookup flags.
enum : int32_t {
  kFlagRightToLeft = 0x0001,
  kFlagIgnoreBaseGlyphs = 0x0002,
  kFlagIgnoreLigatures = 0x0004,
  kFlagIgnoreMarks = 0x0008,
  kFlagUseMarkFilteringSet = 0x0010,
};

// GDEF glyph classes.
enum : int32_t { kGlyphBase = 1, kGlyphLigature = 2, kGlyphMark = 3 };

// A GSUB, GPOS or GDEF table as the layout code reads it. Reads inside the
// table come straight from its bytes, locked once the window has read them
// without an error; every other read goes to the window, which records its
// code as always, so results and status words are those of the window.
// Layout tables are big-endian (never host-order windows). `mayLock` false
// keeps every read on the window (short-lived views, where a lock would cost
// more than it saves).
class LayoutTable {
 public:
  explicit LayoutTable(TableWindow* window, bool mayLock = true) : m_window(window), m_mayLock(mayLock) {}
  ~LayoutTable() {
    if (m_span.base != nullptr) m_window->unlockSpan(&m_span);
  }
  LayoutTable(const LayoutTable&) = delete;
  LayoutTable& operator=(const LayoutTable&) = delete;

  uint32_t readU16(int32_t* status, uint32_t offset) {
    if (uint64_t(offset) + 2 <= m_length) return uint32_t(m_bytes[offset]) << 8 | m_bytes[offset + 1];
    return readOnWindow(status, offset, 2);
  }
  int32_t readS16(int32_t* status, uint32_t offset) { return int16_t(readU16(status, offset)); }
  uint32_t readU32(int32_t* status, uint32_t offset) {
    if (uint64_t(offset) + 4 <= m_length) {
      const uint8_t* p = m_bytes + offset;
      return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    return readOnWindow(status, offset, 4);
  }
  int64_t length() { return m_bytes != nullptr ? int64_t(m_length) : m_window->length(); }

 private:
  uint32_t readOnWindow(int32_t* status, uint32_t offset, int size);

  TableWindow* m_window;
  bool m_mayLock;
  TableSpan m_span;
  const uint8_t* m_bytes = nullptr;
  uint64_t m_length = 0;
};

// The helpers below read through a LayoutTable; the TableWindow forms read
// the window directly.

// The coverage index of the glyph (0 to 0xFFFE), or kNotCovered. Formats 1
// and 2; any other format records kOtCoverageFormat. Offset 0 is an absent
// Coverage and covers nothing.
uint32_t coverageIndex(LayoutTable* window, int32_t* status, uint32_t coverage, uint32_t glyph);
uint32_t coverageIndex(TableWindow* window, int32_t* status, uint32_t coverage, uint32_t glyph);

// The class of the glyph in a ClassDef (formats 1 and 2); 0 when not listed
// or the ClassDef is absent (offset 0); other formats record kOtClassDefFormat.
int32_t classValue(LayoutTable* window, int32_t* status, uint32_t classDef, uint32_t glyph);
int32_t classValue(TableWindow* window, int32_t* status, uint32_t classDef, uint32_t glyph);

// The offset of array entry `index` (16-bit offsets after a 16-bit count at
// base + countField), resolved against `base`; 0 when absent. An index at or
// above the count records kOtIndexOutOfRange and selects nothing.
uint32_t indexedOffset(LayoutTable* window, int32_t* status, uint32_t base, uint32_t countField, uint32_t index);
uint32_t indexedOffset(TableWindow* window, int32_t* status, uint32_t base, uint32_t countField, uint32_t index);

// Whether `index` is below the 16-bit count at `countField`; records
// kOtIndexOutOfRange when not (the font refers past its own array).
bool indexBelowCount(LayoutTable* window, int32_t* status, uint32_t countField, uint32_t index);

// The 16-bit count at `offset`, cut to the number of `entrySize`-byte
// entries that fit in the table from `entries` on; a count that does not fit
// records kOtIndexOutOfRange. Loops driven by font data use it so that their
// work stays bounded by the table's size.
uint32_t cappedCount(LayoutTable* window, int32_t* status, uint32_t offset, uint32_t entries, uint32_t entrySize);
uint32_t cappedCount(TableWindow* window, int32_t* status, uint32_t offset, uint32_t entries, uint32_t entrySize);

// base + the 16-bit offset at base + field, or 0 for a null offset.
uint32_t resolveOffset16(LayoutTable* window, int32_t* status, uint32_t base, uint32_t field);
uint32_t resolveOffset16(TableWindow* window, int32_t* status, uint32_t base, uint32_t field);

// The matched positions of a rule or ligature: up to 64 on the stack, more
// from the allocator (grown for later, longer rules; freed at the end).
class MatchPositions {
 public:
  explicit MatchPositions(ClientMemory* memory) : m_memory(memory) {}
  ~MatchPositions() {
    if (m_heap != nullptr) m_memory->free(m_memory, m_heap);
  }
  MatchPositions(const MatchPositions&) = delete;
  MatchPositions& operator=(const MatchPositions&) = delete;
  // Room for `count` positions; none when it cannot be allocated.
  int32_t* reserve(uint32_t count);

 private:
  static constexpr uint32_t kStack = 64;
  ClientMemory* m_memory;
  int32_t m_stack[kStack] = {};
  int32_t* m_heap = nullptr;
  uint32_t m_heapCapacity = 0;
};

// Whether the ScriptList of a GSUB or GPOS table has the script with a
// non-null Script offset.
bool hasScript(int32_t* status, TableWindow* window, uint32_t scriptTag);

struct LookupContext;
class PairSetOrder;
class PairClassMemo;

// Asked before every change of the run; zero refuses the match.
struct LookupFilter {
  int32_t (*approve)(LookupFilter* filter, TextRun* run, const int32_t* positions, int32_t count,
                     const int32_t* features, int32_t featureCount);
};

// Answers non-zero when the font lists chained-context backtrack glyphs in
// reverse order.
using BacktrackOrderPredicate = int32_t (*)(const void* data);

struct LookupResult {
  int32_t applied = 0;
  int32_t next = 0;
  int32_t change = 0;
};

// An applied result that goes on at `next`, the item count changed by
// `change`.
inline LookupResult appliedResult(int32_t next, int32_t change = 0) {
  LookupResult result;
  result.applied = 1;
  result.next = next;
  result.change = change;
  return result;
}

// The working record of one application; copied for nested lookups.
struct LookupContext {
  TextRun* run = nullptr;
  LookupFilter* filter = nullptr;
  uint32_t tableTag = 0;
  LayoutTable* window = nullptr;
  int32_t* status = nullptr;
  TableWindow* gdef = nullptr;
  const void* backtrackData = nullptr;
  BacktrackOrderPredicate backtrackOrder = nullptr;
  int32_t position = 0;
  uint32_t coverageIndex = kNotCovered;
  int32_t lowerBound = 0;
  int32_t lookaheadLimit = 0;
  int32_t rangeEnd = 0;
  uint32_t subtable = 0;
  int32_t lookupFlags = 0;
  int32_t markFilteringSet = 0xFFFF;
  const int32_t* features = nullptr;
  int32_t featureCount = 0;
  ClientMemory* memory = nullptr;
  // Nesting depth of this context and the nested applications left for the
  // whole plan application (shared by every copy).
  int32_t depth = 0;
  int32_t* workLeft = nullptr;
  // Items the plan application may still add (none: no limit).
  int32_t* growthLeft = nullptr;
  // Subtables the plan application may still try (none: no limit).
  int32_t* subtablesLeft = nullptr;
  // The plan's pairSetOrder and pairClasses.
  PairSetOrder* pairSetOrder = nullptr;
  PairClassMemo* pairClasses = nullptr;
  // Set while a walk applies a lookup that reads nothing behind its
  // position (no context rule): ligatures then merge their items in place
  // (TextRun::mergeItemsInPlace) and lower it to the first item they merge
  // away, and the walk takes those items out once at its end. Null in
  // nested applications, whose positions must move at once.
  int32_t* mergedAwayFrom = nullptr;

  // Whether the glyph at the position is passed over under the lookup flags,
  // mark filtering set and GDEF classes.
  bool isSkipped(int32_t at) const;
  uint32_t glyph(int32_t at) const { return uint32_t(TextRun::itemCode(run, at)) & 0xFFFF; }
  // The GDEF glyph class of the item (0 without GDEF).
  int32_t glyphClass(int32_t at) const;
  // Asks the filter (when there is one) about a match.
  bool approves(const int32_t* positions, int32_t count) const;
};

struct FeatureEntry {
  uint32_t tag = 0;
  uint16_t lookupCount = 0;
  uint16_t* lookupIndices = nullptr;
};

// The features of one language system of a GSUB or GPOS table.
struct FeatureSet {
  uint32_t lookupList = 0;
  uint32_t scriptTag = 0;
  uint32_t languageTag = 0;
  uint16_t entryCount = 0;
  FeatureEntry* entries = nullptr;
  ClientMemory* memory = nullptr;

  // None after recording a code (kOtSetArguments, kOtSetRecord); a set whose
  // arrays could not all be allocated is returned with what it has.
  static FeatureSet* create(ClientMemory* memory, int32_t* status, TableWindow* window, uint32_t scriptTag,
                            uint32_t languageTag, int32_t addVertical);
  static void destroy(FeatureSet* set);
};

class LookupStartGlyphs;

// The lookups to apply, in LookupList order, each with the position of the
// requested tag that asked for it.
struct LookupPlan {
  int32_t count = 0;
  uint32_t* lookupOffsets = nullptr;
  int32_t* featureIndices = nullptr;
  ClientMemory* memory = nullptr;
  // Per step, the glyphs at which the step's lookup can apply (a null entry:
  // any glyph); none when not known. Not owned: a font's cached plan points
  // into the font's layout cache.
  const LookupStartGlyphs* const* startGlyphs = nullptr;
  // The order of the GPOS PairSets, kept with the font (not owned); none:
  // every PairSet is walked from its start.
  PairSetOrder* pairSetOrder = nullptr;
  // The classes of the GPOS pair adjustments by class, kept with the font
  // (not owned); none: every class is read from the ClassDefs.
  PairClassMemo* pairClasses = nullptr;

  static LookupPlan* create(ClientMemory* memory, int32_t* status, TableWindow* window, const FeatureSet* set,
                            const uint32_t* tags, int32_t tagCount);
  static bool hasLookups(ClientMemory* memory, int32_t* status, const LookupPlan* plan);
  static void destroy(LookupPlan* plan);
};

// Applies the plan to the run's items [rangeStart, rangeEnd) and returns the
// range end after every change.
int32_t applyLookupPlan(ClientMemory* memory, int32_t* status, TextRun* run, uint32_t tableTag, TableWindow* window,
                        TableWindow* gdef, const LookupPlan* plan, int32_t lowerBound, int32_t lookaheadLimit,
                        int32_t rangeStart, int32_t rangeEnd, LookupFilter* filter,
                        BacktrackOrderPredicate backtrackOrder, const void* backtrackData);

// Applies the lookup records of a matched context rule (positions as
// matched) and reports the summed change.
LookupResult applyNestedLookups(LookupContext* context, int32_t recordCount, uint32_t records,
                                const int32_t* positions, int32_t matchedCount);

// GSUB processors (the context holds the position, coverage index and
// subtable).
LookupResult substituteSingleDelta(LookupContext* context);
LookupResult substituteSingleArray(LookupContext* context);
LookupResult substituteMultiple(LookupContext* context);
LookupResult substituteAlternate(LookupContext* context);
LookupResult substituteLigature(LookupContext* context);

// GPOS single adjustment (one shared ValueRecord, or one per coverage index)
// and pair adjustment (by glyph pairs, by class pairs).
LookupResult positionSingleShared(LookupContext* context);
LookupResult positionSingleArray(LookupContext* context);
LookupResult positionPairGlyphs(LookupContext* context);
LookupResult positionPairClasses(LookupContext* context);

// GPOS attachments through anchors: cursive (never reported as applied, so
// that every subtable of the lookup is tried), mark to base, mark to
// ligature (the mark's ligature component chooses the component) and mark
// to mark.
LookupResult attachCursive(LookupContext* context);
LookupResult attachMarkToBase(LookupContext* context);
LookupResult attachMarkToLigature(LookupContext* context);
LookupResult attachMarkToMark(LookupContext* context);

// Context and chained context rules by glyph sequences (format 1) and class
// sequences (format 2); the dispatch has checked the Coverage.
LookupResult applyContextGlyphs(LookupContext* context);
LookupResult applyContextClasses(LookupContext* context);
LookupResult applyChainContextGlyphs(LookupContext* context);
LookupResult applyChainContextClasses(LookupContext* context);

// Context (chained 0) and chained context (chained 1) rules of format 3.
LookupResult applyCoverageContext(LookupContext* context, int32_t chained);

// The caret positions (font units) of a ligature glyph from the GDEF
// LigCaretList: the caret count (0 for none); the array is filled only when
// `capacity` holds them all. -1 when the status word is set afterwards.
int32_t ligatureCaretPositions(int32_t* status, TableWindow* gdef, uint32_t glyph, int32_t* out, int32_t capacity);

// The parameters of the GPOS 'size' feature: 1 with the outputs set, 0 when
// the font has none (outputs untouched). `name` (may be null) lets the
// subfamily name id be checked against the 'name' table.
int32_t sizeFeatureParams(int32_t* status, TableWindow* gpos, TableWindow* name, int32_t* designSize,
                          int32_t* subfamily, int32_t* subfamilyName, int32_t* rangeStart, int32_t* rangeEnd);

}  // namespace mtext::cts

namespace mtext::cts {

class Font;

// Whether the font's GSUB or GPOS table (tableTag) has lookups for at least
// one of the features under the script and language; 0x03550603 for another
// tag or an empty list.
int32_t hasLayoutFeatures(const Font* font, int32_t* status, uint32_t tableTag, uint32_t scriptTag,
                          uint32_t languageTag, const uint32_t* tags, int32_t count);

// Builds the feature set and lookup plan of the request and applies it to the
// run's items [start, end); returns the new end. Errors go to the run's error
// word. 'vert' is looked for in the whole FeatureList when requested for a
// GSUB of a font with TrueType outlines and the language system lacks it.
int32_t applyLayoutFeatures(const Font* font, uint32_t tableTag, uint32_t scriptTag, uint32_t languageTag,
                            const uint32_t* tags, int32_t count, TextRun* run, int32_t lowerBound,
                            int32_t lookaheadLimit, int32_t start, int32_t end, LookupFilter* filter);

// The font's ligature carets of the glyph (see the GDEF query above); 0 when
// the font has no GDEF table.
int32_t ligatureCaretPositions(int32_t* status, const Font* font, uint32_t glyph, int32_t* out, int32_t capacity);

}  // namespace mtext::cts
