#include "stylesheets/style_sheet_service.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dom/dom.h"
#include "dom/link_value.h"
#include "dom/traversal.h"
#include "expansion/binding_scope.h"
#include "expansion/document_processor.h"
#include "expansion/expansion_services.h"
#include "expansion/processor_attachment.h"
#include "expansion/resource_requests.h"
#include "foundation/buffer.h"
#include "foundation/dict.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/url.h"
#include "foundation/vector.h"
#include "platform/data_string.h"
#include "platform/data_url_stream.h"
#include "style/css_selector.h"
#include "style/css_values.h"
#include "style/style_sheet.h"
#include "stylesheets/parsed_sheet_cache.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/shorthand_expansion.h"
#include "vocabulary/vocabulary_namespaces.h"
#include "vocabulary/vocabulary_style_sheets.h"

namespace xda {
namespace {

// Important declarations outrank every normal one, whatever the selector.
constexpr int32_t kImportantPriority = 1 << 24;

NameId typeOf(const mdom::Node& node) {
  return static_cast<NameId>(node.traversal()->nodeType(node));
}

std::string textOf(const uft::Value& value) {
  if (value.isNull()) return std::string();
  uft::Value text = value.isString() ? value : value.toString();
  return text.isString() ? std::string(uft::String::data(text), uft::String::length(text))
                         : std::string();
}

uft::Value attributeOf(const mdom::Node& node, int32_t ordinal) {
  uft::Value value;
  node.traversal()->getAttribute(&value, node, attributeConfig(ordinal));
  return value;
}

// The value of a pseudo-attribute of an xml-stylesheet instruction's data.
std::string pseudoAttribute(const std::string& data, const char* name) {
  size_t at = 0;
  const size_t length = std::strlen(name);
  while ((at = data.find(name, at)) != std::string::npos) {
    size_t p = at + length;
    bool starts = at == 0 || data[at - 1] == ' ' || data[at - 1] == '\t' || data[at - 1] == '\n';
    while (p < data.size() && data[p] == ' ') ++p;
    if (starts && p < data.size() && data[p] == '=') {
      ++p;
      while (p < data.size() && data[p] == ' ') ++p;
      if (p < data.size() && (data[p] == '"' || data[p] == '\'')) {
        size_t end = data.find(data[p], p + 1);
        if (end != std::string::npos) return data.substr(p + 1, end - p - 1);
      }
    }
    at += length;
  }
  return std::string();
}

// href resolved against base (href as it is when base is no URL); null
// when href is.
uft::Value resolvedAgainst(const uft::Value& base, const uft::Value& href) {
  if (href.isNull()) return uft::Value();
  uft::Value url = uft::URL::fromValue(href) != nullptr
                       ? href
                       : uft::URL::parse(href.isString() ? href : href.toString());
  return uft::URL::fromValue(base) != nullptr ? uft::URL::resolve(base, url) : url;
}

uft::Value baseOf(const mdom::Node& node) {
  uft::Value base;
  node.traversal()->baseURL(&base, node);
  return base;
}

// The sheet's URL, resolved against the node's base; null when none.
uft::Value resolvedURL(const mdom::Node& node, const uft::Value& href) {
  return resolvedAgainst(baseOf(node), href);
}

// What a node brings: a URL to load, or (url null) the sheet it holds.
struct SheetSource {
  bool isSheet = false;
  uft::Value url;
  uft::Value media;  // the condition of the media the sheet is for, or null
};

SheetSource sourceOf(const mdom::Node& node, NameId id) {
  SheetSource source;
  if (id == static_cast<NameId>(mdom::kProcessingInstructionNode)) {
    uft::Value data;
    node.traversal()->textValue(&data, node, 0, -1);
    std::string text = textOf(data);
    std::string href = pseudoAttribute(text, "href");
    if (href.empty()) return source;
    std::string type = pseudoAttribute(text, "type");
    if (!type.empty() && type != "text/css") return source;
    source.isSheet = true;
    source.url = resolvedURL(node, uft::String::fromCString(href.c_str()));
    return source;
  }
  if (id == nameIdOf(kXhtmlLink)) {
    std::string rel = textOf(attributeOf(node, kRelOrdinal));
    if (rel.find("stylesheet") == std::string::npos || rel.find("alternate") != std::string::npos) {
      return source;
    }
    source.isSheet = true;
    source.url = resolvedURL(node, attributeOf(node, kHrefOrdinal));
    source.media = attributeOf(node, kMediaOrdinal);
    return source;
  }
  source.isSheet = true;
  source.media = attributeOf(node, kMediaOrdinal);
  if (id == nameIdOf(kSvgStyle)) source.url = resolvedURL(node, attributeOf(node, kUseHrefOrdinal));
  return source;
}

bool isUserStyleSheet(const uft::Value& url) {
  return textOf(uft::URL::toString(url)) == StyleSheetService::kUserStyleSheet;
}

// The keys of the node properties of an @import placeholder: the URL it
// waits for and the condition of the media it imports for.
const uft::Value& importKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

const uft::Value& importConditionKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

// The key of the number of imports the sheets of an element asked for,
// kept on the element until its sheets are attached again.
const uft::Value& importCountKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

void reportWarning(Processor* processor, const std::string& warning) {
  if (processor != nullptr && processor->owner() != nullptr) processor->owner()->reportWarning(warning);
}

mdom::Node newNode(const mdom::Node& near, int type, const uft::Value& name) {
  mdom::Node made(0, near.traversal());
  // createNode answers false for the nodes it makes; the handle tells.
  (void)near.traversal()->createNode(made, type, &name);
  return made;
}

// The nodes the rules of one parsed sheet become, worked out once for
// every element that attaches that sheet against the same base: the
// chapters of a book attach the same few sheets. Read only: each element
// builds its own nodes from it, which its document may then change.
struct SheetPlan {
  using Attributes = std::vector<std::pair<uft::Value, uft::Value>>;
  // A source of a font face: the element and its one attribute (config
  // null when it has none).
  struct FaceSource {
    uft::Value name;
    uft::Value config;
    uft::Value value;
  };
  struct Step {
    enum class Kind { kRule, kFontFace, kImport, kWarning };
    explicit Step(Kind of) : kind(of) {}

