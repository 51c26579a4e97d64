// The Arabic engine (joining forms for the positional features) and the
// Thai and Lao engine (SARA AM decomposed; without GSUB, the private-use
// alternates of tone marks, above vowels and descender consonants).
#include <array>

#include "fontscaler/font.h"
#include "text/script_engines.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

constexpr int32_t kArabicScript = 1;

// Joining types and Arabic shaping classes.
constexpr int32_t kJoinCausing = 1;
constexpr int32_t kTransparent = 2;
constexpr int32_t kDualJoining = 3;
constexpr int32_t kLeftJoining = 4;
constexpr int32_t kRightJoining = 5;
// analyzeArabic stores these values as item shaping classes and shapingClassIs compares them
// later. No positional feature record asks for kTransparentForm, so a mark never satisfies the
// condition of init, medi, fina or isol.
enum ArabicForm : int32_t { kIsolated, kInitial, kMedial, kFinal, kTransparentForm };

int32_t shapingClassIs(const TextRun* run, const int32_t* positions, int32_t count,
                       int32_t value) {
  return everyPosition(positions, count,
                       [&](int32_t i) { return TextRun::itemShapingClass(run, i) == value; });
}

constexpr uint32_t tag(const char (&s)[5]) { return makeTag(s[0], s[1], s[2], s[3]); }

// Tags and records are parallel arrays: entry n of one belongs to entry n of the other. Their
// length is repeated as 7 in arabicGsubFeatures and in shapeArabic, so a new feature changes all
// four places.
const uint32_t kArabicGsubTags[] = {tag("init"), tag("medi"), tag("fina"), tag("isol"),
                                    tag("calt"), tag("cswh"), tag("mset")};
const FeatureRecord kArabicGsubRecords[] = {
    {shapingClassIs, kInitial}, {shapingClassIs, kMedial}, {shapingClassIs, kFinal},
    {shapingClassIs, kIsolated}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}};
const uint32_t kArabicGposTags[] = {tag("curs")};
const FeatureRecord kArabicGposRecords[] = {{nullptr, 0}};

// Backward means toward the preceding character in text order, which stands to the right in
// Arabic; hence kRightJoining is here and kLeftJoining in joinsForward.
bool joinsBackward(int32_t type) {
  return type == kJoinCausing || type == kDualJoining || type == kRightJoining;
}
bool joinsForward(int32_t type) {
  return type == kJoinCausing || type == kDualJoining || type == kLeftJoining;
}

// Thai character types by the low byte of U+0E00-U+0E4F.
enum ThaiType : uint8_t { kOther, kConsonant, kAscender, kDescender, kRemovable, kAbove, kBelow,
                          kTone };
// The consonant range is filled first and the later loops overwrite some of its entries, so their
// order matters. Entries that no loop sets, such as 0x30 and 0x32, stay kOther.
constexpr std::array<uint8_t, 0x50> kThaiTypes = [] {
  std::array<uint8_t, 0x50> t{};
  for (int c = 0x01; c <= 0x2E; ++c) t[size_t(c)] = kConsonant;
  for (int c : {0x1B, 0x1D, 0x1F, 0x2C}) t[size_t(c)] = kAscender;
  for (int c : {0x0E, 0x0F, 0x24, 0x26}) t[size_t(c)] = kDescender;
  for (int c : {0x0D, 0x10}) t[size_t(c)] = kRemovable;
  for (int c : {0x31, 0x34, 0x35, 0x36, 0x37, 0x47, 0x4D}) t[size_t(c)] = kAbove;
  for (int c : {0x38, 0x39, 0x3A}) t[size_t(c)] = kBelow;
  for (int c : {0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4E}) t[size_t(c)] = kTone;
  return t;
}();

