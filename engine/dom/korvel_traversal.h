#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dom/korvel_attribute_typing.h"
#include "dom/korvel_change_tracker.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_id_index.h"
#include "dom/korvel_selector_links.h"
#include "dom/korvel_store.h"
#include "dom/korvel_topology.h"
#include "dom/traversal.h"
#include "foundation/value.h"

namespace mdom {

class EntityResolver;
class KorvelDOM;
class KorvelParser;
class ParseError;

// One link-target enumeration (its state word): the link values that refer
// to the node and the position reached among them.
struct KorvelLinkIteration {
  uft::Value links;  // uft::Vector of KRLinkAttrValue and KRSelectorLink values
  uint32_t position = 0;
};

// One document of a Korvel family: the traversal over its own store. It
// lives inside a "KorvelTraversal" struct Value (see create); Nodes count it
// but never free it. Handles are plain store handles (see korvel_store.h).
// Its id index, selector links, attribute typing and change tracking are
// classes of their own that it owns (the accessors below).
class KorvelTraversal final : public Traversal {
 public:
  // A new traversal Value for dom with that document URL (may be null); its
  // store takes the document's store flags.
  [[nodiscard]] static uft::Value create(KorvelDOM* dom, const uft::Value& documentURL);
  // The traversal in a "KorvelTraversal" Value, else null.
  [[nodiscard]] static KorvelTraversal* fromValue(const uft::Value& value);

  KorvelTraversal(KorvelDOM* dom, const uft::Value& documentURL);
  ~KorvelTraversal() override;

  KorvelStore& store() { return *m_store; }
  KorvelDOM* dom() const { return m_dom; }
  const uft::Value& documentURL() const { return m_documentURL; }
  void setDocumentURL(const uft::Value& url) { m_documentURL = url; }
  // The node of a record index.
  Node nodeOf(int32_t index) { return Node(korvelRecordHandle(index), this); }
  KorvelIdIndex& ids() { return m_ids; }
  KorvelSelectorLinks& selectorLinks() { return m_selectorLinks; }
  KorvelAttributeTyping& attributeTyping() { return m_attributeTyping; }
  KorvelChangeTracker& changes() { return m_changes; }
  // The view of the store's record topology (parents, detached trees,
  // connection, children).
  [[nodiscard]] KorvelTopology topology() const { return KorvelTopology(*m_store); }
  // The document's error list: problems met while building or editing it
  // that lost data without failing the operation ("E_XML_..." strings,
  // oldest first).
  [[nodiscard]] const std::vector<std::string>& errors() const { return m_errors; }
  void addError(std::string error) { m_errors.push_back(std::move(error)); }

  // --- Input (the document's DataSink routes writes here) ---
  // Parses one chunk; a length of 0 ends the input. See KorvelParser.
  bool parseChunk(const char* bytes, int length, ParseError* error, EntityResolver* resolver);

  // --- Build operations driven by the parser (and createNode) ---
  // Starts an element named by a QName under the open element. attributes
  // holds (name, value) pairs; namespace declarations come first.
  // Returns the new record, or -1 when the nesting is too deep.
  int32_t startElement(const uft::Value& name, const uft::Value* attributes, int count,
                       int namespaceDeclarations);
  void endElement();
  void characters(const char* bytes, int length);
  // False when the data is longer than a record can describe.
  bool processingInstruction(const char* target, const char* data);
  bool comment(const char* text);
  // Turns pending character data into a text record (linked, or standing
  // alone outside document order).
  void flushText(bool link);

