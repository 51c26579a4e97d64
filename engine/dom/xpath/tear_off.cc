/*
 * Presents an attribute, the text inside an attribute or a namespace declaration as a tree node,
 * backed by an attribute of its owner element. tearOffNode checks that the attribute is present
 * and pairs a handle, the attribute's name, with a traversal shared by the owner's nodes of that
 * kind. The traversal holds no attribute values: reads and writes go to the owner's getAttribute
 * and setAttribute under the name in the handle. Node properties live on the owner too. The
 * traversal refers to itself from tearOffNode until lastReferenceReleased, and a stored reference
 * rebuilds its node through tearOffNode.
 */
#include "dom/xpath/tear_off.h"

#include <algorithm>
#include <new>
#include <string>

#include "dom/attr_config.h"
#include "dom/dom.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/dict.h"
#include "foundation/qname.h"
#include "foundation/runtime.h"
#include "foundation/string.h"
#include "foundation/url.h"

namespace mdom {
namespace {

using uft::Value;
using uft::QName;

// The per-kind keys: one token each for the cache of tear-off traversals
// and for the properties of tear-off nodes, kept on the owner element.
struct KindKeys {
  Value cacheKey = uft::Token::create();
  // An attribute and its text node have the same handle, since both are named by the attribute.
  // Separate tokens per kind keep their properties apart on the one owner.
  Value propertyKey = uft::Token::create();
};

const KindKeys& keysFor(int kind) {
  // Function-local statics are created on the first call and then stay the same, which the lookups
  // rely on: a token made anew would find nothing stored under the earlier one.
  static const KindKeys kAttribute, kText, kNamespace;
  return kind == kAttributeNode ? kAttribute : kind == kTextNode ? kText : kNamespace;
}

// The attribute name a lookup is made with: an AttrConfig stands for its name.
Value attributeNameOf(const Value& name) {
  if (!name.isStruct()) return name;  // a string name, the usual case
  if (const AttrConfig* config = AttrConfig::fromValue(name)) return config->name;
  return name;
}

// The name under which a prefix is declared: for the prefix svg it is the name of the attribute
// xmlns:svg. tearOffNode looks the declaration up under it like any other attribute.
Value declarationName(const Value& prefix) {
  // Declarations are attributes in the xmlns namespace named by the prefix.
  Value local = uft::Runtime::instance()->intern(prefix.toString());
  return QName::create(xpath::atom(uft::atoms::kNsXmlns), xpath::atom(uft::atoms::k_xmlns), local);
}

// The handle of a tear-off node: the interned expanded form of its name.
// The node made with it retains it; the Value keeps it alive until then.
Value handleFor(const Value& name) {
  // Interning gives equal names the same word, so two nodes for one attribute carry equal handles
  // and find the same entry in the owner's property Dict.
  Value expanded = QName::expandedName(name);
  if (!QName::fromValue(name)) expanded = uft::Runtime::instance()->intern(expanded.toString());
  return expanded;
}

// Reverses handleFor. The character ^ marks an expanded name, which is turned back into a QName; a
// plain name such as href has none and is returned as it is.
Value nameOfHandle(uintptr_t handle) {
  Value text = Value::fromWord(handle);
  if (uft::String::indexOfChar(text, '^') < 0) return text;
  return QName::fromExpandedName(text, 1);
}

// The tear-off traversal of one owner element and one node kind. It lives
// in a struct value that the owner keeps as a node property (the cache)
// while nodes of it are held, and holds itself while its count is above 0.
class TearOffNodeTraversal final : public Traversal {
 public:
  TearOffNodeTraversal(int kind, const Value& owner) : m_kind(kind), m_owner(owner) {}
  ~TearOffNodeTraversal() override = default;

  void setSelf(const Value& self) { m_self = self; }

  // A handle is the word of a reference-counted Value, so each node holds a count on its name. The
  // name thus stays readable even after the attribute has been removed from the owner.
  void retainHandle(uintptr_t handle) override { Value::addRefWord(handle); }
  void releaseHandle(uintptr_t handle) override { Value::releaseWord(handle); }

  DOM* getDocument() override {
    Node owner = ownerNode();
    return owner.isNull() ? nullptr : owner.traversal()->getDocument();
  }

