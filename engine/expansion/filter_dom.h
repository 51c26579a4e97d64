#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "dom/delegating_traversal.h"
#include "dom/node.h"

namespace xda {

class FilterDOM;

// A traversal of the filtering layer: the splicing layer's nodes with
// xda:container elements made transparent (their children appear in their
// place) and xda:noop elements hidden with their content.
class FilterTraversal final : public mdom::DelegatingTraversal {
 public:
  FilterTraversal(FilterDOM* dom, mdom::Traversal* inner, const uft::Value& key);

  bool moveToParent(mdom::Node& node) override;
  bool moveToChild(mdom::Node& node, int index, bool elementsOnly) override;
  bool moveToSibling(mdom::Node& node, int offset, bool elementsOnly) override;
  int childCount(const mdom::Node& node, bool elementsOnly) override;

 private:
  // Puts node on reached (a node of the layer below) adopted into this
  // layer, or empties it; answers true.
  bool land(mdom::Node& node, const mdom::Node& reached);
};

// The top layer of the processor. Owned by the processor; the splicing layer
// outlives it.
class FilterDOM final : public mdom::DelegationHost {
 public:
  explicit FilterDOM(mdom::DOM* inner);

  void getTypeName(uft::Value* out) override;
  int getCapabilities() override;
  bool queryInterface(const uft::Value&, void**) override { return false; }
  // Keeps the list; who reads it is outside the layer.
  void setListener(mdom::MutationListener* listener, int flags) override;
  void createDelegatingTraversal(uft::Value* out, const mdom::Node& node,
                                 const uft::Value& key) override;

  [[nodiscard]] int combinedListenerMask() const { return m_combinedMask; }

 private:
  mdom::DOM* m_inner;  // not owned
  std::vector<std::pair<mdom::MutationListener*, int>> m_listeners;
  int m_combinedMask = 0;
};

}  // namespace xda
