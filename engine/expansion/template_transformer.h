#pragma once

#include "dom/node.h"
#include "expansion/template_dom.h"
#include "vocabulary/transformer.h"

namespace xda {

// Shows an element as a fixed structure: the children of the template's
// root, instantiated for the element (its template DOM), stand in place of
// the element's children, and the template's placeholders bring the
// element's own children in. Built by the element definitions inside their
// expansion rules; the template records are theirs, the key is owned here.
class TemplateTransformer final : public Transformer {
 public:
  TemplateTransformer(TemplateNode* root, TemplateEntry* entries, int32_t entryCount)
      : m_template{root, entries, entryCount, uft::Value()} {}

  bool toChild(int outputMode, SplicerTraversal& splice, mdom::Node& node, int index,
               bool elementsOnly) override;
  int childCount(SplicerTraversal& splice, const mdom::Node& node, bool elementsOnly) override;
  // Template nodes stand for themselves.
  void innerNodeOf(mdom::Node& out, SplicerTraversal& hostSplice, const mdom::Node& hostInner,
                   const mdom::Node& node, PositionContext* context) override;
  // A step over the placeholders through which the path continues, and in
  // output mode 9 the template's foreign object as a final alternative.
  PathStep* pathStep(int outputMode, mdom::NodeList& path, int index, const mdom::Node& node,
                     PositionContext* context) override;
  // The template node registered under id (not spliced).
  bool nodeById(int outputMode, mdom::Traversal& traversal, mdom::Node& node,
                const uft::Value& id) override;

  [[nodiscard]] const CompiledTemplate& compiledTemplate() const { return m_template; }

  // The first atf:foreign-object-block or -inline of record's subtree in
  // document order, as a node of dom; the empty node when there is none.
  [[nodiscard]] static mdom::Node findForeignObject(TemplateDOM* dom, TemplateNode* record);

 private:
  CompiledTemplate m_template;
};

}  // namespace xda
