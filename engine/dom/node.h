#pragma once

#include <cstdint>

namespace uft {
class Value;
}
namespace xpath {
class Context;
}

namespace mdom {

class Traversal;

// Node types, as reported in the low byte of Traversal::nodeType. The bits
// above the low byte may carry an element class code: compare the low byte.
enum NodeType : int {
  kElementNode = 1,
  kAttributeNode = 2,
  kTextNode = 3,
  kCDATASectionNode = 4,
  kEntityReferenceNode = 5,
  kProcessingInstructionNode = 7,
  kCommentNode = 8,
  kDocumentNode = 9,
  kDocumentFragmentNode = 11,
  kNamespaceNode = 13,
  // An element-like node that roots a subtree with its own identifier scope.
  kSubtreeRootNode = 201,
  // An element-like node that the default walk passes through.
  kTransparentNode = 202,
};

// nodeType of an invalid handle.
constexpr int kInvalidNodeType = 0x7fffffff;

// The low byte of a nodeType result: the node kind without a class code.
constexpr int nodeKind(int nodeType) { return nodeType & 0xff; }

// A node: a handle word whose meaning belongs to the traversal, and a counted
// traversal. Handle 0 designates nothing (the traversal may still be set).
// Holding a Node retains its handle on the traversal and holds one count of
// the traversal; releasing the last count calls lastReferenceReleased.
class Node {
 public:
  Node() noexcept : m_handle(0), m_traversal(nullptr) {}
  // Retains the handle and counts the traversal (which may be null).
  Node(uintptr_t handle, Traversal* traversal);
  Node(const Node& other);
  Node(Node&& other) noexcept;
  ~Node();
  // Retains the new handle, releases the old one, then moves the traversal
  // count (new count raised before the old one drops). Self-assignment is
  // harmless.
  Node& operator=(const Node& other);
  Node& operator=(Node&& other) noexcept;

  [[nodiscard]] uintptr_t handle() const { return m_handle; }
  [[nodiscard]] Traversal* traversal() const { return m_traversal; }
  [[nodiscard]] bool isNull() const { return m_handle == 0; }

  // Replaces the handle, keeping the traversal: retains the new handle and
  // releases the old one. This is how a traversal moves a node of its own.
  void setHandle(uintptr_t handle);
  // Releases handle and traversal: the Node becomes {0, null}.
  void clear();

  // Same node: equal handles, and equal traversals or handle 0.
  [[nodiscard]] bool sameNode(const Node& other) const {
    return m_handle == other.m_handle && (m_traversal == other.m_traversal || m_handle == 0);
  }
  bool operator==(const Node& other) const { return sameNode(other); }
  bool operator!=(const Node& other) const { return !sameNode(other); }

  // The node a Value stands for through its "mdom::Node" interface; {0, null}
  // when the Value does not answer.
  [[nodiscard]] static Node fromValue(const uft::Value& value);

  // Steps current to the next node that value designates, through the
  // traversal of the context's node; a count is held on that traversal for
  // the call. False at the end.
  static bool nextValueNode(Node* current, const uft::Value& value, xpath::Context* context);
  // Ends an iteration of nextValueNode left before its end.
  static void endValueNodes(const uft::Value& value, xpath::Context* context);

 private:
  uintptr_t m_handle;
  Traversal* m_traversal;
};

}  // namespace mdom
