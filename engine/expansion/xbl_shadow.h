#pragma once

// Shadow trees of the elements of XBL-bound kinds: each bound element gets,
// on first request, a copy of its kind's template under a shadow root (a
// subtree root node named "#shadow", outside the document tree), and its
// children are distributed over the template's insertion points
// (xbl:content), each taking the nodes its "include" expression selects
// ("*" without one) that no earlier insertion point took.
//
// The bound element keeps its distribution in a Dict: the atom "all" to the
// lone insertion point that takes the children as they are, or each
// distributed node to its insertion point and each node between a
// distributed node and the bound element to a marker. Entries are keyed by
// the node at the bottom of the layers it is seen through, so that a source
// node and its expanded view share them; nodes found through them are
// answered in the view of the node asked about.

#include <memory>
#include <vector>

#include "dom/node.h"
#include "dom/node_list.h"
#include "expansion/path_step.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/transformer.h"

namespace xda {

class PathMatcher;
class Processor;

// The shadow root of element (of kind id) in element's view: stored on its
// source node, or on element itself when the kind's presentation attributes
// are per instance (flag 0x100). Made, with its distribution, when create is
// set and the kind has a template; then the root also learns element as its
// host in that view. The empty node for elements of known kinds.
[[nodiscard]] mdom::Node shadowRootOf(Processor& processor, const mdom::Node& element, NameId id,
                                      bool create);
// The bound element whose shadow tree holds node, or the empty node.
[[nodiscard]] mdom::Node boundElementOf(const mdom::Node& node);
// Distributes element's children over the insertion points of root,
// replacing the element's distribution and the points' assigned lists.
void distribute(const mdom::Node& element, const mdom::Node& root);
// The insertion point of element that receives the nodes of list from index
// on: *count is set to the number of consecutive entries it stands for (the
// distributed node and the nodes above it on the way from element). The
// empty node when element has no distribution or none of them was taken.
[[nodiscard]] mdom::Node insertionPointFor(const mdom::Node& element, mdom::NodeList& list, int index, int* count);
// One step up the flattened tree from cursor (changed in place): a shadow
// root steps to its host in its view (false when it has none); a node
// whose parent is a bound element steps to the insertion point that took
// it, or, for a node above distributed ones, to the point that took the
// nearest node on the way up from origin (where the whole walk began), else
// to the bound element itself; any other node to its parent. False at the
// top.
bool flattenedParent(mdom::Node& cursor, const mdom::Node& origin);

// The flattened ancestors of start up to end (excluded): item 0 just below
// end, the last item start (its host when start is a shadow root). A shadow
// root on the way stands for its host; one without a host ends the path.
class FlattenedAncestorPath final : public mdom::NodeList {
 public:
  FlattenedAncestorPath(const mdom::Node& start, const mdom::Node& end);
  int length() override { return static_cast<int>(m_nodes.size()); }
  void item(mdom::Node* out, int index) override;

 private:
  std::vector<mdom::Node> m_nodes;
};

// The transformer of elements of the document's own kinds: such an element
// shows the children of its shadow root.
class ShadowTreeTransformer final : public Transformer {
 public:
  bool toChild(int outputMode, SplicerTraversal& splice, mdom::Node& node, int index,
               bool elementsOnly) override;
  int childCount(SplicerTraversal& splice, const mdom::Node& node, bool elementsOnly) override;
  void innerNodeOf(mdom::Node& out, SplicerTraversal& hostSplice, const mdom::Node& hostInner,
                   const mdom::Node& node, PositionContext* context) override;
  // A path into the shadow tree continues in it; a path to a child of the
  // element continues through the insertion point that received it.
  PathStep* pathStep(int outputMode, mdom::NodeList& path, int index, const mdom::Node& node,
                     PositionContext* context) override;

  // The process's one instance.
  [[nodiscard]] static ShadowTreeTransformer* instance();
};

// The path step through an insertion point: the path from the shadow root
// down to the insertion point, then the distributed node, matched inside
// the bound element; its alternatives are the matcher's occurrences without
// the bound element.
class ShadowPathStep final : public PathStep {
 public:
  // length: the path entries the insertion point stands for; next: the
  // entry after the element's; element: the bound element in the splicing
  // layer.
  ShadowPathStep(int length, const mdom::Node& next, const mdom::Node& insertionPoint, const mdom::Node& element,
                 PositionContext* context);
  ~ShadowPathStep() override;
  ShadowPathStep(const ShadowPathStep&) = delete;
  ShadowPathStep& operator=(const ShadowPathStep&) = delete;

  bool advance() override;
  mdom::NodeList* nodeList() override { return m_current.get(); }
  int length() override { return m_length; }
  bool isFinal() override { return false; }
  [[nodiscard]] uft::Value value() override;

 private:
  // The insertion point's ancestor path followed by next.
  class Path final : public mdom::NodeList {
   public:
    Path(const mdom::Node& next, const mdom::Node& insertionPoint)
        : m_next(next), m_insertionPath(insertionPoint, mdom::Node()) {}
    int length() override { return m_insertionPath.length() + 1; }
    void item(mdom::Node* out, int index) override;
    void last(mdom::Node* out) override { *out = m_next; }

   private:
    mdom::Node m_next;
    mdom::AncestorPath m_insertionPath;
  };

  // Points current at the matcher's occurrence, or drops it.
  bool takeOccurrence();

  int m_length;
  Path m_path;
  std::unique_ptr<PathMatcher> m_matcher;
  std::unique_ptr<mdom::NodeList> m_current;
};

}  // namespace xda
