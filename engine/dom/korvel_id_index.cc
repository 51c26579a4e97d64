// Id indexes and id links of the Korvel DOM. Every id attribute holds a
// KRIdAttrValue registered in an index (a Dict from id atom to id value):
// the document-level one (traversal property "#idNodeMap") for the nodes in
// document order, a tree-level one (node property "#idNodeMap" of the top)
// for a detached tree. Link values wait in the id value they refer to and
// learn when an element with that id is registered or goes away.

#include "dom/korvel_traversal.h"

#include "dom/attr_config.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_edit_internal.h"
#include "dom/korvel_links.h"
#include "foundation/dict.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "foundation/vector.h"
#include "xpath/context.h"
#include "xpath/value_protocol.h"

namespace mdom {

namespace {

const uft::Value& idMapKey() {
  static const uft::Value kKey = uft::String::atomFromCString("#idNodeMap");
  return kKey;
}

// The stored value slot of an attribute reference.
uft::Value& attributeSlot(KorvelStore& store, int32_t ref) {
  if (ref & kKorvelOverflowRef)
    return store.overflow[static_cast<size_t>(ref & kKorvelOverflowIndexMask)].value;
  return store.attributes[static_cast<size_t>(ref)].value;
}

// Calls visit for each link of an id value's waiting set.
template <typename Visit>
void forEachWaiting(const KRIdAttrValue* id, Visit&& visit) {
  if (id->waiting.isNull()) return;
  // A copy: the visits may change the set.
  uft::Value links = id->waiting;
  uft::VectorPayload* set = uft::Set::payload(links);
  std::vector<uft::Value> items(set->items, set->items + set->count);
  for (const uft::Value& link : items) {
    if (KRLinkAttrValue* payload = KRLinkAttrValue::fromValue(link)) visit(link, payload);
  }
}

}  // namespace

int32_t KorvelTraversal::topOf(int32_t index) const {
  for (int32_t up = liveParent(index); up > 0; up = liveParent(index)) index = up;
  return index;
}

uft::Value KorvelTraversal::idIndexFor(int32_t node, bool create) {
  KorvelStore& store = *m_store;
  int32_t top = topOf(node);
  bool documentLevel = top == 0 || store.record(top).orderPosition >= 0;
  const uft::Value* found = documentLevel ? store.traversalProperties.find(idMapKey())
                                          : store.nodeProperties[top].find(idMapKey());
  if (found != nullptr) return *found;
  if (!create) return uft::Value();
  uft::Value index = uft::Dict::create(1);
  if (documentLevel) {
    store.traversalProperties.set(idMapKey(), index);
  } else {
    store.nodeProperties[top].set(idMapKey(), index);
  }
  return index;
}

uft::Value KorvelTraversal::lookupId(int32_t node, const uft::Value& id) {
  uft::Value key = id.atomize();
  uft::Value tree = idIndexFor(node, false);
  if (!tree.isNull()) {
    if (const uft::Value* found = uft::Dict::find(tree, key)) return *found;
  }
  const uft::Value* document = m_store->traversalProperties.find(idMapKey());
  if (document == nullptr) return uft::Value();
  const uft::Value* found = uft::Dict::find(*document, key);
  return found ? *found : uft::Value();
}

uft::Value KorvelTraversal::idValueOf(int32_t element) {
  KorvelStore& store = *m_store;
  if (!store.record(element).isElement()) return uft::Value();
  const uft::Value& plainId = AttrConfig::plainId();
  int32_t ref = store.findAttributeByConfigName(element, plainId);
  if (ref == -1) ref = store.findAttribute(element, AttrConfig::fromValue(plainId)->name);
  if (ref == -1) return uft::Value();
  uft::Value& slot = attributeSlot(store, ref);
  KRIdAttrValue* id = KRIdAttrValue::fromValue(slot);
  if (id == nullptr) return uft::Value();
  if (id->owner != element || korvelTokenTraversal(id->traversal) != this) {
    // A value copied with its element: the copy gets an id value of its own.
    slot = KRIdAttrValue::make(id->id, element, this);
  }
  return slot;
}

void KorvelTraversal::registerId(uft::Value& index, const uft::Value& idValue) {
  KRIdAttrValue* id = KRIdAttrValue::fromValue(idValue);
  if (id == nullptr || id->id.isNull()) return;
  const uft::Value* existing = uft::Dict::find(index, id->id);
  if (existing != nullptr && *existing != idValue) {
    if (const KRIdAttrValue* previous = KRIdAttrValue::fromValue(*existing))
      id->waiting = previous->waiting;
  }
  ListenerList& listeners = m_dom->listeners();
  KorvelTraversal* owner = korvelTokenTraversal(id->traversal);
  Node carrier = owner == nullptr ? Node() : owner->nodeOf(id->owner);
  forEachWaiting(id, [&](const uft::Value& link, KRLinkAttrValue* payload) {
    payload->targetTraversal = id->traversal;
    payload->targetNode = id->owner;
    KorvelTraversal* referring = korvelTokenTraversal(payload->referringTraversal);
    if (payload->referringNode == 0 || referring == nullptr) return;
    Node referringNode = referring->nodeOf(payload->referringNode);
    referring->markChanged(referringNode, kChangedNew);
    if (listeners.has(kListenLinkTargetChanged))
      listeners.linkTargetChanged(referringNode, link, carrier, Node());
  });
  *uft::Dict::lookup(index, id->id, uft::kLookupFindOrInsert) = idValue;
}

// The element that carried the id loses it; the index entry stays, so its
// links wait for the next element with that id. Links always drop their
// target (a removed element is no target); the listeners hear of it.
void KorvelTraversal::releaseId(const uft::Value& idValue) {
  KRIdAttrValue* id = KRIdAttrValue::fromValue(idValue);
  if (id == nullptr) return;
  ListenerList& listeners = m_dom->listeners();
  KorvelTraversal* owner = korvelTokenTraversal(id->traversal);
  Node carrier = owner == nullptr || id->owner == 0 ? Node() : owner->nodeOf(id->owner);
  forEachWaiting(id, [&](const uft::Value& link, KRLinkAttrValue* payload) {
    KorvelTraversal* referring = korvelTokenTraversal(payload->referringTraversal);
    if (payload->referringNode != 0 && referring != nullptr) {
      Node referringNode = referring->nodeOf(payload->referringNode);
      referring->markChanged(referringNode, kChangedNew);
      if (listeners.has(kListenLinkTargetChanged))
        listeners.linkTargetChanged(referringNode, link, Node(), carrier);
    }
    payload->targetTraversal = uft::Value();
    payload->targetNode = 0;
  });
  id->owner = 0;
}

void KorvelTraversal::registerSubtreeIds(int32_t index) {
  uft::Value ids = idIndexFor(index, true);
  forEachSubtreeElement(index, [&](int32_t element) {
    uft::Value id = idValueOf(element);
    if (!id.isNull()) registerId(ids, id);
  });
}

void KorvelTraversal::unregisterSubtreeIds(int32_t index) {
  forEachSubtreeElement(index, [&](int32_t element) {
    uft::Value id = idValueOf(element);
    const KRIdAttrValue* payload = KRIdAttrValue::fromValue(id);
    if (payload != nullptr && payload->owner == element && element != 0) releaseId(id);
  });
}

// The document another document's URL names, resolved against this one's.
KorvelTraversal* KorvelTraversal::referencedDocument(const uft::Value& url) {
  uft::Value base = m_documentURL;
  if (!base.isNull() && uft::URL::fromValue(base) == nullptr) base = uft::URL::parse(base);
  uft::Value resolved = base.isNull() ? url : uft::URL::resolve(base, url);
  if (!m_documentURL.isNull() && uft::URL::text(resolved) == uft::URL::text(base)) return this;
  return m_dom->referencedDocument(resolved);
}

void KorvelTraversal::resolveLink(const uft::Value& link, const uft::Value& url,
                                  int32_t referring) {
  KRLinkAttrValue* payload = KRLinkAttrValue::fromValue(link);
  if (payload == nullptr) return;
  KorvelTraversal* document = uft::URL::isEmpty(url) ? this : referencedDocument(url);
  uft::Value fragment = uft::URL::fragment(url).atomize();
  uft::Value id;
  if (document == this) {
    id = lookupId(referring, fragment);
  } else if (const uft::Value* index =
                 document->m_store->traversalProperties.find(idMapKey())) {
    const uft::Value* found = uft::Dict::find(*index, fragment);
    if (found != nullptr) id = *found;
  }
  if (id.isNull()) {
    // A placeholder waits for the element that will carry the id.
    id = KRIdAttrValue::make(fragment, 0, document);
    uft::Value index =
        document == this ? idIndexFor(referring, true) : document->idIndexFor(0, true);
    *uft::Dict::lookup(index, fragment, uft::kLookupFindOrInsert) = id;
  }
  KRIdAttrValue* target = KRIdAttrValue::fromValue(id);
  payload->targetTraversal = target->traversal;
  payload->targetNode = target->owner;
  if (target->waiting.isNull()) {
    target->waiting = uft::Set::single(link);
  } else {
    uft::Set::lookup(target->waiting, link, uft::kLookupFindOrInsert);
  }
}

bool KorvelTraversal::nextValueNode(const uft::Value& value, xpath::Context* context,
                                    Node* current) {
  if (uft::URL::fromValue(value) == nullptr) return xpath::nextNode(value, context, current);
  // Each link gives its node once per evaluation.
  xpath::DynamicContext* state = context->dynamicContext(value, true);
  if (state->position() != 0) return false;
  Node contextNode = context->node();  // holds the traversal for the call
  int32_t from = ownerRecord(contextNode.handle());
  KorvelTraversal* document = uft::URL::isEmpty(value) ? this : referencedDocument(value);
  uft::Value id;
  if (document == this && from >= 0) {
    id = lookupId(from, uft::URL::fragment(value));
  } else if (document != this) {
    id = document->lookupId(0, uft::URL::fragment(value));
  }
  const KRIdAttrValue* payload = KRIdAttrValue::fromValue(id);
  KorvelTraversal* owner = payload ? korvelTokenTraversal(payload->traversal) : nullptr;
  if (owner == nullptr || payload->owner == 0) {
    *current = Node();
    return false;
  }
  *current = owner->nodeOf(payload->owner);
  state->setPosition(state->position() + 1);
  return true;
}

}  // namespace mdom
