/*
 * Converts the numeric part of page labels from numbers to text and back. formatNumeral() picks
 * the converter by style character, while the two parsers are called directly. Roman and letter
 * forms are built and read in lower case only; the upper-case styles raise the finished text.
 */
#include "pdf/document/page_label_numerals.h"

#include <array>
#include <cctype>

namespace quorrin::pdf {

namespace {

struct RomanStep {
  int32_t value;
  const char* letters;
};
// Must stay in descending order with the subtractive pairs in between, because formatting takes
// the largest step that fits: 94 becomes "xc", then "iv".
constexpr std::array<RomanStep, 13> kRomanSteps{{{1000, "m"},
                                                 {900, "cm"},
                                                 {500, "d"},
                                                 {400, "cd"},
                                                 {100, "c"},
                                                 {90, "xc"},
                                                 {50, "l"},
                                                 {40, "xl"},
                                                 {10, "x"},
                                                 {9, "ix"},
                                                 {5, "v"},
                                                 {4, "iv"},
                                                 {1, "i"}}};

int32_t romanLetterValue(char letter) {
  switch (letter) {
    case 'm': return 1000;
    case 'd': return 500;
    case 'c': return 100;
    case 'l': return 50;
    case 'x': return 10;
    case 'v': return 5;
    case 'i': return 1;
    default: return -1;
  }
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string formatRomanNumeral(int32_t value) {
  if (value < 0 || value > kMaxRomanNumber) return "?";
  std::string out;
  for (const RomanStep& step : kRomanSteps) {
    for (; value >= step.value; value -= step.value) out += step.letters;
  }
  return out;
}

std::string formatLetterLabel(int32_t value) {
  if (value < 1) return std::string();
  if (value > kMaxLetterNumber) return "?";
  // For 28 this gives 27 / 26 + 1 = 2 letters, and 27 % 26 = 1 selects "b", hence "bb".
  const auto repeat = static_cast<size_t>((value - 1) / 26 + 1);
  return std::string(repeat, static_cast<char>('a' + (value - 1) % 26));
}

std::string formatNumeral(char style, int32_t value) {
  switch (static_cast<NumeralStyle>(style)) {
    case NumeralStyle::kNone: return std::string();
    case NumeralStyle::kDecimal: return std::to_string(value);
    case NumeralStyle::kLowerRoman: return formatRomanNumeral(value);
    case NumeralStyle::kUpperRoman: return upper(formatRomanNumeral(value));
    case NumeralStyle::kLowerLetters: return formatLetterLabel(value);
    case NumeralStyle::kUpperLetters: return upper(formatLetterLabel(value));
  }
  // Reached by a style character that matches no enumerator.
  return "?";
}

int32_t parseLowerRomanNumeral(std::string_view text) {
  if (text.size() > kMaxNumeralLetters) return -1;
  int32_t sum = 0;
  // No letter is worth more than 1000, so the first one never triggers the subtraction.
  int32_t previous = 1000;
  for (char letter : text) {
    const int32_t value = romanLetterValue(letter);
    if (value < 0) return -1;
    sum += value;
    // The smaller letter was already added, so it is taken off twice: "xiv" runs 10, 11, 16, then
    // 14.
    if (previous < value) sum -= 2 * previous;
    previous = value;
  }
  return sum;
}

int32_t parseLetterLabel(std::string_view text) {
  if (text.empty() || text.size() > kMaxNumeralLetters || text[0] < 'a' || text[0] > 'z') return -1;
  for (char c : text) {
    if (c != text[0]) return -1;
  }
  // Each extra repetition adds 26, so "bb" is 26 + 2 = 28; the length limit keeps the result at
  // 390 or less.
  return static_cast<int32_t>((text.size() - 1) * 26) + (text[0] - 'a' + 1);
}

}  // namespace quorrin::pdf
