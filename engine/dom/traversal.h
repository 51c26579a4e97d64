#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "dom/node.h"

namespace uft {
class Value;
}
namespace xpath {
class Context;
}

namespace mdom {

class DOM;
class TreeReceiver;
struct TextChangeRecord;

// Flag word of Traversal::step and Traversal::stepMasked. The caller passes
// the word returned by the previous call back in.
enum StepFlags : int {
  kStepStart = 0x1,              // in: the current node is first set to the root
  kStepDone = 0x2,               // out: the walk ended at the end of the root
  kStepReportEntries = 0x4,      // in: return whenever a node is entered
  kStepReportEnds = 0x8,         // in: return whenever a node is finished
  kStepSkipChildren = 0x10,      // in: do not enter children during this call
  kStepReverse = 0x20,           // in: last child first, siblings backwards
  kStepElements = 0x40,          // in: element filtering, see step()
  kStepElementsModifier = 0x80,  // in: modifies kStepElements
  kStepEnteredChild = 0x100,     // out: the last move entered a child
  kStepFinished = 0x200,         // state: the current node is finished
  kStepLost = 0x400,             // out: the walk left the tree; node cleared
};

// Change bits of Traversal::changeFlags and markChanged.
enum ChangeBits : int {
  kChangedBelow = 1,     // the node or something below it changed (set on every ancestor)
  kChangedNew = 2,       // built or created since the last clear, or a new text, class or link
  kChangedInserted = 4,  // the node was inserted under a parent
  kChangedReplaced = 8,  // children removed, text replaced or an attribute value changed
  kChangedCreated = kChangedBelow | kChangedNew,  // the mark of a node just made
};

// Kinds of Traversal::getReference.
enum ReferenceKind : int { kStrongReference = 0, kWeakReference = 1 };

// Document-position bits of compareDocumentPosition.
enum DocumentPosition : int {
  kPositionSame = 0,
  kPositionDisconnected = 1,
  kPositionPreceding = 2,
  kPositionFollowing = 4,
  kPositionContaining = 10,  // 8 + 2
  kPositionContained = 20,   // 16 + 4
};

// The node-access interface that every tree of the engine implements. Handles
// are opaque words of the implementation; Nodes count the traversal (the
// count starts at 0) but never own it: lastReferenceReleased decides.
//
// Moving operations update the Node in place. Their result only says how: an
// implementation that keeps the node in its own traversal rewrites the handle
// and returns false; one that assigns a Node of another traversal (or clears
// it to {0, null}) returns true. Whether a node was reached is told by the
// handle (0 = none).
//
// Operations with a body here are the base-class defaults, written only in
// terms of the other operations so that they work over any tree.
// Values written through `uft::Value* out` are new references owned by the
// caller. Nothing raises.
class Traversal {
 public:
  Traversal() = default;
  Traversal(const Traversal&) = delete;
  Traversal& operator=(const Traversal&) = delete;

  virtual void retainHandle(uintptr_t handle) = 0;
  virtual void releaseHandle(uintptr_t handle) = 0;
  // False when retainHandle and releaseHandle do nothing, so that Nodes
  // need not call them.
  [[nodiscard]] bool countsHandles() const { return m_countsHandles; }
  // The document that owns this traversal; also the identity of a tree family.
  virtual DOM* getDocument() = 0;

  virtual bool moveToRoot(Node& node) = 0;
  // Attribute and namespace nodes move to their element; handle 0 at the top.
  virtual bool moveToParent(Node& node) = 0;
  // Child number index from 0, or from the end when negative (-1 = last).
  virtual bool moveToChild(Node& node, int index, bool elementsOnly) = 0;
  // +1 next sibling, -1 previous; larger magnitudes skip.
  virtual bool moveToSibling(Node& node, int offset, bool elementsOnly) = 0;
  // Default (xpath/traversal_defaults.cc): the tear-off attribute node of an
  // element (name: string, QName or AttrConfig); a non-element is left
  // unchanged and false returned.
  virtual bool moveToAttribute(Node& node, const uft::Value& name);
  // Default: the tear-off namespace node of an element for the prefix.
  virtual bool moveToNamespace(Node& node, const uft::Value& prefix);

