// Styled attribute values of the expanding layer. A styled configuration
// (flag 0x100) of an element takes, in this order of precedence, the
// element's "style" attribute, the best styling rule, the source value and
// the element kind's default; other configurations take the source value
// only. Curly-bracket expressions are evaluated and link values re-wrapped
// so that they resolve in this layer. While the attribute cache is on, the
// rules and values of the last few elements asked about are kept until the
// layer counts a change.

#include <algorithm>
#include <array>
#include <limits>

#include "dom/attr_config.h"
#include "dom/link_value.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expression_builders.h"
#include "dom/xpath/value_protocol.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/value_parsers.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/style_rule_source.h"
#include "vocabulary/vocabulary_namespaces.h"

namespace xda {

namespace {

constexpr int32_t kLinkBits = 0x60;
constexpr int kSelectorLinks = 64;
// The keys one pass of the cascade reads at most (longer lists go in turns).
constexpr size_t kKeysPerPass = 2;

// The node-property key under which the processor flags the parents of
// styling rules without a selector (bit 0x1).
const uft::Value& ruleFlagKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

struct RuleRecord {
  mdom::Node rule;
  StyleRuleSource* handler;
  int32_t priority;
};

const uft::Value* findIn(const uft::Value& dict, const uft::Value& key) {
  return uft::Dict::isDict(dict) ? uft::Dict::find(dict, key) : nullptr;
}

void storeAbsent(uft::Value& dict, const uft::Value& key, const uft::Value& value) {
  uft::Value* slot = uft::Dict::lookup(dict, key, uft::kLookupFindOrInsert);
  if (slot->isNull()) *slot = value;
}

}  // namespace

const uft::Value& styleRuleFlagKey() { return ruleFlagKey(); }

// The cascade and the enumeration, with access to the layer's cache.
class StyledAttributes {
 public:
  StyledAttributes(ExpanderTraversal& view, const mdom::Node& node)
      : m_view(view),
        m_layer(*view.layer()),
        m_node(node.handle(), &view),
        m_inner(node.handle(), view.target()),
        m_type(view.target()->nodeType(m_inner)) {}

  // What getAttribute gives for each key: the style attribute, the rules
  // and the element kind's defaults are looked up once for every
  // kKeysPerPass keys.
  void get(uft::Value* out, const uft::Value* keys, size_t count);
  intptr_t first(int mask, const uft::Value** name, const uft::Value** value);
  intptr_t next(ExpanderDOM::AttributeState* state, int mask, const uft::Value** name,
                const uft::Value** value);

 private:
  bool cacheOn() const { return m_layer.m_attributeCacheDepth > 0; }
  // The cache's entry of this element, while no change was counted since it
  // was made; null when the cache is off or holds none.
  ExpanderDOM::CachedElement* cached() const { return m_layer.cachedElement(m_node); }
  // Whether rules and the style attribute give the element values: not for
  // svg:font-face, nor for a style rule itself, which a universal selector
  // selects too (its values are its own: read through the rules, each would
  // look itself up without end).
  bool takesRuleValues() const {
    const NameId type = static_cast<NameId>(m_type);
    return type != nameIdOf(kSvgFontFace) && m_layer.processor()->services().styleRules.forId(type) == nullptr;
  }
  bool styled(const mdom::AttrConfig& config) const {
    return (config.flags & kStyleProperty) != 0 && takesRuleValues();
  }
  // Whether this node takes no rule values and the rules' attributes are
  // kept; then keptRuleAttributes is its slot (null until collected).
  bool keepsRuleAttributes();
  uft::Value& keptRuleAttributes() { return m_layer.m_ruleAttributes.values[m_inner.handle()]; }
  // Starts caching this element when the cache is on and holds nothing of
  // it: the entry that records the rules found now, else null.
  ExpanderDOM::CachedElement* beginCollecting();
  // Calls visit(rule node) for every rule of the element, in finding order
  // (the rules recorded in replayed when it is given).
  template <typename Visit>
  void forEachRule(const ExpanderDOM::CachedElement* replayed, Visit visit);
  // At most kKeysPerPass keys.
  void getInOnePass(uft::Value* out, const uft::Value* keys, size_t count);
  // Into values[i], for each i with wanted[i], the value of configs[i] that
  // the best rule gives.
  void bestRuleValues(const uft::Value* configs, const bool* wanted, uft::Value* values, size_t count);
  // Whether rule a comes after rule b in the source document. Rules are
  // nodes of the source or of this view, which share handles.
  bool laterInDocument(const mdom::Node& a, const mdom::Node& b) const;
  // Into values (a Dict), every attribute of the element.
  void collect(uft::Value& values);
  // Whether the element is an XHTML one with the hidden attribute: its
  // display defaults to none, below the author's rules and style attribute
  // (which may still show it), as in browsers.
  bool hiddenByAttribute() const;
  // Evaluates an expression and re-wraps a link (the result in *value).
  void finish(uft::Value* value, const uft::Value& config, const mdom::Node& context);

