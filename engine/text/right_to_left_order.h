#pragma once

#include <cstdint>

// The visual order of a composed line that holds Hebrew or Arabic text. This
// is the engine's own character-based ordering, not UAX #9: characters class
// as right-to-left, left-to-right, digit or neutral by code point, neutrals
// take a direction from their neighbours, and a line with a right-to-left
// letter is laid out right to left, only its right-to-left stretches
// reversed. Whether a paragraph has shown a right-to-left letter is kept in
// its run (TextRun::seenRightToLeft), never across paragraphs.
namespace mtext::cts {

class TextRun;

// Classifies the items of the line [start, end), mirrors neutrals that read
// right to left, and writes order[v] (the item, relative to start, shown at
// visual position v from the left), marks[t] (non-zero for a right-to-left
// combining mark) and dir[t] (1 right to left) for the end - start items.
// The caller owns the three arrays. Returns 1 when the line is laid out
// right to left.
int32_t orderRightToLeftLine(TextRun* run, int32_t start, int32_t end, int32_t* order,
                             uint8_t* marks, uint8_t* dir);

// Every item of [from, to) takes its bidirectional level as its line level,
// the items of nested runs too.
void copyLineLevels(TextRun* run, int32_t from, int32_t to);
// Line levels of the line [start, end): of [start, baseFrom) from the
// bidirectional levels, of the rest the paragraph level.
void prepareLineLevels(TextRun* run, int32_t start, int32_t baseFrom, int32_t end);
// Where the pen starts the line whose items at the paragraph level are
// [baseFrom, end): 0 in a left-to-right paragraph; in a right-to-left one
// minus the advance of those items (space before and after included), so
// that the line ends at 0, its right edge.
float lineStartAdvance(TextRun* run, int32_t baseFrom, int32_t end);

}  // namespace mtext::cts