// The alternates: T0 plain, T1 after an ascender with an above vowel, T2
// after an ascender without one; 0 where a character has none.
struct ThaiAlternates {
  // Low byte of the character code, the same value that analyzeThai stores as the item's shaping
  // class.
  uint8_t low;
  uint16_t t0;
  uint16_t t1;
  uint16_t t2;
};
constexpr ThaiAlternates kThaiAlternates[] = {
    {0x0D, 0xF70F, 0, 0},           {0x10, 0xF700, 0, 0},           {0x31, 0, 0xF710, 0},
    {0x34, 0, 0xF701, 0},           {0x35, 0, 0xF702, 0},           {0x36, 0, 0xF703, 0},
    {0x37, 0, 0xF704, 0},           {0x47, 0, 0xF712, 0},           {0x4D, 0, 0xF711, 0},
    {0x38, 0xF718, 0, 0},           {0x39, 0xF719, 0, 0},           {0x3A, 0xF71A, 0, 0},
    {0x48, 0xF70A, 0xF713, 0xF705}, {0x49, 0xF70B, 0xF714, 0xF706}, {0x4A, 0xF70C, 0xF715, 0xF707},
    {0x4B, 0xF70D, 0xF716, 0xF708}, {0x4C, 0xF70E, 0xF717, 0xF709}, {0x4E, 0x0E4E, 0x0E4E, 0x0E4E},
};

bool isThaiOrLaoToneMark(int32_t c) {
  return (c >= 0x0E48 && c <= 0x0E4B) || (c >= 0x0EC8 && c <= 0x0ECB);
}

// Item i takes the glyph of its alternate `which` (0 to 2). A font without
// that private-use glyph keeps the item's own glyph.
void useAlternate(const Font* font, TextRun* run, int32_t i, int32_t which) {
  // The character comes from the shaping class because the item's code holds a glyph, which
  // setItemCode below replaces.
  int32_t low = TextRun::itemShapingClass(run, i);
  for (const ThaiAlternates& a : kThaiAlternates) {
    if (a.low != low) continue;
    uint16_t c = which == 0 ? a.t0 : which == 1 ? a.t1 : a.t2;
    if (c == 0) return;
    int32_t status = 0;
    uint32_t glyph = font->glyphForChar(&status, c);
    if (status != 0) TextRun::setError(run, status);
    if (glyph != 0) TextRun::setItemCode(run, i, int32_t(glyph));
    return;
  }
}

ThaiType thaiType(const TextRun* run, int32_t i) {
  // The modulo keeps the index inside the table for any class. Lao and non-character items have
  // class 0 and read as kOther.
  return ThaiType(kThaiTypes[size_t(TextRun::itemShapingClass(run, i)) % kThaiTypes.size()]);
}

// Walks the items once, keeping the type of the latest base in state and whether an above vowel
// has followed it. For 0x1B, 0x31, 0x48 the base is an ascender, so 0x31 takes 0xF710 and the tone
// mark 0xF713; without 0x31 the tone mark takes 0xF705.
void substituteThaiAlternates(const Font* font, TextRun* run, int32_t start, int32_t end) {
  ThaiType state = kOther;
  bool above = false;
  int32_t consonant = -1;
  for (int32_t i = start; i < end; ++i) {
    ThaiType type = thaiType(run, i);
    // Relies on the enum order: kOther to kRemovable are bases and start a new cluster, the later
    // values are marks.
    if (type <= kRemovable) {
      state = type;
      above = false;
      consonant = i;
    } else if (type == kAbove) {
      if (state == kAscender) useAlternate(font, run, i, 1);
      above = true;
    } else if (type == kBelow) {
      if (state == kRemovable && consonant >= 0) {
        // Here the consonant changes and not the vowel: 0x0D followed by 0x38 becomes 0xF70F.
        // Setting the state to kConsonant keeps a second below vowel from replacing it again.
        useAlternate(font, run, consonant, 0);
        state = kConsonant;
      } else if (state == kDescender) {
        useAlternate(font, run, i, 0);
      }
    } else if (state == kAscender) {
      useAlternate(font, run, i, above ? 1 : 2);
    } else if (!above) {
      // A tone mark over a base that is no ascender takes its T0 form only when no above vowel
      // lies between; otherwise it keeps its own glyph.
      useAlternate(font, run, i, 0);
    }
  }
}

}  // namespace

int32_t arabicGsubFeatures(const uint32_t settings[2], uint32_t* tags, FeatureRecord* records) {
  copyFeatureList(settings, tags, records, kArabicGsubTags, kArabicGsubRecords, 7);
  return 7;
}

