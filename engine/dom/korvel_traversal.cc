/*
 * Runs the parts of one document's traversal that deal with node references, link targets and
 * element classes, and hands ids, attribute typing and change records to the objects the traversal
 * owns. References are cached as node properties and also listed in a table, so that the
 * destructor can release those still alive. Link targets are enumerated through a state word that
 * carries a heap object between calls: it starts at 0, and the caller must either run to the end
 * or hand the state to endLinkTargets.
 */
#include "dom/korvel_traversal.h"

#include <initializer_list>
#include <new>

#include "dom/attr_config.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_links.h"
#include "dom/korvel_reference.h"
#include "dom/xpath/value_protocol.h"
#include "foundation/qname.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "foundation/url.h"
#include "foundation/vector.h"

namespace mdom {

namespace {

constexpr uint32_t kLinkListCapacity = 10;

// Reference-table entries: a payload address (word aligned, low bit 0) or a
// free slot holding the next free index, tagged with the low bit.
intptr_t freeSlotEntry(int32_t next) { return static_cast<intptr_t>(next) * 2 + 1; }
// The free-list end survives the tagging: index 3 is stored as 7 and read back as 3, and -1 is
// stored as -1, still odd, and read back as -1.
int32_t nextFreeSlot(intptr_t entry) { return static_cast<int32_t>((entry - 1) / 2); }

// Ends the object in place; the payload's memory is not freed here.
void destroyTraversal(const uft::StructDescriptor*, void* payload) {
  static_cast<KorvelTraversal*>(payload)->~KorvelTraversal();
}

// Copying a traversal Value never shares the store (two owners would free
// it twice): the copy is a new, empty document of the same family and URL.
void copyTraversal(const uft::StructDescriptor*, void* destination, const void* source) {
  const auto* from = static_cast<const KorvelTraversal*>(source);
  // Placement new: destination must be raw storage with no live object in it.
  new (destination) KorvelTraversal(from->dom(), from->documentURL());
}

uft::Value traversalTypeName(const uft::StructDescriptor* descriptor, void*) {
  return uft::String::fromCString(descriptor->typeName);
}

// One descriptor for the whole program, built on first use. create and fromValue must pass this
// same one, since it is what marks a Value as a traversal.
const uft::StructDescriptor* traversalDescriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record;
    uft::StructDescriptor::init(&record, sizeof(KorvelTraversal), "KorvelTraversal",
                                destroyTraversal, copyTraversal);
    record.toString = traversalTypeName;
    return record;
  }();
  return &kDescriptor;
}

}  // namespace

uft::Value KorvelTraversal::create(KorvelDOM* dom, const uft::Value& documentURL) {
  return uft::makeStruct<KorvelTraversal>(traversalDescriptor(), dom, documentURL);
}

KorvelTraversal* KorvelTraversal::fromValue(const uft::Value& value) {
  return uft::structPayload<KorvelTraversal>(value, traversalDescriptor());
}

// dom is read for its store flags before the base class is built, so it must not be null.
KorvelTraversal::KorvelTraversal(KorvelDOM* dom, const uft::Value& documentURL)
    : KorvelNavigation(dom, std::make_unique<KorvelStore>(this, dom->storeFlags()), documentURL) {}

// This body runs before the members and the base class are destroyed, so the table is still intact
// while its references are released.
KorvelTraversal::~KorvelTraversal() {
  // Clear every reference handed out, so none can reach the dying store.
  for (intptr_t entry : m_references) {
    if (entry & 1) continue;  // a free slot
    auto* reference = reinterpret_cast<KorvelNodeReference*>(entry);
    // The table is about to be cleared, so the reference must no longer name a slot in it.
    reference->slot = -1;
    reference->release();
  }
  m_references.clear();
  m_freeReference = -1;
}

// Pushes the slot on the front of the free list, so the slot freed last is reused first. With 5 as
// the head, freeing 2 stores 11 (5 tagged) in slot 2 and makes 2 the head. The slot must be a
// valid index; it is not checked.
void KorvelTraversal::releaseReferenceSlot(int32_t slot) {
  m_references[static_cast<size_t>(slot)] = freeSlotEntry(m_freeReference);
  m_freeReference = slot;
}

void KorvelTraversal::lastReferenceReleased() {}

