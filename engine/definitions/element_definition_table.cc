#include "definitions/element_definition_table.h"

#include <array>
#include <iterator>
#include <memory>
#include <vector>

#include "definitions/layout_root_transformer.h"
#include "definitions/special_element_handlers.h"
#include "expansion/expansion_services.h"
#include "dom/attr_config.h"
#include "expansion/content_transformer.h"
#include "expansion/derived_value_rules.h"
#include "expansion/element_handler.h"
#include "expansion/event_listener_record.h"
#include "expansion/forwarders.h"
#include "expansion/switch_transformers.h"
#include "expansion/template_dom.h"
#include "expansion/template_transformer.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/value_parsers.h"
#include "style/css_value_parsers.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_forwarder.h"
#include "vocabulary/dict_helpers.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/processor_extension.h"
#include "vocabulary/vocabulary_namespaces.h"

namespace xda {
namespace {

// How a shared object computes its value.
enum class SharedKind : uint8_t {
  kValue,    // a configuration's value, or a default
  kSame,     // the key configuration's value
  kHandler,  // a named value of the element's handler
  kLength,   // a length resolved against the width or height
  kDerived,  // a derived-value rule
};

// The parser of a kValue object's default text.
enum class DefaultParser : uint8_t { kNone, kAtom, kPaint };

struct SharedSpec {
  SharedKind kind;
  int16_t ordinal;  // kValue, kLength: the configuration read
  DefaultParser parser;
  const char* text;  // the default, the handler's value name or the axis
  DerivedRule rule;  // kDerived
};

enum class ValueKind : uint8_t { kKeyword, kParsed, kString, kInteger, kShared };

enum class ListenerSet : uint8_t { kNone, kClick, kUserInterface, kAction, kUpdate };

// The transformer of the rules whose flags ask for one.
enum class TransformerKind : uint8_t { kNone, kContent, kXblContent, kSwitch, kUse, kLayoutRoot };

#define ELEMENT_DEFINITION_NAMES
#include "definitions/element_definitions.inc"
#undef ELEMENT_DEFINITION_NAMES

// A value of a built-in style or a rule Dict under its key: a configuration
// ordinal, or below 0 the environment configuration -1 - key.
struct ValueSpec {
  int16_t key;
  ValueKind kind;
  int32_t number;    // kInteger
  const char* text;  // kKeyword, kParsed, kString
  SharedObject shared;
};

// The entries of one Dict of the rules whose bit (rule 1 is bit 0) is in
// ruleMask: kPairSpecs[firstPair, endPair).
struct RuleMapSpec {
  uint16_t ruleMask;
  bool environment;
  uint16_t firstPair;
  uint16_t endPair;
};

// One node of a template: its type (9 for the root, else a name id), its
// parent, first child and children (indexes into kTemplateNodeSpecs, -1 for
// none), its fallback and change flags, and its attributes
// kPairSpecs[firstPair, endPair).
struct TemplateNodeSpec {
  uint32_t type;
  int16_t parent;
  int16_t firstChild;
  int16_t childCount;
  uint32_t fallback;
  uint32_t changeFlags;
  uint16_t firstPair, endPair;
};

// A placeholder of a template: the context number and the node.
struct TemplateEntrySpec {
  int32_t context;
  int16_t node;
};

// A template: kTemplateNodeSpecs[firstNode, endNode), the root first, and
// its placeholders kTemplateEntrySpecs[firstEntry, endEntry).
struct TemplateSpec {
  uint16_t firstNode, endNode;
  uint16_t firstEntry, endEntry;
};

// The template of the rules whose bit is in ruleMask.
struct RuleTemplateSpec {
  uint16_t ruleMask;
  uint16_t templateIndex;
};

// One record's definition: ranges of the tables below.
struct RecordSpec {
  uint16_t index;
  uint16_t firstAttribute, endAttribute;  // kAttributeOrdinals
  uint16_t firstStyle, endStyle;          // kStyleSpecs
  uint16_t firstMap, endMap;              // kRuleMapSpecs
  uint16_t firstTemplate, endTemplate;    // kRuleTemplateSpecs
  ListenerSet listeners;
  TransformerKind transformer;
};

#define ELEMENT_DEFINITION_TABLES
#include "definitions/element_definitions.inc"
#undef ELEMENT_DEFINITION_TABLES

static_assert(std::size(kSharedSpecs) == static_cast<size_t>(SharedObject::kCount),
              "one construction per shared object");

const uft::Value& keyConfig(int16_t key) {
  if (key < 0) return environmentConfig(static_cast<EnvironmentKey>(-1 - key));
  return attributeConfig(key);
}

std::unique_ptr<AttributeForwarder> makeForwarder(const SharedSpec& spec) {
  const uft::Value& input = attributeConfig(spec.ordinal);
  switch (spec.kind) {
    case SharedKind::kValue:
      if (spec.parser == DefaultParser::kNone) {
        return std::make_unique<AttributeDefaultForwarder>(input);
      }
      return std::make_unique<AttributeDefaultForwarder>(
          input, uft::String::fromCString(spec.text),
          spec.parser == DefaultParser::kAtom ? uft::atomParser : css::paintParser());
    case SharedKind::kSame:
      return std::make_unique<IdentityForwarder>();
    case SharedKind::kHandler:
      return std::make_unique<HandlerForwarder>(uft::String::atomFromCString(spec.text),
                                                std::vector<uft::Value>());
    case SharedKind::kLength:
      return std::make_unique<LengthForwarder>(input, uft::String::atomFromCString(spec.text));
    case SharedKind::kDerived:
      break;
  }
  return nullptr;
}

// The shared objects, made once, after the attribute configurations, and
// destroyed at exit after the Values that refer to them.
class SharedObjects {
 public:
  SharedObjects() {
    for (size_t i = 0; i < std::size(kSharedSpecs); ++i) {
      const SharedSpec& spec = kSharedSpecs[i];
      if (spec.kind == SharedKind::kDerived) {
        m_values[i] = derivedValueRule(spec.rule);
        continue;
      }
      m_objects[i] = makeForwarder(spec);
      m_values[i] = AttributeForwarderRef::wrap(m_objects[i].get(), false);
    }
  }
  // The AttributeForwarderRef Value of an object; no reference added.
  [[nodiscard]] const uft::Value& value(SharedObject object) const {
    return m_values[static_cast<size_t>(object)];
  }

