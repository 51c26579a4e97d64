#pragma once

// Transformers that give an element exactly the content its markup selects:
// an ops:switch shows its first ops:case whose required namespace and
// modules the engine supports, or its first ops:default; an svg:switch its
// first element child whose requiredFeatures, requiredExtensions and
// systemLanguage the engine and the publication's language meet; an svg:use
// shows the element its "xlink:href" links to (an element of the same
// document named by a "#id" reference, or a link's target).

#include <cstdint>

#include "foundation/value.h"
#include "vocabulary/transformer.h"

namespace xda {

// Whether the engine supports the modules (a Vector of atoms, or null) of
// a namespace (an atom, or null): a null namespace always; the modules of
// XHTML, SVG, the engine's own namespace and EPUB's ops namespace as listed;
// no modules for a known namespace; nothing of any other namespace.
[[nodiscard]] bool isSupported(const uft::Value& requiredNamespace,
                               const uft::Value& requiredModules);

class SwitchTransformer final : public Transformer {
 public:
  bool toChild(int outputMode, SplicerTraversal& splice, mdom::Node& node, int index,
               bool elementsOnly) override;
  // 1 when a case is selected, else 0.
  int childCount(SplicerTraversal& splice, const mdom::Node& node, bool elementsOnly) override;
  void innerNodeOf(mdom::Node& out, SplicerTraversal& hostSplice, const mdom::Node& hostInner,
                   const mdom::Node& node, PositionContext* context) override;
  // A path continues into the child it names.
  PathStep* pathStep(int outputMode, mdom::NodeList& path, int index, const mdom::Node& node,
                     PositionContext* context) override;
};

// A use shows nothing, with the warning "W_PXF_USE_LIMIT <href>
// kMaxUseNodes", when it shows itself or an element it lies in (directly or
// through other uses), or when what it would show holds more than
// kMaxUseNodes nodes, counting what the uses inside show each time (ten
// levels of ten uses each would be ten billion).
class UseTransformer final : public Transformer {
 public:
  static constexpr int64_t kMaxUseNodes = 100000;

  bool toChild(int outputMode, SplicerTraversal& splice, mdom::Node& node, int index,
               bool elementsOnly) override;
  // 1 when the link has a target, else 0.
  int childCount(SplicerTraversal& splice, const mdom::Node& node, bool elementsOnly) override;
  void innerNodeOf(mdom::Node& out, SplicerTraversal& hostSplice, const mdom::Node& hostInner,
                   const mdom::Node& node, PositionContext* context) override;
  // No path enters the used element.
  PathStep* pathStep(int outputMode, mdom::NodeList& path, int index, const mdom::Node& node,
                     PositionContext* context) override;
};

}  // namespace xda