// Gives the node's one reference of the asked kind (0 strong, otherwise weak), making it on first
// use and caching it under a key per kind. The result is null for a node that is not a record, for
// an empty store, and when the cached property holds something other than a reference.
void KorvelTraversal::getReference(uft::Value* out, const Node& node, int kind) {
  *out = uft::Value();
  int32_t index = topology().recordIndex(node);
  if (index < 0 || store().nodeCount() == 0) return;
  const uft::Value& key =
      kind == 0 ? KorvelNodeReference::strongKey() : KorvelNodeReference::weakKey();
  uft::Value cached;
  getNodeProperty(&cached, node, key);
  if (!cached.isNull()) {
    if (KorvelNodeReference::fromValue(cached) != nullptr) *out = cached;
    return;
  }
  uft::Value reference =
      KorvelNodeReference::make(kind != 0, static_cast<uint32_t>(node.handle()), this);
  auto* payload = KorvelNodeReference::fromValue(reference);
  intptr_t address = reinterpret_cast<intptr_t>(payload);
  if (m_freeReference != -1) {
    payload->slot = m_freeReference;
    // The next free index lives in the slot itself, so it has to be read before the address
    // overwrites it.
    m_freeReference = nextFreeSlot(m_references[static_cast<size_t>(m_freeReference)]);
    m_references[static_cast<size_t>(payload->slot)] = address;
  } else {
    payload->slot = static_cast<int32_t>(m_references.size());
    m_references.push_back(address);
  }
  // Caching comes last, when the payload already knows its slot; later calls find this same
  // reference.
  setNodeProperty(node, key, reference);
  *out = reference;
}

void KorvelTraversal::convertValue(uft::Value* out, const uft::Value& value,
                                   const Node& contextNode, xpath::Context* context,
                                   const uft::Value& type) {
  xpath::convertValue(out, value, contextNode, context, type);
}

void KorvelTraversal::endValueNodes(const uft::Value& value, xpath::Context* context) {
  // nextValueNode walks a URL through the id index, not through xpath, so there is no xpath walk
  // to end.
  if (uft::URL::fromValue(value) != nullptr) return;
  xpath::endNodes(value, context);
}

bool KorvelTraversal::indexedIdNode(const Node& root, const uft::Value& id, uint8_t textFlag,
                                    Node* found) {
  // The index answers for the whole document; for a root elsewhere the result is false and found
  // is left as it was.
  if (root.traversal() != this || root.handle() != kKorvelDocumentHandle) return false;
  return m_ids.documentNodeWithId(id, textFlag, found);
}

void KorvelTraversal::markChanged(const Node& node, int bits) {
  int32_t index = topology().recordIndex(node);
  // Nodes that are not records are ignored.
  if (index >= 0) m_changes.markRecordChanged(index, bits);
}

// The concerns the traversal owns answer these operations.
void KorvelTraversal::setAttribute(const Node& node, const uft::Value& name,
                                   const uft::Value& value) {
  m_attributeTyping.setAttribute(topology().recordIndex(node), name, value);
}

void KorvelTraversal::replaceText(const Node& node, int start, int end, const uft::Value& text) {
  m_changes.replaceText(node, start, end, text);
}

int KorvelTraversal::nextTextChange(const Node& node, int index, TextChangeRecord* out) {
  return m_changes.nextTextChange(node, index, out);
}

void KorvelTraversal::endTextChanges(const Node&, int) {}

intptr_t KorvelTraversal::nextChangedAttribute(const Node& node, intptr_t position,
                                               uft::Value* name, uft::Value* oldValue) {
  return m_changes.nextChangedAttribute(node, position, name, oldValue);
}

void KorvelTraversal::endChangedAttributes(const Node&, intptr_t) {}

bool KorvelTraversal::nextValueNode(const uft::Value& value, xpath::Context* context,
                                    Node* current) {
  if (uft::URL::fromValue(value) == nullptr) return xpath::nextNode(value, context, current);
  return m_ids.nextLinkNode(value, context, current);
}

// The links that refer to an element: its back-link list (the record named
// by the integer 1), the links waiting for its ids, and the indexed selector
// links that select it.
void KorvelTraversal::collectLinksTo(int32_t element, uft::Value& links) {
  // Appends to links without clearing it or dropping duplicates, so the caller passes an empty
  // vector.
  const KorvelStore& store = this->store();
  auto appendAll = [&](const uft::Value& from) {
    const uft::VectorPayload* items = uft::Vector::payload(from);
    for (uint32_t i = 0; i < items->count; ++i) uft::Vector::append(links, items->items[i]);
  };
  // The walk stops at -1 or at the first attribute that belongs to another element.
  for (int32_t ref = store.record(element).dataRef;
       ref != -1 && store.attributeOwner(ref) == element;
       ref = store.nextAttributeRef(element, ref)) {
    const uft::Value& name = store.attributeName(ref);
    const uft::Value& value = store.attributeValue(ref);
    const AttrConfig* config = AttrConfig::fromValue(name);
    if (name == uft::Value::fromInt(1) && uft::Vector::isVector(value)) {
      appendAll(value);
    } else if (config != nullptr && (config->flags & kAttrConfigId)) {
      const KRIdAttrValue* id = KRIdAttrValue::fromValue(value);
      // The set is read through Vector::payload as well, so this relies on a Set laying out its
      // items as a Vector does.
      if (id != nullptr && uft::Set::isSet(id->waiting)) appendAll(id->waiting);
    }
  }
  m_selectorLinks.appendIndexedSelectorLinks(element, links);
}