  ExpanderTraversal& m_view;
  ExpanderDOM& m_layer;
  // The element in this view (a layer above may pass its own node).
  mdom::Node m_node;
  mdom::Node m_inner;
  int m_type;
};

ExpanderDOM::CachedElement* StyledAttributes::beginCollecting() {
  if (!cacheOn()) return nullptr;
  return &m_layer.cacheElement(m_node);
}

bool StyledAttributes::keepsRuleAttributes() {
  if (cacheOn() || !m_layer.m_ruleAttributesKept || takesRuleValues()) return false;
  ExpanderDOM::RuleAttributes& kept = m_layer.m_ruleAttributes;
  if (kept.changeCount != m_layer.m_changeCount) {
    kept.values.clear();
    kept.changeCount = m_layer.m_changeCount;
  }
  return true;
}

template <typename Visit>
void StyledAttributes::forEachRule(const ExpanderDOM::CachedElement* replayed, Visit visit) {
  if (replayed != nullptr) {
    // The list is copied: a handler may read attributes of other elements.
    std::vector<mdom::Node> rules = replayed->rules;
    for (const mdom::Node& rule : rules) visit(rule);
    return;
  }
  mdom::Traversal* inner = m_view.target();
  mdom::Node rule;
  const uft::Value* config = nullptr;
  for (intptr_t state = inner->nextLinkTarget(m_inner, kSelectorLinks, 0, &rule, &config);
       state != 0; state = inner->nextLinkTarget(m_inner, kSelectorLinks, state, &rule, &config)) {
    visit(rule);
  }
  uft::Value ruleFlag;
  inner->getNodeProperty(&ruleFlag, m_inner, ruleFlagKey());
  if (!ruleFlag.isInt() || (ruleFlag.asInt() & 1) == 0) return;
  const uft::Value& selector = attributeConfig(kSelectorOrdinal);
  mdom::Node child = m_node;
  m_view.moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    if (static_cast<NameId>(child.traversal()->nodeType(child)) != nameIdOf(kKvqStylingRule)) {
      continue;
    }
    uft::Value selectorValue;
    child.traversal()->getAttribute(&selectorValue, child, selector);
    if (selectorValue.isNull()) visit(child);
  }
}

bool StyledAttributes::laterInDocument(const mdom::Node& a, const mdom::Node& b) const {
  mdom::Traversal* source = m_view.target();
  // The source DOM reports where its second node lies from the first.
  int position = source->compareDocumentPosition(mdom::Node(a.handle(), source),
                                                 mdom::Node(b.handle(), source));
  return (position & mdom::kPositionPreceding) != 0;
}

