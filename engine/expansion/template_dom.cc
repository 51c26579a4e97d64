// The template DOM: a fixed template tree shown as a document for one host
// element, its life as the host's node property, node properties kept on
// the host, and template links. Attribute values and text are in
// template_attributes.cc.

#include "expansion/template_dom.h"

#include <new>
#include <string>

#include "dom/link_value.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

// Runs the destructor only, because the object was built in place in the struct's payload; the
// memory is not released here.
void destroyTemplateDOM(const uft::StructDescriptor*, void* payload) {
  static_cast<TemplateDOM*>(payload)->~TemplateDOM();
}

// A copy is a second instance of the same template for the same host.
void copyTemplateDOM(const uft::StructDescriptor*, void* destination, const void* source) {
  const auto* from = static_cast<const TemplateDOM*>(source);
  mdom::Node host(from->sourceNode().handle(), from->hostTraversal());
  // Built by the constructor and not copied member by member, so a running attribute iteration of
  // the source is not shared with the copy.
  new (destination) TemplateDOM(const_cast<CompiledTemplate*>(from->compiledTemplate()), host);
}

uft::Value templateDOMText(const uft::StructDescriptor*, void*) {
  return uft::String::fromCString("xda::TemplateDOM");
}

// A template link has exactly one target: the linked record in the template
// DOM of the node that holds the link.
class TemplateLinkAccessor final : public SingleTargetLinkAccessor {
 public:
  // One accessor serves all template links, as it holds no state: the link and its holder come
  // with each call.
  static const TemplateLinkAccessor& instance() {
    static const TemplateLinkAccessor accessor;
    return accessor;
  }

  // The link stores only a record's address, and the holder supplies the DOM. The same link value
  // followed from two hosts therefore leads to the same record, but to a node in each host's own
  // DOM. A link of another type or a holder outside a template DOM gives a null node.
  void target(mdom::Node* out, const uft::Value& link, const mdom::Node& holder) const override {
    auto* payload = uft::structPayload<TemplateLink>(link, TemplateLink::descriptor());
    // Only a node of a template DOM gives the handle a meaning.
    auto* dom = dynamic_cast<TemplateDOM*>(holder.traversal());
    *out = payload != nullptr && dom != nullptr ? mdom::Node(payload->handle, dom) : mdom::Node();
  }
};

uft::Value templateLinkText(const uft::StructDescriptor*, void* payload) {
  uft::Value text = uft::StringBuffer::create(32);
  uft::StringBuffer::appendCString(text, "xda::TemplateLink[");
  uft::StringBuffer::appendCString(
      text, std::to_string(static_cast<TemplateLink*>(payload)->handle).c_str());
  uft::StringBuffer::appendCString(text, "]");
  return text.toString();
}

// Supports the link accessor interface alone. A caller may pass a null out to ask only whether it
// is supported.
bool queryTemplateLink(const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
  if (iface.atomIndex() != uft::atoms::k_mdom__Link__accessor) return false;
  if (out != nullptr) *static_cast<const mdom::LinkAccessor**>(out) = &TemplateLinkAccessor::instance();
  return true;
}

}  // namespace

// A node's handle is the address of its record. A null node gives one shared empty record, so that
// reading code needs no test of its own; code that writes to a record must turn null nodes away
// first, as setNodeProperty does.
TemplateNode* TemplateDOM::recordOf(const mdom::Node& node) {
  static TemplateNode empty;
  return node.isNull() ? &empty : reinterpret_cast<TemplateNode*>(node.handle());
}

// The compiled template is shared, not copied. DOMs of different hosts walk the same records, so
// whatever a record caches, such as nameIndex or propertyKey, is common to all of them and must
// not depend on one host.
TemplateDOM::TemplateDOM(CompiledTemplate* compiled, const mdom::Node& host)
    : HostedDOM(host), m_compiled(compiled) {}

const uft::StructDescriptor* TemplateDOM::descriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record;
    uft::StructDescriptor::init(&record, sizeof(TemplateDOM), "xda::TemplateDOM",
                                destroyTemplateDOM, copyTemplateDOM);
    record.toString = templateDOMText;
    return record;
  }();
  return &kDescriptor;
}

TemplateDOM* TemplateDOM::forNode(const mdom::Node& host, CompiledTemplate* compiled) {
  // Made on first use and kept in the compiled template, so that later calls for any host pass the
  // same key.
  if (compiled->key.isNull()) compiled->key = uft::Token::create();
  return forHost<TemplateDOM>(host, compiled->key, descriptor(), compiled, host);
}

// The root's "idMap" entry maps an id to a record's position counted from the root: 0 is the root
// itself, 3 the third record after it. This relies on the template's records lying in one array
// that starts with the root. An unknown id, or an entry that is no integer or is negative, gives a
// null node.
mdom::Node TemplateDOM::nodeById(const uft::Value& id) {
  static const uft::Value idMapKey = uft::String::atomFromCString("idMap");
  const uft::Value& attributes = m_compiled->root->attributes;
  const uft::Value* map = uft::Dict::isDict(attributes) ? uft::Dict::find(attributes, idMapKey)
                                                        : nullptr;
  const uft::Value* index =
      map != nullptr && uft::Dict::isDict(*map) ? uft::Dict::find(*map, id) : nullptr;
  if (index == nullptr || !index->isInt() || index->asInt() < 0) return mdom::Node();
  return mdom::Node(reinterpret_cast<uintptr_t>(m_compiled->root + index->asInt()), this);
}

void TemplateDOM::getTypeName(uft::Value* out) {
  static const uft::Value name = uft::String::atomFromCString("xda::TemplateDOM");
  *out = name;
}

