/*
 * Drives a red-black tree through insertOrReplace and inspects the links and colours it leaves.
 * The nodes are embedded in items the tests own, so those items must stay put while the tree is in
 * use. One test grows a tree of 1000 distinct keys, auditing it with a recursive check and an
 * in-order walk; the other inserts an equal key and follows the replacement.
 */
#include "raster/rb_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace quorrin::imaging {
namespace {

struct Item {
  // Must stay the first member: compareItems and the in-order walk cast a node's address straight
  // to an Item.
  RBTreeNode node;
  int key;
};

int32_t compareItems(const void* key, const RBTreeNode* node) {
  int k = *static_cast<const int*>(key);
  int other = reinterpret_cast<const Item*>(node)->key;
  return k < other ? -1 : k > other ? 1 : 0;
}

void countRelease(void* user, RBTreeNode*) { ++*static_cast<int*>(user); }

// Black height of a valid subtree; fails the test on a red-red link, a wrong
// parent pointer or unequal black heights.
int check(const RBTreeNode* n, const RBTreeNode* parent, int& height, int depth) {
  // A null link counts as one black node, so a lone black root returns 2 and sets height to 1.
  if (n == nullptr) {
    height = std::max(height, depth);
    return 1;
  }
  EXPECT_EQ(n->parent, parent);
  // Colour 0 is red. A red root passes, having no parent to clash with.
  if (n->colour == 0 && parent != nullptr) {
    EXPECT_NE(parent->colour, 0) << "red child of a red node";
  }
  int left = check(n->left, n, height, depth + 1);
  int right = check(n->right, n, height, depth + 1);
  EXPECT_EQ(left, right);
  return left + (n->colour != 0);
}

TEST(RasterRBTreeTest, InsertionsStayBalanced) {
  for (bool ascending : {true, false}) {
    // Sized once up front: the tree links these nodes by address, and a reallocation would leave
    // it dangling.
    std::vector<Item> items(1000);
    RBTree tree{&compareItems, nullptr, nullptr, nullptr};
    std::vector<int> keys(1000);
    for (int i = 0; i < 1000; ++i) keys[static_cast<size_t>(i)] = i + 1;
    if (!ascending) std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    for (int i = 0; i < 1000; ++i) {
      Item& item = items[static_cast<size_t>(i)];
      item.key = keys[static_cast<size_t>(i)];
      EXPECT_EQ(tree.insertOrReplace(&item.node, &item.key), &item.node);
      if (i == 0) {
        EXPECT_EQ(tree.root, &item.node);
        EXPECT_EQ(item.node.colour, 1);
        EXPECT_EQ(item.node.parent, nullptr);
      }
      if ((i + 1) % 100 == 0) {
        int height = 0;
        check(tree.root, nullptr, height, 0);
        // Red-black bound for n = i + 1 nodes: at i = 99, 2·log2(101) is about 13.3, so 100 nodes
        // may reach height 13 at most.
        EXPECT_LE(height, 2 * std::log2(i + 2)) << i;
      }
    }
    // In-order walk gives 1..1000.
    std::vector<int> order;
    std::function<void(const RBTreeNode*)> walk = [&](const RBTreeNode* n) {
      if (n == nullptr) return;
      walk(n->left);
      order.push_back(reinterpret_cast<const Item*>(n)->key);
      walk(n->right);
    };
    walk(tree.root);
    ASSERT_EQ(order.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i + 1);
  }
}

TEST(RasterRBTreeTest, EqualKeyReplacesInPlace) {
  int released = 0;
  RBTree tree{&compareItems, &countRelease, nullptr, &released};
  Item a{{}, 5};
  Item b{{}, 3};
  Item c{{}, 8};
  Item again{{}, 5};
  tree.insertOrReplace(&a.node, &a.key);
  tree.insertOrReplace(&b.node, &b.key);
  tree.insertOrReplace(&c.node, &c.key);
  // The equal key puts `again` in a's place: a goes to countRelease, and b and c must be relinked
  // to the new node.
  tree.insertOrReplace(&again.node, &again.key);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(tree.root, &again.node);
  EXPECT_EQ(again.node.left, &b.node);
  EXPECT_EQ(b.node.parent, &again.node);
  EXPECT_EQ(c.node.parent, &again.node);
  // The descent split the root's 4-node; the replacement keeps that red
  // colour (the next insertion blackens the root again).
  EXPECT_EQ(again.node.colour, 0);
  Item d{{}, 1};
  tree.insertOrReplace(&d.node, &d.key);
  EXPECT_EQ(tree.root->colour, 1);
}

}  // namespace
}  // namespace quorrin::imaging
