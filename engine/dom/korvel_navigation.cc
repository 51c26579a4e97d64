// Read-side operations of the Korvel traversal: moving between nodes, node
// names, types and text, attributes, base URLs, namespace lookup and
// document order.

#include "dom/korvel_navigation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "dom/attr_config.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_edit_internal.h"
#include "dom/korvel_links.h"
#include "dom/traversal_step_internal.h"
#include "dom/tree_writer_internal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/url.h"

namespace mdom {

KorvelNavigation::KorvelNavigation(KorvelDOM* dom, std::unique_ptr<KorvelStore> store,
                                   const uft::Value& documentURL)
    : m_dom(dom), m_store(std::move(store)), m_documentURL(documentURL) {
  declareHandlesUncounted();  // plain store handles
}

KorvelNavigation::~KorvelNavigation() = default;

void KorvelNavigation::retainHandle(uintptr_t) {}

void KorvelNavigation::releaseHandle(uintptr_t) {}

DOM* KorvelNavigation::getDocument() { return m_dom; }

void KorvelNavigation::getNodeProperty(uft::Value* out, const Node& node, const uft::Value& key) {
  *out = uft::Value();
  int32_t index = topology().recordIndex(node);
  if (index < 0) return;
  auto it = m_store->nodeProperties.find(index);
  if (it == m_store->nodeProperties.end()) return;
  if (const uft::Value* found = it->second.find(key)) *out = *found;
}

void KorvelNavigation::setNodeProperty(const Node& node, const uft::Value& key,
                                       const uft::Value& value) {
  int32_t index = topology().recordIndex(node);
  if (index < 0) return;
  m_store->nodeProperties[index].set(key, value);
}

void KorvelNavigation::getTraversalProperty(uft::Value* out, const uft::Value& key) {
  const uft::Value* found = m_store->traversalProperties.find(key);
  *out = found ? *found : uft::Value();
}

void KorvelNavigation::setTraversalProperty(const uft::Value& key, const uft::Value& value) {
  m_store->traversalProperties.set(key, value);
}

bool KorvelNavigation::writeGeneration(uint32_t* generation) {
  // Both only grow: their sum moves whenever either does.
  *generation = m_store->writeGeneration + m_store->textGeneration;
  return true;
}

int KorvelNavigation::changeFlags(const Node& node) {
  int32_t index = topology().recordIndex(node);
  return index < 0 ? 0 : static_cast<int>(m_store->record(index).flags);
}

void KorvelNavigation::endRemovedChildren(const Node&, int) {}

bool KorvelNavigation::moveToRoot(Node& node) {
  KorvelStore& store = *m_store;
  store.ensureDocumentRecord();
  uintptr_t handle = node.handle();
  // The climb starts at the node's record (an attribute's element; record 0
  // for anything else).
  int32_t index = korvelIsRecord(handle) ? korvelIndex(handle) : topology().ownerRecord(handle);
  if (index < 0) index = 0;
  if (korvelIsRecord(handle) && store.record(index).typeWord == kKorvelDocument) return false;
  while (store.record(index).parent > 0) index = store.record(index).parent;
  // A detached group whose top has no parent belongs to the document node.
  bool ownDocument = index != 0 && store.record(index).typeWord == kKorvelDocument;
  node.setHandle(ownDocument ? korvelRecordHandle(index) : kKorvelDocumentHandle);
  return false;
}

uintptr_t KorvelNavigation::parentHandle(uintptr_t handle) const {
  if (korvelIsRecord(handle)) {
    const KorvelRecord& record = m_store->record(korvelIndex(handle));
    bool top = record.typeWord == kKorvelDocument || record.parent < 0;
    return top ? 0 : korvelRecordHandle(record.parent);
  }
  if (korvelIsAttribute(handle)) {
    int32_t owner = m_store->attributeOwner(korvelAttributeRef(handle));
    return owner < 0 ? 0 : korvelRecordHandle(owner);
  }
  return 0;
}

bool KorvelNavigation::moveToParent(Node& node) {
  node.setHandle(parentHandle(node.handle()));
  return false;
}

uintptr_t KorvelNavigation::siblingHandle(uintptr_t handle, int offset, bool elementsOnly) const {
  int32_t index = korvelIsRecord(handle) ? korvelIndex(handle) : -1;
  if (index < 0 || offset == 0) return 0;
  int remaining = offset > 0 ? offset : -offset;
  while (true) {
    index = offset > 0 ? m_store->record(index).nextSibling : m_store->previousSibling(index);
    if (index <= 0) return 0;
    if (elementsOnly && !m_store->record(index).isElement()) continue;
    if (--remaining == 0) return korvelRecordHandle(index);
  }
}

bool KorvelNavigation::moveToSibling(Node& node, int offset, bool elementsOnly) {
  node.setHandle(siblingHandle(node.handle(), offset, elementsOnly));
  return false;
}

int KorvelNavigation::childCount(const Node& node, bool elementsOnly) {
  int32_t index = topology().recordIndex(node);
  if (index < 0 || !m_store->record(index).isElementLike()) return 0;
  int count = 0;
  for (int32_t child = topology().firstChild(index); child > 0; child = m_store->record(child).nextSibling) {
    if (!elementsOnly || m_store->record(child).isElement()) ++count;
  }
  return count;
}

uintptr_t KorvelNavigation::childHandle(uintptr_t handle, int index, bool elementsOnly) const {
  int32_t parent = korvelIsRecord(handle) ? korvelIndex(handle) : -1;
  if (parent < 0 || !(m_store->record(parent).isElementLike() ||
                      m_store->record(parent).typeWord == kKorvelFragment)) {
    return 0;
  }
  int32_t chosen = -1;
  int counted = 0;
  int32_t child = topology().firstChild(parent);
  ChildAnchors& anchors = m_childAnchors;
  bool anchored = anchors.parent == parent && anchors.elementsOnly == elementsOnly &&
                        anchors.generation == m_store->writeGeneration && !anchors.every.empty();
  if (index >= 0 && anchored) {
    const size_t k = std::min(static_cast<size_t>(index / kChildAnchorStride), anchors.every.size() - 1);
    child = anchors.every[k];
    counted = static_cast<int>(k) * kChildAnchorStride;
  }
  int32_t first = -1;  // the child counted 0, while the walk starts there
  for (; child > 0; child = m_store->record(child).nextSibling) {
    const KorvelRecord& record = m_store->record(child);
    if (record.parent != parent) {
      chosen = -1;
      break;
    }
    if (elementsOnly && !record.isElement()) continue;
    if (index >= 0 && counted % kChildAnchorStride == 0) {
      const size_t k = static_cast<size_t>(counted / kChildAnchorStride);
      if (counted == 0) {
        first = child;
      } else if (anchored && k == anchors.every.size()) {
        anchors.every.push_back(child);
      } else if (!anchored && k == 1 && first > 0) {
        anchors = ChildAnchors{parent, elementsOnly, m_store->writeGeneration, {first, child}};
        anchored = true;
      }
    }
    if (index < 0) {
      chosen = child;  // the last one wins
    } else if (counted++ == index) {
      chosen = child;
      break;
    }
  }
  return chosen < 0 ? 0 : korvelRecordHandle(chosen);
}

bool KorvelNavigation::moveToChild(Node& node, int index, bool elementsOnly) {
  node.setHandle(childHandle(node.handle(), index, elementsOnly));
  return false;
}

int KorvelNavigation::handleType(uintptr_t handle) const {
  if (korvelIsRecord(handle))
    return static_cast<int>(m_store->record(korvelIndex(handle)).typeWord);
  if (korvelIsAttribute(handle)) return kAttributeNode;
  return kInvalidNodeType;
}

int KorvelNavigation::nodeType(const Node& node) { return handleType(node.handle()); }

// Moves of the walk over this store's own handles.
struct KorvelHandleMoves {
  const KorvelNavigation& traversal;
  uintptr_t root;
  bool cleared = false;
  bool isNull(uintptr_t h) const { return h == 0; }
  bool isRoot(uintptr_t h) const { return h == root; }
  bool isDetached(uintptr_t) const { return false; }
  int type(uintptr_t h) const { return traversal.handleType(h); }
  void toSibling(uintptr_t& h, int offset, bool elementsOnly) const {
    h = traversal.siblingHandle(h, offset, elementsOnly);
  }
  void toParent(uintptr_t& h) const { h = traversal.parentHandle(h); }
  void toChild(uintptr_t& h, int index, bool elementsOnly) const {
    h = traversal.childHandle(h, index, elementsOnly);
  }
  void clear(uintptr_t& h) {
    h = 0;
    cleared = true;
  }
};

// One forward step that only reports entries, from an in-order node at or
// below an in-order root, read from the document-order list: the entry after
// the node is the next one the depth-first walk enters (its first child, or
// the next sibling of it or of its nearest ancestor that has one), or, when
// it is not deeper than the root (or there is none), the walk is done. A
// transparent entry is left to the walk (the filtered mode passes through
// it as a child but skips it as a sibling). False: the walk decides.
//
// That the node is below the root is checked by climbing from it, once per
// walk: the entry a step reaches is below the root too, so the step
// remembers it (with the root and the store's write generation) and the
// walk's next step from there climbs no more. A walk thus costs the nodes it
// visits, not those times their depth.
bool KorvelNavigation::stepInOrder(uintptr_t rootHandle, uintptr_t at, int flags, uintptr_t* next,
                                  int* result) const {
  const KorvelStore& store = *m_store;
  if (!korvelIsRecord(rootHandle) || !korvelIsRecord(at)) return false;
  const int32_t rootIndex = korvelIndex(rootHandle);
  const int32_t index = korvelIndex(at);
  if (rootIndex >= store.nodeCount() || index >= store.nodeCount()) return false;
  const KorvelRecord& rootRecord = store.record(rootIndex);
  const KorvelRecord& record = store.record(index);
  if (rootRecord.orderPosition < 0 || record.orderPosition < 0) return false;
  if (!m_inOrderStep.holds(rootHandle, at, store.writeGeneration) &&
      !isInOrderBelow(index, rootIndex)) {
    return false;
  }
  const bool filtered = !(flags & kStepElementsModifier);
  int32_t entry = store.order[static_cast<size_t>(record.orderPosition) + 1];
  if (entry < 0 || store.record(entry).depth <= rootRecord.depth) {
    *next = 0;
    *result = (flags & ~kStepEnteredChild) | kStepFinished | kStepDone;
    return true;
  }
  const KorvelRecord& entered = store.record(entry);
  if (filtered && entered.typeWord == kKorvelTransparent) return false;
  *next = korvelRecordHandle(entry);
  *result = entered.parent == index ? flags | kStepEnteredChild : flags & ~kStepEnteredChild;
  m_inOrderStep = InOrderStep{rootHandle, *next, store.writeGeneration};
  return true;
}

// Whether the in-order record index is rootIndex or below it (every record
// in order is below the document): a climb through its parents.
bool KorvelNavigation::isInOrderBelow(int32_t index, int32_t rootIndex) const {
  const KorvelStore& store = *m_store;
  const int16_t rootDepth = store.record(rootIndex).depth;
  for (int32_t up = index; rootIndex != 0 && up != rootIndex;) {
    if (up <= 0) return false;
    const KorvelRecord& below = store.record(up);
    if (below.depth <= rootDepth || below.typeWord == kKorvelDocument) return false;
    up = below.parent;
  }
  return true;
}

int KorvelNavigation::step(const Node& root, Node* cur, int flags) {
  // The walk runs on plain handles while it stays among this store's nodes
  // (Korvel children are always Korvel records); other walks take the
  // generic path.
  bool own = root.traversal() == this && ((flags & kStepStart) || cur->traversal() == this);
  if (!own) return Traversal::step(root, cur, flags);
  if (flags & kStepStart) {
    *cur = root;
    // A walk that reports entries and does not filter for elements enters
    // the root first: the flags without the start bit, as walkStep answers.
    if ((flags & (kStepReportEntries | kStepElements)) == kStepReportEntries) {
      return flags & ~kStepStart;
    }
  }
  if ((flags & ~(kStepElementsModifier | kStepEnteredChild)) == kStepReportEntries) {
    uintptr_t next = 0;
    int result = 0;
    if (stepInOrder(root.handle(), cur->handle(), flags, &next, &result)) {
      if (next == 0) {
        cur->clear();
      } else {
        cur->setHandle(next);
      }
      return result;
    }
  }
  KorvelHandleMoves moves{*this, root.handle()};
  uintptr_t at = cur->handle();
  int result = walkStep(moves, at, flags);
  if (moves.cleared) {
    cur->clear();
  } else {
    cur->setHandle(at);
  }
  return result;
}


void KorvelNavigation::nodeName(uft::Value* out, const Node& node) {
  uintptr_t handle = node.handle();
  if (korvelIsRecord(handle)) {
    *out = m_store->record(korvelIndex(handle)).name;
  } else if (korvelIsAttribute(handle)) {
    const uft::Value& name =
        AttrConfig::plainName(m_store->attributeName(korvelAttributeRef(handle)));
    bool plain = name.isString() || uft::QName::fromValue(name) != nullptr;
    *out = plain ? name : uft::Value();
  } else {
    *out = uft::Value();
  }
}

bool KorvelNavigation::handleTextBytes(uintptr_t handle, const char** data, size_t* length) const {
  if (!korvelIsRecord(handle)) return false;
  const KorvelRecord& record = m_store->record(korvelIndex(handle));
  // The record keeps the length of the NUL-terminated text.
  if (record.typeWord == kKorvelText) {
    *data = m_store->characters.at(record.dataRef);
  } else if (record.typeWord == kKorvelComment || record.typeWord == kKorvelProcessingInstruction) {
    *data = m_store->markup.at(record.dataRef);
  } else {
    return false;
  }
  *length = static_cast<size_t>(record.dataLength);
  return true;
}

bool KorvelNavigation::textBytes(const Node& node, const char** data, size_t* length) {
  return handleTextBytes(node.handle(), data, length);
}

bool KorvelNavigation::soleTextBytes(const Node& element, const char** data, size_t* length) {
  if (element.traversal() != this) return false;
  // The two moves step makes after entering the element: into a text child,
  // then out of the element (no entry left at a greater depth).
  uintptr_t handle = element.handle();
  uintptr_t text = 0;
  uintptr_t after = 0;
  int result = 0;
  if (!stepInOrder(handle, handle, kStepReportEntries, &text, &result) || text == 0 ||
      !(result & kStepEnteredChild)) {
    return false;
  }
  if (!m_store->record(korvelIndex(handle)).isElement() ||
      m_store->record(korvelIndex(text)).typeWord != kKorvelText) {
    return false;
  }
  if (!stepInOrder(handle, text, kStepReportEntries, &after, &result) || after != 0) {
    return false;
  }
  return handleTextBytes(text, data, length);
}

// The nodes of the store read from its records, for the walk of writeTree:
// the moves of step on plain handles, names and attributes in place.
class KorvelWriteSource {
 public:
  KorvelWriteSource(KorvelNavigation& traversal, const Node& root)
      : m_traversal(traversal),
        m_moves{traversal, root.handle()},
        m_at(root.handle()),
        m_node(root) {}
  int step(int flags) {
    int result = walkStep(m_moves, m_at, flags);
    if (m_moves.cleared) m_at = 0;
    return result;
  }
  int type() const { return m_traversal.handleType(m_at); }
  const uft::Value& name() {
    if (korvelIsRecord(m_at)) return m_traversal.m_store->record(korvelIndex(m_at)).name;
    m_traversal.nodeName(&m_name, node());
    return m_name;
  }
  bool textBytes(const char** data, size_t* length) const {
    return m_traversal.handleTextBytes(m_at, data, length);
  }
  void textValue(uft::Value* out) { m_traversal.textValue(out, node(), 0, -1); }
  const Node& node() {
    m_node.setHandle(m_at);
    return m_node;
  }
  // The element's attributes as nextAttribute lists them.
  AttributeCursor* attributes() {
    const KorvelStore& store = *m_traversal.m_store;
    int32_t element = korvelIsRecord(m_at) ? korvelIndex(m_at) : -1;
    m_cursor.clear();
    for (int32_t ref = m_traversal.firstAttributeRef(element); ref != -1;
         ref = store.nextAttributeRef(element, ref)) {
      const uft::Value& name = store.attributeName(ref);
      if (!name.isInt()) m_cursor.add(name, store.attributeValue(ref));
    }
    return &m_cursor;
  }