  // Default: counts through moveToChild and moveToSibling.
  virtual int childCount(const Node& node, bool elementsOnly);
  // True when child is a child of parent; then the 1-based element position
  // (types 1 and above 202) and the count of text-like children (3, 4, 5) up
  // to and including child are stored (either pointer may be null).
  virtual bool childPosition(const Node& parent, const Node& child, int* elementCount,
                             int* textCount);
  // The occurrence-th child (1 = first) whose local name equals name.
  virtual bool findChildByName(const Node& parent, const uft::Value& name, int* elementCount,
                               int* textCount, Node* child, int occurrence);

  // One step of the depth-first walk of root's subtree; returns the new flag
  // word (StepFlags).
  virtual int step(const Node& root, Node* current, int flags);
  // Like step, but stops only at changed nodes and skips unchanged subtrees.
  virtual int stepMasked(const Node& root, Node* current, int flags);
  // Tells the receiver about each node of root's subtree in document order,
  // the walk of writeTree (tree_writer.h). Default: the walk of step, with
  // every node asked through this interface.
  virtual void writeSubtree(const Node& root, TreeReceiver* receiver);

  // Enumerates the nodes whose link values designate node, for link
  // configurations whose flags intersect mask. State 0 starts; returns the
  // next state, 0 when exhausted. configAddress receives the address of the
  // link's configuration word.
  virtual intptr_t nextLinkTarget(const Node& node, int mask, intptr_t state, Node* target,
                                  const uft::Value** configAddress) = 0;
  virtual void endLinkTargets(const Node& node, int mask, intptr_t state) = 0;

  // Creates an unattached node. `out` must carry this traversal (handle 0).
  // Element-like types take a name, an attribute a (name, value) pair, text
  // and comment the text, a processing instruction (target, data).
  virtual bool createNode(Node& out, int type, const uft::Value* init) = 0;
  // Moves node to an unattached copy of itself (deep: with its subtree).
  virtual bool cloneNode(Node& node, bool deep) = 0;
  // Default: copies node (of any traversal) into this traversal; document is
  // a document node of this traversal. True when a copy was made and
  // assigned to node.
  virtual bool importNode(Node& node, const Node& document, bool deep);
  // Inserts child before `before` (last when before is null or handle 0).
  virtual void insertChild(const Node& parent, const Node& child, const Node* before) = 0;
  virtual void removeNode(const Node& node) = 0;

  // Node type in the low byte (NodeType); kInvalidNodeType for a bad handle.
  virtual int nodeType(const Node& node) = 0;
  // The name as a QName (or plain string); null when the node has none.
  virtual void nodeName(uft::Value* out, const Node& node) = 0;
  // Character data from byte start to byte end (-1: to the end).
  virtual void textValue(uft::Value* out, const Node& node, int start, int end) = 0;
  // The UTF-8 bytes of the whole value of a text, comment or processing
  // instruction node read in place (valid until the tree changes), so that a
  // reader need not make a string; false when only textValue can give them.
  virtual bool textBytes(const Node& node, const char** data, size_t* length);
  // For an element whose subtree walk (step with kStepReportEntries) enters
  // the element, then one text node, and then ends: that text's bytes as
  // textBytes gives them, so that a string-value needs no walk. False in
  // every other case (the default), and the walk decides.
  virtual bool soleTextBytes(const Node& element, const char** data, size_t* length);
  virtual void replaceText(const Node& node, int start, int end, const uft::Value& text) = 0;
  // The URI bound to prefix in scope ("xmlns": the default namespace); the
  // empty string when none.
  virtual void lookupNamespaceURI(uft::Value* out, const Node& node, const uft::Value& prefix) = 0;
  virtual void baseURL(uft::Value* out, const Node& node) = 0;

  // Attribute enumeration: selector -1 (0 yields nothing), position 0
  // starts; returns the next position, 0 at the end. name and value point
  // into the traversal and stay valid until the next call.
  virtual intptr_t nextAttribute(const Node& node, int selector, intptr_t position,
                                 const uft::Value** name, const uft::Value** value) = 0;
  // Ends an enumeration left before its end.
  virtual void endAttributes(const Node& node, int selector, intptr_t position) = 0;
  // name: QName, string or AttrConfig. Null when absent.
  virtual void getAttribute(uft::Value* out, const Node& node, const uft::Value& name) = 0;
  // out[i] becomes what getAttribute gives for names[i]. Default: one
  // getAttribute each; a traversal whose look-up of one name does work that
  // serves the others (a cascade of styled values) reads several names in
  // each pass.
  virtual void getAttributes(uft::Value* out, const Node& node, const uft::Value* names, size_t count);
  // A null value removes the attribute.
  virtual void setAttribute(const Node& node, const uft::Value& name, const uft::Value& value) = 0;