    Kind kind;
    // kRule: its declarations; kFontFace: its descriptors.
    Attributes attributes;
    // The condition of the media rules around it, null for the condition
    // the sheet is attached under: kRule kept compiled, kImport as given.
    uft::Value condition;
    uft::Value selector;               // kRule
    std::vector<FaceSource> sources;   // kFontFace
    const css::ImportRule* import = nullptr;  // kImport, under `condition`
    std::string warning;               // kWarning
  };
  std::vector<Step> steps;
};

// A condition as a rule element keeps it: compiled, with the media list's
// expression as the sheet gave it.
uft::Value keptCondition(const uft::Value& condition) {
  if (condition.isNull() || mdom::GenericAttributeValue::fromValue(condition) != nullptr) return condition;
  return mdom::GenericAttributeValue::make(condition, condition.toString());
}

// Works the plan of a sheet's rules out; `base`: the URL the sheet's own
// URLs resolve against (null: none).
class SheetPlanner {
 public:
  SheetPlanner(const ShorthandService* shorthands, uft::Value base)
      : m_shorthands(shorthands), m_base(std::move(base)) {}

  SheetPlan plan(const uft::Value& rules) {
    addRules(rules, uft::Value());
    return std::move(m_plan);
  }

 private:
  // `condition`: of the media rules around them; null when none.
  void addRules(const uft::Value& rules, const uft::Value& condition) {
    if (!uft::Vector::isVector(rules)) return;
    for (uint32_t i = 0; i < uft::Vector::length(rules); ++i) {
      const uft::Value& rule = *uft::Vector::at(rules, i);
      if (const css::StyleRule* style = css::StyleRule::fromValue(rule)) {
        addStyleRule(*style, condition);
      } else if (const css::MediaRule* media = css::MediaRule::fromValue(rule)) {
        addRules(media->rules, media->condition.isNull() ? condition : media->condition);
      } else if (const css::ImportRule* import = css::ImportRule::fromValue(rule)) {
        SheetPlan::Step step(SheetPlan::Step::Kind::kImport);
        step.import = import;
        step.condition = condition;
        m_plan.steps.push_back(std::move(step));
      } else if (const css::FontFaceRule* face = css::FontFaceRule::fromValue(rule)) {
        addFontFace(*face);
      }
    }
  }