void StyledAttributes::bestRuleValues(const uft::Value* configs, const bool* wanted, uft::Value* values, size_t count) {
  // Rule handlers run with the cache off: the entry stays this element's.
  ExpanderDOM::CachedElement* replayed = cached();
  ExpanderDOM::CachedElement* collecting = replayed == nullptr ? beginCollecting() : nullptr;
  std::array<mdom::Node, kKeysPerPass> bestRules;
  std::array<int32_t, kKeysPerPass> bestPriorities;
  bestPriorities.fill(std::numeric_limits<int32_t>::min() + 1);
  forEachRule(replayed, [&](const mdom::Node& rule) {
    if (collecting != nullptr) collecting->rules.push_back(rule);
    StyleRuleSource* handler =
        m_layer.processor()->services().styleRules.forId(static_cast<NameId>(rule.traversal()->nodeType(rule)));
    if (handler == nullptr) return;
    m_layer.withCacheOff([&] {
      int32_t priority = handler->priority(m_view, m_node, rule);
      for (size_t i = 0; i < count; ++i) {
        if (!wanted[i] || priority < bestPriorities[i]) continue;
        // Of two rules of one priority the later in the document wins.
        if (priority == bestPriorities[i] && !bestRules[i].isNull() && !laterInDocument(rule, bestRules[i])) {
          continue;
        }
        uft::Value value = handler->value(m_view, m_node, rule, configs[i]);
        if (value.isNull()) continue;
        values[i] = std::move(value);
        bestRules[i] = rule;
        bestPriorities[i] = priority;
      }
    });
  });
}

void StyledAttributes::get(uft::Value* out, const uft::Value* keys, size_t count) {
  for (size_t from = 0; from < count; from += kKeysPerPass) {
    getInOnePass(out + from, keys + from, std::min(kKeysPerPass, count - from));
  }
}