int32_t arabicGposFeatures(const uint32_t settings[2], uint32_t* tags, FeatureRecord* records) {
  copyFeatureList(settings, tags, records, kArabicGposTags, kArabicGposRecords, 1);
  return 1;
}

// A letter's form depends on the next one, so each is written one step late, when the next
// non-transparent item is known. Types dual, dual, right give kInitial, kMedial, kFinal.
int32_t analyzeArabic(TextRun* run, int32_t start, int32_t end) {
  int32_t previousType = 0;
  int32_t previous = -1;
  bool previousJoined = false;
  // Runs one step past the last item: at end the type is 0, which joins nothing and so settles the
  // last letter's form. No item is read there.
  for (int32_t i = start; i <= end; ++i) {
    int32_t type = i < end && TextRun::itemKind(run, i) == 0
                       ? joiningType(TextRun::itemCode(run, i))
                       : 0;
    if (type == kTransparent) {
      TextRun::setItemShapingClass(run, i, kTransparentForm);
      // Leaves the previous letter's state untouched, so letters join across the marks between
      // them.
      continue;
    }
    bool joins = joinsBackward(type) && joinsForward(previousType);
    if (previous >= 0) {
      int32_t form = joins ? (previousJoined ? kMedial : kInitial)
                           : (previousJoined ? kFinal : kIsolated);
      TextRun::setItemShapingClass(run, previous, form);
    }
    previousType = type;
    previous = i;
    previousJoined = joins;
  }
  markNonSpacingMarks(run, start, end);
  return prepareCharacters(run, start, end, 0, 0);
}

int32_t shapeArabic(TextRun* run, int32_t start, int32_t end, int32_t resolution) {
  return shapeWithFeatures(run, start, end, resolution, scriptTag(kArabicScript),
                           arabicGsubFeatures, 7, arabicGposFeatures, 1);
}

// Splits SARA AM first and assigns classes afterwards, so that the new items get classes too and
// the tone marks are classed in their final order.
int32_t analyzeThai(TextRun* run, int32_t start, int32_t end) {
  for (int32_t i = start; i < end && TextRun::errorCode(run) == 0; ++i) {
    int32_t c = TextRun::itemCode(run, i);
    if (TextRun::itemKind(run, i) != 0 || (c != 0x0E33 && c != 0x0EB3)) continue;
    const int32_t lao = c == 0x0EB3 ? 0x80 : 0;
    const int32_t parts[] = {0x0E4D + lao, 0x0E32 + lao};
    TextRun::replaceItemWithCodes(run, i, parts, 2);
    if (TextRun::errorCode(run) != 0) break;
    // One item became two, so the range grows by one; the loops below and prepareCharacters depend
    // on the new end.
    ++end;
    int32_t j = i;
    while (j > start && TextRun::itemKind(run, j - 1) == 0 &&
           isThaiOrLaoToneMark(TextRun::itemCode(run, j - 1))) {
      --j;
    }
    // The first part goes before the tone marks typed ahead of it: 0E19 0E49 0E33 becomes 0E19
    // 0E4D 0E49 0E32. substituteThaiAlternates then meets the above sign before the tone mark.
    if (j < i) TextRun::moveItems(run, i, i + 1, j);
    // Steps over the second part, which needs no further look.
    ++i;
  }
  for (int32_t i = start; i < end; ++i) {
    int32_t c = TextRun::itemCode(run, i);
    bool thai = TextRun::itemKind(run, i) == 0 && c >= 0x0E01 && c <= 0x0E4F;
    TextRun::setItemShapingClass(run, i, thai ? c & 0xFF : 0);
  }
  return prepareCharacters(run, start, end, 4, 0);
}

int32_t shapeThai(TextRun* run, int32_t start, int32_t end, int32_t resolution) {
  const Font* font = static_cast<const Font*>(TextRun::itemFont(run, start));
  // The alternates serve only fonts without GSUB; either way shapeDefault does the rest, after any
  // glyphs have been replaced.
  if (font != nullptr && start < end && !font->hasGSUB()) {
    substituteThaiAlternates(font, run, start, end);
  }
  return shapeDefault(run, start, end, resolution);
}

}  // namespace mtext::cts
