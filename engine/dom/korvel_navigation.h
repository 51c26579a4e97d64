#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dom/korvel_store.h"
#include "dom/korvel_topology.h"
#include "dom/traversal.h"
#include "foundation/value.h"

namespace mdom {

class KorvelDOM;

// The read side of a Korvel document, answered from its store's records:
// moving between nodes, node types, names and text, attributes as stored,
// base URLs, namespace lookup, document order, change flags, removed
// children and node and traversal properties. Handles are plain store
// handles (see korvel_store.h). KorvelTraversal adds building, editing,
// typed attributes, links and references on top.
class KorvelNavigation : public Traversal {
 public:
  // store: the document's records, owned from now on.
  KorvelNavigation(KorvelDOM* dom, std::unique_ptr<KorvelStore> store,
                   const uft::Value& documentURL);
  ~KorvelNavigation() override;

  KorvelStore& store() { return *m_store; }
  const KorvelStore& store() const { return *m_store; }
  KorvelDOM* dom() const { return m_dom; }
  const uft::Value& documentURL() const { return m_documentURL; }
  void setDocumentURL(const uft::Value& url) { m_documentURL = url; }
  // The node of a record index.
  Node nodeOf(int32_t index) { return Node(korvelRecordHandle(index), this); }
  // The view of the store's record topology (parents, detached trees,
  // connection, children).
  [[nodiscard]] KorvelTopology topology() const { return KorvelTopology(*m_store); }

  // --- mdom::Traversal: the read side ---
  void retainHandle(uintptr_t handle) override;
  void releaseHandle(uintptr_t handle) override;
  DOM* getDocument() override;
  bool moveToRoot(Node& node) override;
  bool moveToParent(Node& node) override;
  bool moveToChild(Node& node, int index, bool elementsOnly) override;
  bool moveToSibling(Node& node, int offset, bool elementsOnly) override;
  int step(const Node& root, Node* current, int flags) override;
  int childCount(const Node& node, bool elementsOnly) override;
  int nodeType(const Node& node) override;
  void nodeName(uft::Value* out, const Node& node) override;
  void textValue(uft::Value* out, const Node& node, int start, int end) override;
  bool textBytes(const Node& node, const char** data, size_t* length) override;
  // Answered from the document order, the moves step makes there.
  bool soleTextBytes(const Node& element, const char** data, size_t* length) override;
  // The walk of writeTree over this store's records.
  void writeSubtree(const Node& root, TreeReceiver* receiver) override;
  void lookupNamespaceURI(uft::Value* out, const Node& node, const uft::Value& prefix) override;
  void baseURL(uft::Value* out, const Node& node) override;
  intptr_t nextAttribute(const Node& node, int selector, intptr_t position, const uft::Value** name,
                         const uft::Value** value) override;
  void endAttributes(const Node& node, int selector, intptr_t position) override;
  void getAttribute(uft::Value* out, const Node& node, const uft::Value& name) override;
  // The element record is found once for all names.
  void getAttributes(uft::Value* out, const Node& node, const uft::Value* names, size_t count) override;
  int compareDocumentPosition(const Node& a, const Node& b) override;
  // The store's write generation and text generation together.
  bool writeGeneration(uint32_t* generation) override;
  int changeFlags(const Node& node) override;
  int nextRemovedChild(const Node& node, int index, int out[2]) override;
  void endRemovedChildren(const Node& node, int index) override;
  void getNodeProperty(uft::Value* out, const Node& node, const uft::Value& key) override;
  void setNodeProperty(const Node& node, const uft::Value& key, const uft::Value& value) override;
  void getTraversalProperty(uft::Value* out, const uft::Value& key) override;
  void setTraversalProperty(const uft::Value& key, const uft::Value& value) override;

  // --- Korvel additions ---
  // Enumerates the element's namespace-declaration attributes: the
  // position-th one (from 0) is reported through outName; returns
  // position + 1, or 0 when there is none.
  int nextNamespaceDeclaration(const Node& element, int position, const uft::Value** outName);
  // The number of attribute enumerations in progress.
  [[nodiscard]] int openAttributeIterations() const { return m_openAttributeIterations; }

 private:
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
  // One step of a walk that only reports entries, read from the document
  // order list; false when the generic walk must decide (see the .cc).
  bool stepInOrder(uintptr_t rootHandle, uintptr_t at, int flags, uintptr_t* next,
                   int* result) const;
  bool isInOrderBelow(int32_t index, int32_t rootIndex) const;

  KorvelDOM* m_dom;
  std::unique_ptr<KorvelStore> m_store;
  uft::Value m_documentURL;
  int m_openAttributeIterations = 0;
  // Where the last attribute listing stopped (see nextAttribute).
  struct AttributeCursor {
    int32_t element = -1;
    intptr_t position = 0;
    int32_t ref = -1;
    uint32_t generation = 0;
  };
  AttributeCursor m_attributeCursor;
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
};

}  // namespace mdom