  void addStyleRule(const css::StyleRule& rule, const uft::Value& condition) {
    if (!uft::Vector::isVector(rule.selectors)) return;
    std::vector<uft::Value> warnings;
    const uft::Value normal = expandShorthands(m_shorthands, rule.declarations, &warnings);
    const uft::Value important = expandShorthands(m_shorthands, rule.important, &warnings);
    for (const uft::Value& warning : warnings) {
      SheetPlan::Step step(SheetPlan::Step::Kind::kWarning);
      step.warning = textOf(warning);
      m_plan.steps.push_back(std::move(step));
    }
    for (uint32_t i = 0; i < uft::Vector::length(rule.selectors); ++i) {
      const uft::Value& selector = *uft::Vector::at(rule.selectors, i);
      addRuleElement(selector, normal, condition);
      const css::Selector* compiled = css::Selector::fromValue(selector);
      if (!important.isNull() && compiled != nullptr) {
        uft::Value raised = uft::makeStruct<css::Selector>(
            css::Selector::descriptor(),
            css::Selector{compiled->path, compiled->text, compiled->priority | kImportantPriority});
        addRuleElement(raised, important, condition);
      }
    }
  }

  void addRuleElement(const uft::Value& selector, const uft::Value& declarations, const uft::Value& condition) {
    if (!uft::Dict::isDict(declarations) || uft::Dict::length(declarations) == 0) return;
    SheetPlan::Step step(SheetPlan::Step::Kind::kRule);
    step.attributes = attributesOf(declarations, false);
    step.condition = keptCondition(condition);
    step.selector = selector;
    m_plan.steps.push_back(std::move(step));
  }

  // A font-face rule becomes the svg:font-face element that the text code
  // collects faces from: the descriptors as its attributes, the sources as
  // font-face-uri (resolved against the sheet's base) and font-face-name
  // children of one font-face-src.
  void addFontFace(const css::FontFaceRule& rule) {
    static const uft::Value uriName = makeName(VocabularyNamespace::kSvg, "font-face-uri");
    static const uft::Value localName = makeName(VocabularyNamespace::kSvg, "font-face-name");
    SheetPlan::Step step(SheetPlan::Step::Kind::kFontFace);
    step.attributes = attributesOf(rule.descriptors, true);
    for (uint32_t i = 0; uft::Vector::isVector(rule.sources) && i < uft::Vector::length(rule.sources); ++i) {
      const uft::Value& source = *uft::Vector::at(rule.sources, i);
      if (const css::URLValue* url = css::URLValue::fromValue(source)) {
        uft::Value resolved = resolvedAgainst(m_base, url->url);
        step.sources.push_back({uriName, resolved.isNull() ? uft::Value() : attributeConfig(kFontFaceUriHrefOrdinal),
                                resolved});
      } else if (const css::QuotedString* local = css::QuotedString::fromValue(source)) {
        step.sources.push_back({localName, attributeConfig(kNameOrdinal), local->text});
      }
    }
    m_plan.steps.push_back(std::move(step));
  }

