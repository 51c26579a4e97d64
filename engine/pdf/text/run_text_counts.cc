/*
 * Builds a run's counts one glyph at a time and classifies blanks and quotation marks. Blank
 * glyphs are held back until a later glyph shows whether they lie before, inside or after the
 * content.
 */
#include "pdf/text/run_text_counts.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "pdf/content/text_range_sink.h"

namespace quorrin::pdf::text {

namespace {

// Must stay in ascending order for the binary search. U+201B and U+201F open a quotation but have
// no entry in kQuotePairs.
constexpr std::array<uint32_t, 13> kOpeningQuotes = {0x00AB, 0x2018, 0x201B, 0x201C, 0x201F, 0x2039, 0x2E02,
                                                     0x2E04, 0x2E09, 0x2E0C, 0x2E1C, 0x2E20, 0x300C};

// Quotation marks that open and close a quoted sentence together.
struct QuotePair {
  uint32_t open;
  uint32_t close;
};
constexpr QuotePair kQuotePairs[] = {{0x00AB, 0x00BB}, {0x2018, 0x2019}, {0x201C, 0x201D}, {0x2039, 0x203A},
                                     {0x2E02, 0x2E03}, {0x2E04, 0x2E05}, {0x2E09, 0x2E0A}, {0x2E0C, 0x2E0D},
                                     {0x2E1C, 0x2E1D}, {0x2E20, 0x2E21}, {0x300C, 0x300D}};

bool contains(const uint32_t* first, const uint32_t* end, uint32_t c) { return std::binary_search(first, end, c); }

}  // namespace

bool isBlankChar(uint32_t c) { return c <= 32 || (c >= 127 && c <= 159) || isNonSpaceChar(c) == 0; }

void RunTextCounts::addGlyph(const uint32_t* firstPoint, const uint32_t* end) {
  bool blank = true;
  for (const uint32_t* p = firstPoint; p != end; ++p) {
    const uint32_t u = *p;
    if (!isBlankChar(u)) {
      // Counts code points, not glyphs: a glyph showing two visible letters adds 2 here but 1 to
      // content.
      ++nonBlank;
      blank = false;
    }
    if ((flags & kHiragana) == 0 && u >= 0x3040 && u <= 0x309F) flags |= kWideScript | kHiragana;
    if ((flags & kKatakana) == 0 && u >= 0x30A0 && u <= 0x30FF) flags |= kWideScript | kKatakana;
    if ((flags & kWideScript) == 0 && isNoSpaceChar(u)) flags |= kWideScript;
    if (u == 0x2E) ++fullStops;
  }
  if (blank) {
    ++pendingBlank;
    return;
  }
  if (content == 0) {
    leading = pendingBlank;
  } else {
    // Blanks between content glyphs become content. Blank, A, blank, B, blank ends with leading 1,
    // content 3 and pendingBlank 1.
    content += pendingBlank;
  }
  pendingBlank = 0;
  ++content;
  if (first == 0) {
    first = *firstPoint;
    if (isDashOrPunctuation(first)) flags |= kBeginsWithPunctuation;
  }
  // This is the last code point of the previous content glyph, not the one before `last` within
  // the same glyph.
  previousLast = last;
  last = end[-1];
  // Set afresh by each content glyph, so only the final one decides; blank glyphs after it leave
  // the flag alone.
  if (isDashOrPunctuation(last)) {
    flags |= kEndsWithPunctuation;
  } else {
    flags &= ~kEndsWithPunctuation;
  }
}

bool isQuotePair(uint32_t first, uint32_t last) {
  return std::any_of(std::begin(kQuotePairs), std::end(kQuotePairs),
                     [&](const QuotePair& q) { return q.open == first && q.close == last; });
}

bool isOpeningQuote(uint32_t c) { return contains(kOpeningQuotes.data(), kOpeningQuotes.data() + kOpeningQuotes.size(), c); }

}  // namespace quorrin::pdf::text
