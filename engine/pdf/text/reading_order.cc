#include "pdf/text/reading_order.h"

#include <algorithm>
#include <cstdint>

namespace quorrin::pdf::text {

namespace {

// How many of the latest blocks a line may join: it bounds the work on
// pages of scattered characters.
constexpr size_t kJoinWindow = 64;

constexpr int32_t kNoLink = -1;

// A block in the page's reading frame: along [x0, x1], across [y0, y1]
// (larger y lies higher).
struct Box {
  float x0, y0, x1, y1;
};

Box boxOf(const LineFrame& f) { return Box{f.a0, f.c0, f.a1, f.c1}; }

// A node of a column's index: the blocks overlapping [lo, hi] along, the
// highest first; blocks wholly before lo lie to the left, after hi to the
// right.
struct ColumnNode {
  float lo, hi;
  std::vector<size_t> blocks;
  int32_t left = kNoLink, right = kNoLink;
};

// The blocks of one writing direction, indexed by their along extents.
struct Column {
  LineFrame frame;
  std::vector<ColumnNode> nodes;
};

void insertInColumn(Column& column, size_t block, const LineFrame& f) {
  if (column.nodes.empty()) {
    column.nodes.push_back(ColumnNode{f.a0, f.a1, {block}});
    return;
  }
  size_t at = 0;
  for (;;) {
    ColumnNode& node = column.nodes[at];
    int32_t* child = nullptr;
    if (f.a1 <= node.lo) {
      child = &node.left;
    } else if (node.hi <= f.a0) {
      child = &node.right;
    } else {
      node.lo = std::min(node.lo, f.a0);
      node.hi = std::max(node.hi, f.a1);
      return node.blocks.push_back(block);
    }
    if (*child == kNoLink) {
      *child = static_cast<int32_t>(column.nodes.size());
      column.nodes.push_back(ColumnNode{f.a0, f.a1, {block}});
      return;
    }
    at = static_cast<size_t>(*child);
  }
}

// Whether element `e` goes before node `n` in the ordering tree (within
// tolerance `t`): above it, left of it, or, where the two overlap, on the
// side the larger one's diagonal leaves it.
bool orderedBefore(const Box& n, const Box& e, float t) {
  if (e.y0 > n.y1 - t) return true;
  if (n.y0 > e.y1 - t) return false;
  if (n.x0 > e.x1 - t) return true;
  if (e.x0 > n.x1 - t) return false;
  const float wN = n.x1 - n.x0, hN = n.y1 - n.y0, wE = e.x1 - e.x0, hE = e.y1 - e.y0;
  const float j = std::max({wN, hN, wE, hE});
  const bool swapped = (wN / j) * (hN / j) < (wE / j) * (hE / j);
  const Box& a = swapped ? e : n;
  const Box& b = swapped ? n : e;
  const float s = (a.x1 - a.x0) * ((b.y0 + b.y1) * 0.5f - a.y0) - (a.y1 - a.y0) * ((b.x0 + b.x1) * 0.5f - a.x0);
  return swapped ? !(s > 0) : s > 0;
}

// The column tree of the blocks in order: a block goes right of a node
// (the next column) when it starts right of the node, of the node's next
// block down and of every block below the node; down (the same column)
// otherwise.
struct ColumnTree {
  struct Node {
    int32_t right = kNoLink, down = kNoLink;
    bool merged = false;
    bool hasRange = false;
    float lowest = 0, highest = 0;
  };
  const std::vector<Box>& boxes;
  std::vector<Node> nodes;

