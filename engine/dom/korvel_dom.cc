/*
 * Manages a set of documents by URL and feeds XML input to them. One main traversal is reused from
 * one begin to the next, and others are made when input or a reference names a new URL; write
 * hands its bytes to the builder of the chosen traversal. Element classes sit in a cell that DOMs
 * made by newDocument share, and the map inside may also be shared by unrelated DOMs, so it is
 * copied before a change. Registering classes also retypes elements already built, with listeners
 * told before and after each one.
 */
#include "dom/korvel_dom.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "dom/attr_config.h"
#include "dom/korvel_traversal.h"
#include "foundation/struct_type.h"
#include "dom/traversal.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/url.h"

namespace mdom {

namespace {

constexpr int kKorvelCapabilities = 0x1003F;
// Walk flags of the class application: start, report entries, elements.
constexpr int kElementWalkFlags = kStepStart | kStepReportEntries | kStepElements;

const uft::StructDescriptor* nodeClassDescriptor() {
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<KorvelNodeClass>::make("KRNodeClass");
  return &kDescriptor;
}

// The first configuration with the id flag among the values of a
// configuration Dict, else null.
uft::Value findIdConfig(const uft::Value& configs) {
  if (!uft::Dict::isDict(configs)) return uft::Value();
  const uft::Value* key = nullptr;
  uft::Value* value = nullptr;
  const uft::DictPayload* dict = uft::Dict::payload(configs);
  for (uint32_t position = uft::Dict::next(dict, 0, &key, &value); position != 0;
       position = uft::Dict::next(dict, position, &key, &value)) {
    const AttrConfig* config = AttrConfig::fromValue(*value);
    if (config != nullptr && (config->flags & kAttrConfigId)) return *value;
  }
  return uft::Value();
}

// The text of a URL or URL string without its fragment, as map key.
std::string urlKey(const uft::Value& url) {
  uft::Value parsed = uft::URL::fromValue(url) != nullptr ? url : uft::URL::parse(url.toString());
  uft::Value text = uft::URL::text(parsed);
  if (!text.isString()) return std::string();
  return std::string(uft::stringBytes(text.block()), uft::stringLength(text.block()));
}

// The words of a class table's entries: equal words, equal tables (names
// and configurations are atoms and shared Dicts).
std::vector<uintptr_t> tableWords(const ElementClassEntry* table, int count) {
  std::vector<uintptr_t> words;
  // Four words an entry, so 3 entries give 12. The order counts too: the same entries in another
  // order make a different table.
  words.reserve(static_cast<size_t>(count) * 4);
  for (int i = 0; i < count; ++i) {
    words.push_back(static_cast<uint32_t>(table[i].typeWord));
    words.push_back(table[i].name.word());
    words.push_back(table[i].configs.word());
    words.push_back(table[i].extraConfigs.word());
  }
  return words;
}

// Fills `target` with a class for each entry; an entry already in the map is
// replaced when `replace`, else kept.
void addClasses(KorvelClassMap& target, const ElementClassEntry* table, int count, bool replace) {
  for (int i = 0; i < count; ++i) {
    const uft::Value& key = uft::QName::qualifiedName(table[i].name);
    // Without replace, the first of two rows with the same name wins; with it, the last one does.
    if (!replace && target.count(key.word()) != 0) continue;
    target[key.word()] = {key, KorvelNodeClass::make(table[i])};
  }
}

}  // namespace

// Also returns false when the table is new and eight sets are already kept; the caller then fills
// a map of its own. Setting m_classes here reaches each DOM that holds this cell, and clearing
// m_owned makes the next writable call copy the map first.
bool KorvelClassCell::shareClassesOf(const ElementClassEntry* table, int count) {
  if (!m_classes->empty()) return false;
  // The few tables the process registers, with the map each built. The
  // maps live as long as the process, like the tables' own atoms.
  struct SharedSet {
    std::vector<uintptr_t> words;
    std::shared_ptr<const KorvelClassMap> classes;
  };
  static std::mutex lock;
  static std::vector<SharedSet> sets;
  constexpr size_t kMaxSharedSets = 8;
  // Done before taking the lock, which then covers just the search and, for a new table, the
  // building of its map.
  std::vector<uintptr_t> words = tableWords(table, count);
  std::lock_guard<std::mutex> guard(lock);
  auto found = std::find_if(sets.begin(), sets.end(),
                            [&](const SharedSet& set) { return set.words == words; });
  if (found == sets.end()) {
    if (sets.size() == kMaxSharedSets) return false;
    auto classes = std::make_shared<KorvelClassMap>();
    addClasses(*classes, table, count, false);
    found = sets.insert(sets.end(), SharedSet{std::move(words), std::move(classes)});
  }
  m_classes = found->classes;
  m_owned = false;
  return true;
}

// May swap the map, so a reference taken from classes() earlier can refer to the old one, without
// the classes added afterwards.
KorvelClassMap& KorvelClassCell::writable() {
  if (!m_owned) {
    m_classes = std::make_shared<const KorvelClassMap>(*m_classes);
    m_owned = true;
  }
  // The family's own map: made here or in the constructor, never shared.
  return const_cast<KorvelClassMap&>(*m_classes);
}

uft::Value KorvelNodeClass::make(const ElementClassEntry& entry) {
  // The extra configurations go first: an id flag there wins over one in the plain configurations.
  uft::Value idConfig = findIdConfig(entry.extraConfigs);
  if (idConfig.isNull()) idConfig = findIdConfig(entry.configs);
  return uft::makeStruct<KorvelNodeClass>(nodeClassDescriptor(), entry.typeWord, uint8_t{0}, entry.name,
                                     uft::Value(), entry.configs, entry.extraConfigs, idConfig);
}

KorvelNodeClass* KorvelNodeClass::fromValue(const uft::Value& value) {
  return uft::structPayload<KorvelNodeClass>(value, nodeClassDescriptor());
}

KorvelDOM* KorvelDOM::create(uintptr_t hostContext, uint32_t storeFlags) {
  return new KorvelDOM(hostContext, storeFlags);
}

KorvelDOM::KorvelDOM(uintptr_t hostContext, uint32_t storeFlags)
    : DOM(hostContext),
      m_storeFlags(storeFlags),
      m_hiddenDocumentCounter(uft::Value::fromInt(1)),
      m_elementClasses(std::make_shared<KorvelClassCell>()) {}

// newDocument: same settings and shared element classes; nothing else.
KorvelDOM::KorvelDOM(const KorvelDOM& other, int)
    : DOM(other.getContext()),
      m_storeFlags(other.m_storeFlags),
      m_hiddenDocumentCounter(other.m_hiddenDocumentCounter),
      m_elementClasses(other.m_elementClasses),
      m_observerNotified(other.m_observerNotified),
      m_valueParser(other.m_valueParser) {}

KorvelDOM::~KorvelDOM() {
  // Documents go before the settings they read.
  m_mainTraversal.release();
  m_documents.clear();
}

void KorvelDOM::getTypeName(uft::Value* out) { *out = uft::predefinedAtom(uft::atoms::k_Korvel); }

int KorvelDOM::getCapabilities() { return kKorvelCapabilities; }

// For other atoms, out is left untouched. DataSink is the second base, so its address can differ
// from that of the whole object, and the cast has to come before the conversion to a void pointer.
bool KorvelDOM::queryInterface(const uft::Value& interfaceAtom, void** out) {
  if (interfaceAtom.atomIndex() != uft::atoms::k_mdom__DataSink) return false;
  *out = static_cast<DataSink*>(this);
  return true;
}

KorvelTraversal* KorvelDOM::mainTraversal() const {
  return KorvelTraversal::fromValue(m_mainTraversal);
}

// The pointer leads into the map: adding other documents leaves it valid, but erasing this entry,
// as begin does for the old URL, ends it.
uft::Value* KorvelDOM::documentFor(const uft::Value& url) {
  auto it = m_documents.find(urlKey(url));
  return it == m_documents.end() ? nullptr : &it->second;
}

void KorvelDOM::getRootNode(Node* out) {
  if (m_mainTraversal.isNull()) m_mainTraversal = KorvelTraversal::create(this, m_currentURL);
  KorvelTraversal* main = mainTraversal();
  main->store().ensureDocumentRecord();
  *out = Node(kKorvelDocumentHandle, main);
}

// Unlike getRootNode, this makes no traversal: an unknown URL, or a main document not yet begun,
// clears out.
void KorvelDOM::getRootNodeFor(Node* out, const uft::Value* url) {
  KorvelTraversal* traversal = nullptr;
  if (url == nullptr || url->isNull()) {
    traversal = mainTraversal();
  } else if (uft::Value* found = documentFor(*url)) {
    traversal = KorvelTraversal::fromValue(*found);
  }
  if (traversal == nullptr) {
    out->clear();
    return;
  }
  traversal->store().ensureDocumentRecord();
  *out = Node(kKorvelDocumentHandle, traversal);
}

void KorvelDOM::clearChanges() {
  // A main document without a URL is not in the map and needs its own call; one with a URL is
  // simply cleared twice.
  if (KorvelTraversal* main = mainTraversal()) main->changes().clearMarks();
  for (auto& entry : m_documents) KorvelTraversal::fromValue(entry.second)->changes().clearMarks();
  for (auto& hidden : m_hiddenDocuments) KorvelTraversal::fromValue(hidden)->changes().clearMarks();
}

// The new DOM holds the same class cell, so classes registered for the family through either one
// are found by both. Documents, listeners and observer are not taken over, but the notified flag
// is: a copy made after the notice sends none.
DOM* KorvelDOM::newDocument() { return new KorvelDOM(*this, 0); }

void KorvelDOM::notifyObserver(intptr_t argument) {
  if (m_observerNotified) return;
  // Set before the call, so a nested call from the observer does nothing. It is set without an
  // observer too, and one installed later gets no notice.
  m_observerNotified = true;
  if (m_observer != nullptr) m_observer->documentNotice(argument);
}

void KorvelDOM::notifyRootChanged(const Node& root) {
  if (m_observer != nullptr) m_observer->nodeChanged(root);
}

void KorvelDOM::begin(const uft::Value* url) {
  // The previous document of the main traversal leaves the URL index: the
  // main traversal is reused for the new URL.
  if (!m_currentURL.isNull()) m_documents.erase(urlKey(m_currentURL));
  m_currentURL = url != nullptr ? *url : uft::Value();
  if (m_mainTraversal.isNull()) {
    m_mainTraversal = KorvelTraversal::create(this, m_currentURL);
  } else {
    mainTraversal()->setDocumentURL(m_currentURL);
  }
  // Replaces in the index a document that was registered under this URL before, for example by
  // referencedDocument.
  if (!m_currentURL.isNull()) m_documents[urlKey(m_currentURL)] = m_mainTraversal;
}

// Chunks for one URL reach the same builder, since the traversal is registered at the first of
// them. The main document's own URL finds the main traversal through the map, and a write without
// begin makes a main document that has no URL.
bool KorvelDOM::write(const uft::Value* url, const char* bytes, int length, ParseError* error,
                      EntityResolver* resolver) {
  bool isMain = url == nullptr || url->isNull();
  uft::Value* slot = isMain ? &m_mainTraversal : documentFor(*url);
  if (slot == nullptr || slot->isNull()) {
    uft::Value created = KorvelTraversal::create(this, isMain ? uft::Value() : *url);
    if (!isMain) m_documents[urlKey(*url)] = created;
    if (isMain) m_mainTraversal = created;
    slot = isMain ? &m_mainTraversal : documentFor(*url);
  }
  // Keep the document alive for the whole write, whatever handlers do.
  uft::Value document = *slot;
  return KorvelTraversal::fromValue(document)->builder().parseChunk(bytes, length, error, resolver);
}

// With a root of this traversal type, the classes go to that root's document and replace earlier
// ones of the same name. Otherwise they go to the whole family, where a name already registered
// keeps its class.
void KorvelDOM::registerElementClasses(const Node& root, const ElementClassEntry* table,
                                       int count) {
  auto* rootTraversal = dynamic_cast<KorvelTraversal*>(root.traversal());
  bool withRoot = rootTraversal != nullptr && !root.isNull();
  if (withRoot) {
    addClasses(rootTraversal->elementClasses(), table, count, true);
  } else if (!m_elementClasses->shareClassesOf(table, count)) {
    addClasses(m_elementClasses->writable(), table, count, false);
  }
  // Taken only now, because adding to the family's classes may have put another map in the cell.
  const KorvelClassMap& target =
      withRoot ? rootTraversal->elementClasses() : m_elementClasses->classes();
  // Elements already built take the classes of the table's names.
  std::unordered_set<uintptr_t> touched;
  auto apply = [&](const Node& top) {
    if (touched.empty()) {
      // Only names in this table count; the target map can also hold classes from earlier calls,
      // whose elements need no new pass.
      for (int i = 0; i < count; ++i) touched.insert(uft::QName::qualifiedName(table[i].name).word());
    }
    KorvelTraversal* traversal = static_cast<KorvelTraversal*>(top.traversal());
    Node current;
    for (int flags = traversal->step(top, &current, kElementWalkFlags);
         !(flags & (kStepDone | kStepLost));
         flags = traversal->step(top, &current, flags & ~kStepStart)) {
      if (flags & kStepFinished) continue;
      uft::Value name;
      traversal->nodeName(&name, current);
      if (name.isNull()) continue;
      const uft::Value& key = uft::QName::qualifiedName(name);
      if (touched.count(key.word()) == 0) continue;
      // The class is read from the map and not from the table, because for the family an earlier
      // registration of the name may have been kept.
      auto found = target.find(key.word());
      if (found == target.end()) continue;
      int typeWord = KorvelNodeClass::fromValue(found->second.second)->typeWord;
      // Called while the record still has its old type word; classChanged follows once the word is
      // written, the attributes are retyped and the element is marked.
      if (m_listeners.has(kListenClassWillChange)) m_listeners.classWillChange(current, typeWord);
      traversal->store().record(korvelIndex(current.handle())).typeWord =
          static_cast<uint32_t>(typeWord);
      ++traversal->store().writeGeneration;
      traversal->attributeTyping().retypeAttributes(korvelIndex(current.handle()));
      traversal->markChanged(current, kChangedCreated);
      if (m_listeners.has(kListenClassChanged)) m_listeners.classChanged(current);
    }
  };
  if (withRoot) {
    // The classes now hold for the whole document, but existing elements are looked for only in
    // the walk from root.
    apply(root);
    return;
  }
  // Every document of the family, the main one included when it has no URL.
  std::vector<KorvelTraversal*> documents;
  for (auto& entry : m_documents) documents.push_back(KorvelTraversal::fromValue(entry.second));
  KorvelTraversal* main = mainTraversal();
  // A main document with a URL is already in the list; adding it again would retype its elements
  // and call the listeners twice.
  if (main != nullptr && std::find(documents.begin(), documents.end(), main) == documents.end())
    documents.push_back(main);
  for (KorvelTraversal* document : documents) {
    if (document->store().nodeCount() > 0) apply(Node(kKorvelDocumentHandle, document));
  }
}

KorvelTraversal* KorvelDOM::referencedDocument(const uft::Value& url) {
  if (uft::Value* found = documentFor(url)) return KorvelTraversal::fromValue(*found);
  uft::Value created = KorvelTraversal::create(this, url);
  // Registered before the observer hears of it, so a host that writes to this URL from inside the
  // callback fills this traversal. Later references find the entry and do not ask again.
  m_documents[urlKey(url)] = created;
  if (m_observer != nullptr) m_observer->documentReferenced(url);
  return KorvelTraversal::fromValue(created);
}

}  // namespace mdom
