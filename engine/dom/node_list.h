#pragma once

#include <vector>

#include "dom/node.h"

namespace mdom {

// A list of nodes.
class NodeList {
 public:
  virtual ~NodeList() = default;
  [[nodiscard]] virtual int length() = 0;
  // The node at index (an empty Node outside the list).
  virtual void item(Node* out, int index) = 0;
  // The last node; by default item(length() - 1).
  virtual void last(Node* out) { item(out, length() - 1); }
};

// The ancestors of a node: item 0 is the topmost ancestor below the stop
// node (the tree's root when the stop node is empty), the last item the node
// itself. Holds its nodes (and their traversal counts).
class AncestorPath final : public NodeList {
 public:
  AncestorPath(const Node& node, const Node& stop);
  int length() override { return static_cast<int>(m_nodes.size()); }
  void item(Node* out, int index) override;

 private:
  std::vector<Node> m_nodes;
};

// A view of a list from an offset on; it does not own the list.
class NodeListTail final : public NodeList {
 public:
  NodeListTail(NodeList* list, int offset) : m_list(list), m_offset(offset) {}
  int length() override { return m_list->length() - m_offset; }
  void item(Node* out, int index) override { m_list->item(out, index + m_offset); }
  void last(Node* out) override { m_list->last(out); }

 private:
  NodeList* m_list;
  int m_offset;
};

}  // namespace mdom
