#pragma once

// The page's vector graphics (PageLines::graphics) on the reflowed page:
// which of them belong to the words, where they go in the column, and which
// stand on their own as figures.
//
// A graphic belongs to the block of text it meets. Each block has its
// lines' boxes on the page (from a quarter size below their baselines to
// one size above), which a graphic meets when it lies behind some of its
// text, the box around them, and its reach (that box grown by its largest
// font size). The rule that decides what has a place in the column:
// - a graphic that meets two or more blocks spans what the column parts (a
//   page frame, a background behind several columns, a border around cells
//   that became blocks of their own): it is left out; so is one that meets
//   a block and reaches more than two of its font sizes above or below it
//   (a frame around a picture and its caption, a background of the page);
// - one that meets one block goes with that block's words, and so does a
//   thin one (at most half a font size across) that lies in the reach of
//   one block only (of several stacked, the nearest above it; of blocks
//   side by side, none: it is left out);
// - any other is art: art that overlaps a picture joins the picture's
//   figure, other art painted overlapping makes figures of its own, except
//   lines alone (a frame's sides, crop marks), which are left out.
// Within its block a graphic goes with the words it lies behind (else those
// beside it, else all the block's words). A rule (a thin horizontal graphic)
// goes with the words of the line above it (the line below when it is above
// the block) that it runs under; what follows that line keeps below the
// rule, and when the rule parts two lines of the block the line below
// starts a new line of the column (a table's rows keep their lines). A thin
// vertical graphic between the words of its block (a border between cells,
// which the column sets one after another) is left out.

#include <cstddef>
#include <vector>

#include "base/matrix.h"
#include "base/rect.h"
#include "pdf/text/page_lines.h"
#include "pdf/text/reflow.h"

namespace quorrin::pdf::text {

// A graphic that goes with words of the column.
struct ReflowGraphic {
  // Its box on the page (default user space).
  FloatRect box{0, 0, 0, 0};
  // The words it goes with (their places among the items).
  std::vector<size_t> words;
  // It is a rule: it shows over the other graphics.
  bool rule = false;
  // The block it spans the width of on the page (-1: none): it spans its
  // words' width in the column.
  int32_t block = -1;
  // Set by placeReflowGraphics: page space to column space, and the part of
  // the column it covers (empty when none).
  imaging::Matrix placement;
  FloatRect placed{0, 0, 0, 0};
};

// The boxes of the page's figures: its image regions, each grown by the art
// that overlaps it, then the art of its own (see above), in the order
// shown.
[[nodiscard]] std::vector<FloatRect> reflowFigureBoxes(const PageLines& page);

// Before layoutReflowColumn: the page's graphics that go with the words of
// `items` (reflowItems of `page`), in the order painted, the rules after
// the others; the words that a rule parts from the line before are marked
// to start a new line.
[[nodiscard]] std::vector<ReflowGraphic> reflowGraphics(const PageLines& page, std::vector<ReflowItem>& items);

// After layoutReflowColumn into a column `width` wide: each graphic placed
// beside its words as it stood beside them on the page. Its edges that lie
// beyond the words keep their distance from them (at the words' scale);
// those among them move in proportion with the words' extent in the column.
// What passes the column's sides is cut off, and so is what would cover
// other words of the column beside, above or below its own.
void placeReflowGraphics(std::vector<ReflowGraphic>& graphics, const std::vector<ReflowItem>& items, float width);

}  // namespace quorrin::pdf::text
