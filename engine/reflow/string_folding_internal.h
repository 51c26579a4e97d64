#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/value.h"
#include "reflow/search_folding.h"

// The frame that the three string folds share: bounded UTF-8 decoding, the
// fold of each code point, re-encoding, and the two offset maps.
namespace unicode {
namespace detail {

using CodePointFold = FoldedCodePoints (*)(uint32_t codePoint);

// A range of code points that fold alike: kAlternating (capital and small
// letters alternate from a capital at first), kSpecial (the specials table
// holds the result) or a delta added to the code point.
struct FoldRange {
  uint32_t first;
  uint32_t last;
  int32_t delta;
};
constexpr int32_t kAlternating = 0x7FFFFFFF;
constexpr int32_t kSpecial = 0x7FFFFFFD;

struct SpecialFold {
  uint32_t codePoint;
  FoldedCodePoints result;
};

// Folds codePoint by a table of ranges sorted by first and its specials
// sorted by code point; unchanged outside every range.
[[nodiscard]] FoldedCodePoints foldByRanges(uint32_t codePoint, const FoldRange* ranges, size_t rangeCount,
                                            const SpecialFold* specials, size_t specialCount);

// What a fold does to ASCII, which the frame applies without decoding: the
// Latin and compatibility folds keep it (and a pure-ASCII string comes back
// as it is), the case fold lowers the capitals (and a string of ASCII
// without capitals comes back as it is).
enum class FastPath { kPureAscii, kAsciiWithoutCapitals };

// One fold, or several applied one after the other to each code point: the
// same bytes as the string folds run in turn, since every fold keeps a
// malformed sequence as it is and starts each result with a lead byte.
struct FoldChain {
  CodePointFold folds[3];
  size_t count;
  bool lowersCapitals;  // the chain holds the case fold
};

[[nodiscard]] uft::Value foldString(const uft::Value& text, CodePointFold fold, FastPath fastPath);
[[nodiscard]] int32_t foldOffset(const uft::Value& text, int32_t offset, CodePointFold fold);
[[nodiscard]] int32_t unfoldOffset(const uft::Value& text, int32_t offset, CodePointFold fold);

// The chain's folded bytes of text appended to *out, with `last` kept for
// this chain; and the chain's offset maps over the unfolded bytes.
void foldBytes(const char* bytes, size_t length, const FoldChain& chain, LastFold* last, std::string* out);
[[nodiscard]] int32_t foldOffset(const char* bytes, size_t length, int32_t offset, const FoldChain& chain);
[[nodiscard]] int32_t unfoldOffset(const char* bytes, size_t length, int32_t offset, const FoldChain& chain);

}  // namespace detail
}  // namespace unicode
