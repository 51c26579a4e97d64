/*
 * Rewrites a sequence of code points in place into its NFKC form. Text with a code point outside
 * ASCII passes through three steps whose order matters: each character is expanded through the
 * included tables or Hangul arithmetic, combining marks are sorted by class, and starters are then
 * joined with what follows them. Sorting must come before joining, because the joining step
 * compares only neighbouring classes to tell whether a mark is blocked.
 */
#include "pdf/store/compatibility_normalizer.h"

#include <algorithm>
#include <cstdint>

namespace quorrin::pdf::security {

namespace {

struct Composition {
  uint32_t first;
  uint32_t second;
  uint32_t composite;
};

#include "pdf/store/nfkc_tables.inc"

// The low 21 bits of a packed table entry hold a code point; the bits above hold its combining
// class or its decomposition length.
constexpr uint32_t kCodePointMask = 0x1FFFFF;

// Hangul syllables compose and decompose by arithmetic (Unicode 5.1, 3.12).
constexpr char32_t kHangulBase = 0xAC00;
constexpr char32_t kLeadBase = 0x1100;
constexpr char32_t kVowelBase = 0x1161;
// One below the first trailing consonant, so index 0 means no trail; kTrailCount includes that
// case.
constexpr char32_t kTrailBase = 0x11A7;
constexpr uint32_t kLeadCount = 19;
constexpr uint32_t kVowelCount = 21;
constexpr uint32_t kTrailCount = 28;
constexpr uint32_t kSyllableCount = kLeadCount * kVowelCount * kTrailCount;

uint32_t combiningClass(char32_t c) {
  const uint32_t* end = std::end(kCombiningClasses);
  // Entries mark where runs start, so the one before the first start beyond `c` covers it.
  const uint32_t* run = std::upper_bound(std::begin(kCombiningClasses), end, static_cast<uint32_t>(c),
                                         [](uint32_t cp, uint32_t entry) { return cp < (entry & kCodePointMask); });
  return run == std::begin(kCombiningClasses) ? 0 : run[-1] >> 21;
}

void appendDecomposition(char32_t c, SecretCodePoints& out) {
  uint32_t syllable = static_cast<uint32_t>(c - kHangulBase);
  // For example U+D55C has index 10588: lead 18, vowel 0, trail 4, giving U+1112 U+1161 U+11AB.
  if (c >= kHangulBase && syllable < kSyllableCount) {
    out.push_back(kLeadBase + syllable / (kVowelCount * kTrailCount));
    out.push_back(kVowelBase + syllable % (kVowelCount * kTrailCount) / kTrailCount);
    if (syllable % kTrailCount != 0) out.push_back(kTrailBase + syllable % kTrailCount);
    return;
  }
  const uint32_t* end = std::end(kDecompositions);
  const uint32_t* entry = std::lower_bound(std::begin(kDecompositions), end, static_cast<uint32_t>(c),
                                           [](uint32_t e, uint32_t cp) { return (e & kCodePointMask) < cp; });
  if (entry == end || (*entry & kCodePointMask) != c) {
    out.push_back(c);
    return;
  }
  const uint32_t* first = kDecompositionPool + kDecompositionStarts[entry - std::begin(kDecompositions)];
  // The pool sequence is appended as it stands, with no second look-up, so it must already be
  // fully expanded.
  out.insert(out.end(), first, first + (*entry >> 21));
}

// Sorts each run of combining marks by class, keeping the order of marks of
// one class (a stable insertion sort: runs are short).
void orderMarks(SecretCodePoints& text) {
  for (size_t i = 1; i < text.size(); ++i) {
    uint32_t cls = combiningClass(text[i]);
    if (cls == 0) continue;
    char32_t mark = text[i];
    size_t at = i;
    for (; at > 0; --at) {
      uint32_t before = combiningClass(text[at - 1]);
      // Stopping at an equal class keeps the sort stable, and stopping at class 0 keeps marks
      // behind their starter. Classes 230, 220 become 220, 230.
      if (before == 0 || before <= cls) break;
      text[at] = text[at - 1];
    }
    text[at] = mark;
  }
}

// The composite of a starter and a following character, or 0.
char32_t composite(char32_t first, char32_t second) {
  uint32_t lead = static_cast<uint32_t>(first - kLeadBase);
  uint32_t vowel = static_cast<uint32_t>(second - kVowelBase);
  if (first >= kLeadBase && lead < kLeadCount && second >= kVowelBase && vowel < kVowelCount) {
    return kHangulBase + (lead * kVowelCount + vowel) * kTrailCount;
  }
  uint32_t syllable = static_cast<uint32_t>(first - kHangulBase);
  uint32_t trail = static_cast<uint32_t>(second - kTrailBase);
  // Only a syllable without a trail can take one, and kTrailBase itself is excluded because it
  // stands for none.
  if (first >= kHangulBase && syllable < kSyllableCount && syllable % kTrailCount == 0 && second > kTrailBase &&
      trail < kTrailCount) {
    return first + trail;
  }
  const Composition* end = std::end(kCompositions);
  // The search needs kCompositions sorted by first, then second.
  const Composition* pair = std::lower_bound(std::begin(kCompositions), end, Composition{first, second, 0},
                                             [](const Composition& a, const Composition& b) {
                                               return a.first != b.first ? a.first < b.first : a.second < b.second;
                                             });
  return pair != end && pair->first == first && pair->second == second ? pair->composite : 0;
}

// Canonical composition (UAX #15 5): a character joins the last starter
// when no character between them has a class of its own or higher. A text
// that opens with a mark has no starter until the first one (class 256
// stands for "blocked").
void compose(SecretCodePoints& text) {
  if (text.empty()) return;
  size_t starter = 0;
  uint32_t lastClass = combiningClass(text[0]) == 0 ? 0 : 256;
  size_t written = 1;
  for (size_t i = 1; i < text.size(); ++i) {
    char32_t c = text[i];
    uint32_t cls = combiningClass(c);
    char32_t joined = lastClass == 0 || lastClass < cls ? composite(text[starter], c) : 0;
    if (joined != 0) {
      text[starter] = joined;
      // lastClass stays unchanged because the joined mark is dropped: the next one is compared
      // with the last character kept.
      continue;
    }
    if (cls == 0) starter = written;
    lastClass = cls;
    // `written` never passes `i`, so compacting in place overwrites no unread character.
    text[written++] = c;
  }
  text.resize(written);
}

}  // namespace

void normalizeNfkc(SecretCodePoints& text) {
  if (std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; })) return;
  SecretCodePoints decomposed;
  decomposed.reserve(text.size() * 2);
  for (char32_t c : text) appendDecomposition(c, decomposed);
  orderMarks(decomposed);
  compose(decomposed);
  // Until this swap the caller's text is untouched.
  text.swap(decomposed);
}

}  // namespace quorrin::pdf::security
