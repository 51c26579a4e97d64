#pragma once

// A page's characters in reading order (its lines one after the other),
// the positions between them, and the content locations that name those
// positions outside the page text.

#include <cstdint>
#include <vector>

#include "pdf/content/content_location.h"
#include "pdf/text/page_lines.h"

namespace quorrin::pdf::text {

// A position in a document's text: the page and the ordinal of the
// character it stands before (the page's character count at its end;
// kPageEnd stands for that end without knowing the count).
struct TextPosition {
  static constexpr uint32_t kPageEnd = UINT32_MAX;
  int32_t page = 0;
  uint32_t ordinal = 0;

  friend bool operator<(const TextPosition& a, const TextPosition& b) {
    return a.page != b.page ? a.page < b.page : a.ordinal < b.ordinal;
  }
  friend bool operator==(const TextPosition& a, const TextPosition& b) {
    return a.page == b.page && a.ordinal == b.ordinal;
  }
  friend bool operator<=(const TextPosition& a, const TextPosition& b) { return !(b < a); }
};

// The key list of `lines` (see PageLines::keys): every character's
// location with its ordinal, sorted by compareContentLocations and then by
// ordinal, each entry with the least ordinal from it to the end.
[[nodiscard]] std::vector<LocationKey> sortedLocationKeys(const std::vector<TextLine>& lines);

class PageCharacters {
 public:
  // `lines` must outlive this. Lines without a key list (not made by the
  // page-text builder) get one of their own here.
  explicit PageCharacters(const PageLines& lines);
  // A copy would search the key list of the original.
  PageCharacters(const PageCharacters&) = delete;
  PageCharacters& operator=(const PageCharacters&) = delete;

  [[nodiscard]] uint32_t size() const { return m_size; }
  [[nodiscard]] const PageLines& lines() const { return m_lines; }
  [[nodiscard]] const PageChar& at(uint32_t ordinal) const;
  [[nodiscard]] const TextLine& lineOf(uint32_t ordinal) const { return m_lines.lines[lineIndex(ordinal)]; }
  [[nodiscard]] uint32_t lineIndex(uint32_t ordinal) const;
  // The ordinal of a line's first character.
  [[nodiscard]] uint32_t lineStart(uint32_t line) const { return m_lineStarts[line]; }
  [[nodiscard]] bool startsLine(uint32_t ordinal) const;
  [[nodiscard]] bool endsLine(uint32_t ordinal) const;

  // The location of the position before character `ordinal`: its own
  // location; the content end at the end of the page.
  [[nodiscard]] ContentLocation location(uint32_t ordinal) const;
  // The location of the position after the characters before `ordinal`:
  // the last one's location with its after byte set (the page start for
  // 0).
  [[nodiscard]] ContentLocation endLocation(uint32_t ordinal) const;
  // The position a location names: the character with the location's
  // place (after it when the after byte is set); for a location that
  // names no character of the page, the first character at or after it in
  // content order (the page's end when none is). A binary search of the
  // key list.
  [[nodiscard]] uint32_t ordinalOf(const ContentLocation& location) const;

 private:
  const PageLines& m_lines;
  std::vector<uint32_t> m_lineStarts;
  // The key list of lines made elsewhere than by the page-text builder.
  std::vector<LocationKey> m_ownKeys;
  const std::vector<LocationKey>* m_keys;
  uint32_t m_size = 0;
};

}  // namespace quorrin::pdf::text
