#pragma once

// The character classes that split a page's text into words: for whole-word
// search and word hit tests, and for the units of the content iterator.

#include <cstdint>

namespace quorrin::pdf::text {

// 0 for the characters words are made of (the apostrophe, letters, digits
// and marks of the Basic Multilingual Plane), 1 for every other one.
[[nodiscard]] int isNonWordChar(uint32_t codePoint);

// The classes of the iterator's units and of the word capture: white
// space (U+0020, U+0009..U+000D), the punctuation that ends a unit
// ("!,.:;?", U+00A1, U+00BF), the digits 0-9 and the letters (ASCII and
// Latin-1 letters, Greek, Cyrillic and Latin Extended Additional; not
// Latin Extended-A or -B).
[[nodiscard]] bool isUnitWhiteSpace(uint32_t codePoint);
[[nodiscard]] bool isUnitPunctuation(uint32_t codePoint);
[[nodiscard]] bool isUnitDigit(uint32_t codePoint);
[[nodiscard]] bool isUnitLetter(uint32_t codePoint);

// Letters of the scripts written right to left: Hebrew, Arabic, Syriac,
// Thaana, N'Ko, Samaritan, Mandaic and their presentation forms, and those
// of the supplementary planes (U+10800..U+10FFF, U+1E800..U+1EFFF).
[[nodiscard]] bool isRightToLeftChar(uint32_t codePoint);

// The combining mark that an accent stands for: a spacing accent (grave,
// acute, circumflex, tilde, macron, breve, dot, dieresis, ring, double
// acute, cedilla, ogonek, caron) gives its combining form, a combining
// mark itself; any other character 0.
[[nodiscard]] uint32_t combiningAccentOf(uint32_t codePoint);

// Whether a line of reflowed text may start with the character (it is no
// closing mark: "!", ")", "、", "。", small kana...) or end with it (it is no
// opening mark: "(", "“", "「"...).
[[nodiscard]] bool mayStartLine(uint32_t codePoint);
[[nodiscard]] bool mayEndLine(uint32_t codePoint);

}  // namespace quorrin::pdf::text