// Takes ownership of the iteration. One is kept as a spare, emptied so that it holds no links; if
// a spare is already there, as after nested enumerations, this one is freed on return.
void KorvelTraversal::finishLinkIteration(KorvelLinkIteration* iteration) {
  std::unique_ptr<KorvelLinkIteration> owned(iteration);
  if (m_spareLinkIteration != nullptr) return;
  uft::Vector::setLength(owned->links, 0);
  owned->position = 0;
  m_spareLinkIteration = std::move(owned);
}

// The links are gathered once, on the call with state 0, so links added later in the enumeration
// are not seen. The result is the state for the next call; 0 means the end, with the iteration
// already given back, so the old state must not be used or ended again.
intptr_t KorvelTraversal::nextLinkTarget(const Node& node, int mask, intptr_t state, Node* target,
                                         const uft::Value** configAddress) {
  auto* iteration = reinterpret_cast<KorvelLinkIteration*>(state);
  if (iteration == nullptr) {
    int32_t element = topology().recordIndex(node);
    // Returning before an iteration is taken leaves nothing to end.
    if (element < 0 || !store().record(element).isElement()) return 0;
    iteration = m_spareLinkIteration != nullptr
                    ? m_spareLinkIteration.release()
                    : new KorvelLinkIteration{uft::Vector::create(0, kLinkListCapacity), 0};
    collectLinksTo(element, iteration->links);
  }
  const uft::VectorPayload* links = uft::Vector::payload(iteration->links);
  while (iteration->position < links->count) {
    const uft::Value& link = links->items[iteration->position++];
    Node found;
    const uft::Value* config = nullptr;
    if (const KRSelectorLink* selector = KRSelectorLink::fromValue(link)) {
      found = Node::fromValue(selector->owner);
      config = &selector->config;
    } else if (const KRLinkAttrValue* value = KRLinkAttrValue::fromValue(link)) {
      KorvelTraversal* referring = korvelTokenTraversal(value->referringTraversal);
      // Without a live referring traversal or a positive node index, found stays null and the link
      // is skipped below.
      if (referring != nullptr && value->referringNode > 0)
        found = referring->nodeOf(value->referringNode);
      config = &value->config;
    }
    const AttrConfig* flags = config ? AttrConfig::fromValue(*config) : nullptr;
    // One shared bit is enough: with mask 6, flags 4 pass and flags 1 do not. A mask of 0 matches
    // nothing.
    if (found.isNull() || flags == nullptr || (flags->flags & mask) == 0) continue;
    if (target) *target = found;
    // Points into the link's own payload, not at a copy, so it must not be used after that link is
    // gone.
    if (configAddress) *configAddress = config;
    return reinterpret_cast<intptr_t>(iteration);
  }
  finishLinkIteration(iteration);
  return 0;
}

// For an enumeration given up early; one that ran to its end has state 0 and needs nothing.
void KorvelTraversal::endLinkTargets(const Node&, int, intptr_t state) {
  if (state != 0) finishLinkIteration(reinterpret_cast<KorvelLinkIteration*>(state));
}

uint32_t KorvelTraversal::elementTypeWord(const uft::Value& name) const {
  // Most documents have no element classes at all.
  if (m_elementClasses.empty() && dom()->elementClasses().empty()) return kKorvelElement;
  const uft::Value& key = uft::QName::qualifiedName(name);
  for (const KorvelClassMap* classes : {&m_elementClasses, &dom()->elementClasses()}) {
    if (classes->empty()) continue;
    // Looked up by the key's word, not by comparing text.
    auto found = classes->find(key.word());
    if (found != classes->end()) {
      // The result of fromValue is not tested, so each class map entry must hold a
      // KorvelNodeClass.
      return static_cast<uint32_t>(KorvelNodeClass::fromValue(found->second.second)->typeWord);
    }
  }
  return kKorvelElement;
}

}  // namespace mdom
