#pragma once

// The source DOM's mutations as the processor hears them once the document
// has loaded: inserted subtrees are bound, removed ones unbound, and element
// handlers that ask for it hear their elements' attribute changes.

#include "dom/mutation_listener.h"

namespace xda {

class Processor;

class SourceListener final : public mdom::MutationListener {
 public:
  // The DOM notices the listener registers for.
  static constexpr int kNotices =
      mdom::kListenInserted | mdom::kListenWillRemove | mdom::kListenAttributeChanged;

  explicit SourceListener(Processor* processor) : m_processor(processor) {}

  void inserted(const mdom::Node& node, const mdom::Node& parent) override;
  void willRemove(const mdom::Node& node, const mdom::Node& parent) override;
  bool wantsAttributeChange(const mdom::Node& node, const uft::Value& name) override;
  void attributeChanged(const mdom::Node& node, const uft::Value& name,
                        const uft::Value& newValue, const uft::Value& oldValue) override;

 private:
  Processor* m_processor;  // not owned: the processor removes the listener first
};

}  // namespace xda
