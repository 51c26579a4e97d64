// The plain and typed (configured) paths of setting a Korvel attribute,
// with their events, change marks, id registration and link resolution.

#include "dom/korvel_attribute_typing.h"

#include <string>
#include <utility>
#include <vector>

#include "dom/attr_config.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_links.h"
#include "dom/korvel_parse_context.h"
#include "dom/korvel_traversal.h"
#include "dom/value_memo_internal.h"
#include "dom/xpath/expression_builders.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "foundation/value_parsers.h"
#include "foundation/vector.h"

namespace mdom {

namespace {

bool inXmlnsNamespace(const uft::Value& name) {
  return uft::QName::namespaceURI(name).word() == uft::predefinedAtomBareWord(uft::atoms::kNsXmlns);
}

// The namespace-declaration count of an element (-1 stands for none).
void countDeclaration(KorvelRecord& element, int delta) {
  int count = (element.dataLength < 0 ? 0 : element.dataLength) + delta;
  element.dataLength = static_cast<int16_t>(count > 0 ? count : -1);
}

const uft::Value* findConfig(const uft::Value& dict, const uft::Value& key) {
  return uft::Dict::isDict(dict) ? uft::Dict::find(dict, key) : nullptr;
}

}  // namespace

uft::Value KorvelAttributeTyping::configFor(int32_t element, const uft::Value& name) const {
  if (name.isNull()) return uft::Value();
  // The key is interned first, whatever follows (the order atoms are made in
  // is observable); a parsed name is an atom already.
  const uft::QName* qname = uft::QName::fromValue(name);
  const uft::Value& qualified = qname != nullptr ? qname->qualifiedName() : name;
  uft::Value interned;
  const uft::Value* key = &qualified;
  if (qualified.atomIndex() == 0) {
    interned = qualified.atomize();
    key = &interned;
  }
  if (qname != nullptr &&
      qname->namespaceURI().word() == uft::predefinedAtomBareWord(uft::atoms::kNsXml)) {
    const uft::Value* found = findConfig(AttrConfig::builtInDict(), *key);
    return found ? *found : uft::Value();
  }
  const KorvelNodeClass* nodeClass = classOf(element);
  if (nodeClass == nullptr) return uft::Value();
  const uft::Value* found = findConfig(nodeClass->configs, *key);
  if (found == nullptr) found = findConfig(nodeClass->extraConfigs, *key);
  return found ? *found : uft::Value();
}

const KorvelNodeClass* KorvelAttributeTyping::classOf(int32_t element) const {
  const KorvelRecord& record = m_traversal.store().record(element);
  if (!record.isElement() || (record.typeWord >> 8) == 0) return nullptr;
  uintptr_t key = uft::QName::qualifiedName(record.name).word();
  const KorvelClassMap* sources[] = {&m_traversal.elementClasses(),
                                     &m_traversal.dom()->elementClasses()};
  for (const KorvelClassMap* classes : sources) {
    auto found = classes->find(key);
    if (found != classes->end()) return KorvelNodeClass::fromValue(found->second.second);
  }
  return nullptr;
}

// Parsers get the element's own context: prefixes in the value resolve
// where the attribute stands.
uft::Value KorvelAttributeTyping::parseAttributeValue(int32_t element, const uft::Value& config,
                                                      const uft::Value& value) const {
  if (value.isNull()) return uft::Value();
  const KorvelRecord& record = m_traversal.store().record(element);
  Node node = m_traversal.nodeOf(element);
  const uintptr_t host = m_traversal.dom()->getContext();
  uft::ValueParser* installed = m_traversal.dom()->valueParser();
  KorvelParseContext context(host, &node, static_cast<intptr_t>(record.typeWord));
  auto parse = [&]() -> uft::Value {
    if (installed != nullptr) {
      uft::Value parsed = installed->parse(&context, value);
      if (!parsed.isNull()) return parsed;
    }
    const AttrConfig* payload = AttrConfig::fromValue(config);
    if (payload == nullptr || payload->parser == nullptr) return value;
    return payload->parser->parse(&context, value);
  };
  // An element with no parent and no namespace declarations of its own
  // binds no prefix: a value parses there as at every such element of its
  // type, whatever the document. The rules a style sheet becomes are built
  // so, with the sheet's values, in every document that attaches it. A Dict
  // or a Vector may change after it is parsed: those are parsed each time.
  if (record.parent >= 0 || record.dataLength > 0 || uft::Dict::isDict(value) || uft::Vector::isVector(value))
    return parse();
  thread_local ValueIdentityMemo<uft::Value> parses;
  const ValueIdentityMemo<uft::Value>::Words words{reinterpret_cast<uintptr_t>(installed), host,
                                                   record.typeWord};
  if (const uft::Value* known = parses.find(config, value, words)) return *known;
  uft::Value parsed = parse();
  parses.keep(config, value, words, parsed);
  return parsed;
}

// A parsed style attribute is a Dict of declarations keyed by
// configuration: a declaration of a link-typed property that names an
// element of the document (fill:url(#paint)) becomes a link as the
// attribute itself would, so the declaration follows its target too. The
// Dict is copied before it changes (a parser may hand back a Dict it holds).
uft::Value KorvelAttributeTyping::linkDeclarations(int32_t element, const uft::Value& parsed, bool resolve) {
  if (!uft::Dict::isDict(parsed)) return parsed;
  uft::Value declarations = parsed;
  bool copied = false;
  const uft::Value* key = nullptr;
  uft::Value* value = nullptr;
  for (uint32_t i = uft::Dict::next(uft::Dict::payload(parsed), 0, &key, &value); i != 0;
       i = uft::Dict::next(uft::Dict::payload(parsed), i, &key, &value)) {
    const AttrConfig* config = AttrConfig::fromValue(*key);
    if (config == nullptr || (config->flags & kAttrConfigIdLink) == 0) continue;
    uft::Value url;
    xpath::XPathExpression::fromValue(&url, *value);
    if (uft::URL::fromValue(url) == nullptr || !uft::URL::isEmpty(url)) continue;
    if (!copied) {
      declarations = uft::Dict::create(uft::Dict::length(parsed));
      uft::Dict::merge(declarations, parsed, true);
      copied = true;
    }
    uft::Value link = KRLinkAttrValue::make(*key, *value, &m_traversal, element);
    if (resolve) m_traversal.ids().resolveLink(link, url, element);
    *uft::Dict::lookup(declarations, *key, uft::kLookupFindOrInsert) = std::move(link);
  }
  return declarations;
}

void KorvelAttributeTyping::setAttribute(int32_t element, const uft::Value& name,
                                         const uft::Value& value) {
  if (element < 0 || !m_traversal.store().record(element).isElement() || name.isNull()) return;
  uft::Value config = AttrConfig::fromValue(name) ? name : configFor(element, name);
  if (config.isNull()) {
    setPlainAttribute(element, name, value);
  } else {
    setTypedAttribute(element, name, config, value);
  }
}

void KorvelAttributeTyping::setPlainAttribute(int32_t element, const uft::Value& name,
                                              const uft::Value& value) {
  KorvelStore& store = m_traversal.store();
  Node node = m_traversal.nodeOf(element);
  bool connected = m_traversal.topology().isConnected(element);
  int32_t ref = store.findAttribute(element, name);
  ListenerList& listeners = m_traversal.dom()->listeners();
  // Listeners hear of every attribute about to be set, a new one as well as
  // one the element has (the expanding layer counts either as a change).
  if (listeners.has(kListenWillSetAttribute)) listeners.willSetAttribute(node, name, value);
  if (ref == -1) {
    m_traversal.store().addAttribute(element, name, value);
    if (inXmlnsNamespace(name)) countDeclaration(store.record(element), 1);
    if (connected) m_traversal.changes().markRecordChanged(element, kChangedBelow);
    return;
  }
  bool wanted = listeners.wantsAttributeChange(node, name);
  uft::Value old = store.attributeValue(ref);
  if (value.isNull()) {
    m_traversal.store().removeAttribute(element, ref);
    if (inXmlnsNamespace(name)) countDeclaration(store.record(element), -1);
  } else {
    store.attributeValue(ref) = value;
    ++store.writeGeneration;
  }
  if (wanted) listeners.attributeChanged(node, name, value, old);
  if (connected && (store.record(element).flags & kChangedNew) == 0) {
    m_traversal.changes().markRecordChanged(element, kChangedReplaced | kChangedBelow);
    m_traversal.changes().recordPreviousValue(element, name, old);
  }
}

// The two id configurations of an element exclude each other: xml:id is
// refused beside the class's own id attribute, and the other way round.
bool KorvelAttributeTyping::idExcluded(int32_t element, const uft::Value& config) const {
  const uft::Value& xmlId = AttrConfig::xmlId();
  if (config != xmlId) return m_traversal.store().findAttributeByConfigName(element, xmlId) != -1;
  const KorvelNodeClass* nodeClass = classOf(element);
  const uft::Value other = nodeClass ? nodeClass->idConfig : AttrConfig::plainId();
  return !other.isNull() && other != xmlId &&
         m_traversal.store().findAttributeByConfigName(element, other) != -1;
}

// Replaces a connected element's id in its index; false when the id stays
// the same (nothing to do).
bool KorvelAttributeTyping::changeIndexedId(int32_t element, const uft::Value& old,
                                            const uft::Value& stored) {
  const KRIdAttrValue* previous = KRIdAttrValue::fromValue(old);
  const KRIdAttrValue* next = KRIdAttrValue::fromValue(stored);
  if (previous != nullptr && next != nullptr && previous->id == next->id) return false;
  // The id the element carried goes with its old value.
  if (previous != nullptr && previous->owner == element) m_traversal.ids().releaseId(old);
  if (next != nullptr) {
    uft::Value index = m_traversal.ids().idIndexFor(element, true);
    m_traversal.ids().registerId(index, stored);
  }
  return true;
}

void KorvelAttributeTyping::setTypedAttribute(int32_t element, const uft::Value& name,
                                              const uft::Value& config, const uft::Value& value) {
  const AttrConfig* payload = AttrConfig::fromValue(config);
  Node node = m_traversal.nodeOf(element);
  bool connected = m_traversal.topology().isConnected(element);
  ListenerList& listeners = m_traversal.dom()->listeners();
  int32_t ref = m_traversal.store().findAttributeByConfigName(element, config);
  uft::Value old = ref == -1 ? uft::Value() : m_traversal.store().attributeValue(ref);
  uft::Value parsed = parseAttributeValue(element, config, value);
  // A value that does not parse leaves the attribute as it is.
  if (!value.isNull() && parsed.isNull()) {
    reportRefusedValue(element, config);
    return;
  }
  bool isId = (payload->flags & kAttrConfigId) != 0;
  if (isId && idExcluded(element, config)) return;
  uft::Value stored = linkDeclarations(element, parsed, connected);
  if (isId && !parsed.isNull()) {
    stored = KRIdAttrValue::make(parsed.isString() ? parsed.atomize() : uft::Value(), element,
                                 &m_traversal);
  }
  bool wanted = false;
  if (connected) {
    if (listeners.has(kListenWillSetAttribute)) listeners.willSetAttribute(node, name, value);
    if (isId) {
      if (!changeIndexedId(element, old, stored)) return;
      (void)listeners.wantsAttributeRewrite(node, name);
    }
    wanted = listeners.wantsAttributeChange(node, name);
  }
  if ((payload->flags & kAttrConfigLink) && !parsed.isNull()) {
    stored = m_traversal.selectorLinks().setSelectorLink(element, config, parsed, old);
  } else if (payload->flags & kAttrConfigIdLink) {
    uft::Value url;
    xpath::XPathExpression::fromValue(&url, parsed);
    if (uft::URL::fromValue(url) != nullptr && uft::URL::isEmpty(url)) {
      stored = KRLinkAttrValue::make(config, parsed, &m_traversal, element);
      if (connected) m_traversal.ids().resolveLink(stored, url, element);
    }
  }
  // A detached element hears nothing above, so it is still detached; a
  // connected one is asked again, as a listener may have moved it.
  storeTypedValue(element, name, config, ref, stored, old, wanted,
                  connected && m_traversal.topology().isConnected(element));
}

void KorvelAttributeTyping::storeTypedValue(int32_t element, const uft::Value& name,
                                            const uft::Value& config, int32_t ref,
                                            const uft::Value& stored, const uft::Value& old,
                                            bool wanted, bool connected) {
  KorvelStore& store = m_traversal.store();
  const AttrConfig* payload = AttrConfig::fromValue(config);
  if (ref == -1) {
    if (stored.isNull()) return;
    m_traversal.store().addAttribute(element, config, stored);
    if (connected) m_traversal.changes().markRecordChanged(element, payload->kind);
    return;
  }
  if (stored.isNull()) {
    m_traversal.store().removeAttribute(element, ref);
  } else {
    store.attributeValue(ref) = stored;
    ++store.writeGeneration;
  }
  if (wanted)
    m_traversal.dom()->listeners().attributeChanged(m_traversal.nodeOf(element), config, stored,
                                                    old);
  if (connected && (payload->kind & kChangedBelow) &&
      (store.record(element).flags & kChangedNew) == 0) {
    m_traversal.changes().markRecordChanged(element, payload->kind);
    if (payload->kind & kChangedReplaced)
      m_traversal.changes().recordPreviousValue(element, name, old);
  }
}

void KorvelAttributeTyping::appendParsedAttribute(int32_t element, const uft::Value& name,
                                                  const uft::Value& text) {
  uft::Value config = AttrConfig::fromValue(name) ? name : configFor(element, name);
  if (config.isNull()) {
    m_traversal.store().addAttribute(element, name, text);
    return;
  }
  uft::Value parsed = parseAttributeValue(element, config, text);
  if (parsed.isNull()) {
    if (!text.isNull()) reportRefusedValue(element, config);
    return;
  }
  const AttrConfig* payload = AttrConfig::fromValue(config);
  uft::Value stored = linkDeclarations(element, parsed, true);
  if (payload->flags & kAttrConfigId) {
    stored = KRIdAttrValue::make(text.atomize(), element, &m_traversal);
    uft::Value index = m_traversal.ids().idIndexFor(element, true);
    m_traversal.ids().registerId(index, stored);
  } else if (payload->flags & kAttrConfigLink) {
    uft::Value expression;
    xpath::XPathExpression::fromValue(&expression, parsed);
    if (!expression.isNull())
      stored = m_traversal.selectorLinks().newSelectorLink(element, config, parsed, expression);
  } else if (payload->flags & kAttrConfigIdLink) {
    uft::Value url;
    xpath::XPathExpression::fromValue(&url, parsed);
    if (uft::URL::fromValue(url) != nullptr) {
      stored = KRLinkAttrValue::make(config, parsed, &m_traversal, element);
      m_traversal.ids().resolveLink(stored, url, element);
    }
  }
  m_traversal.store().addAttribute(element, config, stored);
}

void KorvelAttributeTyping::reportRefusedValue(int32_t element, const uft::Value& config) {
  // A name as written: prefix:local, or local alone.
  auto appendName = [](std::string& out, const uft::Value& name) {
    auto append = [&out](const uft::Value& text) {
      if (text.isString()) out.append(uft::String::data(text), uft::String::length(text));
    };
    if (!name.isString() && uft::QName::fromValue(name) == nullptr) {
      append(name.toString());
      return;
    }
    const uft::Value& prefix = uft::QName::prefix(name);
    if (prefix.isString() && uft::String::length(prefix) > 0) {
      append(prefix);
      out += ':';
    }
    append(uft::QName::localName(name));
  };
  const AttrConfig* payload = AttrConfig::fromValue(config);
  std::string error = "E_XML_ATTRIBUTE_VALUE_REFUSED ";
  appendName(error, m_traversal.store().record(element).name);
  error += ' ';
  appendName(error, payload ? payload->name : config);
  m_traversal.addError(std::move(error));
}

void KorvelAttributeTyping::retypeAttributes(int32_t element) {
  KorvelStore& store = m_traversal.store();
  if (!store.record(element).isElement()) return;
  std::vector<int32_t> refs;
  for (int32_t ref = store.record(element).dataRef;
       ref != -1 && store.attributeOwner(ref) == element;
       ref = store.nextAttributeRef(element, ref))
    refs.push_back(ref);
  for (int32_t ref : refs) {
    uft::Value& name = store.attributeName(ref);
    if (name.isInt()) continue;
    uft::Value plainName = AttrConfig::plainName(name);
    uft::Value config = configFor(element, plainName);
    if (config == name) continue;
    uft::Value text = store.attributeValue(ref).toString();
    if (config.isNull()) {
      // Back to a plain attribute.
      name = plainName;
      store.attributeValue(ref) = text;
      ++store.writeGeneration;
      continue;
    }
    name = config;
    store.attributeValue(ref) = text;
    ++store.writeGeneration;
    setTypedAttribute(element, plainName, config, text);
  }
}

}  // namespace mdom