 private:
  KorvelNavigation& m_traversal;
  KorvelHandleMoves m_moves;
  uintptr_t m_at;
  Node m_node;
  uft::Value m_name;
  NodeAttributeCursor m_cursor;
};

void KorvelNavigation::writeSubtree(const Node& root, TreeReceiver* receiver) {
  if (root.traversal() != this) {
    Traversal::writeSubtree(root, receiver);
    return;
  }
  KorvelWriteSource source(*this, root);
  writeNodes(source, receiver);
}

void KorvelNavigation::textValue(uft::Value* out, const Node& node, int start, int end) {
  uintptr_t handle = node.handle();
  uft::Value text;
  if (korvelIsAttribute(handle)) {
    text = m_store->attributeValue(korvelAttributeRef(handle)).toString();
  } else if (korvelIsRecord(handle)) {
    const KorvelRecord& record = m_store->record(korvelIndex(handle));
    if (record.typeWord == kKorvelText) {
      text = m_store->characterString(record.dataRef);
    } else if (record.typeWord == kKorvelProcessingInstruction ||
               record.typeWord == kKorvelComment) {
      text = m_store->markupString(record.dataRef);
    }
  }
  if (!text.isString() || (start <= 0 && end < 0)) {
    *out = text;
    return;
  }
  // Both ends move forward past UTF-8 continuation bytes.
  const char* bytes = uft::stringBytes(text.block());
  int length = static_cast<int>(uft::stringLength(text.block()));
  auto adjust = [&](int at) {
    at = std::clamp(at, 0, length);
    while (at < length && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80) ++at;
    return at;
  };
  int from = adjust(start);
  int to = end < 0 ? length : adjust(end);
  *out = uft::String::fromBytes(bytes + from, static_cast<size_t>(std::max(to - from, 0)));
}

void KorvelNavigation::baseURL(uft::Value* out, const Node& node) {
  // The xml:base values from the node up; the nearest one with a scheme, or
  // the document URL, is resolved down through the nearer relative ones.
  std::vector<uft::Value> values;
  for (Node current = node; !current.isNull(); moveToParent(current)) {
    uft::Value value;
    getAttribute(&value, current, AttrConfig::xmlBase());
    if (!value.isNull())
      values.push_back(uft::URL::fromValue(value) ? value : uft::URL::parse(value));
  }
  uft::Value base = m_documentURL;
  if (!base.isNull() && uft::URL::fromValue(base) == nullptr) base = uft::URL::parse(base);
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    base = uft::URL::hasScheme(*it) || base.isNull() ? *it : uft::URL::resolve(base, *it);
  }
  *out = base;
}

