#pragma once

#include <cstdint>

// Reporting the items of a composed, positioned line to a sink in visual
// order: spans of higher line level are reversed as rule L2 of UAX #9 asks,
// offsets are turned into the pen's orientation, nested runs are reported
// from their own origin, and the pen advances along the line.
namespace mtext::cts {

class Font;
class TextRun;

// An unshaped character met on the way, stored in the run (first error
// wins); the walk goes on.
constexpr int32_t kUnshapedItem = 0x091D2203;

struct VisualPen {
  float originX;
  float originY;
  int32_t quarterTurns;  // rotation of the line direction; other values than 0-3 place at (0, 0)
  float along;   // distance advanced along the line
  float across;  // offset across the line
};

// Two optional callbacks; a missing one skips the report but not the advance.
struct PlacedItemSink {
  // Items of kinds 1 to 3.
  void (*glyph)(PlacedItemSink* sink, const Font* font, int32_t glyph, float size,
                int32_t clientValue, void* clientPointer, float x, float y, int32_t quarterTurns);
  // Inline objects (kinds 5 and 6).
  void (*object)(PlacedItemSink* sink, int32_t code, int32_t clientValue, void* clientPointer,
                 float x, float y, int32_t quarterTurns);
};

// Reports the items from `from` towards `to` (exclusive, in the direction
// of step, +1 or -1) whose line levels are at least `level`, reversing
// every span of a higher level. Items below `level` are reported in place.
// The pen holds the advanced position afterwards.
void emitVisualRange(TextRun* run, int32_t from, int32_t to, int32_t level, int32_t step,
                     VisualPen* pen, PlacedItemSink* sink);

// Reports the line [start, end) without building a program: line levels of
// [start, baseFrom) come from the bidirectional levels, those of
// [baseFrom, end) are the paragraph level; a line of an odd paragraph level
// ends at x = 0.
void emitLine(TextRun* run, int32_t start, int32_t baseFrom, int32_t end, PlacedItemSink* sink);

}  // namespace mtext::cts
