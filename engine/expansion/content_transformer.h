#pragma once

#include "vocabulary/transformer.h"

namespace xda {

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

}  // namespace xda
