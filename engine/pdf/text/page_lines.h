#pragma once

// The text lines of a page, as the page-text builder assembles them from
// the characters the content shows.

#include <cstdint>
#include <string>
#include <vector>

#include "base/rect.h"
#include "pdf/content/content_location.h"
#include "pdf/text/line_frame.h"
#include "pdf/text/pair_set.h"
#include "pdf/text/region_collector.h"
#include "pdf/text/run_text_counts.h"
#include "pdf/text/running_stats.h"

namespace quorrin::pdf::text {

// One character on the page: its baseline from (x0, y0) to (x1, y1) in the
// page's default user space. A space the builder puts between two words
// has the gap as its baseline. `location` is where the content shows the
// character; a space the builder supplies has the location of the
// character before it with part 1.
struct PageChar {
  uint32_t codePoint;
  float x0, y0, x1, y1;
  ContentLocation location{};
};

// A line of characters along one direction (dx, dy), of one font size.
struct TextLine {
  std::vector<PageChar> chars;
  float dx = 1, dy = 0;
  float size = 0;
  // Its characters counted as glyphs, the spaces between words with them,
  // and the font sizes of its characters.
  RunTextCounts counts;
  RunningStats sizes;
  // The frame of its characters (from a large first letter's follower on):
  // along the baseline, across from a fifth of the size below it to the
  // rest above.
  LineFrame frame;
  // The font its characters are shown in (0: several fonts) and the first
  // four numbers of its first run's glyph matrix (text space to default
  // user space, over the font size).
  uintptr_t font = 0;
  float matrix[4] = {1, 0, 0, 1};
  // Its text comes from a font without Unicode values (from its codes).
  bool unmapped = false;
  // The size of a large first letter that did not set the line's size (0:
  // none).
  float initialSize = 0;
  // The block the line belongs to (lines of one block follow each other).
  int32_t block = 0;
  // The line ends in a dash that the next line's word continues: the dash
  // is left out of the text.
  bool hyphenJoined = false;
};

// Whether `line` ends in a dash after a character that is no space and
// `next` goes on with a lowercase letter: a word broken at the line's end
// (joined within a block; the reflowed column also joins it across a
// column break).
[[nodiscard]] bool dashCarriesOn(const TextLine& line, const TextLine& next);

// A rule painted under text: a segment from (x0, y) to (x1, y) in default
// user space.
struct DecorationLine {
  float x0, y, x1;
};

// One entry of a page's key list: a character's content location, its
// ordinal in reading order (the page's lines one after the other), and the
// least ordinal of this entry and every entry after it in the list.
struct LocationKey {
  ContentLocation location;
  uint32_t ordinal;
  uint32_t leastFollowing;
};

struct PageLines {
  std::vector<TextLine> lines;
  // The characters' locations in content order (of equal locations, the
  // lower ordinal first), so that a location is found by a binary search
  // instead of a walk over every character (sortedLocationKeys). Empty for
  // lines not made by the page-text builder.
  std::vector<LocationKey> keys;
  // The boxes of the images the page shows (its regions), in default user
  // space, in the order shown; image masks only inside figures.
  std::vector<FloatRect> regions;
  // The page's Figure groups that show images or text, and its images
  // outside figures (images shown one after another make one region; boxes
  // upright, none much taller than wide).
  std::vector<PageRegion> figures;
  std::vector<PageRegion> imageRegions;
  // One rectangle per element of the page's "Annots": a link's "Rect",
  // (0, 0, 0, 0) for an annotation that is no link.
  std::vector<FloatRect> linkRects;
  // The glyphs (by their position among the page's glyphs) on each link
  // rectangle.
  std::vector<GlyphLink> links;
  // The rules painted under the page's text runs (underlines, strike-outs),
  // once per run they cross.
  std::vector<DecorationLine> decorations;
  // The boxes of the paths and shadings the page's content paints in a
  // colour that marks it (default user space, strokes included), in the
  // order painted; annotations' appearances have none here.
  std::vector<FloatRect> graphics;
  // The extraction was stopped: the text ends early.
  bool partial = false;
  // The text is laid out plainly: its lines in the order shown, one block
  // (see PageTextBuilder::finish).
  bool plain = false;

  // The text as UTF-8: lines end with "\n", blocks with a blank line; a
  // joined hyphen and its line end are left out.
  [[nodiscard]] std::string utf8() const;
};

}  // namespace quorrin::pdf::text
