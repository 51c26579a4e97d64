#pragma once

#include <vector>

#include "base/rect.h"
#include "pdf/text/page_lines.h"
#include "pdf/text/text_block.h"

namespace quorrin::pdf::text {

// Joins lines into blocks (TextBlock::acceptLine): a line joins the block
// of the line before it, or else the nearest block above it of the 64
// latest that it overlaps along its direction, or starts a block. `rects`
// are the boxes of the page's images. Sets each line's block number (in
// order of the blocks' first lines) and answers the blocks.
std::vector<TextBlock> joinBlocks(std::vector<TextLine>& lines, const std::vector<FloatRect>& rects);

// Puts the blocks in reading order, in the frame of the direction most
// blocks are written in, on the page `pageBox` (default user space): the
// page's header (blocks of one line, each the highest among the blocks it
// overlaps along, within the page's top tenth) first, left to right; then
// the body, ordered from top to bottom and left to right and read column
// by column; then the footer (blocks of one line, each the lowest among
// those it overlaps along, below every block of more lines); then text at
// other angles in the order shown. The lines of a block stay in their
// order; the blocks are numbered again in the new order.
void orderBlocks(std::vector<TextLine>& lines, const std::vector<TextBlock>& blocks, const FloatRect& pageBox);

}  // namespace quorrin::pdf::text
