#pragma once

#include <cstdint>

#include "pdf/content/content_tree.h"
#include "raster/arena.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::pdf::text {

// The location following a character's: the next index at the same place
// when the location is already a character's second side, else its second
// side.
[[nodiscard]] ContentLocation nextLocation(const ContentLocation& location);

// 0 for the Unicode space separators other than U+0020, else 1.
[[nodiscard]] int isNonSpaceChar(uint32_t codePoint);
// U+002D and the dash punctuation above U+0589 (not U+2014).
[[nodiscard]] bool isDashChar(uint32_t codePoint);
// Bullets and list marks: U+2022, U+2023, U+2219, the enclosed
// alphanumerics and the small squares, triangles, circles and diamonds
// of the geometric shapes.
[[nodiscard]] bool isBulletChar(uint32_t codePoint);
// Scripts written without spaces between words (CJK, Hangul, full-width).
[[nodiscard]] bool isNoSpaceChar(uint32_t codePoint);
// A dash (isDashChar) or a punctuation mark of the scripts' punctuation
// ranges.
[[nodiscard]] bool isDashOrPunctuation(uint32_t codePoint);

// One collected character.
struct CharRecord {
  ContentLocation location;
  int32_t codePoint;
};

// Collects characters with their locations and counts those before a target
// location. The records live in `heap`.
class CharCollector {
 public:
  explicit CharCollector(TransientHeap& heap) : m_records(heap, 64) {}

  // Appends a record and counts it unless the target was reached. Raises the
  // heap's errors.
  void add(int32_t codePoint, const ContentLocation& location);
  // Counting stops at `target` (an equal location).
  void setTarget(const ContentLocation& target, bool keepFound) {
    m_target = target;
    m_targetOn = true;
    m_keepFound = keepFound;
  }

  [[nodiscard]] const imaging::ChunkedList<CharRecord>& records() const { return m_records; }
  [[nodiscard]] int32_t count() const { return m_count; }
  [[nodiscard]] bool done() const { return m_done; }
  [[nodiscard]] bool found() const { return m_found; }

 private:
  imaging::ChunkedList<CharRecord> m_records;
  ContentLocation m_target{};
  bool m_done = false;
  bool m_targetOn = false;
  bool m_keepFound = false;
  bool m_found = false;
  int32_t m_count = 0;
};

// Collects the characters of a location range as plain text: control
// characters dropped, a space between words the page separates only by
// position, and a dash at a line end held back and dropped when the next line
// continues the word.
class TextRangeSink {
 public:
  TextRangeSink(const TextStructure& page, const ContentLocation& start, const ContentLocation& end,
                CharCollector& collector)
      : m_page(&page), m_start(start), m_end(end), m_collector(&collector) {}

  // Offers one character; `lineEnd` when it ends its line.
  void addChar(const ContentLocation& location, int32_t codePoint, bool lineEnd);
  // The next character starts a word when `location` is one of the page's
  // line starts. Returns 1.
  int markBreak(const ContentLocation& location);

 private:
  void emit(int32_t codePoint, const ContentLocation& location);

  const TextStructure* m_page;
  ContentLocation m_start;
  ContentLocation m_end;
  CharCollector* m_collector;
  int32_t m_previous = 0;
  ContentLocation m_saved{};
  bool m_pending = false;
  bool m_break = false;
};

}  // namespace quorrin::pdf::text
