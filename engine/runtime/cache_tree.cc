/*
 * Keeps cache entries in a red-black style tree with parent pointers, and takes links out of the
 * use list. Insertion walks down by the comparator, hangs a red leaf, then recolours and rotates
 * upwards. Removal works through the pointer that holds the node and does no rebalancing, so the
 * colour rules may not hold afterwards; the key order does, and lookups depend on that alone.
 */
#include "runtime/cache_tree.h"

namespace quorrin {

namespace {

constexpr uintptr_t kBlack = 0;
constexpr uintptr_t kRed = 1;

bool isRed(const CacheEntry* node) { return node != nullptr && node->color == kRed; }

CacheEntry* leftmost(CacheEntry* node) {
  while (node != nullptr && node->left != nullptr) node = node->left;
  return node;
}

}  // namespace

// A linked entry has a neighbour on both sides, so a null lruNext is enough to tell that it is in
// no list. Clearing both links makes a second call do nothing.
void LruLink::unlinkLru() {
  if (lruNext == nullptr) return;
  lruNext->lruPrevious = lruPrevious;
  lruPrevious->lruNext = lruNext;
  lruNext = nullptr;
  lruPrevious = nullptr;
}

CacheEntry* CacheTree::find(const void* key) const {
  CacheEntry* node = m_root;
  while (node != nullptr) {
    int order = m_compare(key, *node);
    if (order == 0) return node;
    node = order < 0 ? node->left : node->right;
  }
  return nullptr;
}

void CacheTree::insert(const void* key, CacheEntry& node) {
  CacheEntry* parent = nullptr;
  CacheEntry** link = &m_root;
  while (*link != nullptr) {
    parent = *link;
    link = m_compare(key, *parent) < 0 ? &parent->left : &parent->right;
  }
  node.left = nullptr;
  node.right = nullptr;
  node.parent = parent;
  node.color = kRed;
  *link = &node;
  rebalanceAfterInsert(&node);
}

CacheEntry* CacheTree::removeNode(CacheEntry*& link) {
  CacheEntry* node = link;
  CacheEntry* parent = node->parent;
  if (node->left == nullptr || node->right == nullptr) {
    CacheEntry* child = node->left != nullptr ? node->left : node->right;
    link = child;
    if (child != nullptr) child->parent = parent;
  } else {
    // The leftmost node of the right subtree has no left child; it leaves its
    // own place by the rule above and takes the removed node's.
    CacheEntry** successorLink = &node->right;
    while ((*successorLink)->left != nullptr) successorLink = &(*successorLink)->left;
    // Must run before node->right is read below, because it changes that field when the successor
    // is the right child itself. Removing 5 with children 3 and 8, where 8 has no left child,
    // leaves 8's right child there, so 8 does not become its own child.
    CacheEntry* replacement = removeNode(*successorLink);
    replacement->left = node->left;
    replacement->right = node->right;
    replacement->parent = parent;
    replacement->color = node->color;
    if (replacement->left != nullptr) replacement->left->parent = replacement;
    if (replacement->right != nullptr) replacement->right->parent = replacement;
    link = replacement;
  }
  node->left = nullptr;
  node->right = nullptr;
  node->parent = nullptr;
  return node;
}

void CacheTree::clear() {
  // Children first, detaching each node from its parent before it is freed.
  CacheEntry* node = m_root;
  // Emptied first, so a NodeFree that looks at the tree finds no root.
  m_root = nullptr;
  while (node != nullptr) {
    if (node->left != nullptr) {
      node = node->left;
    } else if (node->right != nullptr) {
      node = node->right;
    } else {
      // Read before the node is freed; the walk goes back up through it and needs no stack.
      CacheEntry* parent = node->parent;
      if (parent != nullptr) (parent->left == node ? parent->left : parent->right) = nullptr;
      if (m_nodeFree != nullptr) m_nodeFree(*m_context, node);
      node = parent;
    }
  }
}

CacheEntry* CacheTree::first() const { return leftmost(m_root); }

CacheEntry* CacheTree::successor(CacheEntry* node) {
  if (node->right != nullptr) return leftmost(node->right);
  CacheEntry* parent = node->parent;
  while (parent != nullptr && node == parent->right) {
    node = parent;
    parent = parent->parent;
  }
  return parent;
}

CacheEntry*& CacheTree::linkTo(CacheEntry& node) {
  CacheEntry* parent = node.parent;
  if (parent == nullptr) return m_root;
  return parent->left == &node ? parent->left : parent->right;
}

void CacheTree::rotateLeft(CacheEntry* node) {
  CacheEntry* pivot = node->right;
  // Must come before node->parent changes, since linkTo finds the link to replace through it.
  linkTo(*node) = pivot;
  pivot->parent = node->parent;
  node->right = pivot->left;
  if (pivot->left != nullptr) pivot->left->parent = node;
  pivot->left = node;
  node->parent = pivot;
}

void CacheTree::rotateRight(CacheEntry* node) {
  CacheEntry* pivot = node->left;
  linkTo(*node) = pivot;
  pivot->parent = node->parent;
  node->left = pivot->right;
  if (pivot->right != nullptr) pivot->right->parent = node;
  pivot->right = node;
  node->parent = pivot;
}

void CacheTree::rebalanceAfterInsert(CacheEntry* node) {
  // A removal can leave a red root, so a red parent may have no grandparent; the loop stops there
  // and the root is blackened at the end.
  while (isRed(node->parent) && node->parent->parent != nullptr) {
    CacheEntry* parent = node->parent;
    CacheEntry* grandparent = parent->parent;
    bool parentIsLeft = parent == grandparent->left;
    CacheEntry* uncle = parentIsLeft ? grandparent->right : grandparent->left;
    if (isRed(uncle)) {
      parent->color = kBlack;
      uncle->color = kBlack;
      grandparent->color = kRed;
      node = grandparent;
      continue;
    }
    // An inner node is first turned outward: with grandparent 10, parent 5 and node 7, rotating
    // left at 5 puts 7 above 5, and the right rotation at 10 then leaves 7 over 5 and 10.
    if (node == (parentIsLeft ? parent->right : parent->left)) {
      node = parent;
      parentIsLeft ? rotateLeft(node) : rotateRight(node);
      parent = node->parent;
    }
    parent->color = kBlack;
    grandparent->color = kRed;
    parentIsLeft ? rotateRight(grandparent) : rotateLeft(grandparent);
  }
  m_root->color = kBlack;
}

}  // namespace quorrin
