#pragma once

#include <cstdint>

#include "dom/dom.h"
#include "dom/traversal.h"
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

// One template instantiated for one host element, at once a document and its
// only traversal. Handles are TemplateNode addresses. Attribute values come
// from the records and, as their flags say, from the host element; node
// properties of template nodes are stored on the host, so that instances of
// one template for different hosts keep them apart.
//
// A template DOM lives inside a struct Value that its host element keeps as a
// node property under the template's key; when the last Node of the
// template DOM goes, it removes that property and so destroys itself. A
// pointer from forNode is therefore valid only while a Node of it is held
// or until the host's property changes: a caller takes a Node of it at
// once, so that an instance never outlives its use (it holds a count of the
// host's traversal).
class TemplateDOM final : public mdom::DOM, public mdom::Traversal {
 public:
  TemplateDOM(CompiledTemplate* compiled, const mdom::Node& host);
  ~TemplateDOM() override;

  // The template DOM of compiled for host (a node of a traversal that keeps
  // node properties), made and stored on host on first use. Never null.
  [[nodiscard]] static TemplateDOM* forNode(const mdom::Node& host, CompiledTemplate* compiled);
  // The node registered under id in the template's "idMap", or the empty
  // node.
  [[nodiscard]] mdom::Node nodeById(const uft::Value& id);
  [[nodiscard]] static const uft::StructDescriptor* descriptor();

  [[nodiscard]] const CompiledTemplate* compiledTemplate() const { return m_compiled; }
  // The host element one layer down.
  [[nodiscard]] const mdom::Node& sourceNode() const { return m_sourceNode; }
  [[nodiscard]] mdom::Traversal* hostTraversal() const { return m_hostTraversal; }

  // mdom::DOM
  void getTypeName(uft::Value* out) override;
  int getCapabilities() override { return 0x10008; }
  bool queryInterface(const uft::Value&, void**) override { return false; }
  void registerElementClasses(const mdom::Node&, const mdom::ElementClassEntry*, int) override {}
  void setValueParser(uft::ValueParser*) override {}
  void getRootNode(mdom::Node* out) override;
  void getRootNodeFor(mdom::Node* out, const uft::Value*) override { *out = mdom::Node(); }
  void setListener(mdom::MutationListener*, int) override {}
  void clearChanges() override {}
  mdom::DOM* newDocument() override { return nullptr; }
  void setChangeObserver(mdom::ChangeObserver*) override {}

  // mdom::Traversal: navigation over the fixed records.
  void retainHandle(uintptr_t) override {}
  void releaseHandle(uintptr_t) override {}
  mdom::DOM* getDocument() override { return this; }
  bool moveToRoot(mdom::Node& node) override;
  bool moveToParent(mdom::Node& node) override;
  bool moveToChild(mdom::Node& node, int index, bool elementsOnly) override;
  bool moveToSibling(mdom::Node& node, int offset, bool elementsOnly) override;
  int childCount(const mdom::Node& node, bool elementsOnly) override;
  intptr_t nextLinkTarget(const mdom::Node&, int, intptr_t, mdom::Node*,
                          const uft::Value**) override {
    return 0;
  }
  void endLinkTargets(const mdom::Node&, int, intptr_t) override {}

  // A template DOM is read-only: nothing is made, copied, inserted or
  // removed.
  bool createNode(mdom::Node&, int, const uft::Value*) override { return false; }
  bool cloneNode(mdom::Node&, bool) override { return false; }
  bool importNode(mdom::Node&, const mdom::Node&, bool) override { return false; }
  void insertChild(const mdom::Node&, const mdom::Node&, const mdom::Node*) override {}
  void removeNode(const mdom::Node&) override {}
  void setAttribute(const mdom::Node&, const uft::Value&, const uft::Value&) override {}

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
  void markChanged(const mdom::Node&, int) override {}
  intptr_t nextChangedAttribute(const mdom::Node&, intptr_t, uft::Value*, uft::Value*) override {
    return 0;
  }
  void endChangedAttributes(const mdom::Node&, intptr_t) override {}
  int nextTextChange(const mdom::Node&, int, mdom::TextChangeRecord*) override { return 0; }
  void endTextChanges(const mdom::Node&, int) override {}
  int nextRemovedChild(const mdom::Node&, int, int[2]) override { return 0; }
  void endRemovedChildren(const mdom::Node&, int) override {}

  // Node properties live on the host, one Dict per template node.
  void getNodeProperty(uft::Value* out, const mdom::Node& node, const uft::Value& key) override;
  void setNodeProperty(const mdom::Node& node, const uft::Value& key,
                       const uft::Value& value) override;
  void getTraversalProperty(uft::Value* out, const uft::Value& key) override;
  void setTraversalProperty(const uft::Value& key, const uft::Value& value) override;
  // Template nodes have no references.
  void getReference(uft::Value* out, const mdom::Node&, int) override { *out = uft::Value(); }
  // Removes this template DOM from its host, which destroys it.
  void lastReferenceReleased() override;

 private:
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

  CompiledTemplate* m_compiled;      // not owned
  mdom::Node m_sourceNode;           // the host one layer down
  mdom::Traversal* m_hostTraversal;  // counted
  uft::Value m_properties;           // traversal properties, null until the first store
  uft::Value m_scratchValue;         // the last value computed during an iteration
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