  // --- mdom::Traversal ---
  void retainHandle(uintptr_t handle) override;
  void releaseHandle(uintptr_t handle) override;
  DOM* getDocument() override;
  bool moveToRoot(Node& node) override;
  bool moveToParent(Node& node) override;
  bool moveToChild(Node& node, int index, bool elementsOnly) override;
  bool moveToSibling(Node& node, int offset, bool elementsOnly) override;
  int step(const Node& root, Node* current, int flags) override;
  int childCount(const Node& node, bool elementsOnly) override;
  intptr_t nextLinkTarget(const Node& node, int mask, intptr_t state, Node* target,
                          const uft::Value** configAddress) override;
  void endLinkTargets(const Node& node, int mask, intptr_t state) override;
  bool createNode(Node& out, int type, const uft::Value* init) override;
  bool cloneNode(Node& node, bool deep) override;
  // The base class's copy, with each copy appended to the end of the copy's
  // detached group in place (linear in the size of the subtree).
  bool importNode(Node& node, const Node& document, bool deep) override;
  void insertChild(const Node& parent, const Node& child, const Node* before) override;
  void removeNode(const Node& node) override;
  int nodeType(const Node& node) override;
  void nodeName(uft::Value* out, const Node& node) override;
  void textValue(uft::Value* out, const Node& node, int start, int end) override;
  bool textBytes(const Node& node, const char** data, size_t* length) override;
  // Answered from the document order, the moves step makes there.
  bool soleTextBytes(const Node& element, const char** data, size_t* length) override;
  // The walk of writeTree over this store's records.
  void writeSubtree(const Node& root, TreeReceiver* receiver) override;
  void replaceText(const Node& node, int start, int end, const uft::Value& text) override;
  void lookupNamespaceURI(uft::Value* out, const Node& node, const uft::Value& prefix) override;
  void baseURL(uft::Value* out, const Node& node) override;
  intptr_t nextAttribute(const Node& node, int selector, intptr_t position, const uft::Value** name,
                         const uft::Value** value) override;
  void endAttributes(const Node& node, int selector, intptr_t position) override;
  void getAttribute(uft::Value* out, const Node& node, const uft::Value& name) override;
  // The element record is found once for all names.
  void getAttributes(uft::Value* out, const Node& node, const uft::Value* names, size_t count) override;
  void setAttribute(const Node& node, const uft::Value& name, const uft::Value& value) override;
  int compareDocumentPosition(const Node& a, const Node& b) override;
  void convertValue(uft::Value* out, const uft::Value& value, const Node& contextNode,
                    xpath::Context* context, const uft::Value& type) override;
  bool nextValueNode(const uft::Value& value, xpath::Context* context, Node* current) override;
  void endValueNodes(const uft::Value& value, xpath::Context* context) override;
  // The document keeps an index of its ids (see KorvelIdIndex).
  bool indexedIdNode(const Node& root, const uft::Value& id, uint8_t textFlag,
                     Node* found) override;
  // The store's write generation and text generation together.
  bool writeGeneration(uint32_t* generation) override;
  int changeFlags(const Node& node) override;
  void markChanged(const Node& node, int bits) override;
  intptr_t nextChangedAttribute(const Node& node, intptr_t position, uft::Value* name,
                                uft::Value* oldValue) override;
  void endChangedAttributes(const Node& node, intptr_t position) override;
  int nextTextChange(const Node& node, int index, TextChangeRecord* out) override;
  void endTextChanges(const Node& node, int index) override;
  int nextRemovedChild(const Node& node, int index, int out[2]) override;
  void endRemovedChildren(const Node& node, int index) override;
  void getNodeProperty(uft::Value* out, const Node& node, const uft::Value& key) override;
  void setNodeProperty(const Node& node, const uft::Value& key, const uft::Value& value) override;
  void getTraversalProperty(uft::Value* out, const uft::Value& key) override;
  void setTraversalProperty(const uft::Value& key, const uft::Value& value) override;
  void getReference(uft::Value* out, const Node& node, int kind) override;
  void lastReferenceReleased() override;

  // --- Korvel additions ---
  // Enumerates the element's namespace-declaration attributes: the
  // position-th one (from 0) is reported through outName; returns
  // position + 1, or 0 when there is none.
  int nextNamespaceDeclaration(const Node& element, int position, const uft::Value** outName);
  // The deep copy used by cloneNode: index of the copy's root, or -1.
  int32_t copySubtree(int32_t index);
  // The number of attribute enumerations in progress.
  [[nodiscard]] int openAttributeIterations() const { return m_openAttributeIterations; }
  // Frees a reference's table slot (the destroy action of a reference).
  void releaseReferenceSlot(int32_t slot);
  // The element-class type word for a name: this traversal's classes first,
  // then the document's; 1 when the name has no class.
  uint32_t elementTypeWord(const uft::Value& name) const;
  // This traversal's own element classes, filled by registerElementClasses
  // with a root in this document.
  KorvelClassMap& elementClasses() { return m_elementClasses; }