intptr_t KorvelNavigation::nextAttribute(const Node& node, int selector, intptr_t position,
                                        const uft::Value** name, const uft::Value** value) {
  if (selector == 0) return 0;
  if (position == 0) ++m_openAttributeIterations;
  int32_t element = topology().recordIndex(node);
  int32_t ref = firstAttributeRef(element);
  intptr_t at = 0;
  // A listing resumes at the record it reported last, so listing n
  // attributes is linear; after any change of the tables' structure it
  // counts from the first record again.
  const AttributeCursor& cursor = m_attributeCursor;
  if (ref != -1 && position > 0 && cursor.element == element && cursor.position == position &&
      cursor.generation == m_store->attributeGeneration) {
    ref = cursor.ref;
    at = position - 1;
  }
  for (; ref != -1 && at < position; ++at) ref = m_store->nextAttributeRef(element, ref);
  for (; ref != -1; ++at, ref = m_store->nextAttributeRef(element, ref)) {
    if (m_store->attributeName(ref).isInt()) continue;
    if (name) *name = &m_store->attributeName(ref);
    if (value) *value = &m_store->attributeValue(ref);
    m_attributeCursor = AttributeCursor{element, at + 1, ref, m_store->attributeGeneration};
    return at + 1;
  }
  if (m_openAttributeIterations > 0) --m_openAttributeIterations;
  return 0;
}

