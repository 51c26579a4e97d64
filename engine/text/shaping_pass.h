#pragma once

#include <cstdint>

// The shaping pass: character items become positioned glyph items.
namespace mtext::cts {

class TextRun;
class FontFallbackMap;
class ShapedWordCache;

// The code recorded when the work arrays of a multi-character cluster
// cannot be allocated (that font is then passed over).
constexpr int32_t kShapingArraysFailed = 0x04D91F01;

// Shapes the items [start, end) of the run and its child runs: for every
// stretch of one script and bidirectional level the script engine's
// analysis, then every grapheme cluster mapped to glyphs of the item's font
// or of a fallback font (the item's map, else `fallbackMap`; a cluster no
// font covers gets .notdef), then the engine's shaping of each group of one
// font, size, locale, rotation and baseline, and the metrics converted from
// font units into layout units (size over units per em). Nested runs are
// shaped and measured, inline objects measured from their boxes; child runs
// are positioned with their list entries' baselines. Returns the new end;
// stops before the next item once the run has an error.
//
// With `words`, the groups of a face whose space glyph keeps words apart
// (spaceSeparatesWords) are shaped word by word, each word with the space
// glyphs after it, through `words`: a word met before takes its earlier
// shaping, wherever it stands. The result is the same as shaping the group
// whole. Without it, or for other faces and for engines that read around
// a word, each group is shaped whole through the process's group cache.
int32_t shapeItems(TextRun* run, int32_t start, int32_t end, FontFallbackMap* fallbackMap, int32_t pixelSize,
                   ShapedWordCache* words = nullptr);

}  // namespace mtext::cts
