#include "expansion/node_ref_list_dom.h"

#include "expansion/splicer_dom.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "foundation/tuple.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

constexpr uintptr_t kDocumentHandle = 1;
constexpr uintptr_t kFirstItemHandle = 2;

// The document node's properties on the host, and the host's key of the
// DOM itself.
const uft::Value& documentPropertyKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

const uft::Value& cacheKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

const uft::Value& refName() {
  static const uft::Value name = uft::String::atomFromCString("ref");
  return name;
}

const uft::Value& contextName() {
  static const uft::Value name = uft::String::atomFromCString("context");
  return name;
}

class NodeRefListLinkAccessor final : public SingleTargetLinkAccessor {
 public:
  static const NodeRefListLinkAccessor& instance() {
    static const NodeRefListLinkAccessor accessor;
    return accessor;
  }

  // The holder plays no part: the link names its node.
  void target(mdom::Node* out, const uft::Value& link, const mdom::Node&) const override {
    auto* payload = uft::structPayload<NodeRefListLink>(link, NodeRefListLink::descriptor());
    *out = payload != nullptr ? payload->node : mdom::Node();
  }
};

bool queryLink(const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
  if (iface.atomIndex() != uft::atoms::k_mdom__Link__accessor) return false;
  if (out != nullptr) {
    *static_cast<const mdom::LinkAccessor**>(out) = &NodeRefListLinkAccessor::instance();
  }
  return true;
}

}  // namespace

NodeRefListDOM::NodeRefListDOM(const uft::Value& items, const mdom::Node& host)
    : HostedDOM(host), m_items(items) {}

NodeRefListDOM::NodeRefListDOM(const NodeRefListDOM& other)
    : NodeRefListDOM(other.m_items, mdom::Node(other.m_sourceNode.handle(), other.m_hostTraversal)) {}

const uft::StructDescriptor* NodeRefListDOM::descriptor() {
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<NodeRefListDOM>::make("xda::NodeRefListDOM");
  return &kDescriptor;
}

NodeRefListDOM* NodeRefListDOM::forNode(const mdom::Node& host, const uft::Value& list) {
  NodeRefListDOM* dom = forHost<NodeRefListDOM>(host, cacheKey(), descriptor(), list, host);
  // Content distributed anew hands a new list: show it, not the old one.
  if (dom->m_items != list) dom->m_items = list;
  return dom;
}

const uft::Value& NodeRefListDOM::hostKey() const { return cacheKey(); }

int32_t NodeRefListDOM::itemCount() const {
  return uft::Tuple::isTuple(m_items) ? static_cast<int32_t>(uft::Tuple::length(m_items)) : 0;
}

const uft::Value* NodeRefListDOM::itemOf(uintptr_t handle) const {
  if (handle < kFirstItemHandle) return nullptr;
  uintptr_t index = handle - kFirstItemHandle;
  return index < static_cast<uintptr_t>(itemCount()) ? &uft::Tuple::at(m_items, index) : nullptr;
}

void NodeRefListDOM::getTypeName(uft::Value* out) {
  static const uft::Value name = uft::String::atomFromCString("xda::NodeListDOM");
  *out = name;
}

void NodeRefListDOM::getRootNode(mdom::Node* out) { *out = mdom::Node(kDocumentHandle, this); }

bool NodeRefListDOM::moveToRoot(mdom::Node& node) {
  node.setHandle(kDocumentHandle);
  return false;
}

bool NodeRefListDOM::moveToParent(mdom::Node& node) {
  node.setHandle(node.handle() == kDocumentHandle ? 0 : kDocumentHandle);
  return false;
}

bool NodeRefListDOM::moveToChild(mdom::Node& node, int index, bool) {
  int32_t n = itemCount();
  if (index < 0) index += n;
  bool found = node.handle() == kDocumentHandle && index >= 0 && index < n;
  node.setHandle(found ? kFirstItemHandle + static_cast<uintptr_t>(index) : 0);
  return false;
}

