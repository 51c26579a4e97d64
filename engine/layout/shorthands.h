#pragma once

// The term classifiers of the shorthands whose terms come in any order:
// border and its sides, background and font. Each reads a term list as the
// CSS term parser gives it (one term, or a tuple of terms) into layout's
// records. Without a layout context lengths stay as written (the style-sheet
// service expanding a declaration); with one they are resolved to pixels.
// Bad terms are reported as "W_LYT_BAD_PROPERTY <name> <term>" with the term
// percent-encoded; nothing throws.

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"
#include "layout/box_records.h"

namespace xda {
class ShorthandService;
}

namespace layout {

class LayoutContext;
class ProblemReporter;

// Width 0, colour "currentColor", no style.
void initBorder(Border* border);

// Which of the count terms (1 to 4) of a box shorthand (margin, padding,
// border-color...) side takes (0 top, 1 right, 2 bottom, 3 left), as CSS
// spreads them: one for all sides, two for top-bottom and right-left, three
// for top, right-left and bottom.
[[nodiscard]] size_t sideTermIndex(size_t count, int side);

// Reads one border term, or a tuple of them in order, into border. A failing
// first term gives false and leaves the record alone; a later failing term
// stops there and the terms before it count. A border left without a style
// gets "none". widthOut, when given, receives the width term as written
// (a length, a number or thin/medium/thick).
bool parseBorder(Border* border, const uft::Value& term, const LayoutContext* context,
                 ProblemReporter* reporter, uft::Value* widthOut);

// The style keyword when term is one of the ten border styles, else null
// with a warning.
[[nodiscard]] uft::Value checkBorderStyle(const uft::Value& term, ProblemReporter* reporter);

// A border colour: colours, "none" and "transparent" as they are, null as
// "none", paint links when allowLinks, anything else through the paint
// parser.
[[nodiscard]] uft::Value borderColor(const uft::Value& term, bool allowLinks);

// A border width in pixels: numbers as they are, lengths resolved through
// the context (0 without one), thin 1, thick 5, any other keyword 3; other
// terms warn and give 0.
[[nodiscard]] float borderWidth(const uft::Value& term, const LayoutContext* context,
                                ProblemReporter* reporter);

// Reads background terms into background (callers start it with colour
// "none", no image, repeat both ways, no position). Tuples fail as borders
// do.
bool parseBackground(Background* background, const uft::Value& term, const LayoutContext* context,
                     ProblemReporter* reporter);

// The font longhands of a font term list: a new Dict with the six
// font-family, font-style, font-variant, font-weight, font-size and
// line-height entries, defaults where the terms say nothing. Words that
// are not classified become family names.
void expandFont(uft::Value* out, const uft::Value& term);

// The longhand declarations of a shorthand declaration (font, background,
// padding, margin, the border groups, sides and border, outline,
// list-style by configuration ordinal), stored in *longhands as
// configuration to value, with the terms as written (no context). A bad
// term leaves *longhands null: the declaration is dropped. False for
// ordinals that are no such shorthand. The style-sheet service runs it with
// a reporter that keeps the warnings for the document.
bool expandShorthand(int32_t ordinal, const uft::Value& value, uft::Value* longhands,
                     ProblemReporter* reporter);

// The shorthand service of documents laid out by this engine: it expands
// through expandShorthand, its warnings kept as strings. One object for
// every document, made on first use; it holds no state.
[[nodiscard]] const xda::ShorthandService* shorthandService();

}  // namespace layout
