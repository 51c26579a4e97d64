#pragma once

#include <cstdint>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/hosted_dom.h"
#include "foundation/value.h"

namespace xda {

// One node of a template. The records of a template lie in one array: a
// node's children are consecutive and the root is the first record. The
// tree is fixed once the element definitions have built it; only nameIndex
// and propertyKey are filled later, on first use.
struct TemplateNode {
  // A node type (3 text, ...) or an element's name id; 0x1201 (xda:chameleon)
  // takes the type from the node's "nodeType" attribute.
  uint32_t type = 0;
  TemplateNode* parent = nullptr;    // null for the root
  TemplateNode* children = nullptr;  // the first child; the others follow it
  int32_t childCount = 0;
  // Configuration to a literal value, an AttributeForwarderRef that
  // computes it from the host, or a TemplateLink. The root's Dict also
  // holds, under the atom "idMap", a Dict from ids to record indexes
  // counted from the root.
  uft::Value attributes;
  uint32_t flags = 0;        // TemplateFallback bits
  uint32_t changeFlags = 0;  // added to the host's change flags
  uft::Value nameIndex;      // qualified name to configuration, made on first lookup by name
  uft::Value propertyKey;    // Token of this node's properties on the host, made on first store
};

// What a template node that lacks an attribute takes from its host element.
enum TemplateFallback : uint32_t {
  kFallbackForwarded = 0x2,  // forwarded attributes (configuration bit 0x200)
  kFallbackAll = 0x4,        // every attribute
  kFallbackInherited = 0x8,  // inherited properties take the host's inherited value
};

// A named entry of a template: the placeholders, in the order in which
// paths try them.
struct TemplateEntry {
  uintptr_t keyWord;
  TemplateNode* node;
};

// The description of one template, embedded in its transformer. root and
// entries are static data of the element definitions; key is owned.
struct CompiledTemplate {
  TemplateNode* root;
  TemplateEntry* entries;
  int32_t entryCount;
  uft::Value key;  // Token under which a host keeps its template DOM; made on first use
};

// One template instantiated for one host element, shown as a document whose
// handles are TemplateNode addresses. Attribute values come from the records
// and, as their flags say, from the host element; node properties of
// template nodes are stored on the host, so that instances of one template
// for different hosts keep them apart. The host keeps it under the
// template's key (see HostedDOM).
class TemplateDOM final : public HostedDOM {
 public:
  TemplateDOM(CompiledTemplate* compiled, const mdom::Node& host);

  // The template DOM of compiled for host (a node of a traversal that keeps
  // node properties), made and stored on host on first use. Never null.
  [[nodiscard]] static TemplateDOM* forNode(const mdom::Node& host, CompiledTemplate* compiled);
  // The node registered under id in the template's "idMap", or the empty
  // node.
  [[nodiscard]] mdom::Node nodeById(const uft::Value& id);
  [[nodiscard]] static const uft::StructDescriptor* descriptor();

  [[nodiscard]] const CompiledTemplate* compiledTemplate() const { return m_compiled; }

  // mdom::DOM
  void getTypeName(uft::Value* out) override;
  void getRootNode(mdom::Node* out) override;

  // mdom::Traversal: navigation over the fixed records.
  bool moveToRoot(mdom::Node& node) override;
  bool moveToParent(mdom::Node& node) override;
  bool moveToChild(mdom::Node& node, int index, bool elementsOnly) override;
  bool moveToSibling(mdom::Node& node, int offset, bool elementsOnly) override;
  int childCount(const mdom::Node& node, bool elementsOnly) override;

  int nodeType(const mdom::Node& node) override;
  // The known name of the node type; null for a type past the known-name
  // table.
  void nodeName(uft::Value* out, const mdom::Node& node) override;
  void lookupNamespaceURI(uft::Value* out, const mdom::Node&, const uft::Value&) override;
  void baseURL(uft::Value* out, const mdom::Node& node) override;

  // Attribute values and text (template_attributes.cc).
  void getAttribute(uft::Value* out, const mdom::Node& node, const uft::Value& name) override;
  intptr_t nextAttribute(const mdom::Node& node, int selector, intptr_t position,
                         const uft::Value** name, const uft::Value** value) override;
  void endAttributes(const mdom::Node& node, int selector, intptr_t position) override;
  void textValue(uft::Value* out, const mdom::Node& node, int start, int end) override;
  void replaceText(const mdom::Node& node, int start, int end, const uft::Value& text) override;

  // The host's change flags, with the record's own added when the host's
  // carry bit 0x10.
  int changeFlags(const mdom::Node& node) override;

  // Node properties live on the host, one Dict per template node.
  void getNodeProperty(uft::Value* out, const mdom::Node& node, const uft::Value& key) override;
  void setNodeProperty(const mdom::Node& node, const uft::Value& key,
                       const uft::Value& value) override;

 private:
  const uft::Value& hostKey() const override { return m_compiled->key; }

  // One attribute enumeration: the record's own attributes, then the
  // host's, then the inherited values not reported yet.
  struct AttributeIteration {
    int32_t phase = 0;     // 0 own, 1 host, 2 inherited
    intptr_t cursor = 0;   // Dict position, or the host's enumeration position in phase 1
    uft::Value inherited;  // Dict of inherited values at the host, or null
  };
  // The record of a handle; the empty handle reads as a record with no
  // parent, children or attributes.
  static TemplateNode* recordOf(const mdom::Node& node);
  // The configuration a key names on record, or null.
  uft::Value configurationOf(TemplateNode* record, const uft::Value& key);
  // The value of a record's entry: a forwarder's result, else the entry.
  uft::Value computeEntry(const uft::Value& config, const uft::Value& entry);
  AttributeIteration* beginIteration();
  void finishIteration(AttributeIteration* iteration);
  bool stepIteration(AttributeIteration* iteration, TemplateNode* record, int selector,
                     const uft::Value** name, const uft::Value** value);

  CompiledTemplate* m_compiled;  // not owned
  // The iteration record of the first enumeration in progress, so that a
  // plain walk allocates none.
  AttributeIteration m_spareIteration;
  bool m_spareBusy = false;
};

// The struct type "xda::TemplateLink": a link from a template node to
// another node of the same template instance (a TemplateNode address). Its
// target is found through the template DOM of the node that holds it.
struct TemplateLink {
  uintptr_t handle;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static uft::Value make(const TemplateNode* node);
};

}  // namespace xda
