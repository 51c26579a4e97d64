#pragma once

#include <cstdint>

#include "codecs/jpeg2000/jp2k_memory_funcs.h"

namespace quorrin::jp2k {

// The tag tree of ITU-T T.800 B.10.2, decoded one header bit at a time. Every
// 0 bit applied to a node is pushed down to its whole subtree at once, so a
// leaf's value is always the running lower bound of its code-block's value.

struct JP2KTagTreeNode {
  int32_t value;
  uint8_t done;   // leaf only: the value is final
  uint8_t known;  // the value is final
};

struct JP2KTagTreeLevel {
  JP2KTagTreeNode* nodes;  // width x height, row by row
  int32_t width;
  int32_t height;
};

struct JP2KTagTree {
  JP2KTagTreeLevel* levels = nullptr;
  int32_t topLevel = 0;
  int32_t levelCount = 0;
};

// Builds all levels with zeroed nodes (width and height at least 1). 0, or 8
// when the allocator gives nothing (the memory functions throw 8 themselves).
int32_t JP2KTagTreeCreate(JP2KTagTree* tree, int32_t width, int32_t height,
                          JP2KBlockAllocator* allocator);
// Applies one bit to the current node of leaf (x, y); the leaf's done flag.
// Must not be called for a leaf that is done.
uint8_t JP2KTagTreeDecodeBit(JP2KTagTree* tree, int32_t bit, int32_t x, int32_t y);
[[nodiscard]] int32_t JP2KTagTreeValue(int32_t x, int32_t y, const JP2KTagTree* tree);
[[nodiscard]] uint8_t JP2KTagTreeIsDone(int32_t x, int32_t y, const JP2KTagTree* tree);
// Frees the tree; a null tree or one without levels is left alone.
void JP2KFreeBlockTable(JP2KTagTree* tree, JP2KBlockAllocator* allocator);

}  // namespace quorrin::jp2k