  bool moveToRoot(Node& node) override {
    Node owner = ownerNode();
    if (owner.isNull()) {
      node.setHandle(0);
      return false;
    }
    owner.traversal()->moveToRoot(owner);
    // node may be the last one holding this traversal, and overwriting it can then destroy this
    // object. The local owner is used up to here, and no member is touched afterwards.
    node = owner;
    return true;
  }

  bool moveToParent(Node& node) override {
    node = ownerNode();
    return true;
  }

  bool moveToChild(Node& node, int, bool) override {
    // Only an attribute has a child, and only while the owner still has a value for it. The value
    // is asked for again here because the attribute may have gone since the node was made.
    if (m_kind != kAttributeNode || attributeValue(node.handle()).isNull()) {
      node.setHandle(0);
      return false;
    }
    // The child gets the attribute's own name with the text kind, so it reads and writes the same
    // value. tearOffNode tests the owner for null itself.
    node = tearOffNode(ownerNode(), nameOfHandle(node.handle()), kTextNode);
    return true;
  }

  bool moveToSibling(Node& node, int, bool) override {
    node.setHandle(0);
    return false;
  }

  intptr_t nextLinkTarget(const Node&, int, intptr_t, Node*, const Value**) override { return 0; }
  void endLinkTargets(const Node&, int, intptr_t) override {}

  bool createNode(Node& out, int type, const Value* init) override {
    Node owner = ownerNode();
    if (owner.isNull()) return false;
    // New nodes belong to the owner's traversal, not to this one. The local owner keeps that
    // traversal at hand while out is overwritten.
    out = Node(0, owner.traversal());
    owner.traversal()->createNode(out, type, init);
    return true;
  }

  bool cloneNode(Node& node, bool) override {
    node.clear();
    return true;
  }

  bool importNode(Node& node, const Node&, bool) override {
    node.clear();
    return true;
  }

  void insertChild(const Node&, const Node&, const Node*) override {}

  void removeNode(const Node& node) override {
    Node owner = ownerNode();
    if (owner.isNull()) return;
    // Removal is a set to the null value, the same null that tearOffNode and moveToChild read as
    // no attribute.
    owner.traversal()->setAttribute(owner, nameOfHandle(node.handle()), Value());
  }

  int nodeType(const Node&) override { return m_kind; }

  void nodeName(Value* out, const Node& node) override {
    *out = m_kind == kTextNode ? xpath::atom(uft::atoms::k__text) : nameOfHandle(node.handle());
  }

  void textValue(Value* out, const Node& node, int, int) override {
    // An absent attribute reads as the empty string, so a node that outlives its attribute still
    // answers a string.
    Value value = attributeValue(node.handle());
    *out = value.isNull() ? xpath::atom(uft::atoms::kEmptyString) : value.toString();
  }

  void replaceText(const Node& node, int start, int end, const Value& text) override;

  void lookupNamespaceURI(Value* out, const Node&, const Value& prefix) override {
    Node owner = ownerNode();
    *out = Value();
    if (!owner.isNull()) owner.traversal()->lookupNamespaceURI(out, owner, prefix);
  }

  void baseURL(Value* out, const Node&) override {
    Node owner = ownerNode();
    *out = Value();
    if (!owner.isNull()) owner.traversal()->baseURL(out, owner);
  }

  intptr_t nextAttribute(const Node&, int, intptr_t, const Value**, const Value**) override {
    return 0;
  }
  void endAttributes(const Node&, int, intptr_t) override {}
  void getAttribute(Value* out, const Node&, const Value&) override { *out = Value(); }
  void setAttribute(const Node&, const Value&, const Value&) override {}

  bool nextValueNode(const Value& value, xpath::Context* context, Node* current) override;

  // The change flags are those of the owner element. Marking a change on a tear-off node does
  // nothing, and the change enumerations below answer 0 at once.
  int changeFlags(const Node&) override {
    Node owner = ownerNode();
    return owner.isNull() ? 0 : owner.traversal()->changeFlags(owner);
  }
  void markChanged(const Node&, int) override {}
  intptr_t nextChangedAttribute(const Node&, intptr_t, Value*, Value*) override { return 0; }
  void endChangedAttributes(const Node&, intptr_t) override {}
  int nextTextChange(const Node&, int, TextChangeRecord*) override { return 0; }
  void endTextChanges(const Node&, int) override {}
  int nextRemovedChild(const Node&, int, int*) override { return 0; }
  void endRemovedChildren(const Node&, int) override {}