void TemplateDOM::getRootNode(mdom::Node* out) {
  *out = mdom::Node(reinterpret_cast<uintptr_t>(m_compiled->root), this);
}

// Like the other moves here, this changes only the handle; the node stays in this DOM.
bool TemplateDOM::moveToRoot(mdom::Node& node) {
  node.setHandle(reinterpret_cast<uintptr_t>(m_compiled->root));
  return false;
}

// A record without a parent gives handle 0, so the walk ends at the template's root and does not
// go on into the host's document.
bool TemplateDOM::moveToParent(mdom::Node& node) {
  node.setHandle(reinterpret_cast<uintptr_t>(recordOf(node)->parent));
  return false;
}

bool TemplateDOM::moveToChild(mdom::Node& node, int index, bool) {
  const TemplateNode* record = recordOf(node);
  int n = record->childCount;
  // Negative indexes count from the end: with 3 children, -1 becomes 2 and -3 becomes 0, while -4
  // becomes -1 and gives handle 0.
  if (index < 0) index += n;
  node.setHandle(index >= 0 && index < n ? reinterpret_cast<uintptr_t>(record->children + index)
                                         : 0);
  return false;
}

bool TemplateDOM::moveToSibling(mdom::Node& node, int offset, bool) {
  const TemplateNode* record = recordOf(node);
  const TemplateNode* parent = record->parent;
  if (parent == nullptr) {
    node.setHandle(0);
    return false;
  }
  // Siblings lie side by side in the parent's array, so the difference of addresses is the
  // record's index. At index 1 of 4, offset 2 reaches the last sibling and offset 3 gives handle
  // 0. The sum is made in 64 bits so that a large offset cannot overflow.
  int64_t position = static_cast<int64_t>(record - parent->children) + offset;
  node.setHandle(position >= 0 && position < parent->childCount
                     ? reinterpret_cast<uintptr_t>(parent->children + position)
                     : 0);
  return false;
}

// Text children count as children with or without elementsOnly, as the
// template's own walks see them.
int TemplateDOM::childCount(const mdom::Node& node, bool) { return recordOf(node)->childCount; }

// A record of type kXdaChameleon has no fixed type: it is read from its node type attribute, which
// a forwarder may compute from the host, so it can differ between hosts of one template. A result
// that is no integer counts as 0.
int TemplateDOM::nodeType(const mdom::Node& node) {
  if (node.isNull()) return mdom::kInvalidNodeType;
  const TemplateNode* record = recordOf(node);
  if (record->type != nameIdOf(kXdaChameleon)) return static_cast<int>(record->type);
  uft::Value computed;
  getAttribute(&computed, node, attributeConfig(kNodeTypeOrdinal));
  return computed.isInt() ? computed.asInt() : 0;
}

void TemplateDOM::nodeName(uft::Value* out, const mdom::Node& node) {
  // The bits above the low eight are the index into the table of known names: type 0x1203 gives
  // index 0x12. The unsigned cast keeps a negative type from giving a negative index.
  uint32_t index = static_cast<uint32_t>(nodeType(node)) >> 8;
  // A computed type may name an index past the table.
  *out = index < kKnownNameCount ? knownNameRecordAt(index).qualifiedName : uft::Value();
}

void TemplateDOM::lookupNamespaceURI(uft::Value* out, const mdom::Node&, const uft::Value&) {
  *out = uft::String::atomFromCString("");
}

// Relative addresses inside the template resolve against the host's base, as the template has none
// of its own.
void TemplateDOM::baseURL(uft::Value* out, const mdom::Node&) {
  m_sourceNode.traversal()->baseURL(out, m_sourceNode);
}

int TemplateDOM::changeFlags(const mdom::Node& node) {
  mdom::Node host(m_sourceNode.handle(), m_hostTraversal);
  int flags = m_hostTraversal->changeFlags(host);
  // The record's flags count only while the host's include 0x10. With record flags 0x4, host flags
  // 0x11 give 0x15, but host flags 0x01 stay 0x01.
  if ((flags & 0x10) != 0) flags |= static_cast<int>(recordOf(node)->changeFlags);
  return flags;
}

void TemplateDOM::getNodeProperty(uft::Value* out, const mdom::Node& node, const uft::Value& key) {
  hostedProperty(out, recordOf(node)->propertyKey, key);
}

// The record holds only a token, made at the first write, and the value goes to the host under
// that token and the key. Hosts of one template thus share the token but not the values. The null
// test must come first, or the token would be written into the shared empty record.
void TemplateDOM::setNodeProperty(const mdom::Node& node, const uft::Value& key,
                                  const uft::Value& value) {
  if (node.isNull()) return;
  TemplateNode* record = recordOf(node);
  if (record->propertyKey.isNull()) record->propertyKey = uft::Token::create();
  setHostedProperty(record->propertyKey, key, value);
}

// Copying bytes and destroying nothing suffice because the payload is a bare handle that does not
// own the record. The query function is what lets such a value act as a link.
const uft::StructDescriptor* TemplateLink::descriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record;
    uft::StructDescriptor::init(&record, sizeof(TemplateLink), "xda::TemplateLink",
                                uft::StructDescriptor::destroyNothing,
                                uft::StructDescriptor::copyBytes);
    record.toString = templateLinkText;
    record.query = queryTemplateLink;
    return record;
  }();
  return &kDescriptor;
}

// No DOM is recorded, so a link can be made before any host exists; TemplateLinkAccessor finds the
// DOM when the link is followed.
uft::Value TemplateLink::make(const TemplateNode* node) {
  return uft::makeStruct<TemplateLink>(descriptor(), reinterpret_cast<uintptr_t>(node));
}

}  // namespace xda
