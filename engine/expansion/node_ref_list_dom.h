#pragma once

#include <cstdint>

#include "expansion/hosted_dom.h"
#include "foundation/value.h"

namespace xda {

// A list of nodes that live elsewhere (the nodes assigned to an insertion
// point) shown as a document: its children are one xda:content element per
// listed node, each with a "ref" link to that node and a "context" naming
// the processing mode of the splice the host was reached in, so that the
// content placeholder shows the listed node in its place.
//
// Handles: 0 the empty node, 1 the document node, 2 + i the element of item
// i. The host keeps the DOM under one key (see HostedDOM); when the list
// handed for the host changes (content was distributed anew), the items are
// replaced, so that the DOM never shows a stale list. A handle past the new
// list reads as a node of nothing.
class NodeRefListDOM final : public HostedDOM {
 public:
  // items: a Tuple of node references; host: the host element in its splice.
  NodeRefListDOM(const uft::Value& items, const mdom::Node& host);
  // A copy (of the struct Value) is a second DOM of the same items for the
  // same host, with references of its own.
  NodeRefListDOM(const NodeRefListDOM& other);
  NodeRefListDOM& operator=(const NodeRefListDOM&) = delete;

  // The node-reference list DOM of host, made and stored on host on first
  // use, its items replaced when list differs from them. Never null.
  [[nodiscard]] static NodeRefListDOM* forNode(const mdom::Node& host, const uft::Value& list);
  [[nodiscard]] static const uft::StructDescriptor* descriptor();

  [[nodiscard]] const uft::Value& items() const { return m_items; }

  // mdom::DOM
  void getTypeName(uft::Value* out) override;
  void getRootNode(mdom::Node* out) override;

  // mdom::Traversal
  bool moveToRoot(mdom::Node& node) override;
  bool moveToParent(mdom::Node& node) override;
  bool moveToChild(mdom::Node& node, int index, bool elementsOnly) override;
  bool moveToSibling(mdom::Node& node, int offset, bool elementsOnly) override;
  int childCount(const mdom::Node& node, bool elementsOnly) override;
  int nodeType(const mdom::Node& node) override;
  void nodeName(uft::Value* out, const mdom::Node& node) override;
  void textValue(uft::Value* out, const mdom::Node&, int, int) override { *out = uft::Value(); }
  void replaceText(const mdom::Node&, int, int, const uft::Value&) override {}
  void lookupNamespaceURI(uft::Value* out, const mdom::Node&, const uft::Value&) override {
    *out = uft::Value();
  }
  void baseURL(uft::Value* out, const mdom::Node&) override { *out = uft::Value(); }
  // An item has "ref" (a link to its node) and "context" (the mode).
  void getAttribute(uft::Value* out, const mdom::Node& node, const uft::Value& name) override;
  intptr_t nextAttribute(const mdom::Node& node, int selector, intptr_t position,
                         const uft::Value** name, const uft::Value** value) override;
  void endAttributes(const mdom::Node&, int, intptr_t) override { m_scratchValue.release(); }
  // Every node changes with the host.
  int changeFlags(const mdom::Node& node) override;
  // Kept on the host: the document node's under one key, an item's under
  // its node reference.
  void getNodeProperty(uft::Value* out, const mdom::Node& node, const uft::Value& key) override;
  void setNodeProperty(const mdom::Node& node, const uft::Value& key,
                       const uft::Value& value) override;

 private:
  const uft::Value& hostKey() const override;
  [[nodiscard]] int32_t itemCount() const;
  // The item of a handle, or null for the document node and handles past
  // the list.
  [[nodiscard]] const uft::Value* itemOf(uintptr_t handle) const;
  // The key of a node's property Dict on the host, or null.
  [[nodiscard]] uft::Value propertyKeyOf(const mdom::Node& node) const;
  [[nodiscard]] uft::Value refOf(uintptr_t handle) const;
  [[nodiscard]] uft::Value contextMode() const;

  uft::Value m_items;  // Tuple of node references
};

// The struct type "xda::NodeRefListLink": a link to one node, held.
struct NodeRefListLink {
  mdom::Node node;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static uft::Value make(const mdom::Node& node);
};

}  // namespace xda
