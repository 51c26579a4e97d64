#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/value.h"

// The folds that make text comparable in search: case folding of the Latin
// letters, Latin letters with diacritics to plain ASCII letters, and a few
// typographic compatibility forms (ligatures, curly quotes, the soft
// hyphen). Each string fold has two offset maps, from a byte offset in the
// unfolded UTF-8 string to the folded one and back, so that a search that
// matched in folded text can report positions in the original text.
//
// Strings are decoded with bounds: a malformed or truncated UTF-8 sequence
// is copied unchanged (its bytes stand for themselves) and never read past
// the end of the string, so a fold and its offset maps always agree. Nothing
// raises; the tables are static.
namespace unicode {

namespace detail {
// The last character beyond ASCII that a fold folded, and its folded bytes:
// prose repeats its few such characters (accented letters, quotes, dashes),
// within a text and from text to text.
struct LastFold {
  uint32_t codePoint = 0;
  std::string folded;
};
}  // namespace detail

// Up to three code points; unused places (and a removed character) are 0.
struct FoldedCodePoints {
  uint32_t first = 0;
  uint32_t second = 0;
  uint32_t third = 0;
};

// The plain ASCII letter or letters of a Latin letter of U+00C0..U+024F and
// U+1E00..U+1EFF (U+00E9 is e, U+00C6 is A E); every other code point,
// and the letters without a base letter (U+00FE), come back unchanged.
[[nodiscard]] FoldedCodePoints foldLatinToAscii(uint32_t codePoint);
// The case folding of the Latin letters U+0041..U+1EFE (U+00DF is s s);
// other scripts come back unchanged.
[[nodiscard]] FoldedCodePoints foldCase(uint32_t codePoint);
// Ligatures to their letters, curly quotes to straight ones; the soft
// hyphen is removed (first 0).
[[nodiscard]] FoldedCodePoints foldCompat(uint32_t codePoint);

// String folds of UTF-8 string Values. Each answers the very same Value when
// nothing can change (pure ASCII; for the case fold, ASCII without capital
// letters), else a new string. A null or non-string Value comes back as it
// is.
[[nodiscard]] uft::Value foldLatinString(const uft::Value& text);
[[nodiscard]] uft::Value foldCaseString(const uft::Value& text);
[[nodiscard]] uft::Value foldCompatString(const uft::Value& text);

// Unfolded byte offset -> folded byte offset: the folded length of the code
// points that start before the offset.
[[nodiscard]] int32_t foldLatinOffset(const uft::Value& text, int32_t offset);
[[nodiscard]] int32_t foldCaseOffset(const uft::Value& text, int32_t offset);
[[nodiscard]] int32_t foldCompatOffset(const uft::Value& text, int32_t offset);
// Folded byte offset -> unfolded byte offset; an offset inside the folded
// result of one code point maps to the end of that code point. `text` is
// the unfolded string.
[[nodiscard]] int32_t unfoldLatinOffset(const uft::Value& text, int32_t offset);
[[nodiscard]] int32_t unfoldCaseOffset(const uft::Value& text, int32_t offset);
[[nodiscard]] int32_t unfoldCompatOffset(const uft::Value& text, int32_t offset);

// The folds of search in one pass over a text: case unless case is matched,
// then Latin letters to ASCII when accents fold, then the compatibility
// forms. The bytes are those of the string folds run one after the other,
// and the offset maps are theirs composed; no Value is made. It remembers
// the last character beyond ASCII it folded, for the next text too.
class SearchFold {
 public:
  SearchFold(bool foldCase, bool foldAccents) : m_foldCase(foldCase), m_foldAccents(foldAccents) {}

  // The folded bytes of text in *out, replacing what it held.
  void fold(const char* bytes, size_t length, std::string* out);
  // The folded bytes of text appended to what *out holds.
  void append(const char* bytes, size_t length, std::string* out);
  // Unfolded byte offset -> folded byte offset, and back (an offset inside
  // the folded result of one code point maps to the end of that code point).
  [[nodiscard]] int32_t foldedOffset(const char* bytes, size_t length, int32_t offset) const;
  [[nodiscard]] int32_t unfoldedOffset(const char* bytes, size_t length, int32_t offset) const;

 private:
  bool m_foldCase;
  bool m_foldAccents;
  detail::LastFold m_last;
};

}  // namespace unicode
