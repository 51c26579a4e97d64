#include "raster/rb_tree.h"

namespace quorrin::imaging {

namespace {

constexpr int32_t kRed = 0;
constexpr int32_t kBlack = 1;

bool isRed(const RBTreeNode* n) { return n != nullptr && n->colour == kRed; }

// The link that points at `n`: its parent's child slot, or the root slot.
RBTreeNode** linkTo(RBTree& tree, RBTreeNode* n) {
  RBTreeNode* p = n->parent;
  if (p == nullptr) return &tree.root;
  return p->left == n ? &p->left : &p->right;
}

// Rotates `n` up over its parent, keeping every parent pointer right.
void rotateUp(RBTree& tree, RBTreeNode* n) {
  RBTreeNode* p = n->parent;
  RBTreeNode** slot = linkTo(tree, p);
  if (p->left == n) {
    p->left = n->right;
    if (n->right != nullptr) n->right->parent = p;
    n->right = p;
  } else {
    p->right = n->left;
    if (n->left != nullptr) n->left->parent = p;
    n->left = p;
  }
  n->parent = p->parent;
  p->parent = n;
  *slot = n;
}

// `n` is red with a red parent: a single rotation (n on the outer side) or a
// double rotation (inner side) at the grandparent; the new top of the subtree
// becomes black and the old grandparent red.
void rebalance(RBTree& tree, RBTreeNode* n) {
  RBTreeNode* p = n->parent;
  RBTreeNode* g = p->parent;
  if (g == nullptr) return;
  bool outer = (g->left == p) == (p->left == n);
  RBTreeNode* top = p;
  if (!outer) {
    rotateUp(tree, n);
    top = n;
  }
  rotateUp(tree, top);
  top->colour = kBlack;
  g->colour = kRed;
}

}  // namespace

RBTreeNode* RBTree::insertOrReplace(RBTreeNode* node, const void* key) {
  RBTreeNode* parent = nullptr;
  RBTreeNode** slot = &root;
  while (RBTreeNode* current = *slot) {
    // Split a 4-node on the way down.
    if (isRed(current->left) && isRed(current->right)) {
      current->colour = kRed;
      current->left->colour = kBlack;
      current->right->colour = kBlack;
      if (isRed(current->parent)) {
        rebalance(*this, current);
        // Rotations moved the walk's position: restart from the node's place.
        parent = current->parent;
        slot = parent == nullptr ? &root : (parent->left == current ? &parent->left : &parent->right);
      }
    }
    int32_t order = compare(key, current);
    if (order == 0) {
      *slot = node;
      node->colour = current->colour != 0 ? kBlack : kRed;
      node->parent = current->parent;
      node->left = current->left;
      node->right = current->right;
      if (node->left != nullptr) node->left->parent = node;
      if (node->right != nullptr) node->right->parent = node;
      if (release != nullptr) release(userData, current);
      return node;
    }
    parent = current;
    slot = order < 0 ? &current->left : &current->right;
  }
  *slot = node;
  node->left = nullptr;
  node->right = nullptr;
  node->parent = parent;
  node->colour = kRed;
  if (isRed(parent)) rebalance(*this, node);
  root->colour = kBlack;
  return node;
}

}  // namespace quorrin::imaging
