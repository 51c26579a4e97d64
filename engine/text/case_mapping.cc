/*
 * Maps a code point to its upper, title, lower or folded form through one packed table entry per
 * lookup. mapByKind answers from the entry alone when parity, place in a trio or a delta is
 * enough. Otherwise the entry leads to a packed record, and a reader turns that into a start index
 * and length in kCaseStrings. Full and simple mappings share this path and differ in the reader
 * they pick and in how they treat its length.
 */
#include "text/case_mapping.h"

#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

#include "text/case_tables.inc"

// The values index kFullReaders and kSimpleReaders, so the enum and both arrays must keep the same
// order.
enum Mapping { kUpper, kTitle, kLower, kFold };

// Two-bit lengths limit a string to 3 code points: upper at bits 26-27, title at 24-25, lower at
// 22-23, fold at 20-21. Bits 28-31 hold conditions, bits 16-19 the one-to-one flags, bits 0-15 the
// start index.
int32_t lengthAt(uint32_t record, int32_t shift) {
  return static_cast<int32_t>(record >> shift & 3);
}
int32_t base(uint32_t record) { return static_cast<int32_t>(record & 0xFFFF); }
int32_t bit(uint32_t record, int32_t n) { return static_cast<int32_t>(record >> n & 1); }
// Strings lie back to back from base() in the order upper, title, lower, fold. With base 100 and
// lengths 2, 2, 1 and 2 they start at 100, 102, 104 and 105, and the one-to-one units begin at
// 107.
int32_t stringsLength(uint32_t record) {
  return lengthAt(record, 26) + lengthAt(record, 24) + lengthAt(record, 22) + lengthAt(record, 20);
}

// The simple mapping reader's rule: a one-to-one unit stored after the strings
// when `flag` is set, else the full string when it is 0 or 1 long.
int32_t simpleFrom(bool flag, int32_t extraIndex, int32_t fullIndex, int32_t fullLength,
                   int32_t* index) {
  if (flag) {
    *index = extraIndex;
    return 1;
  }
  // *index is not written on this path, so a caller must check the length before using it.
  if (fullLength > 1) return 0;
  *index = fullIndex;
  return fullLength;
}

using Reader = int32_t (*)(uint32_t, int32_t*);
constexpr Reader kFullReaders[] = {specialCasingUpper, specialCasingTitle, specialCasingLower,
                                   specialCasingFold};
constexpr Reader kSimpleReaders[] = {specialCasingSimpleUpper, specialCasingSimpleTitle,
                                     specialCasingSimpleLower, specialCasingSimpleFold};

// The code point of a one-to-one kind (0 to 5), or -1 for a special record.
int32_t mapByKind(uint32_t entry, int32_t cp, Mapping mapping) {
  int32_t d = static_cast<int32_t>(entry >> 21 & 0xFF);
  bool toUpper = mapping == kUpper || mapping == kTitle;
  bool odd = (cp & 1) != 0;
  switch (entry >> 29) {
    case 0: return cp;
    // The even code point is the uppercase one: 0x100 and 0x101 both give 0x100 for upper and
    // title, 0x101 for lower and fold.
    case 1: return toUpper ? (odd ? cp - 1 : cp) : (odd ? cp : cp + 1);
    // Here the odd code point is the uppercase one, as with 0x139 and 0x13A.
    case 2: return toUpper ? (odd ? cp : cp - 1) : (odd ? cp + 1 : cp);
    case 3:
      // d is the place in an upper, title, lower trio: 0x1C5 with d = 1 gives 0x1C4, 0x1C5 and
      // 0x1C6.
      if (mapping == kUpper) return cp - d;
      if (mapping == kTitle) return cp + 1 - d;
      return cp + 2 - d;
    case 4: return toUpper ? cp - kCaseDeltas[d] : cp;
    case 5: return toUpper ? cp : cp + kCaseDeltas[d];
    default: return -1;
  }
}

uint32_t specialRecord(uint32_t entry, int32_t options) {
  uint32_t d = entry >> 21 & 0xFF;
  uint32_t record = kCaseSpecials[d];
  // One shared option bit is enough to select the alternative record, which must directly follow
  // the conditional one in kCaseSpecials.
  if ((static_cast<uint32_t>(options) & record >> 28) != 0) record = kCaseSpecials[d + 1];
  return record;
}

uint32_t caseEntry(int32_t cp) {
  return findRangeEntry(kCaseTable, kCaseEnd128, kCaseEnd256, kCaseEnd, cp);
}

