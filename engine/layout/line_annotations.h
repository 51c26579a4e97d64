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

// Gives the annotation items of the groups whose bases stand on a placed
// line their glyphs and places, against the first text area of their
// base: paragraphs are the line's, items first to first + count - 1 (by
// base index) its base items. Annotation nodes are never highlighted.
// Returns the area of the last annotation placed, or null.
AreaTreeNode* finishLine(InlineProcessor& p, const std::vector<mtext::Ref<mtext::ListOfGlyphRuns>>& paragraphs,
                         float lineWidth, int32_t first, int32_t count);

}  // namespace layout
