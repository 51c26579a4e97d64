// The id indexes of a Korvel document (see korvel_id_index.h).

#include "dom/korvel_id_index.h"

#include "dom/attr_config.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_edit_internal.h"
#include "dom/korvel_links.h"
#include "dom/korvel_traversal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expression_builders.h"
#include "dom/xpath/value_protocol.h"
#include "foundation/dict.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "foundation/vector.h"

namespace mdom {

namespace {

// One atom serves both levels: it keys the document's index in traversalProperties and a detached
// tree's index in the nodeProperties of its top.
const uft::Value& idMapKey() {
  static const uft::Value kKey = uft::String::atomFromCString("#idNodeMap");
  return kKey;
}

// Calls visit for each link of an id value's waiting set.
template <typename Visit>
void forEachWaiting(const KRIdAttrValue* id, Visit&& visit) {
  if (id->waiting.isNull()) return;
  // A copy: the visits may change the set.
  uft::Value links = id->waiting;
  uft::VectorPayload* set = uft::Set::payload(links);
  // A visit can run listeners, and code they call may add links to the set, so the loop walks this
  // vector and not the set's own storage.
  std::vector<uft::Value> items(set->items, set->items + set->count);
  for (const uft::Value& link : items) {
    if (KRLinkAttrValue* payload = KRLinkAttrValue::fromValue(link)) visit(link, payload);
  }
}

}  // namespace

uft::Value KorvelIdIndex::nodeLinkMap(int32_t node) {
  static const uft::Value kKey = uft::String::atomFromCString("#nodeLinkMap");
  KorvelStore& store = m_traversal.store();
  const uft::Value* found = store.traversalProperties.find(kKey);
  uft::Value byNode = found != nullptr ? *found : uft::Dict::create(1);
  if (found == nullptr) store.traversalProperties.set(kKey, byNode);
  // A key that had to be added gets a null slot, which is how the first request for a node is told
  // from later ones; only then is the inner Dict made.
  uft::Value* slot = uft::Dict::lookup(byNode, uft::Value::fromInt(node), uft::kLookupFindOrInsert);
  if (slot->isNull()) *slot = uft::Dict::create(1);
  return *slot;
}

// In a detached tree this is the top of the group. Otherwise it climbs live parents and stops just
// below the document, record 0: with parents 7, 3, 0 the result for 7 is 3, and 0 gives 0.
int32_t KorvelIdIndex::topOf(int32_t index) const {
  int32_t groupTop = m_traversal.topology().detachedTop(index);
  if (groupTop >= 0) return groupTop;
  for (int32_t up = m_traversal.topology().liveParent(index); up > 0; up = m_traversal.topology().liveParent(index))
    index = up;
  return index;
}

uft::Value KorvelIdIndex::idIndexFor(int32_t node, bool create) {
  KorvelStore& store = m_traversal.store();
  // The document node's index is the document's: asked of a referenced
  // document that has not loaded yet (no records at all), it must not read
  // a record.
  int32_t top = node == 0 ? 0 : topOf(node);
  // The top decides for its whole tree: an orderPosition of 0 or more means the tree stands in
  // document order. The test for 0 comes first so that no record is read for the document.
  bool documentLevel = top == 0 || store.record(top).orderPosition >= 0;
  const uft::Value* found = nullptr;
  if (documentLevel) {
    found = store.traversalProperties.find(idMapKey());
  } else if (auto properties = store.nodeProperties.find(top); properties != store.nodeProperties.end()) {
    found = properties->second.find(idMapKey());
  }
  if (found != nullptr) return *found;
  // A plain look-up leaves no empty index behind; a missing one is reported as null.
  if (!create) return uft::Value();
  uft::Value index = uft::Dict::create(1);
  if (documentLevel) {
    store.traversalProperties.set(idMapKey(), index);
  } else {
    store.nodeProperties[top].set(idMapKey(), index);
  }
  return index;
}

// An id in node's own detached tree hides the same id in the document. The key is made an atom
// first because the indexes are keyed by atoms. What comes back may be a placeholder with owner 0,
// so a caller that needs an element must check the owner.
uft::Value KorvelIdIndex::lookupId(int32_t node, const uft::Value& id) {
  uft::Value key = id.atomize();
  uft::Value tree = idIndexFor(node, false);
  if (!tree.isNull()) {
    if (const uft::Value* found = uft::Dict::find(tree, key)) return *found;
  }
  const uft::Value* document = m_traversal.store().traversalProperties.find(idMapKey());
  if (document == nullptr) return uft::Value();
  const uft::Value* found = uft::Dict::find(*document, key);
  return found ? *found : uft::Value();
}

uft::Value KorvelIdIndex::idValueOf(int32_t element) {
  KorvelStore& store = m_traversal.store();
  const KorvelRecord& record = store.record(element);
  if (!record.isElement()) return uft::Value();
  // Only an id value makes an id: an element holding none (most, such as
  // the rules of a style sheet) is passed without matching names.
  bool holdsId = false;
  // The walk over the element's attributes ends at -1, at an attribute that belongs to another
  // element, or at the first id value seen.
  for (int32_t ref = record.dataRef; !holdsId && ref != -1 && store.attributeOwner(ref) == element;
       ref = store.nextAttributeRef(element, ref)) {
    holdsId = KRIdAttrValue::fromValue(store.attributeValue(ref)) != nullptr;
  }
  if (!holdsId) return uft::Value();
  const uft::Value& plainId = AttrConfig::plainId();
  int32_t ref = store.findAttributeByConfigOrName(element, plainId);
  if (ref == -1) return uft::Value();
  // A reference into the store, so that a new id value made below replaces the attribute's own
  // value.
  uft::Value& slot = store.attributeValue(ref);
  KRIdAttrValue* id = KRIdAttrValue::fromValue(slot);
  if (id == nullptr) return uft::Value();
  // A released value fails this test too. If element 5 is removed, releaseId sets its value's
  // owner to 0; when 5 is inserted again, 0 differs from 5 and a new value with owner 5 is made.
  // It has no waiting links until registerId hands over those of the old entry.
  if (id->owner != element || korvelTokenTraversal(id->traversal) != &m_traversal) {
    // A value copied with its element: the copy gets an id value of its own.
    slot = KRIdAttrValue::make(id->id, element, &m_traversal);
  }
  return slot;
}

void KorvelIdIndex::registerId(uft::Value& index, const uft::Value& idValue) {
  KRIdAttrValue* id = KRIdAttrValue::fromValue(idValue);
  if (id == nullptr || id->id.isNull()) return;
  const uft::Value* existing = uft::Dict::find(index, id->id);
  // The earlier entry may be a placeholder, a released value or the value of another element with
  // the same id. In each case the new value takes over its waiting set, so no link has to be
  // resolved again.
  if (existing != nullptr && *existing != idValue) {
    if (const KRIdAttrValue* previous = KRIdAttrValue::fromValue(*existing))
      id->waiting = previous->waiting;
  }
  ListenerList& listeners = m_traversal.dom()->listeners();
  KorvelTraversal* owner = korvelTokenTraversal(id->traversal);
  Node carrier = owner == nullptr ? Node() : owner->nodeOf(id->owner);
  forEachWaiting(id, [&](const uft::Value& link, KRLinkAttrValue* payload) {
    payload->targetTraversal = id->traversal;
    payload->targetNode = id->owner;
    KorvelTraversal* referring = korvelTokenTraversal(payload->referringTraversal);
    // The target is already set at this point, so a link without a referring element, or whose
    // traversal is gone, still learns it; just the change mark and the listener call are skipped.
    if (payload->referringNode == 0 || referring == nullptr) return;
    Node referringNode = referring->nodeOf(payload->referringNode);
    referring->markChanged(referringNode, kChangedNew);
    // Here the new carrier is the third argument and the fourth is null; releaseId passes null
    // third and the lost carrier fourth.
    if (listeners.has(kListenLinkTargetChanged))
      listeners.linkTargetChanged(referringNode, link, carrier, Node());
  });
  *uft::Dict::lookup(index, id->id, uft::kLookupFindOrInsert) = idValue;
}

// The element that carried the id loses it; the index entry stays, so its
// links wait for the next element with that id. Links always drop their
// target (a removed element is no target); the listeners hear of it.
void KorvelIdIndex::releaseId(const uft::Value& idValue) {
  KRIdAttrValue* id = KRIdAttrValue::fromValue(idValue);
  if (id == nullptr) return;
  ListenerList& listeners = m_traversal.dom()->listeners();
  KorvelTraversal* owner = korvelTokenTraversal(id->traversal);
  // Owner 0 means no element, but nodeOf(0) would name the document, so it has to be tested before
  // the node is made.
  Node carrier = owner == nullptr || id->owner == 0 ? Node() : owner->nodeOf(id->owner);
  forEachWaiting(id, [&](const uft::Value& link, KRLinkAttrValue* payload) {
    KorvelTraversal* referring = korvelTokenTraversal(payload->referringTraversal);
    if (payload->referringNode != 0 && referring != nullptr) {
      Node referringNode = referring->nodeOf(payload->referringNode);
      referring->markChanged(referringNode, kChangedNew);
      if (listeners.has(kListenLinkTargetChanged))
        listeners.linkTargetChanged(referringNode, link, Node(), carrier);
    }
    // Cleared after the listener call, so a listener still sees the old target in the link, and
    // outside the condition, so links without a live referring element are cleared as well.
    payload->targetTraversal = uft::Value();
    payload->targetNode = 0;
  });
  // From here on the value is like a placeholder made by resolveLink. Its waiting set is kept for
  // registerId to pass on.
  id->owner = 0;
}

// finishInsert calls this once the subtree is linked under its new parent, because the index is
// chosen by the top of the tree that index is in at that moment.
void KorvelIdIndex::registerSubtreeIds(int32_t index) {
  // The index is made for the first id found: most subtrees inserted (the
  // rules of a style sheet, one element at a time) hold none.
  uft::Value ids;
  m_traversal.topology().forEachSubtreeElement(index, [&](int32_t element) {
    uft::Value id = idValueOf(element);
    if (id.isNull()) return;
    // All elements of the subtree share one top, so the index found for the first id serves the
    // rest.
    if (ids.isNull()) ids = idIndexFor(index, true);
    registerId(ids, id);
  });
}

// removeNode calls this before it unlinks anything, so the carriers are still in their old place
// when listeners hear of the loss.
void KorvelIdIndex::unregisterSubtreeIds(int32_t index) {
  m_traversal.topology().forEachSubtreeElement(index, [&](int32_t element) {
    uft::Value id = idValueOf(element);
    const KRIdAttrValue* payload = KRIdAttrValue::fromValue(id);
    if (payload != nullptr && payload->owner == element && element != 0) releaseId(id);
  });
}

// The document another document's URL names, resolved against this one's.
KorvelTraversal* KorvelIdIndex::referencedDocument(const uft::Value& url) {
  uft::Value base = m_traversal.documentURL();
  // The document URL may be held as something other than a parsed URL; resolving needs the parsed
  // form. Without a document URL, the given url is used as it stands.
  if (!base.isNull() && uft::URL::fromValue(base) == nullptr) base = uft::URL::parse(base);
  uft::Value resolved = base.isNull() ? url : uft::URL::resolve(base, url);
  if (!m_traversal.documentURL().isNull() && uft::URL::text(resolved) == uft::URL::text(base))
    return &m_traversal;
  return m_traversal.dom()->referencedDocument(resolved);
}

void KorvelIdIndex::resolveLink(const uft::Value& link, const uft::Value& url, int32_t referring) {
  KRLinkAttrValue* payload = KRLinkAttrValue::fromValue(link);
  if (payload == nullptr) return;
  KorvelTraversal* document = uft::URL::isEmpty(url) ? &m_traversal : referencedDocument(url);
  uft::Value fragment = uft::URL::fragment(url).atomize();
  uft::Value id;
  if (document == &m_traversal) {
    // Looking from the referring element lets a link inside a detached tree find ids of that tree
    // before those of the document.
    id = lookupId(referring, fragment);
  } else if (const uft::Value* index = document->store().traversalProperties.find(idMapKey())) {
    const uft::Value* found = uft::Dict::find(*index, fragment);
    if (found != nullptr) id = *found;
  }
  if (id.isNull()) {
    // A placeholder waits for the element that will carry the id.
    id = KRIdAttrValue::make(fragment, 0, document);
    uft::Value index = document == &m_traversal ? idIndexFor(referring, true)
                                                : document->ids().idIndexFor(0, true);
    *uft::Dict::lookup(index, fragment, uft::kLookupFindOrInsert) = id;
  }
  // For a placeholder the owner is 0, so targetNode becomes 0, which reads as not resolved, until
  // registerId fills it in.
  KRIdAttrValue* target = KRIdAttrValue::fromValue(id);
  payload->targetTraversal = target->traversal;
  payload->targetNode = target->owner;
  // The set is made with the first link, so ids nobody refers to carry none. Adding goes through
  // find-or-insert, so resolving the same link twice leaves one entry.
  if (target->waiting.isNull()) {
    target->waiting = uft::Set::single(link);
  } else {
    uft::Set::lookup(target->waiting, link, uft::kLookupFindOrInsert);
  }
}

bool KorvelIdIndex::nextLinkNode(const uft::Value& value, xpath::Context* context, Node* current) {
  // Each link gives its node once per evaluation.
  xpath::DynamicContext* state = context->dynamicContext(value, true);
  if (state->position() != 0) return false;
  Node contextNode = context->node();  // holds the traversal for the call
  // A result below 0 gives no tree to search from; a URL within this document then finds nothing.
  int32_t from = m_traversal.topology().ownerRecord(contextNode.handle());
  KorvelTraversal* document = uft::URL::isEmpty(value) ? &m_traversal : referencedDocument(value);
  uft::Value id;
  if (document == &m_traversal && from >= 0) {
    id = lookupId(from, uft::URL::fragment(value));
  } else if (document != &m_traversal) {
    id = document->ids().lookupId(0, uft::URL::fragment(value));
  }
  const KRIdAttrValue* payload = KRIdAttrValue::fromValue(id);
  KorvelTraversal* owner = payload ? korvelTokenTraversal(payload->traversal) : nullptr;
  // This covers an unknown id, a traversal that is gone and a placeholder that still waits for its
  // element.
  if (owner == nullptr || payload->owner == 0) {
    *current = Node();
    return false;
  }
  *current = owner->nodeOf(payload->owner);
  // Moved only on success: 0 becomes 1, and the next call with this state returns false at the top
  // without touching current.
  state->setPosition(state->position() + 1);
  return true;
}

// The result says whether the question was answered, not whether a node was found: true with a
// null found means that no element has the id. Within one writeGeneration the first call returns
// false, the second builds the map and answers, and later ones only look up.
bool KorvelIdIndex::documentNodeWithId(const uft::Value& id, uint8_t textFlag, Node* found) {
  KorvelStore& store = m_traversal.store();
  DocumentIds& ids = m_documentIds[textFlag != 0 ? 1 : 0];
  if (!ids.built || ids.generation != store.writeGeneration) {
    if (!ids.asked || ids.askedGeneration != store.writeGeneration) {
      ids.asked = true;
      ids.askedGeneration = store.writeGeneration;
      return false;
    }
    // The generation the map stands for is the one before the walk: a
    // read changes no id.
    const uint32_t generation = store.writeGeneration;
    ids.first.clear();
    ids.built = false;
    if (store.nodeCount() > 0) {
      xpath::forEachIdCarrier(Node(kKorvelDocumentHandle, &m_traversal), textFlag,
                              [&ids](const Node& node, const uft::Value& text) {
                                // emplace keeps an entry that is already there, so for a repeated
                                // id the first carrier the walk meets wins.
                                ids.first.emplace(std::string(uft::String::data(text),
                                                              uft::String::length(text)),
                                                  node.handle());
                                return true;
                              });
    }
    ids.generation = generation;
    ids.built = true;
  }
  *found = Node();
  // A value that is not a string counts as answered, with nothing found.
  if (!id.isString()) return true;
  auto entry = ids.first.find(std::string(uft::String::data(id), uft::String::length(id)));
  if (entry != ids.first.end()) *found = Node(entry->second, &m_traversal);
  return true;
}

}  // namespace mdom
