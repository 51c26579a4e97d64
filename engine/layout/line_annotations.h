#pragma once

#include <cstdint>
#include <vector>

#include "textlayout/text_engine.h"

namespace layout {

class InlineProcessor;
struct AreaTreeNode;

// Ruby text and emphasis marks, the annotations of the run list, are set
// by the text engine together with their base. feedChunkItem hands the
// base item at the processor's feedIndex to the paragraph: alone, or with
// the rest of its base range and that range's annotation as one group;
// feedIndex moves past what was fed.
void feedChunkItem(InlineProcessor& p);

// What placing a line's annotations tells the page break after the line.
struct LineAnnotations {
  // The area of the last annotation placed, where a page that ends after
  // the line is cut; null when the line's last group placed none.
  AreaTreeNode* last = nullptr;
  // False when the line ends inside the base of a ruby whose text stands
  // on it: the text's area follows the whole base in the area tree, so no
  // cut keeps the one without the base's rest.
  bool pageMayEnd = true;
};

// Gives the annotation items of the groups whose bases stand on a placed
// line their glyphs and places, against the first text area of their
// base on the line: paragraphs are the line's, items first to first +
// count - 1 (by base index) its base items, the last of them cut by the
// line end when lastSplit. The engine's annotation runs of the line are
// taken in order, each group taking as many as it has annotation items
// with text. A group whose base the line end divides goes on on the next
// line: the runs the engine set there (the processor's annotationCarry)
// are placed there. Annotation nodes are never highlighted.
LineAnnotations finishLine(InlineProcessor& p, const std::vector<mtext::Ref<mtext::ListOfGlyphRuns>>& paragraphs,
                           float lineWidth, int32_t first, int32_t count, bool lastSplit);

}  // namespace layout