 private:
  friend class KorvelParser;
  friend struct KorvelHandleMoves;
  friend class KorvelWriteSource;
  // Handle-level moves and type, shared by the Node operations and step.
  uintptr_t parentHandle(uintptr_t handle) const;
  uintptr_t siblingHandle(uintptr_t handle, int offset, bool elementsOnly) const;
  uintptr_t childHandle(uintptr_t handle, int index, bool elementsOnly) const;
  int handleType(uintptr_t handle) const;
  // textBytes of a handle.
  bool handleTextBytes(uintptr_t handle, const char** data, size_t* length) const;
  // The first reference of an element record's attribute sequence, or -1.
  int32_t firstAttributeRef(int32_t element) const;
  // The stored value of the element record's attribute named name (for a
  // configuration: the one it names, else one of its plain name); null when
  // absent.
  uft::Value storedValue(int32_t element, const uft::Value& name) const;
  void linkAtBuildPosition(int32_t index, KorvelRecord& record);
  void copyChildren(int32_t source, int32_t copy, int32_t depth);
  void pushBuildCell(int32_t value);
  // Builds a comment or processing-instruction record whose text goes to the
  // markup pool, linked at the build position; false when the text is too
  // long for a record.
  bool appendMarkupRecord(uint32_t type, const char* text, const uft::Value& name);
  // Editing (korvel_mutation.cc).
  int32_t createElementRecord(int type, const uft::Value* init);
  int32_t createDataRecord(uint32_t type, const std::string& bytes, const uft::Value& name);
  void detachFromOrder(int32_t index);
  // insertChild's step for appending child, the top of the last detached
  // group, to a parent whose group comes right before it and ends in the
  // parent's subtree: the two groups join in place, so no entry but the
  // child's subtree is moved or found again, and the last child is found
  // from the group's end. False (nothing changed) when the groups are not
  // so placed.
  bool appendAtGroupEnd(int32_t parent, int32_t child);
  // Moves the last group, whose top is child, to the end of the group at
  // groupCell, child becoming parent's last child after previous (-1:
  // parent has no other); false (nothing changed) when the groups are not
  // so placed.
  bool absorbAsLastChild(int32_t groupCell, int32_t parent, int32_t child, int32_t previous);
  // Links child under parent, before before (-1: last) and after previous
  // (-1: first), and moves the entries first..last of its subtree, whose
  // depths were relative to child, below parent.
  void linkUnder(int32_t parent, int32_t child, int32_t before, int32_t previous, const int32_t* first,
                 const int32_t* last);
  // What follows the linking of child under parent in insertChild.
  void finishInsert(const Node& child, const Node& parent, bool inOrder, bool connected);
  // importNode's append step when the copy is the last child of parent in an
  // unconnected detached group at groupCell, the group being copied into
  // (found on the first call); false (nothing done) otherwise.
  struct ImportGroup {
    int32_t cell = -1;
    uint32_t generation = 0;
  };
  bool appendImported(ImportGroup& group, const Node& parent, const Node& child,
                      const Node& previous);
  // One step of a walk that only reports entries, read from the document
  // order list; false when the generic walk must decide (see the .cc).
  bool stepInOrder(uintptr_t rootHandle, uintptr_t at, int flags, uintptr_t* next,
                   int* result) const;
  bool isInOrderBelow(int32_t index, int32_t rootIndex) const;
  int32_t subtreeEnd(int32_t position) const;
  bool canInsert(int32_t parent, int32_t child, int32_t before, const Node* beforeNode) const;
  // Link targets (korvel_traversal.cc).
  void collectLinksTo(int32_t element, uft::Value& links);
  void finishLinkIteration(KorvelLinkIteration* iteration);

  KorvelDOM* m_dom;
  std::unique_ptr<KorvelStore> m_store;
  std::unique_ptr<KorvelParser> m_parser;
  uft::Value m_documentURL;
  uft::Value m_baseURL;
  EntityResolver* m_resolver = nullptr;
  std::vector<int32_t> m_buildStack;
  int32_t m_buildDepth = 1;
  int32_t m_pendingText = -1;
  bool m_inputStarted = false;  // a parser was made for this document
  int m_openAttributeIterations = 0;
  // Where the last attribute listing stopped (see nextAttribute).
  struct AttributeCursor {
    int32_t element = -1;
    intptr_t position = 0;
    int32_t ref = -1;
    uint32_t generation = 0;
  };
  AttributeCursor m_attributeCursor;
  std::vector<std::string> m_errors;
  // The entry the last in-order step reached, known to be below its root
  // while the store's write generation holds (see stepInOrder).
  struct InOrderStep {
    uintptr_t root = 0;
    uintptr_t reached = 0;
    uint32_t generation = 0;
    bool holds(uintptr_t walkRoot, uintptr_t at, uint32_t writeGeneration) const {
      return reached != 0 && reached == at && root == walkRoot && generation == writeGeneration;
    }
  };
  mutable InOrderStep m_inOrderStep;
  // Every kChildAnchorStride-th child of the last parent whose children
  // childHandle counted past that many, while the store's write generation
  // holds: a child asked by its index is counted from the anchor before
  // it, so that a walk of a long list of children by index (the layout
  // finding a position) costs one pass, not one pass per child.
  static constexpr int kChildAnchorStride = 32;
  struct ChildAnchors {
    int32_t parent = -1;
    bool elementsOnly = false;
    uint32_t generation = 0;
    std::vector<int32_t> every;  // the child at count k * kChildAnchorStride
  };
  mutable ChildAnchors m_childAnchors;
  // Reference table: a used slot holds the address of a reference's payload
  // (not counted: a reference frees its slot when it dies), a free slot the
  // tagged index of the next free slot (-1 ends the free list).
  std::vector<intptr_t> m_references;
  int32_t m_freeReference = -1;
  KorvelClassMap m_elementClasses;
  std::unique_ptr<KorvelLinkIteration> m_spareLinkIteration;  // reused by nextLinkTarget
  KorvelIdIndex m_ids{*this};
  KorvelSelectorLinks m_selectorLinks{*this};
  KorvelAttributeTyping m_attributeTyping{*this};
  KorvelChangeTracker m_changes{*this};
};

}  // namespace mdom
