#pragma once

#include <cstdint>

#include "dom/dom.h"
#include "dom/node.h"
#include "dom/traversal.h"
#include "expansion/hosted_dom.h"
#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}
namespace xda {
class Processor;
}

namespace layout {

struct AreaTreeNode;
class ProblemReporter;

// The area tree of one formatting root (an atf:root, svg:text or
// svg:textArea element) published as a document, read like any other
// tree: at once the document and its traversal. Handles are the area-node
// values themselves (each Node holds a reference), 0 for no node. The root
// is the node the source element keeps under "layout0"; an element without
// a layout gives the handle 0. The tree is read-only through this view:
// nothing is created, copied, inserted or removed.
//
// A placeholder area (xda:sized-content) is reached as the splicing layer
// of the formatting root shows it: a node of that layer, a container of
// the content its ref and context attributes name (a picture's embed),
// sized by its width and height. It is the last child of its box: the
// placeholder node has no siblings.
//
// Lifetime: the source element's layout state holds the DOM by an uncounted
// pointer, Nodes count it; it is deleted when the state has let go of it
// (forgetState) and no Node names it any more.
class AreaTreeDOM final : public mdom::DOM, public mdom::Traversal {
 public:
  // source: the formatting root; reporter (borrowed) receives the warnings
  // of its layout; space: the key of the layout's pieces on the source
  // (AreaTreeRecord::space; null: the elements' own private values).
  AreaTreeDOM(const mdom::Node& source, ProblemReporter* reporter, const uft::Value& space = uft::Value());
  ~AreaTreeDOM() override;

  // Lays the formatting root source out as far as the document's processor
  // (borrowed) asks, where its area tree is missing (all of it again with
  // force), and returns the root of the tree in the element's area-tree
  // document. An element of another kind gets no layout: its root has the
  // handle 0. A page set left unfinished keeps its state on the element and
  // continues at the next call.
  // A layout made anew (forced, or with no tree yet) is count-only with
  // countOnly set (LayoutContext::countOnly); one that goes on keeps the
  // mode it was started in.
  [[nodiscard]] static mdom::Node rootFor(const mdom::Node& source, xda::Processor* environment,
                                          bool force, bool countOnly = false);

  [[nodiscard]] const mdom::Node& source() const { return m_source; }
  [[nodiscard]] ProblemReporter* reporter() const { return m_reporter; }
  // Every node reports change flags 3 while the source element reported
  // changes at the last request.
  void setSourceChanged(bool changed) { m_sourceChanged = changed; }
  // The layout state no longer points at this DOM: it goes with its last Node.
  void forgetState();

  // mdom::DOM
  void getTypeName(uft::Value* out) override;
  int getCapabilities() override { return 8; }
  bool queryInterface(const uft::Value&, void**) override { return false; }
  void registerElementClasses(const mdom::Node&, const mdom::ElementClassEntry*, int) override {}
  void setValueParser(uft::ValueParser*) override {}
  // The root of the area tree, in this view.
  void getRootNode(mdom::Node* out) override;
  void getRootNodeFor(mdom::Node* out, const uft::Value*) override { *out = mdom::Node(); }
  void setListener(mdom::MutationListener*, int) override {}
  void clearChanges() override {}
  mdom::DOM* newDocument() override { return nullptr; }
  void setChangeObserver(mdom::ChangeObserver*) override {}

  // mdom::Traversal
  void retainHandle(uintptr_t handle) override;
  void releaseHandle(uintptr_t handle) override;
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
  // Not supported: the result node is left empty.
  bool createNode(mdom::Node& out, int, const uft::Value*) override;
  bool cloneNode(mdom::Node& node, bool) override;
  bool importNode(mdom::Node& node, const mdom::Node&, bool) override;
  void insertChild(const mdom::Node&, const mdom::Node&, const mdom::Node*) override {}
  void removeNode(const mdom::Node&) override {}
  // The vocabulary name id of the node's kind; kInvalidNodeType for no node.
  int nodeType(const mdom::Node& node) override;
  void nodeName(uft::Value* out, const mdom::Node& node) override;
  // Area nodes have no text of their own: the empty string.
  void textValue(uft::Value* out, const mdom::Node&, int, int) override;
  void replaceText(const mdom::Node&, int, int, const uft::Value&) override {}
  void lookupNamespaceURI(uft::Value* out, const mdom::Node&, const uft::Value&) override {
    *out = uft::Value();
  }
  void baseURL(uft::Value* out, const mdom::Node&) override { *out = uft::Value(); }
  // The entries kept under attribute configurations, whose flag word shares
  // a bit with the selector; the translation last, as the transform.
  intptr_t nextAttribute(const mdom::Node& node, int selector, intptr_t position,
                         const uft::Value** name, const uft::Value** value) override;
  void endAttributes(const mdom::Node&, int, intptr_t) override;
  void getAttribute(uft::Value* out, const mdom::Node& node, const uft::Value& name) override;
  void setAttribute(const mdom::Node&, const uft::Value&, const uft::Value&) override {}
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
  // Kept in the node's own attribute dictionary.
  void getNodeProperty(uft::Value* out, const mdom::Node& node, const uft::Value& key) override;
  void setNodeProperty(const mdom::Node& node, const uft::Value& key,
                       const uft::Value& value) override;
  void getTraversalProperty(uft::Value* out, const uft::Value& key) override;
  void setTraversalProperty(const uft::Value& key, const uft::Value& value) override;
  void getReference(uft::Value* out, const mdom::Node&, int) override { *out = uft::Value(); }
  void lastReferenceReleased() override;

  // The handle that stands for an area-node value (0 for null).
  [[nodiscard]] static uintptr_t handleOf(const uft::Value& node);

 private:
  // Moves node to the area node (handle 0 for null); false: same traversal.
  bool moveTo(mdom::Node& node, const uft::Value& target);
  // Puts node, the placeholder area, into the splicing layer; false when
  // the source is not in one and node stays in this view.
  bool showPlaceholder(mdom::Node& node, AreaTreeNode* area);

  mdom::Node m_source;
  ProblemReporter* m_reporter;
  uft::Value m_space;
  uft::Value m_values;  // Dict of the traversal properties, null until the first store
  uft::Value m_attributeName;
  uft::Value m_attributeValue;
  bool m_sourceChanged = false;
  bool m_heldByState = true;
};

// The link every area-node value is: it designates the node itself, in
// the area-tree document of the context node.
class AreaNodeLinkAccessor final : public xda::SingleTargetLinkAccessor {
 public:
  static const AreaNodeLinkAccessor& instance();
  void target(mdom::Node* out, const uft::Value& link, const mdom::Node& context) const override;
};

// A link value of the document kept on an area node: followed from an
// area node, it is followed from the source node the area stands for.
struct WrappedLink {
  uft::Value wrapped;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static uft::Value make(const uft::Value& link);
};

// The link of a placeholder area: it designates the source node the area
// stands for, one expansion layer down, so that the placeholder shows that
// node's own content.
struct AreaTreeContentLink {
  uft::Value ignored;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // The one link value the layout shares.
  [[nodiscard]] static const uft::Value& shared();
};

}  // namespace layout