 private:
  std::array<std::unique_ptr<AttributeForwarder>, std::size(kSharedSpecs)> m_objects;
  std::array<uft::Value, std::size(kSharedSpecs)> m_values;
};

const SharedObjects& sharedObjects() {
  static const SharedObjects objects;
  return objects;
}

// The value of a style or rule entry. Parsed texts go through the key
// configuration's own parser, with no context.
uft::Value makeValue(const ValueSpec& spec) {
  switch (spec.kind) {
    case ValueKind::kKeyword:
      return uft::String::atomFromCString(spec.text);
    case ValueKind::kString:
      return uft::String::fromCString(spec.text);
    case ValueKind::kInteger:
      return uft::Value::fromInt(spec.number);
    case ValueKind::kShared:
      return sharedObjects().value(spec.shared);
    case ValueKind::kParsed:
      break;
  }
  const mdom::AttrConfig* config = mdom::AttrConfig::fromValue(keyConfig(spec.key));
  if (config == nullptr || config->parser == nullptr) return uft::Value();
  return config->parser->parse(nullptr, uft::String::fromCString(spec.text));
}

// A Dict of the entries specs[first, end), or null when there are none.
uft::Value dictOfValues(const ValueSpec* specs, uint16_t first, uint16_t end) {
  if (first == end) return uft::Value();
  std::vector<uft::Value> pairs;
  pairs.reserve(2u * (end - first));
  for (uint16_t i = first; i < end; ++i) {
    pairs.push_back(keyConfig(specs[i].key));
    pairs.push_back(makeValue(specs[i]));
  }
  return dictFromPairs(pairs.data(), end - first);
}

uft::Value attributeDict(const RecordSpec& spec) {
  if (spec.firstAttribute == spec.endAttribute) return newDict(0);
  std::vector<uft::Value> pairs;
  for (uint16_t i = spec.firstAttribute; i < spec.endAttribute; ++i) {
    const uft::Value& config = attributeConfig(kAttributeOrdinals[i]);
    pairs.push_back(attributeNameOf(config));
    pairs.push_back(config);
  }
  return dictFromPairs(pairs.data(), spec.endAttribute - spec.firstAttribute);
}

// The Dict of rule number ruleIndex (from 0) that the maps of spec give it,
// or null when none does.
uft::Value ruleDict(const RecordSpec& spec, int32_t ruleIndex, bool environment) {
  for (uint16_t m = spec.firstMap; m < spec.endMap; ++m) {
    const RuleMapSpec& map = kRuleMapSpecs[m];
    if (map.environment == environment && (map.ruleMask >> ruleIndex & 1) != 0) {
      return dictOfValues(kPairSpecs, map.firstPair, map.endPair);
    }
  }
  return uft::Value();
}

// The templates' nodes and placeholders, built once, after the shared
// objects, and kept for the life of the process: the rules' transformers
// point into them.
class Templates {
 public:
  Templates() : m_nodes(std::size(kTemplateNodeSpecs)), m_entries(std::size(kTemplateEntrySpecs)) {
    for (size_t i = 0; i < m_nodes.size(); ++i) {
      const TemplateNodeSpec& spec = kTemplateNodeSpecs[i];
      TemplateNode& node = m_nodes[i];
      node.type = spec.type;
      node.parent = spec.parent >= 0 ? &m_nodes[static_cast<size_t>(spec.parent)] : nullptr;
      node.children =
          spec.firstChild >= 0 ? &m_nodes[static_cast<size_t>(spec.firstChild)] : nullptr;
      node.childCount = spec.childCount;
      node.flags = spec.fallback;
      node.changeFlags = spec.changeFlags;
      uft::Value attributes = dictOfValues(kPairSpecs, spec.firstPair, spec.endPair);
      node.attributes = attributes.isNull() ? uft::Dict::empty() : attributes;
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
      const TemplateEntrySpec& spec = kTemplateEntrySpecs[i];
      m_entries[i] = {static_cast<uintptr_t>(spec.context),
                      &m_nodes[static_cast<size_t>(spec.node)]};
    }
  }

