#pragma once

#include <cstdint>

#include "text/glyph_program.h"

// Turning one composed, positioned line of a run into a glyph program: the
// items are walked in visual order, placed, grouped into clusters (the
// units of caret movement; a ligature is split into one cluster per
// character) and encoded against a mirror of the player's state, so that
// the program carries only what the player cannot derive.
namespace mtext::cts {

class TextRun;

// Allocation failures, stored in the run (first error wins).
constexpr int32_t kProgramRecordFailed = 0x059A2201;
constexpr int32_t kProgramOpsFailed = 0x01492201;
constexpr int32_t kProgramArgsFailed = 0x017A2201;
constexpr int32_t kProgramPositionFailed = 0x04082201;
constexpr int32_t kProgramDeferredFailed = 0x03072201;
constexpr int32_t kProgramCaretsFailed = 0x03482201;
constexpr int32_t kProgramOrderFailed = 0x02A52201;

// The program of the line [start, end) of the run, owned by the caller
// (GlyphProgram::destroy with the run's client). Items of [start, baseFrom)
// keep their bidirectional levels as line levels, those of [baseFrom, end)
// take the paragraph level; the visual order is the right-to-left line
// order's, and *reorderedOut (when given) receives 1 when it reversed the
// line. lineMetrics (eight words, or null) gives the program's header in its
// words 6 and 7. Returns null after kProgramRecordFailed or
// kProgramOrderFailed; any later allocation failure is stored in the run and
// the program returned ends after the last complete op.
GlyphProgram* buildLineProgram(TextRun* run, int32_t start, int32_t baseFrom, int32_t end,
                               const uint32_t* lineMetrics, int32_t* reorderedOut);

}  // namespace mtext::cts