  void getNodeProperty(Value* out, const Node& node, const Value& key) override;
  void setNodeProperty(const Node& node, const Value& key, const Value& value) override;

  // Traversal properties sit in this object and go when it does, unlike node properties, which
  // stay on the owner. The Dict is made by the first non-null value set.
  void getTraversalProperty(Value* out, const Value& key) override {
    const Value* found =
        uft::Dict::isDict(m_properties) ? uft::Dict::find(m_properties, key) : nullptr;
    *out = found ? *found : Value();
  }

  void setTraversalProperty(const Value& key, const Value& value) override {
    if (value.isNull()) {
      if (uft::Dict::isDict(m_properties)) uft::Dict::lookup(m_properties, key, uft::kLookupRemove);
      return;
    }
    if (!uft::Dict::isDict(m_properties)) m_properties = uft::Dict::create(4);
    *uft::Dict::lookup(m_properties, key, uft::kLookupFindOrInsert) = value;
  }

  void getReference(Value* out, const Node& node, int kind) override;

  // The last node is gone: leave the owner's cache and let go of the self
  // reference, which destroys this object. Nothing of it is used afterwards.
  void lastReferenceReleased() override {
    // Moving m_self into a local delays the destruction to the end of the function. The local is
    // declared first and so destroyed last, after the uses of m_kind and m_owner below.
    Value self = std::move(m_self);
    Node owner = ownerNode();
    if (!owner.isNull()) {
      Value cached;
      owner.traversal()->getNodeProperty(&cached, owner, keysFor(m_kind).cacheKey);
      // The cache is cleared only when it still holds this very object; another traversal stored
      // there in the meantime stays.
      if (cached == self) {
        owner.traversal()->setNodeProperty(owner, keysFor(m_kind).cacheKey, Value());
      }
    }
  }

  // Resolves the owner from its reference on each call. The result can be null, so test it before
  // using its traversal.
  Node ownerNode() const { return Node::fromValue(m_owner); }

 private:
  // Reads the current value from the owner without caching, so a change made directly on the
  // element shows at once. Null means that the owner or the attribute is missing.
  Value attributeValue(uintptr_t handle) const {
    Node owner = ownerNode();
    Value value;
    if (!owner.isNull()) owner.traversal()->getAttribute(&value, owner, nameOfHandle(handle));
    return value;
  }