  // The entries of a Dict in its order, the values as strings when asked.
  static SheetPlan::Attributes attributesOf(const uft::Value& dict, bool asStrings) {
    SheetPlan::Attributes attributes;
    if (!uft::Dict::isDict(dict)) return attributes;
    const uft::Value* key = nullptr;
    uft::Value* value = nullptr;
    const uft::DictPayload* entries = uft::Dict::payload(dict);
    for (uint32_t i = uft::Dict::next(entries, 0, &key, &value); i != 0; i = uft::Dict::next(entries, i, &key, &value)) {
      attributes.emplace_back(*key, asStrings && !value->isString() ? value->toString() : *value);
    }
    return attributes;
  }

  const ShorthandService* m_shorthands;
  uft::Value m_base;
  SheetPlan m_plan;
};

// The plans of the sheets attached last, by parsed sheet (the cache's
// value, the same for the same text), shorthand service and base. One set
// serves the process, as the parsed sheets do.
class SheetPlans {
 public:
  static constexpr size_t kKept = 16;

  static SheetPlans& instance() {
    static SheetPlans plans;
    return plans;
  }

  std::shared_ptr<const SheetPlan> planOf(const uft::Value& sheet, const ShorthandService* shorthands,
                                          const uft::Value& base) {
    const std::string baseText = textOf(uft::URL::fromValue(base) != nullptr ? uft::URL::toString(base) : base);
    for (auto kept = m_plans.begin(); kept != m_plans.end(); ++kept) {
      if (kept->sheet.word() != sheet.word() || kept->shorthands != shorthands || kept->base != baseText) continue;
      m_plans.splice(m_plans.begin(), m_plans, kept);
      return kept->plan;
    }
    const css::StyleSheet* parsed = css::StyleSheet::fromValue(sheet);
    auto plan = std::make_shared<const SheetPlan>(SheetPlanner(shorthands, base).plan(parsed->rules));
    m_plans.push_front({sheet, shorthands, baseText, plan});
    if (m_plans.size() > kKept) m_plans.pop_back();
    return plan;
  }

 private:
  struct Kept {
    uft::Value sheet;  // held: its address names it
    const ShorthandService* shorthands;
    std::string base;
    std::shared_ptr<const SheetPlan> plan;
  };
  std::list<Kept> m_plans;  // most recently used first
};

// Builds the nodes of a sheet's plan into a detached container.
class SheetBuilder {
 public:
  // An @import waiting for its sheet.
  struct Import {
    mdom::Node placeholder;
    uft::Value url;
    uft::Value condition;
  };

  // `chain`: the URLs of the sheet built and of the sheets importing it.
  SheetBuilder(const mdom::Node& near, int depth, Processor* processor, std::vector<std::string> chain)
      : m_depth(depth), m_processor(processor), m_chain(std::move(chain)) {
    m_container = newNode(near, mdom::kTransparentNode, uft::String::atomFromCString(""));
  }

  [[nodiscard]] const mdom::Node& container() const { return m_container; }
  [[nodiscard]] const std::vector<Import>& imports() const { return m_imports; }

  // Gives the rules their selectors once the container is in the
  // document: the DOM then links each selector to its elements once.
  void setSelectors() {
    for (const auto& [rule, selector] : m_selectors) {
      rule.traversal()->setAttribute(rule, attributeConfig(kSelectorOrdinal), selector);
    }
  }

  // Builds the nodes of the sheet, attached under `condition` (null: for
  // every medium) by owner.
  void build(const uft::Value& sheet, const uft::Value& condition, const mdom::Node& owner) {
    if (m_container.handle() == 0) return;
    const ShorthandService* shorthands = m_processor != nullptr ? m_processor->services().shorthands : nullptr;
    const std::shared_ptr<const SheetPlan> plan = SheetPlans::instance().planOf(sheet, shorthands, base(owner));
    const uft::Value kept = keptCondition(condition);
    for (const SheetPlan::Step& step : plan->steps) {
      switch (step.kind) {
        case SheetPlan::Step::Kind::kRule:
          addRuleElement(step, step.condition.isNull() ? kept : step.condition);
          break;
        case SheetPlan::Step::Kind::kFontFace:
          addFontFace(step);
          break;
        case SheetPlan::Step::Kind::kImport:
          addImport(*step.import, step.condition.isNull() ? condition : step.condition, owner);
          break;
        case SheetPlan::Step::Kind::kWarning:
          reportWarning(m_processor, step.warning);
          break;
      }
    }
  }

