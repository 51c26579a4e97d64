#pragma once

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"
#include "vocabulary/transformer.h"

namespace uft {
struct StructDescriptor;
}
namespace layout {
class LayoutHook;
}

namespace xda {

struct ExpansionServices;

// The struct type "xda::TransformerRef": the layout state of one flow-root
// element, kept as its node property. The Value made for the element owns
// its layout object; a copy of the payload points at the same object but
// never owns it, so the object is deleted once.
struct TransformerRef {
  layout::LayoutHook* layoutObject;
  uintptr_t owned;
  uft::Value innerKey;   // Token of the splice that shows the element in the inner mode
  uft::Value outputKey;  // Token of the splice that shows the layout result

  TransformerRef(layout::LayoutHook* object, bool owns);
  TransformerRef(const TransformerRef& other);
  TransformerRef& operator=(const TransformerRef&) = delete;
  ~TransformerRef();

  [[nodiscard]] static const uft::StructDescriptor* type();
  // A new owning Value over object, with two new keys.
  [[nodiscard]] static uft::Value make(layout::LayoutHook* object);
  // The payload of a Value of this type, else null.
  [[nodiscard]] static TransformerRef* fromValue(const uft::Value& value);
};

// Shows a flow root laid out: the element, shown in the inner mode, goes to
// a layout object, and the root of its result is the element's child. The
// processing pass drives the layout through process; paths and nodes are
// mapped between the result and the document through the layout object.
// The vocabulary derives the concrete class, which makes the layout objects.
class LayoutTransformer : public Transformer {
 public:
  // options bit 4: single-child mode, where the element's children are the
  // result root's children rather than the root itself.
  LayoutTransformer(uint32_t options, int32_t innerMode)
      : m_innerMode(innerMode), m_options(options) {}

  bool toChild(int outputMode, SplicerTraversal& splice, mdom::Node& node, int index,
               bool elementsOnly) override;
  int childCount(SplicerTraversal& splice, const mdom::Node& node, bool elementsOnly) override;
  void innerNodeOf(mdom::Node& out, SplicerTraversal& hostSplice, const mdom::Node& hostInner,
                   const mdom::Node& node, PositionContext* context) override;
  // The lower of the inner view's pass status and the layout object's.
  int process(const mdom::Node& node, int force) override;
  PathStep* pathStep(int outputMode, mdom::NodeList& path, int index, const mdom::Node& node,
                     PositionContext* context) override;

  // A new layout object with no processor (the caller owns it), made
  // through the services of the element's document; never null.
  [[nodiscard]] virtual layout::LayoutHook* createLayoutObject(const ExpansionServices& services) = 0;

  // The element's TransformerRef Value (element in its splice), made with a
  // new layout object on first use.
  [[nodiscard]] uft::Value layoutStateOf(const mdom::Node& element);

 private:
  [[nodiscard]] bool singleChild() const { return (m_options & 4) != 0; }
  // The element (in its splice) shown in the inner mode, with no parent for
  // navigation.
  [[nodiscard]] mdom::Node innerView(const mdom::Node& element, const TransformerRef& state) const;
  // The root of the layout result the element's layout object holds for its
  // inner view (not laid out here), or the empty node.
  [[nodiscard]] mdom::Node resultRoot(const mdom::Node& element, const TransformerRef& state) const;

  int32_t m_innerMode;
  uint32_t m_options;
};

}  // namespace xda
