#pragma once

#include <cstdint>

namespace quorrin::imaging {

// The link part of a record kept in an RBTree; the caller's payload follows it
// in the caller's record type.
struct RBTreeNode {
  RBTreeNode* left;
  RBTreeNode* right;
  RBTreeNode* parent;
  int32_t colour;  // 0 red, 1 black
};

// An intrusive red-black tree that owns no memory: the caller allocates and
// frees its nodes. `compare` orders a key against a node (negative: the key
// sorts before it); `release` receives a node that an equal key replaced.
struct RBTree {
  using Compare = int32_t (*)(const void* key, const RBTreeNode* node);
  using Release = void (*)(void* userData, RBTreeNode* old);

  Compare compare;
  Release release;  // may be null
  RBTreeNode* root;
  void* userData;

  // Inserts `node`, described by `key`, with one top-down pass; a node with an
  // equal key is replaced in place (it takes over that node's colour, parent
  // and children) and handed to `release`. Returns `node`.
  RBTreeNode* insertOrReplace(RBTreeNode* node, const void* key);
};

}  // namespace quorrin::imaging