 private:
  void addRuleElement(const SheetPlan::Step& step, const uft::Value& condition) {
    static const uft::Value name = makeName(VocabularyNamespace::kKvq, "styling-rule");
    mdom::Node rule = newNode(m_container, mdom::kElementNode, name);
    if (rule.handle() == 0) return;
    mdom::Traversal* traversal = rule.traversal();
    for (const auto& [key, value] : step.attributes) traversal->setAttribute(rule, key, value);
    if (!condition.isNull()) traversal->setAttribute(rule, attributeConfig(kConditionOrdinal), condition);
    traversal->insertChild(m_container, rule, nullptr);
    m_selectors.push_back({rule, step.selector});
  }

  void addFontFace(const SheetPlan::Step& step) {
    static const uft::Value faceName = makeName(VocabularyNamespace::kSvg, "font-face");
    static const uft::Value sourceName = makeName(VocabularyNamespace::kSvg, "font-face-src");
    mdom::Node face = newNode(m_container, mdom::kElementNode, faceName);
    mdom::Node sources = newNode(m_container, mdom::kElementNode, sourceName);
    if (face.handle() == 0 || sources.handle() == 0) return;
    mdom::Traversal* traversal = face.traversal();
    for (const auto& [key, value] : step.attributes) traversal->setAttribute(face, key, value);
    for (const SheetPlan::FaceSource& source : step.sources) {
      mdom::Node item = newNode(m_container, mdom::kElementNode, source.name);
      if (item.handle() == 0) continue;
      if (!source.config.isNull()) traversal->setAttribute(item, source.config, source.value);
      traversal->insertChild(sources, item, nullptr);
    }
    traversal->insertChild(face, sources, nullptr);
    traversal->insertChild(m_container, face, nullptr);
  }

  // An imported sheet loads like a linked one into a placeholder that keeps
  // its place ahead of the importing sheet's later rules.
  void addImport(const css::ImportRule& import, const uft::Value& condition,
                 const mdom::Node& owner) {
    if (m_depth >= StyleSheetService::kMaxImportDepth) return;
    uft::Value url = resolvedAgainst(base(owner), import.url);
    if (url.isNull()) return;
    const std::string text = textOf(uft::URL::toString(url));
    if (std::find(m_chain.begin(), m_chain.end(), text) != m_chain.end()) {
      reportWarning(m_processor, "W_PXF_IMPORT_LOOP " + text);
      return;
    }
    uft::Value count;
    owner.traversal()->getNodeProperty(&count, owner, importCountKey());
    const int32_t imports = count.isInt() ? count.asInt() : 0;
    if (imports >= StyleSheetService::kMaxImportCount) {
      if (imports == StyleSheetService::kMaxImportCount) {
        reportWarning(m_processor, "W_PXF_IMPORT_LIMIT " + text + " kMaxImportCount");
      }
      owner.traversal()->setNodeProperty(owner, importCountKey(), uft::Value::fromInt(imports + 1));
      return;
    }
    owner.traversal()->setNodeProperty(owner, importCountKey(), uft::Value::fromInt(imports + 1));
    mdom::Node placeholder =
        newNode(m_container, mdom::kTransparentNode, uft::String::atomFromCString(""));
    if (placeholder.handle() == 0) return;
    uft::Value media = import.media.isNull() ? condition : import.media;
    placeholder.traversal()->setNodeProperty(placeholder, importKey(), uft::URL::toString(url));
    placeholder.traversal()->setNodeProperty(placeholder, importConditionKey(), media);
    placeholder.traversal()->insertChild(m_container, placeholder, nullptr);
    m_imports.push_back({placeholder, url, media});
  }

