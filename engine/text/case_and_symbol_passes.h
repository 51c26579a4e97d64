#pragma once

#include <cstdint>

// Two passes over the character items of a run, for use before shaping: a
// text transform (upper case, lower case, small capitals) that rewrites the
// characters and records the case form the shaping features request, and
// the move of characters drawn with a symbol-encoded font into the
// private-use range where such fonts keep their glyphs.
namespace mtext::cts {

class TextRun;

// Text-transform modes.
constexpr int32_t kTransformNone = 0;
constexpr int32_t kTransformUpper = 1;
constexpr int32_t kTransformLower = 2;
constexpr int32_t kTransformSmallCapitals = 3;

// Case forms recorded on items for the shaping features.
constexpr int32_t kCaseFormNone = 0;
constexpr int32_t kCaseFormCapitals = 2;       // 'case', 'cpsp'
constexpr int32_t kCaseFormSmallCapitals = 3;  // 'c2sc'

// Rewrites the character items of [start, end) by the mode (full case
// mappings, Turkic casing where the item's locale asks for it; a character
// may become several items) and sets their case forms; other modes than
// the four leave the characters and set case form 0. Returns the new end of
// the range; on an error of the run, the end reached so far.
int32_t applyCaseTransform(TextRun* run, int32_t start, int32_t end, int32_t mode);

// Character items of [start, end) whose font has a symbol character map
// take the character that font maps (a Latin-1 character it lacks moves to
// U+F0xx, U+F1xx or U+F2xx); child runs and nested runs are treated whole,
// depth first, before the range.
void mapSymbolCharacters(TextRun* run, int32_t start, int32_t end);

}  // namespace mtext::cts
