#pragma once

#include <cstdint>

namespace quorrin::pdf::text {

// A position inside a page's content: which replayed operation, which glyph
// of its text run and which character of the glyph's text. Bookmarks,
// selections, search results and the content iterator keep these.
struct ContentLocation {
  int32_t context = 0;     // given by the creator of the replay
  uint32_t operation = 0;  // index of the replayed operation
  uint32_t glyph = 0;      // glyph index inside the operation's text run
  uint32_t character = 0;  // character index inside the glyph's text
  uint8_t part = 0;        // sub-position inside the character
  uint8_t after = 0;       // 0 the position before the element, 1 after it
  uint8_t extra = 0;       // carried along, never compared
};

// The operation, glyph and character of the end of a content.
inline constexpr uint32_t kEndOfContent = 0xFFFFFFFF;

// The end of the content of `context`.
[[nodiscard]] constexpr ContentLocation contentEnd(int32_t context) {
  return ContentLocation{context, kEndOfContent, kEndOfContent, kEndOfContent, 0, 1, 0};
}
[[nodiscard]] constexpr bool isContentEnd(const ContentLocation& location) {
  return location.operation == kEndOfContent && location.glyph == kEndOfContent &&
         location.character == kEndOfContent;
}

// -1, 0 or 1 as `a` lies before, at or after `b`: context (signed), then
// operation, glyph, character and part (unsigned), field by field; of two
// locations equal in these, the one with after 0 comes first. `extra` takes
// no part. Search, iteration and bookmarks all order by this.
[[nodiscard]] constexpr int compareContentLocations(const ContentLocation& a, const ContentLocation& b) {
  auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  if (int c = order(a.context, b.context)) return c;
  if (int c = order(a.operation, b.operation)) return c;
  if (int c = order(a.glyph, b.glyph)) return c;
  if (int c = order(a.character, b.character)) return c;
  if (int c = order(a.part, b.part)) return c;
  return order(a.after != 0, b.after != 0);
}

}  // namespace quorrin::pdf::text
