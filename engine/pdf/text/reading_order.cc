#include "pdf/text/reading_order.h"

#include <algorithm>
#include <cfloat>

#include "pdf/text/text_block.h"

namespace quorrin::pdf::text {

namespace {

// A line's extent in the frame of direction (dx, dy): along [a0, a1], its
// baseline across at c (larger c lies higher).
struct Extent {
  float a0, a1, c;
};

Extent extentOf(const TextLine& line, float dx, float dy) {
  Extent e{FLT_MAX, -FLT_MAX, 0};
  for (const PageChar& ch : line.chars) {
    e.a0 = std::min({e.a0, ch.x0 * dx + ch.y0 * dy, ch.x1 * dx + ch.y1 * dy});
    e.a1 = std::max({e.a1, ch.x0 * dx + ch.y0 * dy, ch.x1 * dx + ch.y1 * dy});
  }
  const PageChar& first = line.chars.front();
  e.c = first.y0 * dx - first.x0 * dy;
  return e;
}

// How many of the latest blocks a line may join, and the most blocks put
// in reading order (a page of more keeps the order shown): both bound the
// work on pages of scattered characters.
constexpr size_t kJoinWindow = 64;
constexpr size_t kMaxOrderedBlocks = 4000;

// A block's box in the reading frame: along [a0, a1], across [bottom, top]
// (bottom the lowest baseline less a fifth of its size, top the highest
// baseline plus its size), and the first line it holds.
struct BlockBox {
  float a0 = FLT_MAX, a1 = -FLT_MAX, bottom = FLT_MAX, top = -FLT_MAX;
  size_t first = SIZE_MAX;
};

bool overlapsAlong(const BlockBox& p, const BlockBox& q) { return p.a0 < q.a1 && q.a0 < p.a1; }

bool overlapsAcross(const BlockBox& p, const BlockBox& q) { return p.bottom < q.top && q.bottom < p.top; }

// Whether block p comes before block q; `edge` tells of each that it is the
// page's header (1: the highest, nothing beside it) or footer (2: the
// lowest, nothing beside it).
bool before(const BlockBox& p, const BlockBox& q, int edgeP, int edgeQ) {
  if (edgeP == 1 || edgeQ == 2) return true;
  if (edgeP == 2 || edgeQ == 1) return false;
  if (overlapsAlong(p, q)) return p.top > q.top;
  return p.a1 <= q.a0 && p.top > q.bottom;
}

}  // namespace

void joinBlocks(std::vector<TextLine>& lines, const std::vector<FloatRect>& rects) {
  std::vector<TextBlock> blocks;
  size_t current = SIZE_MAX;
  for (TextLine& line : lines) {
    if (current != SIZE_MAX && blocks[current].acceptLine(line, rects) == TextBlock::kJoins) {
      line.block = static_cast<int32_t>(current);
      continue;
    }
    // The nearest block above the line (or level with it) among those of
    // its direction that it overlaps along.
    size_t nearest = SIZE_MAX;
    const size_t oldest = blocks.size() > kJoinWindow ? blocks.size() - kJoinWindow : 0;
    for (size_t b = oldest; b < blocks.size(); ++b) {
      const LineFrame& f = blocks[b].frame();
      if (b == current || LineFrame::pairRelation(line.frame, f) != LineFrame::kSame) continue;
      if (line.frame.a1 <= f.a0 || f.a1 <= line.frame.a0 || f.c1 < line.frame.c1) continue;
      if (nearest == SIZE_MAX || f.c1 <= blocks[nearest].frame().c1) nearest = b;
    }
    if (nearest != SIZE_MAX && blocks[nearest].acceptLine(line, rects) == TextBlock::kJoins) {
      current = nearest;
    } else {
      current = blocks.size();
      blocks.emplace_back(line);
    }
    line.block = static_cast<int32_t>(current);
  }
}

void orderBlocks(std::vector<TextLine>& lines) {
  if (lines.empty()) return;
  const float dx = lines.front().dx;
  const float dy = lines.front().dy;
  size_t count = 0;
  for (const TextLine& line : lines) count = std::max(count, static_cast<size_t>(line.block) + 1);
  if (count > kMaxOrderedBlocks) return;
  std::vector<BlockBox> boxes(count);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Extent e = extentOf(lines[i], dx, dy);
    BlockBox& box = boxes[static_cast<size_t>(lines[i].block)];
    box.a0 = std::min(box.a0, e.a0);
    box.a1 = std::max(box.a1, e.a1);
    box.bottom = std::min(box.bottom, e.c - 0.2f * lines[i].size);
    box.top = std::max(box.top, e.c + lines[i].size);
    box.first = std::min(box.first, i);
  }
  std::vector<int> edge(count, 0);
  for (size_t b = 0; b < count && count > 1; ++b) {
    bool alone = true, highest = true, lowest = true;
    for (size_t o = 0; o < count; ++o) {
      if (o == b) continue;
      alone = alone && !overlapsAcross(boxes[o], boxes[b]);
      highest = highest && boxes[o].top <= boxes[b].bottom;
      lowest = lowest && boxes[o].bottom >= boxes[b].top;
    }
    if (alone && highest) edge[b] = 1;
    if (alone && lowest && !highest) edge[b] = 2;
  }
  const auto comesBefore = [&](size_t p, size_t q) { return p != q && before(boxes[p], boxes[q], edge[p], edge[q]); };
  // Repeatedly take, among the blocks no remaining block comes before, the
  // one shown first; a cycle takes the first shown of all remaining.
  std::vector<int32_t> waiting(count, 0);
  for (size_t b = 0; b < count; ++b) {
    for (size_t o = 0; o < count; ++o) waiting[b] += comesBefore(o, b);
  }
  std::vector<bool> taken(count, false);
  std::vector<int32_t> rank(count, 0);
  for (size_t placed = 0; placed < count; ++placed) {
    size_t pick = SIZE_MAX;
    size_t fallback = SIZE_MAX;
    for (size_t b = 0; b < count; ++b) {
      if (taken[b]) continue;
      if (fallback == SIZE_MAX || boxes[b].first < boxes[fallback].first) fallback = b;
      if (waiting[b] == 0 && (pick == SIZE_MAX || boxes[b].first < boxes[pick].first)) pick = b;
    }
    if (pick == SIZE_MAX) pick = fallback;
    taken[pick] = true;
    rank[pick] = static_cast<int32_t>(placed);
    for (size_t o = 0; o < count; ++o) waiting[o] -= !taken[o] && comesBefore(pick, o);
  }
  for (TextLine& line : lines) line.block = rank[static_cast<size_t>(line.block)];
  std::stable_sort(lines.begin(), lines.end(), [](const TextLine& p, const TextLine& q) { return p.block < q.block; });
}

}  // namespace quorrin::pdf::text