int32_t KorvelNavigation::firstAttributeRef(int32_t element) const {
  if (element < 0 || !m_store->record(element).isElement()) return -1;
  int32_t ref = m_store->record(element).dataRef;
  return ref != -1 && m_store->attributeOwner(ref) == element ? ref : -1;
}

void KorvelNavigation::endAttributes(const Node&, int, intptr_t position) {
  if (position != 0 && m_openAttributeIterations > 0) --m_openAttributeIterations;
}

// Attribute values are read as stored; typed values (parsed through the
// configurations) come from the attribute layer.
void KorvelNavigation::getAttribute(uft::Value* out, const Node& node, const uft::Value& name) {
  getAttributes(out, node, &name, 1);
}

void KorvelNavigation::getAttributes(uft::Value* out, const Node& node, const uft::Value* names, size_t count) {
  const int32_t element = topology().recordIndex(node);
  // Most elements of a book have no attribute: no name needs resolving.
  const bool none = firstAttributeRef(element) == -1;
  for (size_t i = 0; i < count; ++i) {
    out[i] = none ? uft::Value() : storedValue(element, names[i]);
  }
}

uft::Value KorvelNavigation::storedValue(int32_t element, const uft::Value& name) const {
  // A configuration finds its configured record, else one stored under its
  // name: one pass over the attributes, which an absent one costs too.
  const int32_t ref = AttrConfig::fromValue(name) != nullptr ? m_store->findAttributeByConfigOrName(element, name)
                                                             : m_store->findAttribute(element, name);
  if (ref == -1) return uft::Value();
  const uft::Value& value = m_store->attributeValue(ref);
  const KRSelectorLink* link = KRSelectorLink::fromValue(value);
  return link != nullptr ? link->value : value;
}

