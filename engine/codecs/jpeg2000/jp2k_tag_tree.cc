/*
 * Keeps a pyramid of node grids in one allocation, from the leaves at level 0 up to a single node
 * at the top. Each decoded bit goes to the highest node on a leaf's path that is not yet known, so
 * the path is settled from the top down. A 0 bit raises that node and all nodes below it at once,
 * which lets the leaf's value and done flag be read without a walk.
 */
#include "codecs/jpeg2000/jp2k_tag_tree.h"

namespace quorrin::jp2k {

namespace {

JP2KTagTreeNode& nodeAt(const JP2KTagTree* tree, int32_t level, int32_t x, int32_t y) {
  const JP2KTagTreeLevel& l = tree->levels[level];
  return l.nodes[static_cast<int64_t>(y) * l.width + x];
}

// Adds 1 to every node of the subtree of (x, y) at `level`.
void raiseSubtree(JP2KTagTree* tree, int32_t level, int32_t x, int32_t y) {
  int32_t x0 = x;
  int32_t x1 = x + 1;
  int32_t y0 = y;
  int32_t y1 = y + 1;
  for (int32_t k = level; k >= 0; --k) {
    const JP2KTagTreeLevel& l = tree->levels[k];
    // Halving rounds up, so a last node can have fewer than two children per axis. With 5 leaves
    // across, node 2 of level 1 covers columns 4 and 5, and the clamp drops column 5.
    const int32_t cx1 = x1 < l.width ? x1 : l.width;
    const int32_t cy1 = y1 < l.height ? y1 : l.height;
    for (int32_t j = y0; j < cy1; ++j) {
      for (int32_t i = x0; i < cx1; ++i) ++l.nodes[static_cast<int64_t>(j) * l.width + i].value;
    }
    x0 *= 2;
    x1 *= 2;
    y0 *= 2;
    y1 *= 2;
  }
}

}  // namespace

// The tree is emptied before the size check, so after a kJP2KInvalid or kJP2KNoMemory return it
// has no levels and freeing it does nothing.
int32_t JP2KTagTreeCreate(JP2KTagTree* tree, int32_t width, int32_t height,
                          JP2KBlockAllocator* allocator) {
  tree->levels = nullptr;
  tree->topLevel = 0;
  tree->levelCount = 0;
  if (width <= 0 || height <= 0) return kJP2KInvalid;
  // One zeroed block holds the level table and then every level's nodes: a
  // tile of small precincts makes two trees per precinct, and an allocation
  // per level cost more than decoding their bits.
  int32_t count = 0;
  int64_t nodes = 0;
  // For 5 x 3 leaves the levels are 5 x 3, 3 x 2, 2 x 1 and 1 x 1: count is 4 and nodes is 24.
  for (int32_t w = width, h = height;; w = (w + 1) >> 1, h = (h + 1) >> 1) {
    nodes += JP2KCheckedSize(w, h);
    ++count;
    if (w <= 1 && h <= 1) break;
  }
  static_assert(sizeof(JP2KTagTreeLevel) % alignof(JP2KTagTreeNode) == 0, "nodes follow the level table aligned");
  const int64_t tableBytes = JP2KCheckedSize(count, sizeof(JP2KTagTreeLevel));
  const int64_t bytes = JP2KCheckedSize(tableBytes + JP2KCheckedSize(nodes, sizeof(JP2KTagTreeNode)), 1);
  auto* block = static_cast<char*>(JP2KCallocWith(static_cast<uint32_t>(bytes), 1, allocator));
  if (block == nullptr) return kJP2KNoMemory;
  tree->levels = reinterpret_cast<JP2KTagTreeLevel*>(block);
  auto* next = reinterpret_cast<JP2KTagTreeNode*>(block + tableBytes);
  int32_t w = width;
  int32_t h = height;
  for (int32_t k = 0; k < count; ++k) {
    JP2KTagTreeLevel& level = tree->levels[k];
    level.width = w;
    level.height = h;
    level.nodes = next;
    next += static_cast<int64_t>(w) * h;
    w = (w + 1) >> 1;
    h = (h + 1) >> 1;
  }
  tree->levelCount = count;
  tree->topLevel = count - 1;
  return 0;
}

uint8_t JP2KTagTreeDecodeBit(JP2KTagTree* tree, int32_t bit, int32_t x, int32_t y) {
  // The current node: the highest node on the leaf's path that is not known.
  int32_t level = tree->topLevel;
  while (level > 0 && nodeAt(tree, level, x >> level, y >> level).known != 0) --level;
  JP2KTagTreeNode& current = nodeAt(tree, level, x >> level, y >> level);
  if (bit != 0) {
    current.known = 1;
    // Only a known leaf is final for its code-block; a known node higher up just moves the next
    // bit one level down.
    if (level == 0) current.done = 1;
  } else {
    raiseSubtree(tree, level, x >> level, y >> level);
  }
  return nodeAt(tree, 0, x, y).done;
}

int32_t JP2KTagTreeValue(int32_t x, int32_t y, const JP2KTagTree* tree) {
  return nodeAt(tree, 0, x, y).value;
}

uint8_t JP2KTagTreeIsDone(int32_t x, int32_t y, const JP2KTagTree* tree) {
  return nodeAt(tree, 0, x, y).done;
}

void JP2KFreeBlockTable(JP2KTagTree* tree, JP2KBlockAllocator* allocator) {
  if (tree == nullptr || tree->levels == nullptr) return;
  // The node arrays lie in the same block as the level table, so this one call releases them too.
  JP2KFreeWith(tree->levels, allocator);
  tree->levels = nullptr;
  tree->levelCount = 0;
  tree->topLevel = 0;
}

}  // namespace quorrin::jp2k