  void insert(size_t root, size_t e) {
    size_t p = root;
    for (;;) {
      Node& node = nodes[p];
      const Box& pb = boxes[p];
      const Box& eb = boxes[e];
      int32_t* link = nullptr;
      if (node.merged) {
        link = &node.right;
      } else {
        if (!node.hasRange) {
          node.hasRange = true;
          node.lowest = node.highest = pb.x1;
        }
        if (eb.x0 > pb.x1 && (node.down == kNoLink || eb.x0 > boxes[static_cast<size_t>(node.down)].x1) &&
            eb.x0 > node.highest) {
          link = &node.right;
        } else if (node.right != kNoLink && eb.x1 > boxes[static_cast<size_t>(node.right)].x0) {
          node.merged = true;
          link = &node.right;
        } else {
          node.lowest = std::min(node.lowest, eb.x1);
          node.highest = std::max(node.highest, eb.x1);
          link = &node.down;
        }
      }
      if (*link == kNoLink) {
        *link = static_cast<int32_t>(e);
        return;
      }
      p = static_cast<size_t>(*link);
    }
  }

  // The nodes read column by column: a node, the column below it, then
  // the next column to its right.
  void read(size_t root, std::vector<size_t>& out) const {
    std::vector<int32_t> pending = {static_cast<int32_t>(root)};
    while (!pending.empty()) {
      const int32_t at = pending.back();
      pending.pop_back();
      if (at == kNoLink) continue;
      out.push_back(static_cast<size_t>(at));
      pending.push_back(nodes[static_cast<size_t>(at)].right);
      pending.push_back(nodes[static_cast<size_t>(at)].down);
    }
  }
};

// The blocks `body` (indices into `boxes`, the first the tree's root) in
// reading order.
std::vector<size_t> readingOrder(const std::vector<Box>& boxes, const std::vector<size_t>& body, float tolerance) {
  if (body.empty()) return {};
  struct Ordered {
    int32_t before = kNoLink, after = kNoLink;
  };
  std::vector<Ordered> tree(boxes.size());
  const size_t root = body.front();
  for (size_t i = 1; i < body.size(); ++i) {
    const size_t e = body[i];
    size_t n = root;
    for (;;) {
      int32_t& link = orderedBefore(boxes[n], boxes[e], tolerance) ? tree[n].before : tree[n].after;
      if (link == kNoLink) {
        link = static_cast<int32_t>(e);
        break;
      }
      n = static_cast<size_t>(link);
    }
  }
  // In order (before, node, after); the first node roots the column tree.
  ColumnTree columns{boxes, std::vector<ColumnTree::Node>(boxes.size())};
  size_t first = SIZE_MAX;
  std::vector<size_t> stack;
  int32_t at = static_cast<int32_t>(root);
  while (at != kNoLink || !stack.empty()) {
    while (at != kNoLink) {
      stack.push_back(static_cast<size_t>(at));
      at = tree[static_cast<size_t>(at)].before;
    }
    const size_t n = stack.back();
    stack.pop_back();
    if (first == SIZE_MAX) {
      first = n;
    } else {
      columns.insert(first, n);
    }
    at = tree[n].after;
  }
  std::vector<size_t> out;
  columns.read(first, out);
  return out;
}

}  // namespace

std::vector<TextBlock> joinBlocks(std::vector<TextLine>& lines, const std::vector<FloatRect>& rects) {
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
  return blocks;
}

void orderBlocks(std::vector<TextLine>& lines, const std::vector<TextBlock>& blocks, const FloatRect& pageBox) {
  const size_t count = blocks.size();
  if (count == 0) return;
  // One column per writing direction; the one of most blocks gives the
  // reading frame.
  std::vector<Column> columns;
  std::vector<size_t> columnOf(count);
  for (size_t b = 0; b < count; ++b) {
    const LineFrame& f = blocks[b].frame();
    size_t c = 0;
    while (c < columns.size() && !LineFrame::compatible(LineFrame::pairRelation(columns[c].frame, f))) ++c;
    if (c == columns.size()) columns.push_back(Column{f, {}});
    insertInColumn(columns[c], b, f.turned(f.relationTo(columns[c].frame)));
    columnOf[b] = c;
  }
  size_t dominant = 0;
  std::vector<size_t> sizes(columns.size(), 0);
  for (size_t b = 0; b < count; ++b) ++sizes[columnOf[b]];
  for (size_t c = 1; c < columns.size(); ++c) {
    if (sizes[c] > sizes[dominant]) dominant = c;
  }
  const LineFrame& reference = columns[dominant].frame;
  // Every block in the reading frame; a block at another angle keeps its
  // own frame and no part in the order.
  std::vector<Box> boxes(count);
  std::vector<bool> body(count);
  for (size_t b = 0; b < count; ++b) {
    const LineFrame& f = blocks[b].frame();
    const LineFrame t = f.turned(f.relationTo(reference));
    body[b] = !t.none() && t.dx == reference.dx && t.dy == reference.dy;
    boxes[b] = boxOf(body[b] ? t : f);
  }
  LineFrame page = LineFrame::fromRect(pageBox);
  page = page.turned(page.relationTo(reference));
  const float pageTop = page.c1;
  // A header or footer is a block of one line: the highest of its column
  // node within the page's top tenth, or the lowest below every other
  // block.
  const auto qualifies = [&](size_t b) { return body[b] && blocks[b].lineCount() == 1; };
  float footerLine = pageTop;
  for (size_t b = 0; b < count; ++b) {
    if (body[b] && !qualifies(b)) footerLine = std::min(footerLine, boxes[b].y0);
  }
  const float band = (page.c1 - page.c0) * 0.1f;
  enum Kind : uint8_t { kHeader, kBody, kFooter };
  std::vector<Kind> kind(count, kBody);
  std::vector<size_t> headers, footers;
  // Of candidates overlapping along, the one nearer the page's edge stays.
  const auto addCandidate = [&](std::vector<size_t>& list, size_t b, bool header) {
    for (size_t& other : list) {
      if (boxes[other].x1 <= boxes[b].x0 || boxes[b].x1 <= boxes[other].x0) continue;
      const bool nearer = header ? boxes[b].y1 > boxes[other].y1 : boxes[b].y0 < boxes[other].y0;
      if (nearer) other = b;
      return;
    }
    list.push_back(b);
  };
  for (const Column& column : columns) {
    for (const ColumnNode& node : column.nodes) {
      std::vector<size_t> ordered = node.blocks;
      std::stable_sort(ordered.begin(), ordered.end(), [&](size_t p, size_t q) { return boxes[p].y1 > boxes[q].y1; });
      const size_t highest = ordered.front(), lowest = ordered.back();
      if (qualifies(highest) && pageTop - boxes[highest].y1 < band) {
        addCandidate(headers, highest, true);
      } else if (qualifies(lowest) && boxes[lowest].y1 < footerLine) {
        addCandidate(footers, lowest, false);
      }
    }
  }
  const auto byAlong = [&](size_t p, size_t q) { return boxes[p].x0 < boxes[q].x0; };
  std::sort(headers.begin(), headers.end(), byAlong);
  std::sort(footers.begin(), footers.end(), byAlong);
  for (const size_t b : headers) kind[b] = kHeader;
  for (const size_t b : footers) kind[b] = kFooter;
  // Headers, the body in reading order, footers, then text at other
  // angles.
  std::vector<size_t> order = headers;
  std::vector<size_t> bodyBlocks;
  for (size_t b = 0; b < count; ++b) {
    if (kind[b] == kBody && body[b]) bodyBlocks.push_back(b);
  }
  const std::vector<size_t> read = readingOrder(boxes, bodyBlocks, (page.c1 - page.c0) / 200);
  order.insert(order.end(), read.begin(), read.end());
  order.insert(order.end(), footers.begin(), footers.end());
  for (size_t b = 0; b < count; ++b) {
    if (!body[b]) order.push_back(b);
  }
  std::vector<int32_t> rank(count, 0);
  for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = static_cast<int32_t>(i);
  for (TextLine& line : lines) line.block = rank[static_cast<size_t>(line.block)];
  std::stable_sort(lines.begin(), lines.end(), [](const TextLine& p, const TextLine& q) { return p.block < q.block; });
}

}  // namespace quorrin::pdf::text