int KorvelNavigation::compareDocumentPosition(const Node& a, const Node& b) {
  if (a.isNull() || b.isNull()) return kPositionDisconnected;
  if (a.handle() == b.handle()) return kPositionSame;
  const KorvelStore& store = *m_store;
  int32_t ra = topology().ownerRecord(a.handle()), rb = topology().ownerRecord(b.handle());
  if (ra < 0 || rb < 0 || store.record(ra).orderPosition < 0 || store.record(rb).orderPosition < 0)
    return kPositionDisconnected;
  bool aAttr = korvelIsAttribute(a.handle()), bAttr = korvelIsAttribute(b.handle());
  if (aAttr && !bAttr && rb == ra) return kPositionContaining;
  if (bAttr && !aAttr && ra == rb) return kPositionContained;
  if (aAttr && bAttr && ra == rb) {
    // Parsed attributes by ascending index, then added ones by descending
    // overflow index.
    auto rank = [](int32_t ref) -> int64_t {
      return (ref & kKorvelOverflowRef) ? (int64_t{1} << 40) - (ref & kKorvelOverflowIndexMask)
                                        : ref;
    };
    return rank(korvelAttributeRef(b.handle())) < rank(korvelAttributeRef(a.handle()))
               ? kPositionPreceding
               : kPositionFollowing;
  }
  auto isAncestor = [&](int32_t ancestor, int32_t of) {
    int depth = store.record(ancestor).depth;
    for (int32_t r = store.record(of).parent; r >= 0 && store.record(r).depth >= depth;
         r = store.record(r).parent) {
      if (r == ancestor) return true;
    }
    return false;
  };
  if (aAttr && (rb == ra || isAncestor(ra, rb))) return kPositionFollowing;
  if (isAncestor(ra, rb)) return kPositionContained;
  if (isAncestor(rb, ra)) return kPositionContaining;
  return store.record(ra).orderPosition < store.record(rb).orderPosition ? kPositionFollowing
                                                                         : kPositionPreceding;
}

