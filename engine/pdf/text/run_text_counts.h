#pragma once

// The character counts of a run of glyphs: where its content starts and
// ends among blank glyphs, which scripts it holds and whether it begins or
// ends with a dash or punctuation mark.

#include <cstdint>

namespace quorrin::pdf::text {

struct RunTextCounts {
  // Flag bits.
  static constexpr uint32_t kWideScript = 1;
  static constexpr uint32_t kHiragana = 2;
  static constexpr uint32_t kKatakana = 4;
  static constexpr uint32_t kBeginsWithPunctuation = 8;
  static constexpr uint32_t kEndsWithPunctuation = 16;

  // Glyphs: blank ones before the content, the content (with the blank
  // ones inside it), blank ones after it so far.
  uint32_t leading = 0;
  uint32_t content = 0;
  uint32_t pendingBlank = 0;
  uint32_t nonBlank = 0;
  uint32_t fullStops = 0;
  // Code points of the content (0: none).
  uint32_t first = 0;
  uint32_t previousLast = 0;
  uint32_t last = 0;
  uint32_t flags = 0;

  // Counts one glyph showing the code points [first, end) (at least one).
  void addGlyph(const uint32_t* first, const uint32_t* end);
};

// Blank: the controls, U+0020 and the space separators.
[[nodiscard]] bool isBlankChar(uint32_t codePoint);

// Whether `first` and `last` are a pair of opening and closing quotation
// marks (« », “ ”, 「 」...).
[[nodiscard]] bool isQuotePair(uint32_t first, uint32_t last);

// The opening quotation marks that flag a line as opened by a quotation.
[[nodiscard]] bool isOpeningQuote(uint32_t codePoint);

}  // namespace quorrin::pdf::text
