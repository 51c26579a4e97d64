#pragma once

#include <vector>

#include "pdf/text/page_lines.h"

namespace quorrin::pdf::text {

// Joins lines into blocks (TextBlock::acceptLine): a line joins the block
// of the line before it, or else the nearest block above it of the 64
// latest that it overlaps along its direction, or starts a block. `rects`
// are the boxes of the page's images. Sets each line's block number (in
// order of the blocks' first lines).
void joinBlocks(std::vector<TextLine>& lines, const std::vector<FloatRect>& rects);

// Puts the blocks in reading order, measured in the direction of the first
// line: the header (the highest block, with no other beside it) comes
// first and the footer (the lowest, alone likewise) last; a block comes
// before another that it lies above while they overlap along the
// direction, and before one that lies to its right while it does not lie
// wholly below that one; among blocks free to come next the one shown
// first comes first. The lines of a block stay in their order;
// the blocks are numbered again in the new order. A page of more than
// 4000 blocks keeps them in the order shown.
void orderBlocks(std::vector<TextLine>& lines);

}  // namespace quorrin::pdf::text