void KorvelNavigation::lookupNamespaceURI(uft::Value* out, const Node& node,
                                         const uft::Value& prefix) {
  uft::Value empty = uft::predefinedAtom(uft::atoms::kEmptyString);
  *out = empty;
  int32_t index = topology().recordIndex(node);
  if (index < 0) return;
  const KorvelStore& store = *m_store;
  uintptr_t xmlns = uft::predefinedAtomBareWord(uft::atoms::k_xmlns);
  for (; index >= 0; index = store.record(index).parent) {
    const KorvelRecord& record = store.record(index);
    if (!(record.isElement() || record.typeWord == kKorvelDocument) || record.dataLength <= 0)
      continue;
    for (int32_t ref = record.dataRef; ref != -1 && store.attributeOwner(ref) == index;
         ref = store.nextAttributeRef(index, ref)) {
      const uft::Value& name = store.attributeName(ref);
      if (uft::QName::fromValue(name) == nullptr || uft::QName::prefix(name).word() != xmlns ||
          uft::QName::localName(name) != prefix)
        continue;
      const uft::Value& value = store.attributeValue(ref);
      *out = value.isString() ? value : uft::Value();
      return;
    }
  }
}

int KorvelNavigation::nextNamespaceDeclaration(const Node& element, int position,
                                              const uft::Value** outName) {
  int32_t index = topology().recordIndex(element);
  if (index < 0) return 0;
  const KorvelStore& store = *m_store;
  const KorvelRecord& record = store.record(index);
  if (!record.isElement() || record.dataLength < 0 || record.dataRef == -1) return 0;
  uintptr_t xmlns = uft::predefinedAtomBareWord(uft::atoms::k_xmlns);
  int seen = 0;
  for (int32_t ref = record.dataRef; ref != -1 && store.attributeOwner(ref) == index;
       ref = store.nextAttributeRef(index, ref)) {
    const uft::Value& name = store.attributeName(ref);
    if (uft::QName::fromValue(name) == nullptr || uft::QName::prefix(name).word() != xmlns)
      continue;
    if (seen++ == position) {
      if (outName) *outName = &name;
      return position + 1;
    }
  }
  return 0;
}

int KorvelNavigation::nextRemovedChild(const Node& node, int index, int out[2]) {
  int32_t parent = topology().recordIndex(node);
  if (parent < 0) return 0;
  const KorvelStore& store = *m_store;
  KorvelDetachedList groups(*m_store);
  int seen = 0;
  KorvelGroupPlace place = groups.findIf(
      [&](int32_t entry) { return store.record(entry).parent == parent && seen++ == index; });
  if (place.cell < 0) return 0;
  int32_t entry = groups.entryAt(place);
  out[0] = cacheID(nodeOf(entry));
  out[1] = static_cast<int>(store.record(entry).typeWord);
  return index + 1;
}

}  // namespace mdom
