#pragma once

// Shadow trees of the elements of XBL-bound kinds: each bound element gets,
// on first request, a copy of its kind's template under a shadow root (a
// subtree root node named "#shadow", outside the document tree), and its
// children are distributed over the template's insertion points
// (xbl:content), each taking the children its "include" expression selects
// ("*" without one) that no earlier insertion point took.

#include "dom/node.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/transformer.h"

namespace xda {

class Processor;

// The shadow root of element (a source node) of kind id, made with its
// distribution when create is set and the kind has a template; the empty
// node for elements of known kinds and without a template.
[[nodiscard]] mdom::Node shadowRootOf(Processor& processor, const mdom::Node& element, NameId id,
                                      bool create);
// The bound element whose shadow tree holds node, or the empty node.
[[nodiscard]] mdom::Node boundElementOf(const mdom::Node& node);
// Distributes element's children over the insertion points of root.
void distribute(const mdom::Node& element, const mdom::Node& root);
// One step up the flattened tree from cursor (changed in place): a shadow
// root steps to its bound element (false when it has none); a node whose
// parent is a bound element steps to the insertion point that took it, or
// that took the nearest node on the way up from origin (where the whole walk
// began), else to the bound element itself; any other node to its parent.
// False at the top.
bool flattenedParent(mdom::Node& cursor, const mdom::Node& origin);

// The transformer of elements of the document's own kinds: such an element
// shows the children of its shadow root.
class ShadowTreeTransformer final : public Transformer {
 public:
  bool toChild(int outputMode, SplicerTraversal& splice, mdom::Node& node, int index,
               bool elementsOnly) override;
  int childCount(SplicerTraversal& splice, const mdom::Node& node, bool elementsOnly) override;
  void innerNodeOf(mdom::Node& out, SplicerTraversal& hostSplice, const mdom::Node& hostInner,
                   const mdom::Node& node, PositionContext* context) override;
  // Paths do not enter shadow trees yet.
  PathStep* pathStep(int outputMode, mdom::NodeList& path, int index, const mdom::Node& node,
                     PositionContext* context) override;

  // The process's one instance.
  [[nodiscard]] static ShadowTreeTransformer* instance();
};

}  // namespace xda