  // The URL the sheet's URLs resolve against: the sheet's own URL (a linked
  // or imported sheet in another folder than its document), or the owner's
  // base for a sheet inside the document or in a data: URL.
  [[nodiscard]] uft::Value base(const mdom::Node& owner) const {
    if (m_chain.empty() || m_chain.front().compare(0, 5, "data:") == 0) return baseOf(owner);
    return uft::URL::parse(uft::String::fromBytes(m_chain.front().data(), m_chain.front().size()));
  }

  mdom::Node m_container;
  std::vector<Import> m_imports;
  std::vector<std::pair<mdom::Node, uft::Value>> m_selectors;
  int m_depth;
  Processor* m_processor;
  std::vector<std::string> m_chain;
};

void loadSheet(Processor* processor, const mdom::Node& owner, const mdom::Node& target,
               const uft::Value& url, const uft::Value& condition, int depth,
               const std::vector<std::string>& chain);

// Parses the bytes and attaches their rules as the last child of target
// (the element, or an import placeholder under it), then loads its imports.
// `chain`: the URLs of this sheet and of the sheets importing it.
void attachSheet(Processor* processor, const mdom::Node& owner, const mdom::Node& target,
                 const char* begin, const char* end, const uft::Value& condition, int depth,
                 const std::vector<std::string>& chain) {
  uft::Value sheet = ParsedSheetCache::instance().parse(begin, end, vocabularyPropertyTable());
  const css::StyleSheet* parsed = css::StyleSheet::fromValue(sheet);
  if (parsed == nullptr) return;
  if (processor != nullptr) css::applyPageRules(sheet, processor->sharedDocumentCache());
  SheetBuilder builder(target, depth, processor, chain);
  builder.build(sheet, condition, owner);
  if (builder.container().handle() == 0) return;
  target.traversal()->insertChild(target, builder.container(), nullptr);
  builder.setSelectors();
  for (const SheetBuilder::Import& import : builder.imports()) {
    loadSheet(processor, owner, import.placeholder, import.url, import.condition, depth + 1, chain);
  }
}

// Asks for a linked sheet; a data: URL is read at once. `chain`: the URLs
// of the sheets importing it.
void loadSheet(Processor* processor, const mdom::Node& owner, const mdom::Node& target,
               const uft::Value& url, const uft::Value& condition, int depth,
               const std::vector<std::string>& chain) {
  if (url.isNull()) return;
  std::string text = textOf(uft::URL::toString(url));
  if (text.compare(0, 5, "data:") == 0) {
    dp::String mediaType;
    dp::Data data;
    if (dpio::decodeDataUrl(dp::String(text.c_str()), &mediaType, &data) != nullptr) return;
    size_t length = 0;
    const auto* bytes = reinterpret_cast<const char*>(data.data(&length));
    if (length <= StyleSheetService::kMaxSheetSize) {
      std::vector<std::string> inner = chain;
      inner.push_back(text);
      attachSheet(processor, owner, target, bytes, bytes + length, condition, depth, inner);
    }
    return;
  }
  resource_context::forwardToHost(processor, owner, url);
}

// The import placeholder below node that waits for url, or the empty node.
mdom::Node importPlaceholderFor(const mdom::Node& node, const std::string& url) {
  mdom::Node current;
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElementsModifier;
  for (;;) {
    flags = node.traversal()->step(node, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) return mdom::Node();
    if (current.traversal()->nodeType(current) != mdom::kTransparentNode) continue;
    uft::Value waiting;
    current.traversal()->getNodeProperty(&waiting, current, importKey());
    if (!waiting.isNull() && textOf(waiting) == url && current.traversal()->childCount(current, false) == 0) {
      return current;
    }
  }
}

// Removes the sheets attached to node before, and forgets their imports.
void detachSheets(const mdom::Node& node) {
  node.traversal()->setNodeProperty(node, importCountKey(), uft::Value());
  mdom::Node child = node;
  node.traversal()->moveToChild(child, 0, false);
  while (!child.isNull()) {
    mdom::Node next = child;
    next.traversal()->moveToSibling(next, 1, false);
    if (child.traversal()->nodeType(child) == mdom::kTransparentNode) {
      child.traversal()->removeNode(child);
    }
    child = next;
  }
}

}  // namespace

void StyleSheetService::bind(BindingScope& scope, const mdom::Node& node, uint32_t nameId) {
  SheetSource source = sourceOf(node, static_cast<NameId>(nameId));
  if (!source.isSheet) return;
  bool svgStyle = static_cast<NameId>(nameId) == nameIdOf(kSvgStyle);
  // During the load, an SVG style element loads only the reader's sheet:
  // a document's own linked SVG sheets are not applied.
  if (scope.isLoad() && svgStyle && !source.url.isNull() && !isUserStyleSheet(source.url)) return;
  Processor* processor = scope.processor();
  detachSheets(node);
  if (!source.url.isNull()) {
    loadSheet(processor, node, node, source.url, source.media, 0, {});
    return;
  }
  std::string sheet;
  mdom::Node text = node;
  for (node.traversal()->moveToChild(text, 0, false); !text.isNull();
       text.traversal()->moveToSibling(text, 1, false)) {
    int type = text.traversal()->nodeType(text);
    if (type != mdom::kTextNode && type != mdom::kCDATASectionNode) continue;
    uft::Value part;
    text.traversal()->textValue(&part, text, 0, -1);
    sheet += textOf(part);
  }
  attachSheet(processor, node, node, sheet.data(), sheet.data() + sheet.size(), source.media, 0, {});
}

void StyleSheetService::attributeChanged(HandlerContext& context, const mdom::Node& node,
                                         uint32_t nameId, const uft::Value&, const uft::Value&) {
  if (context.processor == nullptr) return;
  BindingScope scope(context.processor, node, false);
  bind(scope, node, nameId);
  scope.finish();
}

void StyleSheetService::resourceLoaded(const mdom::Node& node, const uft::Value& data,
                                       const uft::Value& url, const uft::Value&) {
  if (!uft::Buffer::isBuffer(data) || uft::Buffer::length(data) > kMaxSheetSize) return;
  Processor* processor = processorOf(node, nullptr);
  const auto* begin = reinterpret_cast<const char*>(uft::Buffer::data(data));
  const char* end = begin + uft::Buffer::length(data);
  std::string text = textOf(uft::URL::fromValue(url) != nullptr ? uft::URL::toString(url) : url);
  mdom::Node placeholder = importPlaceholderFor(node, text);
  SheetSource source = sourceOf(node, typeOf(node));
  // The chain of the sheet: its own URL, the URLs of the placeholders it
  // lies in, and the element's sheet.
  std::vector<std::string> chain{text};
  if (!placeholder.isNull()) {
    int depth = 1;
    for (mdom::Node up = placeholder; !up.isNull() && up != node; up.traversal()->moveToParent(up)) {
      uft::Value waiting;
      up.traversal()->getNodeProperty(&waiting, up, importKey());
      if (waiting.isNull() || up == placeholder) continue;
      chain.push_back(textOf(waiting));
      ++depth;
    }
    if (!source.url.isNull()) chain.push_back(textOf(uft::URL::toString(source.url)));
    uft::Value condition;
    placeholder.traversal()->getNodeProperty(&condition, placeholder, importConditionKey());
    attachSheet(processor, node, placeholder, begin, end, condition, depth, chain);
    return;
  }
  if (!source.isSheet) return;
  detachSheets(node);
  attachSheet(processor, node, node, begin, end, source.media, 0, chain);
}

StyleSheetService* StyleSheetService::instance() {
  static StyleSheetService service;
  return &service;
}

void addStyleSheetService(ExpansionServices& services) {
  services.handlers.setShared(HandlerKind::kStyleSheet, StyleSheetService::instance());
}

}  // namespace xda
