#pragma once

#include <cstdint>

namespace mdom {
class Node;
}

namespace xda {

class Processor;

// Position seeking: where an expanded node is shown in the layout result,
// how often, and on which page a reading position lies. Expanded nodes are
// mapped into the splicing layer of the processor by their ancestor path;
// node and offset are a reading position. Owned by its processor, which it
// reads through; without layers nothing is found. Nothing raises.
class ProcessorPositions {
 public:
  explicit ProcessorPositions(Processor& processor) : m_processor(processor) {}
  ProcessorPositions(const ProcessorPositions&) = delete;
  ProcessorPositions& operator=(const ProcessorPositions&) = delete;

  // Replaces node with the result node at which its first occurrence ends,
  // or the null node.
  void resultNodeOf(mdom::Node& node, int32_t offset);
  // Like resultNodeOf, but when node is not shown moves on through the
  // document (forward for a positive direction, backward for 0) to the
  // first node that is, trying at most 31 nodes and stopping at endNode; a
  // negative direction maps node alone. *offset is the offset used for the
  // node tried last (0 forward, -1 backward after the first).
  void seekNode(mdom::Node& node, int32_t* offset, const mdom::Node& endNode, int direction);
  // 0 when node is not shown, 1 once, 2 more than once.
  [[nodiscard]] int occurrenceCount(const mdom::Node& node);
  // The page that shows a position, searched from its node over the next
  // two nodes, or 21 forward and then backward with wide (which also keeps
  // a page of a node not shown as content as a fallback). setCount is the
  // number of page sets the caller knows; with preferNextPage a position
  // that begins the following page belongs to it. False with *pageIndex -1
  // when no page is found.
  bool pageOfPosition(const mdom::Node& node, int32_t offset, bool wide, int32_t setCount, bool preferNextPage,
                      int32_t* pageIndex, int32_t* setNumber);

 private:
  Processor& m_processor;
};

}  // namespace xda
