#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace layout {

class ProblemReporter;

// Explicit positions of the characters of SVG text: two lists (x and y),
// one entry per UTF-16 code unit of the text; either may be shorter.
struct CharacterPositions {
  uft::Value x;  // Vector, or null
  uft::Value y;  // Vector, or null
};

// One text node after its white space was collapsed or kept by the node's
// white-space value, cut into segments: a forced line break in kept text,
// or the next explicitly positioned SVG character, ends a segment. Whether
// the text seen last ended in collapsible white space is carried in the
// inline processor's pendingSpace byte, so spaces collapse across element
// boundaries. White space is every byte up to 0x20; every other byte,
// including those of multi-byte UTF-8 sequences, is content.
class CollapsedText {
 public:
  enum SegmentKind : int32_t { kPlain = 0, kAfterLineFeed = 1, kPositioned = 2 };

  // text: UTF-8 (other values through their string form); whiteSpace null
  // means "normal"; positions null when the text is not positioned. An
  // unknown white-space value is reported and processed as "normal".
  // Reading stops once more than characterBudget characters are written
  // (give the room a paragraph still has: what passes it is not shown), so
  // `characters` may pass the budget by a few hundred.
  CollapsedText(const uft::Value& text, uint8_t* pendingSpace, const uft::Value& whiteSpace,
                CharacterPositions* positions, ProblemReporter* reporter,
                int64_t characterBudget = INT64_MAX);
  CollapsedText(const CollapsedText&) = delete;
  CollapsedText& operator=(const CollapsedText&) = delete;

  // Moves to the segment after the current one, skipping the line feed that
  // ended it (the new segment's kind is then kAfterLineFeed, and it may be
  // empty); false, leaving the current one, when nothing follows it.
  bool nextSegment();

  uft::Value text;  // StringBuffer of the processed text
  int32_t segmentStart = 0;
  int32_t segmentEnd = 0;
  int32_t length = 0;
  int64_t characters = 0;  // code points in the processed text
  uint8_t* pendingSpace;
  uft::AtomIndex whiteSpace;  // the value given, also when it was unknown
  int32_t segmentKind = kPlain;
  bool allWhite = true;  // nothing counting as content was written
  // Byte counts of the node's text: [removed before the first kept byte,
  // kept, removed, kept, ...]; empty when nothing was removed.
  uft::Value offsetMap;
  CharacterPositions* positions;
  int32_t positionIndex = 0;  // the next unused position
  int32_t positionCount = 0;  // UTF-16 units of the current positioned segment

 private:
  // Takes the segment that starts at from with kind.
  void takeSegment(int32_t from, int32_t kind);
};

}  // namespace layout
