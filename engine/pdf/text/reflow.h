#pragma once

// PDF reflow: the words and figures of a page laid out again in one
// column of a given width, each keeping its glyphs and getting a matrix
// from its place on the page to its place in the column.

#include <string>
#include <vector>

#include "base/matrix.h"
#include "base/rect.h"
#include "pdf/text/page_lines.h"

namespace quorrin::pdf::text {

// A word (the characters of a line between spaces, or a character of a
// script written without spaces) or a figure (an image region) of the
// page.
struct ReflowItem {
  bool figure = false;
  // The word's text as UTF-8; empty for a figure.
  std::string text;
  // The word's extent on the page (default user space): along its line
  // from its first character's start to its last's end, across from its
  // baseline to one font size above; a figure's box.
  FloatRect box{0, 0, 0, 0};
  // The word's line direction and font size (a figure: (1, 0), 0).
  float dx = 1, dy = 0, size = 0;
  // Where the word starts on the page: its first baseline point (a
  // figure: its box's top-left corner).
  float originX = 0, originY = 0;
  // The block the item belongs to (a figure: its own), and the page line
  // a word is on (a figure: -1).
  int32_t block = 0;
  int32_t line = -1;
  // How far the word's ink may reach above and below its baseline (page
  // units): its accented capitals and descenders, short of the lines above
  // and below it on the page.
  float inkAscent = 0, inkDescent = 0;
  // How far the word's ink may reach before its start and past its end
  // along its line (page units): letters that overhang their advance (an
  // f's hook, an italic's slant), short of the characters beside it.
  float inkBefore = 0, inkAfter = 0;
  // The page characters the word shows, by their ordinals in reading
  // order (the page's lines one after the other): [from, to); a figure
  // shows none.
  uint32_t from = 0, to = 0;
  // The word goes on with the word before it, whose line (also the last
  // of a block) ended in a dash it continues: no space between them.
  bool continues = false;
  // The word follows the word before it without a space, but a line may
  // break between them: text of a script written without spaces is a
  // word per character (a closing mark stays with the character before
  // it, an opening mark with the one after it).
  bool joined = false;
  // The word starts a new line of the column: a rule parts its page line
  // from the line before (rows of a table keep their lines). A rule reaches
  // `ruleDepth` below the baseline of the line before the item (page
  // units): the item keeps below it.
  bool newLine = false;
  float ruleDepth = 0;
  // Set by the column layout: page space to column space (x right, y
  // down from the column's top), the scale it is shown at, and the item's
  // box in the column.
  imaging::Matrix placement;
  float scale = 1;
  FloatRect placed{0, 0, 0, 0};
};

// The words of `page` in reading order, each figure (reflowFigureBoxes)
// before the first block whose top lies below the figure's top.
[[nodiscard]] std::vector<ReflowItem> reflowItems(const PageLines& page);

// The matrix that maps page point p to t + s R (p - o): R turns the
// direction (dx, dy) to the column's x axis and the line's up side to the
// column's up (y grows down the column).
[[nodiscard]] imaging::Matrix composeReflowMatrix(float dx, float dy, float s, float ox, float oy, float tx, float ty);

// Where a word lies on the page: its extent along its line from its origin
// and one size up from the baseline, as a bounding box.
[[nodiscard]] FloatRect reflowPageBox(const ReflowItem& word);

// Lays the items out in a column `width` wide: words left to right at
// their size with a quarter size between them (none before a word that
// continues the one before or is joined to it), a line wrapped at the
// last space or joined word before the first word that would pass the
// width (the first word of a line stays, a line wider than the column
// shown smaller to fit it) and broken before a word that starts a new
// line, lines stacked by their words' ascent (one size) and descent (a
// quarter size), blocks as paragraphs 5 units apart (but for a block whose
// first word continues the one before). Figures stand apart
// likewise, fitted into the width less 10 and centred; one at least
// `maxFigureHeight` tall (when it is above 0) is scaled to that height.
// An item with a rule depth keeps the top of its line (of its figure) at
// least that far below the baseline before it. Returns the column's height.
float layoutReflowColumn(std::vector<ReflowItem>& items, float width, float maxFigureHeight = 0);

// After layoutReflowColumn: the part of the column an item's ink may
// cover: a figure's placed box; a word's length with its ink before and
// after it, from its ink ascent above its baseline to its ink descent
// below.
[[nodiscard]] FloatRect reflowInkBox(const ReflowItem& item);

// The part of a link that lies on a placed word: the link's rectangle (its
// place in `linkRects`), the word (its place among the items), and the box
// in the column where the word now shows that part.
struct ReflowLinkPiece {
  int32_t link;
  size_t item;
  FloatRect box;
};

// After layoutReflowColumn: the pieces of the links `linkRects` (page
// space; an empty rectangle is no link) on the placed words, in item order;
// a link that only touches a word along an edge has no piece on it.
[[nodiscard]] std::vector<ReflowLinkPiece> reflowLinkPieces(const std::vector<ReflowItem>& items,
                                                            const std::vector<FloatRect>& linkRects);

}  // namespace quorrin::pdf::text