bool NodeRefListDOM::moveToSibling(mdom::Node& node, int offset, bool) {
  if (node.handle() < kFirstItemHandle) {
    node.setHandle(0);
    return false;
  }
  int64_t position = static_cast<int64_t>(node.handle() - kFirstItemHandle) + offset;
  bool found = position >= 0 && position < itemCount();
  node.setHandle(found ? kFirstItemHandle + static_cast<uintptr_t>(position) : 0);
  return false;
}

int NodeRefListDOM::childCount(const mdom::Node& node, bool elementsOnly) {
  if (elementsOnly) return Traversal::childCount(node, elementsOnly);
  return node.handle() == kDocumentHandle ? itemCount() : 0;
}

int NodeRefListDOM::nodeType(const mdom::Node& node) {
  if (node.isNull()) return mdom::kInvalidNodeType;
  return node.handle() == kDocumentHandle ? mdom::kDocumentNode
                                          : static_cast<int>(nameIdOf(kXdaContent));
}

void NodeRefListDOM::nodeName(uft::Value* out, const mdom::Node& node) {
  static const uft::Value document = uft::String::atomFromCString("#document");
  if (node.isNull()) {
    *out = uft::Value();
    return;
  }
  *out = node.handle() == kDocumentHandle ? document
                                          : knownNameRecordAt(kXdaContent).qualifiedName;
}

uft::Value NodeRefListDOM::refOf(uintptr_t handle) const {
  const uft::Value* item = itemOf(handle);
  return NodeRefListLink::make(item != nullptr ? mdom::Node::fromValue(*item) : mdom::Node());
}

uft::Value NodeRefListDOM::contextMode() const {
  auto* splice = dynamic_cast<SplicerTraversal*>(m_hostTraversal);
  return uft::Value::fromInt(splice != nullptr ? splice->mode() : 0);
}

void NodeRefListDOM::getAttribute(uft::Value* out, const mdom::Node& node,
                                  const uft::Value& name) {
  out->release();
  if (node.handle() < kFirstItemHandle) return;
  uft::Value text = name.toString();
  uft::Value key = text.isString() ? text.atomize() : uft::Value();
  if (key == refName()) {
    *out = refOf(node.handle());
  } else if (key == contextName()) {
    *out = contextMode();
  }
}

intptr_t NodeRefListDOM::nextAttribute(const mdom::Node& node, int selector, intptr_t position,
                                       const uft::Value** name, const uft::Value** value) {
  if (selector == 0 || node.handle() < kFirstItemHandle) return 0;
  switch (position) {
    case 0:
      *name = &refName();
      if (value != nullptr) {
        m_scratchValue = refOf(node.handle());
        *value = &m_scratchValue;
      }
      return 1;
    case 1:
      *name = &attributeConfig(kContextOrdinal);
      if (value != nullptr) {
        m_scratchValue = contextMode();
        *value = &m_scratchValue;
      }
      return 2;
    default:
      m_scratchValue.release();
      return 0;
  }
}

int NodeRefListDOM::changeFlags(const mdom::Node&) {
  return m_sourceNode.traversal()->changeFlags(m_sourceNode);
}

uft::Value NodeRefListDOM::propertyKeyOf(const mdom::Node& node) const {
  if (node.handle() == kDocumentHandle) return documentPropertyKey();
  const uft::Value* item = itemOf(node.handle());
  return item != nullptr ? *item : uft::Value();
}

void NodeRefListDOM::getNodeProperty(uft::Value* out, const mdom::Node& node,
                                     const uft::Value& key) {
  hostedProperty(out, propertyKeyOf(node), key);
}

void NodeRefListDOM::setNodeProperty(const mdom::Node& node, const uft::Value& key,
                                     const uft::Value& value) {
  uft::Value nodeKey = propertyKeyOf(node);
  if (!nodeKey.isNull()) setHostedProperty(nodeKey, key, value);
}

const uft::StructDescriptor* NodeRefListLink::descriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record = uft::StructTypeOps<NodeRefListLink>::make("xda::NodeRefListLink");
    record.query = queryLink;
    return record;
  }();
  return &kDescriptor;
}

uft::Value NodeRefListLink::make(const mdom::Node& node) {
  return uft::makeStruct<NodeRefListLink>(descriptor(), node);
}

}  // namespace xda
