#include "layout/area_tree_node.h"

#include <new>
#include <type_traits>
#include <vector>

#include "dom/attr_config.h"
#include "dom/traversal.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "layout/area_tree_dom.h"
#include "foundation/tuple.h"
#include "foundation/vector.h"
#include "layout/box_records.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "style/svg_matrix.h"
#include "vocabulary/known_name_table.h"

namespace layout {

namespace {

const uft::Value& attachedAfterKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

const uft::Value& attachedAtEndKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

const uft::Value& typeKey() {
  static const uft::Value key = uft::predefinedAtom(uft::atoms::k_type);
  return key;
}

const uft::Value& transformKey() {
  static const uft::Value key = uft::String::atomFromCString("transform");
  return key;
}

uint32_t defaultKind(NodeClass nodeClass) {
  return xda::nameIdOf(nodeClass == NodeClass::kLeaf ? xda::kRvtText : xda::kRvtGroup);
}

// Zeroes the links of every child and empties the list.
void releaseChildren(ContainerNode* container) {
  for (AreaTreeNode* child = container->firstChild; child != nullptr;) {
    AreaTreeNode* following = child->next;
    child->parent = nullptr;
    child->previous = nullptr;
    child->next = nullptr;
    child = following;
  }
  container->firstChild = nullptr;
  container->lastChild = nullptr;
}

// Only the attribute-configuration entries of a node travel with a copy.
uft::Value configEntries(const uft::Value& attributes) {
  uft::Value copy = uft::Dict::create(1);
  if (!uft::Dict::isDict(attributes)) return copy;
  forEachEntry(attributes, [&copy](const uft::Value& key, const uft::Value& value) {
    if (mdom::AttrConfig::fromValue(key) != nullptr) *slotIn(copy, key) = value;
  });
  return copy;
}

template <typename T>
void destroyNode(const uft::StructDescriptor*, void* payload) {
  T* node = static_cast<T*>(payload);
  unlink(node);
  if constexpr (!std::is_same_v<T, AreaTreeNode>) releaseChildren(node);
  node->~T();
}

template <typename T>
void copyNode(const uft::StructDescriptor*, void* destination, const void* source) {
  const T* from = static_cast<const T*>(source);
  T* node = new (destination) T();
  node->sourceIndex = from->sourceIndex;
  node->x = from->x;
  node->y = from->y;
  node->attributes = configEntries(from->attributes);
}

// A node value is a link to itself; no other interface is answered.
bool queryNode(const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
  if (iface.atomIndex() != uft::atoms::k_mdom__Link__accessor) return false;
  if (out != nullptr) *static_cast<const mdom::LinkAccessor**>(out) = &AreaNodeLinkAccessor::instance();
  return true;
}

template <typename T>
uft::StructDescriptor nodeDescriptor(const char* name) {
  uft::StructDescriptor record = uft::StructTypeOps<T>::make(name);
  record.destroy = destroyNode<T>;
  record.copy = copyNode<T>;
  record.query = queryNode;
  return record;
}

// The chain of nodes attached after a node (its list entry: null, one
// node, or a vector of them), read in place.
struct AttachedChain {
  const uft::Value* items;
  uint32_t count;
};

AttachedChain chainOf(const uft::Value& list) {
  if (list.isNull()) return {nullptr, 0};
  if (nodeOf(list) != nullptr) return {&list, 1};
  return {uft::Vector::at(list, 0), uft::Vector::length(list)};
}

// The index of node in the chain, -1 when it is not there. Searched from
// the end: a chain grows at its end, where the nodes looked for stand.
// That finds the entry a search from the start would: a node stands in a
// chain at most once, because only createAfter adds to a chain and it adds
// only the node it has just made.
int32_t indexInChain(const uft::Value& list, AreaTreeNode* node) {
  if (node == nullptr) return -1;
  const uft::Value target = valueOf(node);
  if (uft::Vector::isVector(list)) return uft::Vector::lastIndexOf(list, target);
  return list == target ? 0 : -1;
}

// The index of the last entry of the run of linked nodes that starts at
// entry `from`: the run ends at the first node no longer linked into a
// parent (cut off the page). from - 1 when that entry is cut or past the
// end.
int32_t lastLinkedIndex(const AttachedChain& chain, uint32_t from) {
  uint32_t at = from;
  for (; at < chain.count; ++at) {
    const AreaTreeNode* linked = nodeOf(chain.items[at]);
    if (linked == nullptr || linked->parent == nullptr) break;
  }
  return static_cast<int32_t>(at) - 1;
}

// The value of an attached list entry as a vector, converting a single node.
uft::Value& attachedSlot(AreaTreeNode* node, const uft::Value& key) {
  return *uft::Dict::lookup(node->attributes, key, uft::kLookupFindOrInsert);
}

void linkAfter(ContainerNode* parent, AreaTreeNode* child, AreaTreeNode* after) {
  child->parent = parent;
  child->previous = after;
  child->next = after != nullptr ? after->next : parent->firstChild;
  if (child->next != nullptr) {
    child->next->previous = child;
  } else {
    parent->lastChild = child;
  }
  if (after != nullptr) {
    after->next = child;
  } else {
    parent->firstChild = child;
  }
}

void setInsets(AreaTreeNode* node, uft::AtomIndex key, float top, float right, float bottom,
               float left) {
  const uft::Value name = uft::predefinedAtom(key);
  if (top == 0 && right == 0 && bottom == 0 && left == 0) {
    setAttribute(node, name, uft::Value());
  } else {
    setAttribute(node, name, internInsets(top, right, bottom, left));
  }
}

const Insets* insetsOf(const AreaTreeNode* node, uft::AtomIndex key) {
  return Insets::fromValue(attribute(node, uft::predefinedAtom(key)));
}

float side(const Insets* insets, float Insets::*field) { return insets != nullptr ? insets->*field : 0; }

// The translation of a node followed by its own transform; null for a node
// at the origin without one. A turned region box sits at the origin, so its
// stored transform alone must be reported.
uft::Value reportedTransform(const AreaTreeNode* node) {
  if (node->x == 0 && node->y == 0 && attribute(node, transformKey()).isNull()) return uft::Value();
  svg::Matrix matrix(1, 0, 0, 1, node->x, node->y);
  if (const svg::Matrix* own = svg::Matrix::fromValue(attribute(node, transformKey()))) {
    matrix.preMultiply(*own);
  }
  return svg::Matrix::make(matrix);
}

}  // namespace

const uft::StructDescriptor* AreaTreeNode::descriptor() {
  static const uft::StructDescriptor record = nodeDescriptor<AreaTreeNode>("layout::AreaTreeNode");
  return &record;
}

const uft::StructDescriptor* ContainerNode::descriptor() {
  static const uft::StructDescriptor record = nodeDescriptor<ContainerNode>("layout::ContainerNode");
  return &record;
}

const uft::StructDescriptor* BoxNode::descriptor() {
  static const uft::StructDescriptor record = nodeDescriptor<BoxNode>("layout::BoxNode");
  return &record;
}

uft::Value makeNode(NodeClass nodeClass, uint32_t kind) {
  uft::Value value;
  AreaTreeNode* node;
  switch (nodeClass) {
    case NodeClass::kLeaf:
      node = new (value.allocStruct(AreaTreeNode::descriptor())) AreaTreeNode();
      break;
    case NodeClass::kContainer:
      node = new (value.allocStruct(ContainerNode::descriptor())) ContainerNode();
      break;
    default:
      node = new (value.allocStruct(BoxNode::descriptor())) BoxNode();
      break;
  }
  node->attributes = uft::Dict::create(1);
  if (kind != 0 && kind != defaultKind(nodeClass)) {
    setAttribute(node, typeKey(), uft::Value::fromInt(static_cast<int32_t>(kind)));
  }
  return value;
}

AreaTreeNode* nodeOf(const uft::Value& value) {
  const uft::StructDescriptor* d = value.descriptor();
  if (d == AreaTreeNode::descriptor() || d == ContainerNode::descriptor() ||
      d == BoxNode::descriptor()) {
    return static_cast<AreaTreeNode*>(value.payload());
  }
  return nullptr;
}

uft::Value valueOf(AreaTreeNode* node) {
  return node != nullptr ? uft::Value::fromPayload(node) : uft::Value();
}

NodeClass nodeClass(const AreaTreeNode* node) {
  const uft::StructDescriptor* d = uft::Block::fromPayload(node)->descriptor();
  if (d == BoxNode::descriptor()) return NodeClass::kBox;
  return d == ContainerNode::descriptor() ? NodeClass::kContainer : NodeClass::kLeaf;
}

ContainerNode* asContainer(AreaTreeNode* node) {
  return node != nullptr && nodeClass(node) != NodeClass::kLeaf ? static_cast<ContainerNode*>(node)
                                                                : nullptr;
}

BoxNode* asBox(AreaTreeNode* node) {
  return node != nullptr && nodeClass(node) == NodeClass::kBox ? static_cast<BoxNode*>(node) : nullptr;
}

uint32_t nodeType(const AreaTreeNode* node) {
  const uft::Value type = attribute(node, typeKey());
  return type.isInt() ? static_cast<uint32_t>(type.asInt()) : defaultKind(nodeClass(node));
}

void setAttribute(AreaTreeNode* node, const uft::Value& key, const uft::Value& value) {
  storeIn(node->attributes, key, value);
}

uft::Value attribute(const AreaTreeNode* node, const uft::Value& key) { return findIn(node->attributes, key); }

void mergeAttributes(AreaTreeNode* node, const uft::Value& dict) {
  forEachEntry(dict, [node](const uft::Value& key, const uft::Value& value) { setAttribute(node, key, value); });
}

uft::Value attributeValue(const AreaTreeNode* node, const uft::Value& key) {
  if (key == config(kTransformOrdinal)) return reportedTransform(node);
  return attribute(node, key);
}

intptr_t nextAttribute(const AreaTreeNode* node, int32_t mask, intptr_t cursor, uft::Value* key,
                       uft::Value* value) {
  if (cursor == -1) return 0;
  const uft::DictPayload* dict = uft::Dict::payload(node->attributes);
  const uft::Value* entryKey;
  uft::Value* entryValue;
  for (uint32_t i = uft::Dict::next(dict, static_cast<uint32_t>(cursor), &entryKey, &entryValue);
       i != 0; i = uft::Dict::next(dict, i, &entryKey, &entryValue)) {
    const mdom::AttrConfig* attr = mdom::AttrConfig::fromValue(*entryKey);
    if (attr != nullptr && (attr->flags & mask) != 0) {
      *key = *entryKey;
      *value = *entryValue;
      return i;
    }
  }
  // Every call makes its own matrix: a reader may keep what it was given.
  uft::Value transform = reportedTransform(node);
  if (transform.isNull()) return 0;
  *key = config(kTransformOrdinal);
  *value = transform;
  return -1;
}

AreaTreeNode* siblingAt(AreaTreeNode* node, int32_t n) {
  if (n == 0) return nullptr;
  for (; node != nullptr && n > 0; --n) node = node->next;
  for (; node != nullptr && n < 0; ++n) node = node->previous;
  return node;
}

AreaTreeNode* childAt(AreaTreeNode* node, int32_t n) {
  ContainerNode* container = asContainer(node);
  if (container == nullptr) return nullptr;
  if (n >= 0) {
    AreaTreeNode* child = container->firstChild;
    for (; child != nullptr && n > 0; --n) child = child->next;
    return child;
  }
  AreaTreeNode* child = container->lastChild;
  for (; child != nullptr && n < -1; ++n) child = child->previous;
  return child;
}

int32_t childCount(const AreaTreeNode* node) {
  const ContainerNode* container = asContainer(const_cast<AreaTreeNode*>(node));
  int32_t count = 0;
  if (container != nullptr) {
    for (const AreaTreeNode* child = container->firstChild; child != nullptr; child = child->next) ++count;
  }
  return count;
}

void insertChild(AreaTreeNode* parent, AreaTreeNode* child, AreaTreeNode* before) {
  ContainerNode* container = asContainer(parent);
  if (container == nullptr) return;
  unlink(child);
  linkAfter(container, child, before != nullptr ? before->previous : container->lastChild);
}

void unlink(AreaTreeNode* node) {
  if (node->previous != nullptr) {
    node->previous->next = node->next;
  } else if (node->parent != nullptr) {
    node->parent->firstChild = node->next;
  }
  if (node->next != nullptr) {
    node->next->previous = node->previous;
  } else if (node->parent != nullptr) {
    node->parent->lastChild = node->previous;
  }
  node->parent = nullptr;
  node->previous = nullptr;
  node->next = nullptr;
}

uft::Value createAfter(AreaTreeNode* anchor, uint32_t kind, AreaTreeNode* after) {
  uft::Value created = makeNode(NodeClass::kLeaf, kind);
  AreaTreeNode* node = nodeOf(created);
  node->sourceIndex = anchor->sourceIndex;
  uft::Value& list = attachedSlot(anchor, attachedAfterKey());
  const AttachedChain chain = chainOf(list);
  ContainerNode* parent = anchor->parent;
  // The entry the new node follows, in the chain and in the parent: the
  // node `after`, else the chain's last; -1 for the anchor itself.
  int32_t at = indexInChain(list, after);
  if (at < 0) at = static_cast<int32_t>(chain.count) - 1;
  AreaTreeNode* point = at >= 0 ? nodeOf(chain.items[at]) : anchor;
  if (parent != nullptr && point->parent == nullptr) {
    // That node was cut off with the chain's tail: linked after it, the
    // new node would be out of the parent's list of children. It follows
    // the chain's linked start instead (chain nodes are linked only here,
    // into the anchor's parent), and stands there in the chain too, so the
    // chain's linked start then ends at it.
    at = lastLinkedIndex(chain, 0);
    point = at >= 0 ? nodeOf(chain.items[at]) : anchor;
  }
  if (list.isNull()) {
    list = created;
  } else if (!uft::Vector::isVector(list)) {
    list = at == 0 ? uft::Vector::pair(list, created) : uft::Vector::pair(created, list);
  } else {
    uft::Vector::insertAt(list, static_cast<uint32_t>(at + 1), created);
  }
  if (parent != nullptr) linkAfter(parent, node, point);
  return created;
}

uft::Value createAtEnd(AreaTreeNode* anchor, uint32_t kind, AreaTreeNode* before) {
  uft::Value created = makeNode(NodeClass::kLeaf, kind);
  AreaTreeNode* node = nodeOf(created);
  node->sourceIndex = anchor->sourceIndex;
  uft::Value& list = attachedSlot(anchor, attachedAtEndKey());
  if (list.isNull()) {
    list = created;
  } else if (nodeOf(list) != nullptr) {
    list = uft::Vector::pair(list, created);
  } else {
    uft::Vector::append(list, created);
  }
  if (anchor->parent != nullptr) insertChild(anchor->parent, node, before);
  return created;
}

uft::Value attachedAfter(const AreaTreeNode* anchor) {
  const uft::Value list = attribute(anchor, attachedAfterKey());
  const AttachedChain chain = chainOf(list);
  return chain.count == 0 ? uft::Tuple::empty() : uft::Tuple::fromArray(chain.items, chain.count);
}

AreaTreeNode* lastLinkedAfter(const AreaTreeNode* anchor, AreaTreeNode* from) {
  const uft::Value list = attribute(anchor, attachedAfterKey());
  int32_t start = 0;
  if (from != anchor) {
    start = indexInChain(list, from) + 1;
    if (start == 0) return from;
  }
  const AttachedChain chain = chainOf(list);
  const int32_t last = lastLinkedIndex(chain, static_cast<uint32_t>(start));
  return last >= start ? nodeOf(chain.items[last]) : from;
}

void forgetAttached(AreaTreeNode* anchor, AreaTreeNode* node) {
  const uft::Value list = attribute(anchor, attachedAfterKey());
  const uft::Value target = valueOf(node);
  if (list == target) {
    setAttribute(anchor, attachedAfterKey(), uft::Value());
  } else if (uft::Vector::isVector(list)) {
    const int32_t at = uft::Vector::indexOf(list, target);
    if (at >= 0) uft::Vector::removeAt(list, static_cast<uint32_t>(at));
  }
}

void clearAttached(AreaTreeNode* node) {
  setAttribute(node, attachedAfterKey(), uft::Value());
  setAttribute(node, attachedAtEndKey(), uft::Value());
}

void truncateAfter(AreaTreeNode* node) {
  const uint32_t page = xda::nameIdOf(xda::kRvtPage);
  for (AreaTreeNode* at = node; at != nullptr && at->parent != nullptr; at = at->parent) {
    while (at->next != nullptr) {
      AreaTreeNode* cut = at->next;
      unlink(cut);
      uft::Dict::clear(uft::Dict::payload(cut->attributes));
    }
    if (nodeType(at->parent) == page) break;
  }
}

void detachNode(AreaTreeNode* node, bool clear) {
  // A stack of its own: the tree is as deep as the document.
  std::vector<AreaTreeNode*> open{node};
  while (!open.empty()) {
    AreaTreeNode* top = open.back();
    ContainerNode* container = asContainer(top);
    if (container != nullptr && container->firstChild != nullptr) {
      AreaTreeNode* child = container->firstChild;
      unlink(child);
      open.push_back(child);
      continue;
    }
    open.pop_back();
    if (clear) uft::Dict::clear(uft::Dict::payload(top->attributes));
  }
}

void setMargin(AreaTreeNode* node, float top, float right, float bottom, float left) {
  setInsets(node, uft::atoms::k_margin, top, right, bottom, left);
}

void setBorder(AreaTreeNode* node, float top, float right, float bottom, float left) {
  setInsets(node, uft::atoms::k_border, top, right, bottom, left);
}

void setPadding(AreaTreeNode* node, float top, float right, float bottom, float left) {
  setInsets(node, uft::atoms::k_padding, top, right, bottom, left);
}

uft::Value margin(const AreaTreeNode* node) { return attribute(node, uft::predefinedAtom(uft::atoms::k_margin)); }
uft::Value border(const AreaTreeNode* node) { return attribute(node, uft::predefinedAtom(uft::atoms::k_border)); }
uft::Value padding(const AreaTreeNode* node) { return attribute(node, uft::predefinedAtom(uft::atoms::k_padding)); }

void setGeometry(BoxNode* box, float x, float y, float width, float height) {
  box->x = x;
  box->y = y;
  box->width = width;
  box->height = height;
}

float outerWidth(const BoxNode* box) {
  const Insets* b = insetsOf(box, uft::atoms::k_border);
  const Insets* p = insetsOf(box, uft::atoms::k_padding);
  return box->width + side(b, &Insets::left) + side(b, &Insets::right) + side(p, &Insets::left) +
         side(p, &Insets::right);
}

float outerHeight(const BoxNode* box) {
  const Insets* b = insetsOf(box, uft::atoms::k_border);
  const Insets* p = insetsOf(box, uft::atoms::k_padding);
  return box->height + side(b, &Insets::top) + side(b, &Insets::bottom) + side(p, &Insets::top) +
         side(p, &Insets::bottom);
}

float marginWidth(const BoxNode* box) {
  const Insets* m = insetsOf(box, uft::atoms::k_margin);
  return outerWidth(box) + side(m, &Insets::left) + side(m, &Insets::right);
}

mdom::Node sourcePosition(AreaTreeNode* node, const mdom::Node& sourceRoot) {
  mdom::Node result = sourceRoot;
  // The ordinals from the node up to (not including) the tree's root.
  std::vector<int32_t> path;
  for (AreaTreeNode* at = node; at->parent != nullptr; at = at->parent) path.push_back(at->sourceIndex);
  for (auto index = path.rbegin(); index != path.rend() && !result.isNull(); ++index) {
    if (*index != -1) result.traversal()->moveToChild(result, *index, false);
  }
  return result;
}

}  // namespace layout