  int m_kind;
  Value m_owner;       // a node reference to the owner element
  Value m_properties;  // Dict of traversal properties, null until one is set
  Value m_self;        // the struct value holding this object, while counted
};

void TearOffNodeTraversal::replaceText(const Node& node, int start, int end, const Value& text) {
  Node owner = ownerNode();
  if (owner.isNull()) return;
  Value name = nameOfHandle(node.handle());
  // The range 0 to -1 means the whole value: text is passed on as it is, without being turned into
  // a string and without reading the old value.
  if (start == 0 && end == -1) {
    owner.traversal()->setAttribute(owner, name, text);
    return;
  }
  Value current = attributeValue(node.handle());
  Value base = current.isNull() ? xpath::atom(uft::atoms::kEmptyString) : current.toString();
  // Lengths and offsets count bytes, not characters. For the value abcdef, start 2, end 4 and the
  // text XY, the pieces are ab, XY and ef, giving abXYef.
  size_t length = uft::String::length(base);
  // Offsets are kept inside the current value.
  size_t from = start < 0 ? 0 : std::min(static_cast<size_t>(start), length);
  // A negative end stands for the end of the value, and an end past it is cut to the length.
  size_t to = end < 0 ? length : std::min(static_cast<size_t>(end), length);
  // A range that runs backwards becomes an insertion: start 5 and end 2 insert at 5 and remove
  // nothing. Without this the tail would repeat bytes already copied.
  if (to < from) to = from;
  std::string updated(uft::String::data(base), from);
  xpath::appendStringForm(&updated, text);
  updated.append(uft::String::data(base) + to, length - to);
  owner.traversal()->setAttribute(owner, name, xpath::stringFrom(updated));
}

// A URL value (a link attribute) is followed from the owner element in a
// fresh context, once per evaluation of the step.
bool TearOffNodeTraversal::nextValueNode(const Value& value, xpath::Context* context,
                                         Node* current) {
  if (!uft::URL::fromValue(value)) return Traversal::nextValueNode(value, context, current);
  // The context keeps a progress record under the value itself. A position other than 0 tells that
  // an earlier call followed the URL, so this call ends the sequence.
  xpath::DynamicContext* progress = context->dynamicContext(value, true);
  if (progress->position() != 0) return false;
  Node owner = ownerNode();
  if (owner.isNull()) return false;
  // The owner's traversal gets a context of its own, placed at the owner, so its work does not run
  // on the record held in context. Option, resolver and text flag are carried over.
  xpath::Context fresh(owner, context->option(), context->resolver());
  fresh.setTextFlag(context->textFlag());
  bool found = owner.traversal()->nextValueNode(value, &fresh, current);
  if (found && !progress->isIterator()) progress->setPosition(1);
  return found;
}

// Looks through two levels: the owner's Dict maps a handle to the Dict of that node. As it is
// stored on the owner, a property is found again by a node made later for the same name.
void TearOffNodeTraversal::getNodeProperty(Value* out, const Node& node, const Value& key) {
  *out = Value();
  Node owner = ownerNode();
  if (owner.isNull()) return;
  Value all;
  owner.traversal()->getNodeProperty(&all, owner, keysFor(m_kind).propertyKey);
  if (!uft::Dict::isDict(all)) return;
  const Value* mine = uft::Dict::find(all, Value::fromWord(node.handle()));
  if (!mine || !uft::Dict::isDict(*mine)) return;
  const Value* found = uft::Dict::find(*mine, key);
  if (found) *out = *found;
}

// The owner's Dict from node handles to property Dicts is changed on a
// private copy and stored back (a Dict shared with the owner is copied on
// write).
void TearOffNodeTraversal::setNodeProperty(const Node& node, const Value& key, const Value& value) {
  Node owner = ownerNode();
  if (owner.isNull()) return;
  const Value& propertyKey = keysFor(m_kind).propertyKey;
  Value all;
  owner.traversal()->getNodeProperty(&all, owner, propertyKey);
  Value handle = Value::fromWord(node.handle());
  if (value.isNull()) {
    if (!uft::Dict::isDict(all)) return;
    const Value* found = uft::Dict::find(all, handle);
    if (!found || !uft::Dict::isDict(*found)) return;
    // Taken as a Value of its own before all is changed, since found points into all.
    Value mine = *found;
    uft::Dict::lookup(mine, key, uft::kLookupRemove);
    // Empty levels are removed. When a node's only property goes, its handle leaves the outer
    // Dict, and if that was the only handle, null is stored on the owner in place of an empty
    // Dict.
    if (uft::Dict::length(mine) == 0) {
      uft::Dict::lookup(all, handle, uft::kLookupRemove);
    } else {
      *uft::Dict::lookup(all, handle, uft::kLookupFindOrInsert) = mine;
    }
    owner.traversal()->setNodeProperty(owner, propertyKey,
                                       uft::Dict::length(all) == 0 ? Value() : all);
    return;
  }
  if (!uft::Dict::isDict(all)) all = uft::Dict::create(4);
  const Value* found = uft::Dict::find(all, handle);
  Value mine = found && uft::Dict::isDict(*found) ? *found : uft::Dict::create(4);
  *uft::Dict::lookup(mine, key, uft::kLookupFindOrInsert) = value;
  *uft::Dict::lookup(all, handle, uft::kLookupFindOrInsert) = mine;
  owner.traversal()->setNodeProperty(owner, propertyKey, all);
}

// ---- references ----

struct TearOffNodeReference {
  Value handle;
  Value owner;
  int32_t kind;
};

Value referenceToString(const uft::StructDescriptor*, void*) {
  return uft::String::fromCString("mdom::TearOffNodeReference");
}

bool referenceQuery(const uft::StructDescriptor*, void* payload, const Value& iface, void* out) {
  const TearOffNodeReference* reference = static_cast<TearOffNodeReference*>(payload);
  switch (iface.atomIndex()) {
    case uft::atoms::k_mdom__Reference__check:
      return true;
    case uft::atoms::k_mdom__DOM:
      // The document is the owner's, so the question is passed on to the owner's reference.
      return reference->owner.query(iface, out);
    case uft::atoms::k_mdom__Node:
      break;
    default:
      return false;
  }
  // Without out the caller only asks whether the interface is supported. With it, the answer is
  // still true when the attribute has gone, and the node written is then null.
  if (out) {
    Node owner = Node::fromValue(reference->owner);
    Node rebuilt;
    if (!owner.isNull()) {
      Value name = nameOfHandle(reference->handle.word());
      // The handle names the declaration, while tearOffNode expects the prefix and builds the
      // declaration name itself. For xmlns:svg the local name svg is passed, which becomes
      // xmlns:svg again.
      if (reference->kind == kNamespaceNode) name = QName::localName(name);
      rebuilt = tearOffNode(owner, name, reference->kind);
    }
    *static_cast<Node*>(out) = rebuilt;
  }
  return true;
}

const uft::StructDescriptor kReferenceDescriptor = xpath::describe<TearOffNodeReference>(
    "mdom::TearOffNodeReference", referenceToString, referenceQuery);

void TearOffNodeTraversal::getReference(Value* out, const Node& node, int) {
  *out = uft::makeStruct<TearOffNodeReference>(
      &kReferenceDescriptor, TearOffNodeReference{Value::fromWord(node.handle()), m_owner, m_kind});
}

Value traversalToString(const uft::StructDescriptor*, void*) {
  return uft::String::fromCString("mdom::TearOffNodeTraversal");
}

// A copy is an empty traversal: no owner, no properties, count 0.
void copyTraversal(const uft::StructDescriptor*, void* destination, const void*) {
  // Copying m_self would make the copy hold the original alive, and the count of nodes belongs to
  // the original alone. The destination is raw memory, hence the placement new.
  new (destination) TearOffNodeTraversal(0, Value());
}

// tearOffNode recognises a cached traversal by the address of this descriptor, so this one object
// must serve both for creating the struct and for checking it.
const uft::StructDescriptor kTraversalDescriptor = {
    sizeof(TearOffNodeTraversal),
    "mdom::TearOffNodeTraversal",
    uft::StructTypeOps<TearOffNodeTraversal>::destroy,
    copyTraversal,
    traversalToString,
    uft::StructDescriptor::defaultQuery,
    uft::StructDescriptor::defaultWeakSlot,
    nullptr,
    0};

}  // namespace

// For a namespace node, name is the prefix; for the other kinds it is the attribute's name or an
// AttrConfig. A null owner, another kind or an absent attribute gives a null node, before any
// traversal is made or cached.
Node tearOffNode(const Node& owner, const Value& name, int kind) {
  if (owner.isNull() || (kind != kAttributeNode && kind != kTextNode && kind != kNamespaceNode)) {
    return Node();
  }
  Value attribute = kind == kNamespaceNode ? declarationName(name) : attributeNameOf(name);
  Value value;
  owner.traversal()->getAttribute(&value, owner, attribute);
  if (value.isNull()) return Node();
  Traversal* owningTraversal = owner.traversal();
  Value cached;
  owningTraversal->getNodeProperty(&cached, owner, keysFor(kind).cacheKey);
  TearOffNodeTraversal* traversal =
      uft::structPayload<TearOffNodeTraversal>(cached, &kTraversalDescriptor);
  if (!traversal) {
    Value reference;
    // The traversal refers to the owner, and the owner's property refers to the traversal. This
    // cycle lasts while nodes are held and is undone in lastReferenceReleased.
    owningTraversal->getReference(&reference, owner, kStrongReference);
    cached = uft::makeStruct<TearOffNodeTraversal>(&kTraversalDescriptor, kind, reference);
    traversal = static_cast<TearOffNodeTraversal*>(cached.payload());
    owningTraversal->setNodeProperty(owner, keysFor(kind).cacheKey, cached);
  }
  // Set on each call, also when the traversal came from the cache. The object then stays alive for
  // its nodes even if the owner's cache entry is replaced.
  traversal->setSelf(cached);
  Value handle = handleFor(attribute);
  // The local handle must live until the node is built, because the node takes its own count on
  // the word then.
  return Node(handle.word(), traversal);
}

// Reads the value without making a node or a traversal. Null stands for a null owner as well as
// for an absent attribute, and a namespace prefix is not translated here.
Value tearOffAttributeValue(const Node& owner, const Value& name) {
  Value value;
  if (!owner.isNull()) owner.traversal()->getAttribute(&value, owner, attributeNameOf(name));
  return value;
}

}  // namespace mdom
