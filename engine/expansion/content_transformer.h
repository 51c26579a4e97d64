#pragma once

#include "foundation/value.h"
#include "vocabulary/transformer.h"

namespace mdom {
class Node;
}

namespace xda {

// The nodes the binding pass assigned to an XBL insertion point (the
// insertion point one layer below the splicing layer): a Tuple of node
// references, or null when none were assigned.
[[nodiscard]] uft::Value assignedNodesOf(const mdom::Node& insertionPoint);
// Stores the assigned nodes of an insertion point (null: none).
void setAssignedNodes(const mdom::Node& insertionPoint, const uft::Value& nodes);

// The transformer of the placeholders xda:content and xda:sized-content in
// templates and generated content: the placeholder shows the children of
// the host element (the host of its splice) in the mode its "context"
// attribute names (0 without one), or, with a "ref" attribute, the one node
// the link designates. A placeholder whose splice has no host shows
// nothing.
class ContentTransformer final : public Transformer {
 public:
  bool toChild(int outputMode, SplicerTraversal& splice, mdom::Node& node, int index,
               bool elementsOnly) override;
  // The host's child count; with "ref", 1 when the link resolves, else 0.
  int childCount(SplicerTraversal& splice, const mdom::Node& node, bool elementsOnly) override;
  // Placed content maps to nothing of its own.
  void innerNodeOf(mdom::Node& out, SplicerTraversal& hostSplice, const mdom::Node& hostInner,
                   const mdom::Node& node, PositionContext* context) override;
  // No path enters a placeholder.
  PathStep* pathStep(int outputMode, mdom::NodeList& path, int index, const mdom::Node& node,
                     PositionContext* context) override;
};

// The transformer of the XBL insertion point xbl:content: it shows the nodes
// assigned to it, each through an xda:content element of a node-reference
// list that links to it, or, when none were assigned, every child of the
// host, in the mode of its own splice. A placeholder whose splice has no
// host shows nothing.
class XBLContentTransformer final : public Transformer {
 public:
  bool toChild(int outputMode, SplicerTraversal& splice, mdom::Node& node, int index,
               bool elementsOnly) override;
  // With assigned nodes, one child per node (elements or not).
  int childCount(SplicerTraversal& splice, const mdom::Node& node, bool elementsOnly) override;
  // Shown content stands for itself.
  void innerNodeOf(mdom::Node& out, SplicerTraversal& hostSplice, const mdom::Node& hostInner,
                   const mdom::Node& node, PositionContext* context) override;
  // Paths continue into the host's children; none enters assigned nodes.
  PathStep* pathStep(int outputMode, mdom::NodeList& path, int index, const mdom::Node& node,
                     PositionContext* context) override;
};

}  // namespace xda
