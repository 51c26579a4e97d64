#pragma once

// The scope of one binding pass: what element handlers may add to while
// their elements enter the document (values for the owner, element kinds
// the document defines), and the step that makes the new kinds known to the
// DOM when the pass ends.

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"

namespace xda {

class Processor;

class BindingScope {
 public:
  // A scope over the subtree at node; isLoad marks the pass of the
  // document's load.
  BindingScope(Processor* processor, const mdom::Node& node, bool isLoad);
  BindingScope(const BindingScope&) = delete;
  BindingScope& operator=(const BindingScope&) = delete;

  [[nodiscard]] Processor* processor() const { return m_processor; }
  [[nodiscard]] bool isLoad() const { return m_isLoad; }
  [[nodiscard]] const uft::Value& pending() const { return m_pending; }

  // Appends value to the values the pass hands its owner.
  void addPending(const uft::Value& value);
  // Adds an element kind named name to the processor: flags, the reference
  // of the defining node (null for a null node), the template value2, the
  // listener Dict and the presentation Dict value4. It becomes known to the
  // DOM when the scope finishes.
  void defineElementKind(const uft::Value& name, const uft::Value& value, uint32_t flags,
                         const mdom::Node& definingNode, const uft::Value& value2,
                         const uft::Value& listeners, const uft::Value& value4);
  // Registers the kinds defined since the scope was made with the DOM of the
  // scope's tree, so that its elements of those names take their ids; then
  // forgets the scope's node.
  void finish();

 private:
  mdom::Node m_node;
  int32_t m_startNameCount;
  Processor* m_processor;  // not owned
  uft::Value m_pending;
  bool m_isLoad;
};

}  // namespace xda
