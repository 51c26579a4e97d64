#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dom/delegating_traversal.h"
#include "dom/node.h"
#include "foundation/value.h"
#include "vocabulary/attribute_forwarder.h"
#include "vocabulary/known_name_table.h"

namespace xda {

class Processor;
struct PositionContext;
class SplicerDOM;

// Where a splice is attached and how it is walked.
struct SpliceSite {
  mdom::Node navigationParent;   // what moveToParent reports above the splice
  mdom::Node inheritanceParent;  // what inheritance walks visit above it
  mdom::Node host;               // the element whose rule made the splice
  mdom::Node splicePoint;        // the node of the layer below where it is attached
  // 0: splicePoint is the root of the content; 1: its children are.
  uint8_t spliced = 1;
  int32_t mode = 1;
  uft::Value key;          // identifies the splice on its inner traversal
  uft::Value propertyKey;  // null: node properties are the layer below's
};

// One splice of the splicing layer: the nodes of one traversal of the
// expanding layer, walked in one processing mode. Elements take the
// effective name and attributes of their expansion rule for that mode.
class SplicerTraversal final : public mdom::DelegatingTraversal {
 public:
  SplicerTraversal(SplicerDOM* dom, mdom::Traversal* inner, SpliceSite site);

  [[nodiscard]] SplicerDOM* layer() const { return m_layer; }
  [[nodiscard]] int32_t mode() const { return m_site.mode; }
  [[nodiscard]] const SpliceSite& site() const { return m_site; }

  // Puts node (of a traversal of the layer below) into the splice site.key
  // of its traversal, made with site when it does not exist yet.
  static void enterSplice(mdom::Node& node, SplicerDOM* dom, const SpliceSite& site);
  // Puts child (a child, one layer down, of element of this splice) into the
  // splice that shows element's children in mode, as moveToChild does for a
  // rule whose content mode differs from the splice's.
  void enterChildSplice(mdom::Node& child, const mdom::Node& element, int32_t mode);

  bool moveToParent(mdom::Node& node) override;
  bool moveToChild(mdom::Node& node, int index, bool elementsOnly) override;
  bool moveToSibling(mdom::Node& node, int offset, bool elementsOnly) override;
  int childCount(const mdom::Node& node, bool elementsOnly) override;
  int nodeType(const mdom::Node& node) override;
  void nodeName(uft::Value* out, const mdom::Node& node) override;
  void getAttribute(uft::Value* out, const mdom::Node& node, const uft::Value& name) override;
  intptr_t nextAttribute(const mdom::Node& node, int selector, intptr_t position,
                         const uft::Value** name, const uft::Value** value) override;
  void endAttributes(const mdom::Node& node, int selector, intptr_t position) override;
  int changeFlags(const mdom::Node& node) override;
  void markChanged(const mdom::Node&, int) override {}
  intptr_t nextChangedAttribute(const mdom::Node&, intptr_t, uft::Value*, uft::Value*) override {
    return 0;
  }
  void endChangedAttributes(const mdom::Node&, intptr_t) override {}
  int nextRemovedChild(const mdom::Node&, int, int[2]) override { return 0; }
  void endRemovedChildren(const mdom::Node&, int) override {}
  void getNodeProperty(uft::Value* out, const mdom::Node& node, const uft::Value& key) override;
  void setNodeProperty(const mdom::Node& node, const uft::Value& key,
                       const uft::Value& value) override;
  void adoptNode(mdom::Node& node) override;
  // A followed link's target goes into a splice of mode 2 of its own (one
  // per link source and target): it inherits from source and has no parent
  // for navigation.
  void adoptIntoMainView(mdom::Node& target, const mdom::Node& source) override;

  // The node's parent (for inheritance: the inheritance parent above the
  // splice); false when the node stayed in this splice.
  bool parentOf(mdom::Node& node, bool forInheritance);
  // The expansion rule of node in this splice's mode, or null.
  [[nodiscard]] const ExpansionRule* ruleOf(const mdom::Node& node);
  // The value of a rule's attribute entry v for configuration c: a constant
  // as it is, a forwarder's result computed from the layer below.
  [[nodiscard]] uft::Value computeForwardedValue(const mdom::Node& node, const uft::Value& c,
                                                 const uft::Value& v);

 private:
  friend class SplicerAttributes;

