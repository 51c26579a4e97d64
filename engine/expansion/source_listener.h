#pragma once

// The source DOM's mutations as the processor hears them once the document
// has loaded: inserted subtrees are bound, removed ones unbound, element
// handlers that ask for it hear their elements' attribute changes, and
// elements of the document's own kinds hear their binding and, when a kind
// listens for them, the W3C mutation events of attributes and text. Each
// insertion, removal, text replacement, attribute rewrite and change of kind
// counts as a change of the expanded tree (ExpanderDOM::changeCount).

#include "dom/mutation_listener.h"

namespace xda {

class Processor;

class SourceListener final : public mdom::MutationListener {
 public:
  // The DOM notices the listener registers for.
  static constexpr int kNotices = mdom::kListenInserted | mdom::kListenWillRemove | mdom::kListenWillReplaceText |
                                  mdom::kListenWillSetAttribute | mdom::kListenAttributeChanged |
                                  mdom::kListenTextReplaced | mdom::kListenClassWillChange | mdom::kListenClassChanged;

  explicit SourceListener(Processor* processor) : m_processor(processor) {}

  void inserted(const mdom::Node& node, const mdom::Node& parent) override;
  void willRemove(const mdom::Node& node, const mdom::Node& parent) override;
  void willReplaceText(const mdom::Node& node, int start, int end, const uft::Value& text) override;
  void willSetAttribute(const mdom::Node& node, const uft::Value& name, const uft::Value& value) override;
  bool wantsAttributeChange(const mdom::Node& node, const uft::Value& name) override;
  void attributeChanged(const mdom::Node& node, const uft::Value& name,
                        const uft::Value& newValue, const uft::Value& oldValue) override;
  bool wantsTextChange(const mdom::Node& node, int flags) override;
  void textReplaced(const mdom::Node& node, int start, int end,
                    const uft::Value& before) override;
  // An element takes or leaves a kind the document defined.
  void classWillChange(const mdom::Node& element, int typeWord) override;
  void classChanged(const mdom::Node& element) override;

 private:
  // Whether the source attachment's notification mask holds bits.
  [[nodiscard]] bool notifies(int32_t bits) const;
  void countChange() const;
  Processor* m_processor;  // not owned: the processor removes the listener first
};

}  // namespace xda