  // Builds the transformer of template index in area.
  void construct(uint16_t index, TransformerArea& area) {
    const TemplateSpec& spec = kTemplateSpecs[index];
    int32_t count = spec.endEntry - spec.firstEntry;
    area.construct<TemplateTransformer>(&m_nodes[spec.firstNode],
                                        count > 0 ? &m_entries[spec.firstEntry] : nullptr, count);
  }

 private:
  std::vector<TemplateNode> m_nodes;
  std::vector<TemplateEntry> m_entries;
};

Templates& templates() {
  static Templates made;
  return made;
}

// The template of rule number ruleIndex (from 0), or -1.
int32_t ruleTemplate(const RecordSpec& spec, int32_t ruleIndex) {
  for (uint16_t t = spec.firstTemplate; t < spec.endTemplate; ++t) {
    const RuleTemplateSpec& entry = kRuleTemplateSpecs[t];
    if ((entry.ruleMask >> ruleIndex & 1) != 0) return entry.templateIndex;
  }
  return -1;
}

struct EventType {
  VocabularyNamespace space;
  const char* name;
  bool update;  // the handler's update operation, else its event operation
};

constexpr EventType kClickEvents[] = {{VocabularyNamespace::kEv, "click", false},
                                      {VocabularyNamespace::kEv, "mousedown", false},
                                      {VocabularyNamespace::kEv, "mouseup", false},
                                      {VocabularyNamespace::kEv, "DOMActivate", false}};
constexpr EventType kUserInterfaceEvents[] = {
    {VocabularyNamespace::kDpdf, "update", true},
    {VocabularyNamespace::kEv, "mousemove", false},
    {VocabularyNamespace::kEv, "mousedown", false},
    {VocabularyNamespace::kEv, "mouseover", false},
    {VocabularyNamespace::kEv, "mouseout", false},
    {VocabularyNamespace::kEv, "mouseup", false},
    {VocabularyNamespace::kEv, "keyup", false},
    {VocabularyNamespace::kEv, "keydown", false},
    {VocabularyNamespace::kEv, "textInput", false},
    {VocabularyNamespace::kEv, "DOMFocusIn", false},
    {VocabularyNamespace::kEv, "DOMFocusOut", false},
    {VocabularyNamespace::kEv, "DOMActivate", false}};
constexpr EventType kActionEvents[] = {{VocabularyNamespace::kEv, "action", false}};
constexpr EventType kUpdateEvents[] = {{VocabularyNamespace::kDpdf, "update", true}};

template <size_t kCount>
uft::Value listenerDict(const EventType (&types)[kCount]) {
  uft::Value dict = newDict(kCount);
  for (const EventType& type : types) {
    const uft::Value& listener = type.update
                                     ? handlerUpdateListener()
                                     : ElementHandlerExtEventListener::handleEventListener();
    events::addListenerRecord(dict, events::EventListenerRecord(makeName(type.space, type.name),
                                                                listener, 0));
  }
  return dict;
}

uft::Value listenersOf(ListenerSet set) {
  switch (set) {
    case ListenerSet::kClick:
      return makeClickListeners();
    case ListenerSet::kUserInterface:
      return makeUserInterfaceListeners();
    case ListenerSet::kAction:
      return makeActionListeners();
    case ListenerSet::kUpdate:
      return makeUpdateListeners();
    case ListenerSet::kNone:
      break;
  }
  return uft::Value();
}

// The definition of each record index, or null.
const RecordSpec* recordSpec(uint32_t index) {
  static const std::array<const RecordSpec*, kKnownNameCount> byIndex = [] {
    std::array<const RecordSpec*, kKnownNameCount> table{};
    for (const RecordSpec& spec : kRecordSpecs) table[spec.index] = &spec;
    return table;
  }();
  return index < kKnownNameCount ? byIndex[index] : nullptr;
}

bool defineRecord(uint32_t index) {
  const RecordSpec* spec = recordSpec(index);
  if (spec == nullptr) return false;
  KnownNameRecord& record = knownNameRecordAt(index);
  record.attributeDefs = attributeDict(*spec);
  if (spec->listeners != ListenerSet::kNone) record.listeners = listenersOf(spec->listeners);
  // Rules left without a Dict get the shared empty one from the driver.
  for (int32_t i = 0; i < record.ruleCount; ++i) {
    ExpansionRule& rule = record.rules[i];
    rule.attributes = ruleDict(*spec, i, false);
    rule.environment = ruleDict(*spec, i, true);
    if ((rule.ruleFlags & kRuleTransformer) == 0 || rule.transformer.object != nullptr) continue;
    int32_t templateIndex = ruleTemplate(*spec, i);
    if (templateIndex >= 0) {
      templates().construct(static_cast<uint16_t>(templateIndex), rule.transformer);
    } else if (spec->transformer == TransformerKind::kContent) {
      rule.transformer.construct<ContentTransformer>();
    } else if (spec->transformer == TransformerKind::kXblContent) {
      rule.transformer.construct<XBLContentTransformer>();
    } else if (spec->transformer == TransformerKind::kSwitch) {
      rule.transformer.construct<SwitchTransformer>();
    } else if (spec->transformer == TransformerKind::kUse) {
      rule.transformer.construct<UseTransformer>();
    } else if (spec->transformer == TransformerKind::kLayoutRoot) {
      rule.transformer.construct<LayoutRootTransformer>();
    }
  }
  uft::Value style = dictOfValues(kStyleSpecs, spec->firstStyle, spec->endStyle);
  record.defaultStyle = style.isNull() ? uft::Dict::empty() : style;
  return true;
}

}  // namespace

void addElementDefinitions(ExpansionServices& services) {
  services.definitions = defineRecord;
  addSpecialElementHandlers(services.handlers);
}

uft::Value makeClickListeners() { return listenerDict(kClickEvents); }
uft::Value makeUserInterfaceListeners() { return listenerDict(kUserInterfaceEvents); }
uft::Value makeActionListeners() { return listenerDict(kActionEvents); }
uft::Value makeUpdateListeners() { return listenerDict(kUpdateEvents); }

const uft::Value& handlerUpdateListener() {
  static const uft::Value listener =
      ElementHandlerExtEventListener::make([](ProcessorExtension& handler, ProcessorHolder& holder,
                                              const mdom::Node& node, uint32_t nameId,
                                              const uft::Value&) {
        handler.update(holder, node, nameId);
      });
  return listener;
}

}  // namespace xda