  void resolveElement(const mdom::Node& node);
  void ensureResolved(const mdom::Node& node) {
    if (node.handle() != m_cachedHandle || m_cachedHandle == 0) resolveElement(node);
  }
  [[nodiscard]] NameId displayKindOf(const mdom::Node& node, bool containerByDefault);
  // Whether this splice's mode drops the elements that display: none hides.
  [[nodiscard]] bool hidesByDisplay() const;
  // Whether the node's display, read one layer down, is none.
  [[nodiscard]] bool displaysNone(const mdom::Node& node);
  [[nodiscard]] bool isSplicePoint(const mdom::Node& node, mdom::Traversal* reached) const;
  [[nodiscard]] int contextFlags(const mdom::Node& node);
  // The node's property Dict of this splice (null when it has none yet).
  [[nodiscard]] uft::Value propertyDict(const mdom::Node& node);

  SplicerDOM* m_layer;  // not counted: the layer outlives its splices
  SpliceSite m_site;
  bool m_modeUsesDisplay;
  int32_t m_contextFlagsCache = 0;
  uintptr_t m_cachedHandle = 0;
  NameId m_cachedNameId = 0;
  const ExpansionRule* m_cachedEntry = nullptr;
  uft::Value m_cachedProperties;  // the cached node's property Dict, or the not-fetched marker
};

// The middle layer: effective names by processing mode, splices, forwarded
// and inherited attributes, and the document-level values that lengths
// resolve against. Owned by its processor; the expanding layer outlives it.
class SplicerDOM final : public mdom::DelegationHost {
 public:
  SplicerDOM(mdom::DOM* inner, int32_t mode, Processor* processor);
  ~SplicerDOM() override;

  void getTypeName(uft::Value* out) override;
  int getCapabilities() override;
  bool queryInterface(const uft::Value&, void**) override { return false; }
  void getRootNode(mdom::Node* out) override;
  void clearChanges() override {}
  void createDelegatingTraversal(uft::Value* out, const mdom::Node& node,
                                 const uft::Value& key) override;
  void traversalReleased(mdom::DelegatingTraversal* traversal) override;
  void adoptNode(mdom::Node& node, const uft::Value& key) override;

  [[nodiscard]] Processor* processor() const { return m_processor; }
  [[nodiscard]] int32_t mode() const { return m_mode; }
  [[nodiscard]] float dpi() const { return m_dpi; }
  [[nodiscard]] float rootFontSize() const { return m_rootFontSize; }
  void setDpi(float dpi) { m_dpi = dpi; }
  void setRootFontSize(float size) { m_rootFontSize = size; }
  // The document-level value under key (a configuration), or null.
  [[nodiscard]] uft::Value getEnvironmentValue(const uft::Value& key) const;
  // Stores a different value and marks the expanded root changed (flags
  // 17); the value already held changes nothing.
  void setEnvironmentValue(const uft::Value& key, const uft::Value& value);
  // node of this layer mapped to the layer below; null when it belongs to
  // another DOM or cannot be mapped.
  [[nodiscard]] mdom::Node innerNodeOf(const mdom::Node& node, PositionContext* context);
  [[nodiscard]] int32_t liveSplices() const { return m_liveSplices; }
  [[nodiscard]] uft::Value& scratchValue() { return m_scratchValue; }

 private:
  friend class SplicerTraversal;

  mdom::DOM* m_inner;  // not owned
  int32_t m_mode;
  uft::Value m_scratchValue;
  Processor* m_processor;
  uft::Value m_environment;
  float m_dpi = 96.0f;
  float m_rootFontSize = 14.0f;
  int32_t m_liveSplices = 0;
  // Splices released while another is deleted, deleted after it.
  std::vector<mdom::DelegatingTraversal*> m_released;
  bool m_deleting = false;
};

// True when the rule carries a constructed transformer that applies in the
// document of splice: one that needs a layout engine applies only where the
// document's services have a layout root maker.
[[nodiscard]] bool isTransformed(const ExpansionRule* rule, const SplicerTraversal& splice);

// The node's identity Token, made on first request and kept as its node
// property. A new reference.
[[nodiscard]] uft::Value nodeToken(const mdom::Node& node);

// The reference value that a length of the context's node resolves against
// for configuration c: the nearest inheritance ancestor's rule value, else
// the layer's environment; null when none. A new reference.
[[nodiscard]] uft::Value getAttributeValue(ForwardingContext* context, const uft::Value& c);

// The first non-null value of configuration c on node's inheritance
// ancestors in this layer, nearest first (node itself left out); null when
// none. A new reference.
[[nodiscard]] uft::Value inheritedValueAbove(const mdom::Node& node, const uft::Value& c);

// Every inherited attribute value visible at node (a node of this layer),
// nearest first: its own and its inheritance ancestors' forwarded and
// passed-through values. A new Dict; null for a node of another layer.
[[nodiscard]] uft::Value collectInheritedAttributes(const mdom::Node& node);

// Works through the pending changes of node's subtree: the transformers of
// changed elements process (force: every element's). 2 means complete.
int processChanges(const mdom::Node& node, int force);

}  // namespace xda
