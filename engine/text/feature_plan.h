#pragma once

#include <algorithm>
#include <cstdint>

#include "text/opentype_layout.h"

// The OpenType features the script engines request, the settings that
// decide where each may act, and the filter that the lookups ask before
// every change of the run.
namespace mtext::cts {

class TextRun;

// Answers non-zero when every item (or every boundary inside) of the span
// positions[0]..positions[count - 1] allows the feature for `value`.
using FeaturePredicate = int32_t (*)(const TextRun* run, const int32_t* positions, int32_t count,
                                     int32_t value);

// The span of a match: every item from its first matched position to its
// last, inclusive (items the lookup skipped included); its inside boundaries
// are those after the first position up to and including the last.
struct MatchSpan {
  int32_t first;
  int32_t last;
};
inline MatchSpan spanOf(const int32_t* positions, int32_t count) {
  auto [low, high] = std::minmax_element(positions, positions + count);
  return {*low, *high};
}

template <typename Test>
int32_t everyItem(const int32_t* positions, int32_t count, Test test) {
  MatchSpan s = spanOf(positions, count);
  for (int32_t i = s.first; i <= s.last; ++i) {
    if (!test(i)) return 0;
  }
  return 1;
}

template <typename Test>
int32_t everyInsideBoundary(const int32_t* positions, int32_t count, Test test) {
  MatchSpan s = spanOf(positions, count);
  for (int32_t b = s.first + 1; b <= s.last; ++b) {
    if (!test(b)) return 0;
  }
  return 1;
}

// Whether every matched position (not the items skipped between them)
// passes the test.
template <typename Test>
int32_t everyPosition(const int32_t* positions, int32_t count, Test test) {
  for (int32_t k = 0; k < count; ++k) {
    if (!test(positions[k])) return 0;
  }
  return 1;
}

// One requested feature: its predicate (null: it acts everywhere) and a
// packed word {value (byte 0), setting id (byte 1), value bit (byte 2), 0}.
struct FeatureRecord {
  FeaturePredicate predicate;
  uint32_t packed;

  int32_t value() const { return static_cast<int32_t>(packed & 0xFF); }
  int32_t settingId() const { return static_cast<int32_t>((packed >> 8) & 0xFF); }
  int32_t valueBit() const { return static_cast<int32_t>((packed >> 16) & 0xFF); }
};

// The filter of a shaping request: a feature record for every requested tag
// (in the order of the tags). Kind 3 items (synthesized spaces) are never
// changed, kind 2 items not when rejectKind2 is set.
struct ShapingFilter {
  LookupFilter base;
  int32_t rejectKind2;
  const FeatureRecord* records;
};

// LookupFilter::approve of a ShapingFilter: non-zero when no position is
// refused by its kind and a requesting feature approves the match.
int32_t approveLookup(LookupFilter* filter, TextRun* run, const int32_t* positions, int32_t count,
                      const int32_t* features, int32_t featureCount);

// Copies count tags and records; a tag whose record has a setting id whose
// value bit is absent from `settings` (TextRun::collectTraits) becomes 0.
void copyFeatureList(const uint32_t settings[2], uint32_t* tagsOut, FeatureRecord* recordsOut,
                     const uint32_t* tags, const FeatureRecord* records, int32_t count);

// The general feature lists that every engine requests.
constexpr int32_t kGeneralGsubCount = 36;
constexpr int32_t kGeneralGposCount = 6;
// The general GSUB (or GPOS) features allowed by the settings present: 'case'
// and 'cpsp' only where case form 1 or 2 occurs, 'titl' where case form 1 or
// the titling flag occurs. Returns the count written (36 or 6).
int32_t generalFeatures(const uint32_t settings[2], bool gpos, uint32_t* tagsOut,
                        FeatureRecord* recordsOut);

// The OpenType script tag of a script code; 'DFLT' for codes without one.
uint32_t scriptTag(int32_t script);

}  // namespace mtext::cts
