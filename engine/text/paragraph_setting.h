#pragma once

#include <cstdint>

// Two operations over whole ranges of a run, on line measurement and line
// composition: the minimum content width, and the setting of every line of
// a paragraph into the slots of a line list.
namespace mtext::cts {

class TextRun;
class LineList;
struct LineBreaker;
struct DecimalTest;
struct Hyphenator;

// The width below which [start, end) cannot be set without breaking inside
// an unbreakable segment: the largest minimum length (all glue shrunk) of
// the segments between break opportunities; trailing white space of a
// segment does not count. Earlier hyphenations in the range are put back
// first. 0 for an empty range or after an allocation failure, which is
// stored in the run.
float minContentWidth(TextRun* run, int32_t start, int32_t end, LineBreaker* breaker);

// Sets the lines of [start, end) into the list's slots, one slot a line
// (a repeated slot is split), writing back each line's lengths, tab flag
// and item range. Stops when the slots run out, the range is set, or an
// error occurs (the list's error is copied into the run). Returns where
// setting stopped: the start of the first line not set.
int32_t composeParagraph(TextRun* run, int32_t start, int32_t end, LineList* list,
                         int32_t hyphenationMode, LineBreaker* breaker, DecimalTest* decimalTest,
                         Hyphenator* hyphenator);

}  // namespace mtext::cts
