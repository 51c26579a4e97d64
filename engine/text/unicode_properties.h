#pragma once

#include <cstdint>

// Character properties of Unicode 5.1.0, looked up in packed range tables
// compiled into the engine (unicode_tables.inc, generated). Every lookup is a
// bounded binary search over constant data: no allocation, safe from any thread.
// Code points outside 0 to 0x10FFFF find no table entry.
namespace mtext::cts {

// Line-break class (0 OP .. 25 JT in pair-table order, then 26 CB, 27 BK, 28 CR,
// 29 LF, 30 NL, 31 SP, 32 AI, 33 SA, 34 SG, 35 XX). Hangul syllables with a final
// consonant give 22 (H3), the others 21 (H2). U+00AD gives 19 (CM). 0 when no entry.
int32_t defaultLineBreakClass(int32_t cp);
// Word-break class (0 ExtendNumLet .. 12 Newline); 0 when no entry.
int32_t unicodeProperty4(int32_t cp);
// Grapheme class with the engine's conjunct classes: 12 spacing virama, 13 virama,
// 14 consonant a virama joins; Hangul syllables give 8 (LV) or 9 (LVT).
int32_t graphemeClusterClass(int32_t cp);
// The grapheme class as UAX #29 gives it: the conjunct classes fold back to
// SpacingMark, Extend and Other.
int32_t graphemeBreakProperty(int32_t cp);
// Script code: 1-77, or 126 for characters without a script of their own.
int32_t scriptCode(int32_t cp);
// General category code (upper three bits give the major class); 0 when no entry.
int32_t generalCategory(int32_t cp);
// The value of a decimal digit (category Nd), -1 for any other character.
int32_t decimalDigitValue(int32_t cp);
int32_t isNonSpacingMark(int32_t cp);
// Sentence-break class (0 ATerm .. 14 Other).
int32_t sentenceBreakProperty(int32_t cp);
// Bidirectional class in alphabetical order of the short names (0 AL .. 18 WS).
int32_t bidiClass(int32_t cp);
// 1 for East Asian Width W or F.
int32_t isWide(int32_t cp);
int32_t isWhiteSpace(int32_t cp);
// 1 for default-ignorable characters that are not variation selectors.
int32_t isDefaultIgnorable(int32_t cp);
int32_t isVariationSelector(int32_t cp);
// Arabic joining type: 0 U, 1 C, 2 T, 3 D, 5 R.
int32_t joiningType(int32_t cp);
// 1 when the character has a compatibility decomposition tagged compat or font.
int32_t isCompatibilityCharacter(int32_t cp);
// The bidirectional mirror of cp, or cp itself.
int32_t mirroredCharacter(int32_t cp);

// What the per-character passes of paragraph preparation read of one Latin-1
// character (U+0000 to U+00FF), the lookups above answer for it.
struct LatinCharacter {
  uint8_t lineBreakClass;  // defaultLineBreakClass
  uint8_t wordBreakClass;  // unicodeProperty4
  uint8_t graphemeClass;   // graphemeClusterClass
  uint8_t script;          // scriptCode
  uint8_t whiteSpace;      // isWhiteSpace
  uint8_t mirror;          // mirroredCharacter: the mirrors of Latin-1 are Latin-1
};
// The 256 entries, indexed by the code point; made once, on first use.
const LatinCharacter* latinCharacters();

// The lookups of the passes that walk every character: book text is mostly
// Latin-1, answered by one table read; other code points go to the lookups
// above. Take one per walk (fetching the table is a guarded static).
class CharacterLookup {
 public:
  CharacterLookup() : m_latin(latinCharacters()) {}
  int32_t lineBreakClass(int32_t cp) const {
    return isLatin(cp) ? m_latin[cp].lineBreakClass : defaultLineBreakClass(cp);
  }
  int32_t wordBreakClass(int32_t cp) const {
    return isLatin(cp) ? m_latin[cp].wordBreakClass : unicodeProperty4(cp);
  }
  int32_t graphemeClass(int32_t cp) const {
    return isLatin(cp) ? m_latin[cp].graphemeClass : graphemeClusterClass(cp);
  }
  int32_t script(int32_t cp) const { return isLatin(cp) ? m_latin[cp].script : scriptCode(cp); }
  int32_t whiteSpace(int32_t cp) const {
    return isLatin(cp) ? m_latin[cp].whiteSpace : isWhiteSpace(cp);
  }
  int32_t mirror(int32_t cp) const {
    return isLatin(cp) ? m_latin[cp].mirror : mirroredCharacter(cp);
  }

 private:
  static bool isLatin(int32_t cp) { return static_cast<uint32_t>(cp) < 256; }
  const LatinCharacter* m_latin;
};

// The whole entry of a packed range table (`end` entries and a sentinel) whose
// range holds cp, or 0. end128 and end256 are one past the entries holding
// code points 127 and 255: they bound the search windows of Latin text.
uint32_t findRangeEntry(const uint32_t* table, int32_t end128, int32_t end256, int32_t end,
                        int32_t cp);
// The entry e with (e & mask) == key in a table sorted by the signed value of
// e & mask, or fallback.
uint32_t findMaskedEntry(const uint32_t* table, int32_t count, uint32_t mask, uint32_t key,
                         uint32_t fallback);

// The precomposed character of the canonical sequence codes[0 .. n - 1]
// (Hangul syllables included), or -1.
int32_t composeSequence(const int32_t* codes, int32_t n);

}  // namespace mtext::cts