void StyledAttributes::getInOnePass(uft::Value* out, const uft::Value* keys, size_t count) {
  // The configuration of each key (the key itself when it has none), then
  // the style attribute's.
  std::array<uft::Value, kKeysPerPass + 1> names;
  // Null for a key without configuration, which takes the source value.
  std::array<const mdom::AttrConfig*, kKeysPerPass> payloads{};
  bool anyStyled = false;
  for (size_t i = 0; i < count; ++i) {
    names[i] = keys[i];
    payloads[i] = mdom::AttrConfig::fromValue(keys[i]);
    if (payloads[i] == nullptr) {
      uft::Value config = m_layer.processor()->ownNames().attributeConfigOf(static_cast<NameId>(m_type), keys[i]);
      payloads[i] = mdom::AttrConfig::fromValue(config);
      if (payloads[i] != nullptr) names[i] = std::move(config);
    }
    anyStyled = anyStyled || (payloads[i] != nullptr && styled(*payloads[i]));
  }
  std::array<uft::Value, kKeysPerPass + 1> values;
  const ExpanderDOM::CachedElement* entry = cached();
  if (entry != nullptr && !entry->values.isNull()) {
    // Held apart from the entry: the source reads leave the cache alone, but
    // the values stay valid whatever happens to it.
    const uft::Value collected = entry->values;
    for (size_t i = 0; i < count; ++i) {
      if (payloads[i] == nullptr) {
        m_view.target()->getAttribute(&values[i], m_inner, names[i]);
      } else if (const uft::Value* found = findIn(collected, names[i])) {
        values[i] = *found;
      }
    }
  } else {
    // The source values and the style attribute, all in one read; the style
    // attribute and then the rules take precedence over the source.
    if (anyStyled) names[count] = attributeConfig(kStyleOrdinal);
    m_view.target()->getAttributes(values.data(), m_inner, names.data(), anyStyled ? count + 1 : count);
    std::array<bool, kKeysPerPass> fromRules{};
    bool anyFromRules = false;
    for (size_t i = 0; i < count; ++i) {
      if (payloads[i] == nullptr || !styled(*payloads[i])) continue;
      const uft::Value* found = findIn(values[count], names[i]);
      if (found != nullptr && !found->isNull()) {
        values[i] = *found;
      } else {
        fromRules[i] = true;
        anyFromRules = true;
      }
    }
    if (anyFromRules) bestRuleValues(names.data(), fromRules.data(), values.data(), count);
    uft::Value defaults;
    bool defaultsRead = false;
    for (size_t i = 0; i < count; ++i) {
      if (payloads[i] == nullptr || !values[i].isNull() || (payloads[i]->flags & kStyleProperty) == 0) continue;
      if (names[i] == attributeConfig(kDisplayOrdinal) && hiddenByAttribute()) {
        values[i] = uft::predefinedAtom(uft::atoms::k_none);
        continue;
      }
      if (!defaultsRead) {
        defaults = m_layer.processor()->ownNames().defaultStyleOf(static_cast<NameId>(m_type));
        defaultsRead = true;
      }
      if (const uft::Value* found = findIn(defaults, names[i])) values[i] = *found;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    if (payloads[i] != nullptr) finish(&values[i], names[i], m_node);
  }
  // Only now: out may be the keys' storage.
  for (size_t i = 0; i < count; ++i) out[i] = std::move(values[i]);
}

bool StyledAttributes::hiddenByAttribute() const {
  const KnownNameRecord* record = knownNameRecord(static_cast<NameId>(m_type));
  if (record == nullptr || record->qualifiedName.isNull() ||
      uft::QName::namespaceURI(record->qualifiedName) != namespaceURIOf(VocabularyNamespace::kXhtml)) {
    return false;
  }
  static const uft::Value hiddenName = uft::String::atomFromCString("hidden");
  uft::Value hidden;
  m_view.target()->getAttribute(&hidden, m_inner, hiddenName);
  return !hidden.isNull();
}

void StyledAttributes::finish(uft::Value* value, const uft::Value& config,
                              const mdom::Node& context) {
  // Expressions and links are structs: the other values are final.
  if (!value->isStruct()) return;
  const mdom::AttrConfig* payload = mdom::AttrConfig::fromValue(config);
  if (xpath::CurlyBracketExpression* expression = xpath::CurlyBracketExpression::fromValue(*value)) {
    uft::Value text;
    if (!expression->expression.isNull()) {
      xpath::Context evaluation(context, 1, nullptr);
      xpath::convertValue(&text, expression->expression, context, &evaluation,
                          uft::predefinedAtom(uft::atoms::k_string));
    }
    uft::Value parsed;
    if (text.isString()) {
      parsed = payload != nullptr && payload->parser != nullptr
                   ? payload->parser->parse(nullptr, text)
                   : text;
    }
    *value = std::move(parsed);
  }
  // A link is seen through this layer; the other values of a configuration
  // that also takes links (a colour beside a paint server URL) are kept.
  if (payload != nullptr && (payload->flags & kLinkBits) != 0 && mdom::Link::isLink(*value)) {
    *value = mdom::DelegatingDOMLink::make(*value);
  }
}

void StyledAttributes::collect(uft::Value& values) {
  // Rule handlers run with the cache off: the entry stays this element's.
  ExpanderDOM::CachedElement* replayed = cached();
  ExpanderDOM::CachedElement* collecting = replayed == nullptr ? beginCollecting() : nullptr;
  // Highest priority first; among equal ones the later-found rule first.
  std::vector<RuleRecord> records;
  // In enumerations as in single reads.
  const bool ruleValues = takesRuleValues();
  // One allocation for the few rules an element mostly has.
  if (ruleValues) records.reserve(8);
  if (ruleValues) forEachRule(replayed, [&](const mdom::Node& rule) {
    StyleRuleSource* handler =
        m_layer.processor()->services().styleRules.forId(static_cast<NameId>(rule.traversal()->nodeType(rule)));
    if (handler == nullptr) return;
    int32_t priority = m_layer.withCacheOff([&] { return handler->priority(m_view, m_node, rule); });
    // Among rules of one priority the one later in the document comes
    // first, as CSS orders sheets and rules.
    auto at = std::find_if(records.begin(), records.end(), [&](const RuleRecord& r) {
      return r.priority < priority || (r.priority == priority && laterInDocument(rule, r.rule));
    });
    records.insert(at, RuleRecord{rule, handler, priority});
  });
  for (RuleRecord& record : records) {
    if (collecting != nullptr) collecting->rules.push_back(record.rule);
    m_layer.withCacheOff([&] {
      const uft::Value* name = nullptr;
      const uft::Value* value = nullptr;
      for (intptr_t p = record.handler->nextProperty(m_view, m_node, record.rule, -1, 0, &name, &value);
           p != 0; p = record.handler->nextProperty(m_view, m_node, record.rule, -1, p, &name, &value)) {
        storeAbsent(values, *name, *value);
      }
      return 0;
    });
  }
  const uft::Value& styleConfig = attributeConfig(kStyleOrdinal);
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  mdom::Traversal* inner = m_view.target();
  for (intptr_t p = inner->nextAttribute(m_inner, -1, 0, &name, &value); p != 0;
       p = inner->nextAttribute(m_inner, -1, p, &name, &value)) {
    if (*name == styleConfig) {
      if (uft::Dict::isDict(*value) && ruleValues) {
        uft::Dict::merge(values, *value, true);
      }
    } else {
      storeAbsent(values, *name, *value);
    }
  }
  if (mdom::nodeKind(m_type) == mdom::kElementNode) {
    if (hiddenByAttribute()) {
      storeAbsent(values, attributeConfig(kDisplayOrdinal), uft::predefinedAtom(uft::atoms::k_none));
    }
    uft::Value defaults = m_layer.processor()->ownNames().defaultStyleOf(static_cast<NameId>(m_type));
    if (uft::Dict::isDict(defaults)) uft::Dict::merge(values, defaults, false);
  }
}

intptr_t StyledAttributes::first(int mask, const uft::Value** name, const uft::Value** value) {
  if (mask == 0 && !cacheOn()) return 0;
  const bool keeps = keepsRuleAttributes();
  uft::Value values;
  if (const ExpanderDOM::CachedElement* entry = cached(); entry != nullptr && !entry->values.isNull()) {
    values = entry->values;
  } else if (keeps && !keptRuleAttributes().isNull()) {
    values = keptRuleAttributes();
  } else {
    // Room for the dozen or so values an element mostly collects.
    values = uft::Dict::create(16);
    collect(values);
    // Looked up again: collecting may have kept the attributes of others.
    if (keeps) keptRuleAttributes() = values;
    // Collecting made or found this element's entry.
    if (ExpanderDOM::CachedElement* entry = cached()) entry->values = values;
  }
  if (mask == 0) return 0;
  return next(m_layer.beginEnumeration(values), mask, name, value);
}

intptr_t StyledAttributes::next(ExpanderDOM::AttributeState* state, int mask,
                                const uft::Value** name, const uft::Value** value) {
  const uft::Value* key = nullptr;
  uft::Value* entry = nullptr;
  for (;;) {
    const uint32_t position = uft::Dict::next(uft::Dict::payload(state->values), state->index, &key, &entry);
    if (position == 0) {
      m_layer.endEnumeration(state);
      return 0;
    }
    state->index = position;
    const mdom::AttrConfig* config = mdom::AttrConfig::fromValue(*key);
    if (config != nullptr ? (config->flags & mask) == 0 : (mask & kPlainAttribute) == 0) continue;
    *name = key;
    *value = entry;
    if (xpath::CurlyBracketExpression::fromValue(*entry) != nullptr ||
        (config != nullptr && (config->flags & kLinkBits) != 0)) {
      // Evaluating may read other elements, and other enumerations take the
      // same scratch values: the entry is copied out first.
      m_layer.m_scratchName = *key;
      m_layer.m_scratchValue = *entry;
      finish(&m_layer.m_scratchValue, m_layer.m_scratchName, m_inner);
      *name = &m_layer.m_scratchName;
      *value = &m_layer.m_scratchValue;
    }
    return reinterpret_cast<intptr_t>(state);
  }
}

void ExpanderTraversal::getAttribute(uft::Value* out, const mdom::Node& node,
                                     const uft::Value& name) {
  StyledAttributes(*this, node).get(out, &name, 1);
}

void ExpanderTraversal::getAttributes(uft::Value* out, const mdom::Node& node, const uft::Value* names, size_t count) {
  StyledAttributes(*this, node).get(out, names, count);
}

intptr_t ExpanderTraversal::nextAttribute(const mdom::Node& node, int selector, intptr_t position,
                                          const uft::Value** name, const uft::Value** value) {
  StyledAttributes attributes(*this, node);
  if (position == 0) return attributes.first(selector, name, value);
  return attributes.next(reinterpret_cast<ExpanderDOM::AttributeState*>(position), selector, name,
                         value);
}

void ExpanderTraversal::endAttributes(const mdom::Node&, int, intptr_t position) {
  auto* state = reinterpret_cast<ExpanderDOM::AttributeState*>(position);
  if (state != nullptr) m_layer->endEnumeration(state);
}

}  // namespace xda