  // Default: position of a relative to b (kPositionPreceding: a before b,
  // kPositionContaining: a is an ancestor of b...). The engine's XML DOM
  // reports b relative to a instead, like the W3C call.
  virtual int compareDocumentPosition(const Node& a, const Node& b);

  // Value protocol; defaults (xpath/traversal_defaults.cc) forward to the
  // XPath value protocol.
  virtual void convertValue(uft::Value* out, const uft::Value& value, const Node& contextNode,
                            xpath::Context* context, const uft::Value& type);
  virtual bool nextValueNode(const uft::Value& value, xpath::Context* context, Node* current);
  virtual void endValueNodes(const uft::Value& value, xpath::Context* context);
  // What XPath's id() finds for the token id below root, when the traversal
  // keeps an index for root: true, with *found the first node that
  // xpath::forEachIdCarrier reports (textFlag as given there) with that id
  // text, handle 0 for none. Default: false, and id() walks the tree.
  virtual bool indexedIdNode(const Node& root, const uft::Value& id, uint8_t textFlag,
                             Node* found);
  // A number that moves with every write that can change what a reader of
  // the tree finds (its shape, names, attributes, text), when the traversal
  // keeps one: true, with *generation set. What was derived from the tree
  // still holds while the number stays. Default: false (unknown).
  virtual bool writeGeneration(uint32_t* generation);

  // Change tracking.
  virtual int changeFlags(const Node& node) = 0;
  virtual void markChanged(const Node& node, int bits) = 0;
  virtual intptr_t nextChangedAttribute(const Node& node, intptr_t position, uft::Value* name,
                                        uft::Value* oldValue) = 0;
  virtual void endChangedAttributes(const Node& node, intptr_t position) = 0;
  // Copies the index-th text change into out; returns index + 1, 0 at end.
  virtual int nextTextChange(const Node& node, int index, TextChangeRecord* out) = 0;
  virtual void endTextChanges(const Node& node, int index) = 0;
  // out receives {cacheID, node type}; returns index + 1, 0 at the end.
  virtual int nextRemovedChild(const Node& node, int index, int out[2]) = 0;
  virtual void endRemovedChildren(const Node& node, int index) = 0;

  virtual void getNodeProperty(uft::Value* out, const Node& node, const uft::Value& key) = 0;
  // A null value removes the property.
  virtual void setNodeProperty(const Node& node, const uft::Value& key,
                               const uft::Value& value) = 0;
  // Default: a process-wide counter kept in the node property "cacheID".
  virtual int cacheID(const Node& node);
  virtual void getTraversalProperty(uft::Value* out, const uft::Value& key) = 0;
  virtual void setTraversalProperty(const uft::Value& key, const uft::Value& value) = 0;
  // A reference Value that keeps designating the node and answers
  // "mdom::Node" (kind: ReferenceKind).
  virtual void getReference(uft::Value* out, const Node& node, int kind) = 0;
  // Called when the count held by Nodes reaches zero.
  virtual void lastReferenceReleased() = 0;

  virtual ~Traversal();

  // The count held by Nodes (Node maintains it).
  [[nodiscard]] int32_t referenceCount() const { return m_referenceCount; }
  void addReference() { ++m_referenceCount; }
  // Drops one count; calls lastReferenceReleased when it reaches zero.
  void dropReference();

 protected:
  // For traversals whose handles are plain words: retainHandle and
  // releaseHandle do nothing.
  void declareHandlesUncounted() { m_countsHandles = false; }

  // Appends child, a new copy, as the last child of parent; previous is the
  // copy appended there before it (handle 0 for the first).
  using ImportAppend =
      std::function<void(const Node& parent, const Node& child, const Node& previous)>;
  // The walk of importNode, with the step that appends each copy made.
  bool importWith(Node& node, const Node& document, bool deep, const ImportAppend& append);

 private:
  int32_t m_referenceCount = 0;
  bool m_countsHandles = true;
};

}  // namespace mdom