int32_t mapFull(int32_t cp, int32_t options, Mapping mapping, int32_t* out) {
  uint32_t entry = caseEntry(cp);
  int32_t mapped = mapByKind(entry, cp, mapping);
  out[0] = mapped;
  if (mapped >= 0) return 1;
  int32_t index = 0;
  int32_t length = kFullReaders[mapping](specialRecord(entry, options), &index);
  // Replaces the -1 stored above, so an empty string still reports cp with a count of 1.
  out[0] = cp;
  if (length == 0) return 1;
  for (int32_t i = 0; i < length; ++i) out[i] = kCaseStrings[index + i];
  return length;
}

int32_t mapSimple(int32_t cp, int32_t options, Mapping mapping) {
  uint32_t entry = caseEntry(cp);
  int32_t mapped = mapByKind(entry, cp, mapping);
  if (mapped >= 0) return mapped;
  int32_t index = 0;
  int32_t length = kSimpleReaders[mapping](specialRecord(entry, options), &index);
  // Length 0 covers both an unchanged cp and a longer full string without a one-to-one form.
  return length == 1 ? kCaseStrings[index] : cp;
}

}  // namespace

int32_t specialCasingUpper(uint32_t record, int32_t* index) {
  *index = base(record);
  return lengthAt(record, 26);
}

int32_t specialCasingTitle(uint32_t record, int32_t* index) {
  // A zero title length means the uppercase string is used, not that cp stays as it is.
  if (lengthAt(record, 24) == 0) return specialCasingUpper(record, index);
  *index = base(record) + lengthAt(record, 26);
  return lengthAt(record, 24);
}

int32_t specialCasingLower(uint32_t record, int32_t* index) {
  *index = base(record) + lengthAt(record, 26) + lengthAt(record, 24);
  return lengthAt(record, 22);
}

int32_t specialCasingFold(uint32_t record, int32_t* index) {
  // A zero fold length borrows the lowercase string in the same way.
  if (lengthAt(record, 20) == 0) return specialCasingLower(record, index);
  *index = base(record) + lengthAt(record, 26) + lengthAt(record, 24) + lengthAt(record, 22);
  return lengthAt(record, 20);
}

int32_t specialCasingSimpleUpper(uint32_t record, int32_t* index) {
  int32_t fullIndex = 0;
  int32_t length = specialCasingUpper(record, &fullIndex);
  return simpleFrom(bit(record, 19) != 0, base(record) + stringsLength(record), fullIndex, length,
                    index);
}

int32_t specialCasingSimpleTitle(uint32_t record, int32_t* index) {
  int32_t fullIndex = 0;
  int32_t length = specialCasingTitle(record, &fullIndex);
  return simpleFrom(bit(record, 18) != 0,
                    base(record) + stringsLength(record) + bit(record, 19), fullIndex, length,
                    index);
}

int32_t specialCasingSimpleLower(uint32_t record, int32_t* index) {
  int32_t fullIndex = 0;
  int32_t length = specialCasingLower(record, &fullIndex);
  return simpleFrom(bit(record, 17) != 0,
                    base(record) + stringsLength(record) + bit(record, 19) + bit(record, 18),
                    fullIndex, length, index);
}

// One-to-one units are packed without gaps, so each set flag before this one moves it by one. If
// the strings end at 107, fold is at 110 with all four flags set, but at 108 with only bits 17 and
// 16.
int32_t specialCasingSimpleFold(uint32_t record, int32_t* index) {
  int32_t fullIndex = 0;
  int32_t length = specialCasingFold(record, &fullIndex);
  return simpleFrom(bit(record, 16) != 0,
                    base(record) + stringsLength(record) + bit(record, 19) + bit(record, 18) +
                        bit(record, 17),
                    fullIndex, length, index);
}

int32_t toUpperFull(int32_t cp, int32_t options, int32_t* out) { return mapFull(cp, options, kUpper, out); }
int32_t toTitleFull(int32_t cp, int32_t options, int32_t* out) { return mapFull(cp, options, kTitle, out); }
int32_t toLowerFull(int32_t cp, int32_t options, int32_t* out) { return mapFull(cp, options, kLower, out); }
int32_t foldCaseFull(int32_t cp, int32_t options, int32_t* out) { return mapFull(cp, options, kFold, out); }

int32_t toUpperSimple(int32_t cp, int32_t options) { return mapSimple(cp, options, kUpper); }
int32_t toTitleSimple(int32_t cp, int32_t options) { return mapSimple(cp, options, kTitle); }
int32_t toLowerSimple(int32_t cp, int32_t options) { return mapSimple(cp, options, kLower); }
int32_t foldCaseSimple(int32_t cp, int32_t options) { return mapSimple(cp, options, kFold); }

}  // namespace mtext::cts
