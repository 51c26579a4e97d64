// Setting Korvel attributes: adding and removing attribute records, and the
// plain and typed (configured) paths of setAttribute with their events,
// change marks, id registration and link resolution.

#include "dom/korvel_traversal.h"

#include <vector>

#include "dom/attr_config.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_links.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/url.h"
#include "foundation/value_parsers.h"
#include "xpath/expression_builders.h"

namespace mdom {

namespace {

// Takes a plain table index; a ref that carries the overflow flag must go through overflowRecord
// instead, because nothing is masked off here.
KorvelAttribute& tableRecord(KorvelStore& store, int32_t ref) {
  return store.attributes[static_cast<size_t>(ref)];
}

// Masks the flag bit off, so a ref can be passed just as it is kept in dataRef or in another
// record's next.
KorvelOverflowAttribute& overflowRecord(KorvelStore& store, int32_t ref) {
  return store.overflow[static_cast<size_t>(ref & kKorvelOverflowIndexMask)];
}

uft::Value& valueSlot(KorvelStore& store, int32_t ref) {
  return (ref & kKorvelOverflowRef) ? overflowRecord(store, ref).value
                                    : tableRecord(store, ref).value;
}

bool inXmlnsNamespace(const uft::Value& name) {
  return uft::QName::namespaceURI(name).word() ==
         uft::predefinedAtomBareWord(uft::atoms::kNsXmlns);
}

// The namespace-declaration count of an element (-1 stands for none).
void countDeclaration(KorvelRecord& element, int delta) {
  // A stored -1 counts as 0, so the first declaration gives 0 + 1 = 1, and removing that one gives
  // 0, which is written back as -1.
  int count = (element.dataLength < 0 ? 0 : element.dataLength) + delta;
  element.dataLength = static_cast<int16_t>(count > 0 ? count : -1);
}

const uft::Value* findConfig(const uft::Value& dict, const uft::Value& key) {
  return uft::Dict::isDict(dict) ? uft::Dict::find(dict, key) : nullptr;
}

}  // namespace

// An element's attributes are a contiguous run of table records, optionally preceded by a chain of
// overflow records whose last next leads into the run. A new attribute extends the run where it
// can and otherwise becomes the new head of the chain. No check for an existing attribute of the
// same name is made; callers look that up first.
void KorvelTraversal::addAttributeRecord(int32_t element, const uft::Value& name,
                                         const uft::Value& value) {
  KorvelStore& store = *m_store;
  if (!store.record(element).isElement()) return;
  int32_t head = store.record(element).dataRef;
  int32_t count = static_cast<int32_t>(store.attributes.size());
  // A head equal to the table size already names the slot the append will fill, so only a head of
  // -1 has to be updated.
  if (head == -1 || head == count) {
    int32_t added = store.appendAttribute(element, name, value);
    if (head == -1) store.record(element).dataRef = added;
    return;
  }
  // Only a run that the head points at directly can grow in place; an overflow head goes straight
  // to the chain below.
  if (!(head & kKorvelOverflowRef) && head < count && store.attributeOwner(head) == element) {
    int32_t r = head;
    while (r < count && tableRecord(store, r).owner == element) ++r;
    if (r == count) {
      store.appendAttribute(element, name, value);
      return;
    }
    // An owner of -1 marks a free record, such as removal leaves behind a run. With a run at 4 to
    // 6 and record 7 free, the new attribute takes 7 and the run stays contiguous.
    if (tableRecord(store, r).owner == -1) {
      tableRecord(store, r) = KorvelAttribute{element, name, value};
      return;
    }
  }
  // Another element's record follows the run, so the attribute goes to the overflow table. It
  // links to the old head and is put in front, which means it is reached before the older
  // attributes.
  int32_t added = store.addOverflowAttribute(element, name, value, head);
  store.record(element).dataRef = added | kKorvelOverflowRef;
}

// Does nothing unless ref belongs to the element. Removing from the middle of a run shifts the
// later records, so refs to them held across this call no longer name the same attributes.
void KorvelTraversal::removeAttributeRecord(int32_t element, int32_t ref) {
  KorvelStore& store = *m_store;
  int32_t head = store.record(element).dataRef;
  if (head == -1 || store.attributeOwner(ref) != element) return;
  if (ref & kKorvelOverflowRef) {
    KorvelOverflowAttribute& record = overflowRecord(store, ref);
    // Read before the record is cleared, since the predecessor or the head must take it over.
    int32_t next = record.next;
    record = KorvelOverflowAttribute{-1, uft::Value(), uft::Value(), -1};
    if (head == ref) {
      store.record(element).dataRef = next;
      return;
    }
    // The chain is singly linked, so the predecessor has to be found by walking from the head.
    for (int32_t at = head; at & kKorvelOverflowRef; at = overflowRecord(store, at).next) {
      if (overflowRecord(store, at).next == ref) {
        overflowRecord(store, at).next = next;
        break;
      }
    }
    return;
  }
  // When the head points straight at the record, nothing needs to move: the head steps to the next
  // record if the element owns it, or becomes -1 when this was the last attribute.
  if (ref == head) {
    store.record(element).dataRef = store.attributeOwner(ref + 1) == element ? ref + 1 : -1;
    return;
  }
  // The rest of the run moves down; the free record ends up behind it.
  int32_t count = static_cast<int32_t>(store.attributes.size());
  int32_t r = ref;
  // With a run at 4 to 6 and ref 5, record 6 moves to 5 and 6 becomes free, ready for
  // addAttributeRecord to reuse.
  for (; r + 1 < count && tableRecord(store, r + 1).owner == element; ++r)
    tableRecord(store, r) = std::move(tableRecord(store, r + 1));
  tableRecord(store, r) = KorvelAttribute{-1, uft::Value(), uft::Value()};
  // If the element still owns ref, a later record moved into it and links to it stay valid.
  // Otherwise ref was the run's last record; an overflow record points at it only if it was also
  // the first, and in other cases the loop below changes nothing.
  if (store.attributeOwner(ref) == element) return;
  // The run is empty now: the overflow chain that led into it ends.
  for (int32_t at = head; at & kKorvelOverflowRef; at = overflowRecord(store, at).next) {
    if (overflowRecord(store, at).next == ref) {
      overflowRecord(store, at).next = -1;
      break;
    }
  }
}

// A null result means the attribute is plain. Names in the xml namespace are looked up in the
// built-in dictionary alone, whatever the element's class; for others the class's configs win over
// its extraConfigs.
uft::Value KorvelTraversal::configFor(int32_t element, const uft::Value& name) const {
  if (name.isNull()) return uft::Value();
  uft::Value key = uft::QName::qualifiedName(name).atomize();
  if (uft::QName::namespaceURI(name).word() == uft::predefinedAtomBareWord(uft::atoms::kNsXml)) {
    const uft::Value* found = findConfig(AttrConfig::builtInDict(), key);
    return found ? *found : uft::Value();
  }
  const KorvelNodeClass* nodeClass = classOf(element);
  if (nodeClass == nullptr) return uft::Value();
  const uft::Value* found = findConfig(nodeClass->configs, key);
  if (found == nullptr) found = findConfig(nodeClass->extraConfigs, key);
  return found ? *found : uft::Value();
}

const KorvelNodeClass* KorvelTraversal::classOf(int32_t element) const {
  const KorvelRecord& record = m_store->record(element);
  if (!record.isElement() || (record.typeWord >> 8) == 0) return nullptr;
  uintptr_t key = uft::QName::qualifiedName(record.name).word();
  // The traversal's own classes are searched first, so they override those of the dom for the same
  // element name.
  for (const KorvelClassMap* classes : {&m_elementClasses, &m_dom->elementClasses()}) {
    auto found = classes->find(key);
    if (found != classes->end()) return KorvelNodeClass::fromValue(found->second.second);
  }
  return nullptr;
}

// An installed parser gets the first try, and null from it only means falling through to the
// configuration's parser. Null from that one is a failure, which callers tell apart from a removal
// by checking whether the input was null.
uft::Value KorvelTraversal::parseAttributeValue(const uft::Value& config,
                                                const uft::Value& value) const {
  if (value.isNull()) return uft::Value();
  uft::ParseContext* context = uft::ValueParser::defaultContext();
  if (uft::ValueParser* installed = m_dom->valueParser()) {
    uft::Value parsed = installed->parse(context, value);
    if (!parsed.isNull()) return parsed;
  }
  const AttrConfig* payload = AttrConfig::fromValue(config);
  if (payload == nullptr || payload->parser == nullptr) return value;
  return payload->parser->parse(context, value);
}

void KorvelTraversal::setAttribute(const Node& node, const uft::Value& name,
                                   const uft::Value& value) {
  int32_t element = recordIndex(node);
  if (element < 0 || !m_store->record(element).isElement() || name.isNull()) return;
  // The name may itself be a configuration, in which case the class lookup is skipped.
  uft::Value config = AttrConfig::fromValue(name) ? name : configFor(element, name);
  if (config.isNull()) {
    setPlainAttribute(element, name, value);
  } else {
    setTypedAttribute(element, name, config, value);
  }
}

void KorvelTraversal::setPlainAttribute(int32_t element, const uft::Value& name,
                                        const uft::Value& value) {
  KorvelStore& store = *m_store;
  Node node = nodeOf(element);
  bool connected = isConnected(element);
  int32_t ref = store.findAttribute(element, name);
  // A new attribute has no old value, so this path calls no attribute listeners and records no
  // previous value; it only marks the element.
  if (ref == -1) {
    addAttributeRecord(element, name, value);
    if (inXmlnsNamespace(name)) countDeclaration(store.record(element), 1);
    if (connected) markRecordChanged(element, kChangedBelow);
    return;
  }
  ListenerList& listeners = m_dom->listeners();
  if (listeners.has(kListenWillSetAttribute)) listeners.willSetAttribute(node, name, value);
  bool wanted = listeners.wantsAttributeChange(node, name);
  // Taken before the slot is overwritten or the record removed, since both the listener and the
  // change log need it.
  uft::Value old = store.attributeValue(ref);
  if (value.isNull()) {
    removeAttributeRecord(element, ref);
    if (inXmlnsNamespace(name)) countDeclaration(store.record(element), -1);
  } else {
    valueSlot(store, ref) = value;
  }
  if (wanted) listeners.attributeChanged(node, name, value, old);
  // An element flagged as new gets no further mark and no previous value here.
  if (connected && (store.record(element).flags & kChangedNew) == 0) {
    markRecordChanged(element, kChangedReplaced | kChangedBelow);
    // Only the first old value per name is kept until the marks are cleared: after a, b, c in
    // turn, the log still holds a.
    recordPreviousValue(element, name, old);
  }
}

// The two id configurations of an element exclude each other: xml:id is
// refused beside the class's own id attribute, and the other way round.
bool KorvelTraversal::idExcluded(int32_t element, const uft::Value& config) const {
  const uft::Value& xmlId = AttrConfig::xmlId();
  if (config != xmlId) return m_store->findAttributeByConfigName(element, xmlId) != -1;
  const KorvelNodeClass* nodeClass = classOf(element);
  // An element without a class falls back to the plain id configuration. A class whose idConfig is
  // null or is xml:id itself has nothing to exclude.
  const uft::Value other = nodeClass ? nodeClass->idConfig : AttrConfig::plainId();
  return !other.isNull() && other != xmlId &&
         m_store->findAttributeByConfigName(element, other) != -1;
}

// Replaces a connected element's id in its index; false when the id stays
// the same (nothing to do).
bool KorvelTraversal::changeIndexedId(int32_t element, const uft::Value& old,
                                      const uft::Value& stored) {
  const KRIdAttrValue* previous = KRIdAttrValue::fromValue(old);
  const KRIdAttrValue* next = KRIdAttrValue::fromValue(stored);
  if (previous != nullptr && next != nullptr && previous->id == next->id) return false;
  // The id the element carried goes with its old value.
  if (previous != nullptr && previous->owner == element) releaseId(old);
  if (next != nullptr) {
    uft::Value index = idIndexFor(element, true);
    registerId(index, stored);
  }
  return true;
}

// Parsing and the id exclusion come first, so a refused value returns before any listener, index
// or record is touched. A null value passes through as a null stored value, which storeTypedValue
// turns into a removal.
void KorvelTraversal::setTypedAttribute(int32_t element, const uft::Value& name,
                                        const uft::Value& config, const uft::Value& value) {
  const AttrConfig* payload = AttrConfig::fromValue(config);
  Node node = nodeOf(element);
  bool connected = isConnected(element);
  ListenerList& listeners = m_dom->listeners();
  int32_t ref = m_store->findAttributeByConfigName(element, config);
  uft::Value old = ref == -1 ? uft::Value() : m_store->attributeValue(ref);
  uft::Value parsed = parseAttributeValue(config, value);
  // A value that does not parse leaves the attribute as it is.
  if (!value.isNull() && parsed.isNull()) return;
  bool isId = (payload->flags & kAttrConfigId) != 0;
  if (isId && idExcluded(element, config)) return;
  uft::Value stored = parsed;
  if (isId && !parsed.isNull()) {
    stored = KRIdAttrValue::make(parsed.isString() ? parsed.atomize() : uft::Value(), element,
                                 this);
  }
  bool wanted = false;
  // Outside a connected tree no listener is called and no id is indexed; wanted then stays false,
  // so storeTypedValue sends no event either.
  if (connected) {
    if (listeners.has(kListenWillSetAttribute)) listeners.willSetAttribute(node, name, value);
    if (isId) {
      // Setting the same id again stops here, after willSetAttribute has been called but before
      // anything is stored or marked.
      if (!changeIndexedId(element, old, stored)) return;
      (void)listeners.wantsAttributeRewrite(node, name);
    }
    wanted = listeners.wantsAttributeChange(node, name);
  }
  if ((payload->flags & kAttrConfigLink) && !parsed.isNull()) {
    stored = setSelectorLink(element, config, parsed, old);
  } else if (payload->flags & kAttrConfigIdLink) {
    uft::Value url;
    xpath::XPathExpression::fromValue(&url, parsed);
    // A link value is made only when the expression yields an empty URL; otherwise the parsed
    // value is stored. On an unconnected element the link is stored unresolved.
    if (uft::URL::fromValue(url) != nullptr && uft::URL::isEmpty(url)) {
      stored = KRLinkAttrValue::make(config, parsed, this, element);
      if (connected) resolveLink(stored, url, element);
    }
  }
  storeTypedValue(element, name, config, ref, stored, old, wanted);
}

// The ref must come from the caller's lookup, with -1 for an absent attribute. New records are
// stored under the configuration rather than the name, and the listener receives the configuration
// too.
void KorvelTraversal::storeTypedValue(int32_t element, const uft::Value& name,
                                      const uft::Value& config, int32_t ref,
                                      const uft::Value& stored, const uft::Value& old,
                                      bool wanted) {
  KorvelStore& store = *m_store;
  const AttrConfig* payload = AttrConfig::fromValue(config);
  bool connected = isConnected(element);
  if (ref == -1) {
    if (stored.isNull()) return;
    addAttributeRecord(element, config, stored);
    if (connected) markRecordChanged(element, payload->kind);
    return;
  }
  if (stored.isNull()) {
    removeAttributeRecord(element, ref);
  } else {
    valueSlot(store, ref) = stored;
  }
  if (wanted) m_dom->listeners().attributeChanged(nodeOf(element), config, stored, old);
  // Replacing or removing a value marks the element only if the configuration's kind includes
  // kChangedBelow, whereas adding one above marks it with any kind.
  if (connected && (payload->kind & kChangedBelow) && (store.record(element).flags & kChangedNew) == 0) {
    markRecordChanged(element, payload->kind);
    if (payload->kind & 8) recordPreviousValue(element, name, old);
  }
}

// Used while an element is being built: it neither looks for an existing attribute nor calls
// listeners or marks the element, which the builder does itself afterwards. Text that fails to
// parse drops the attribute.
void KorvelTraversal::appendParsedAttribute(int32_t element, const uft::Value& name,
                                            const uft::Value& text) {
  uft::Value config = AttrConfig::fromValue(name) ? name : configFor(element, name);
  if (config.isNull()) {
    addAttributeRecord(element, name, text);
    return;
  }
  uft::Value parsed = parseAttributeValue(config, text);
  if (parsed.isNull()) return;
  const AttrConfig* payload = AttrConfig::fromValue(config);
  uft::Value stored = parsed;
  // The id is registered without a connection test, so the element must already be linked into its
  // tree.
  if (payload->flags & kAttrConfigId) {
    stored = KRIdAttrValue::make(text.atomize(), element, this);
    uft::Value index = idIndexFor(element, true);
    registerId(index, stored);
  } else if (payload->flags & kAttrConfigLink) {
    uft::Value expression;
    xpath::XPathExpression::fromValue(&expression, parsed);
    // Without an expression to link, the parsed value itself is stored.
    if (!expression.isNull()) stored = newSelectorLink(element, config, parsed, expression);
  } else if (payload->flags & kAttrConfigIdLink) {
    uft::Value url;
    xpath::XPathExpression::fromValue(&url, parsed);
    if (uft::URL::fromValue(url) != nullptr)
      resolveLink(KRLinkAttrValue::make(config, parsed, this, element), url, element);
  }
  addAttributeRecord(element, config, stored);
}

void KorvelTraversal::retypeAttributes(int32_t element) {
  KorvelStore& store = *m_store;
  if (!store.record(element).isElement()) return;
  // The refs are collected up front so that rewriting names and values below cannot disturb the
  // walk.
  std::vector<int32_t> refs;
  for (int32_t ref = store.record(element).dataRef;
       ref != -1 && store.attributeOwner(ref) == element;
       ref = store.nextAttributeRef(element, ref))
    refs.push_back(ref);
  for (int32_t ref : refs) {
    uft::Value& name = (ref & kKorvelOverflowRef) ? overflowRecord(store, ref).name
                                                  : tableRecord(store, ref).name;
    if (name.isInt()) continue;
    uft::Value plainName = AttrConfig::plainName(name);
    uft::Value config = configFor(element, plainName);
    // The configuration is unchanged, so the typed value stays and no event or mark results.
    if (config == name) continue;
    // Typed values go back to text first, because the new configuration may parse them
    // differently.
    uft::Value text = store.attributeValue(ref).toString();
    if (config.isNull()) {
      // Back to a plain attribute.
      name = plainName;
      valueSlot(store, ref) = text;
      continue;
    }
    // The record takes its new name and text before the typed path runs, so that setTypedAttribute
    // finds it by configuration and replaces it in place instead of adding a second one. If the
    // text does not parse, it stays as text under the new configuration.
    name = config;
    valueSlot(store, ref) = text;
    setTypedAttribute(element, plainName, config, text);
  }
}

}  // namespace mdom
