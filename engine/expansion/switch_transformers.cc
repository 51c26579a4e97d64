#include "expansion/switch_transformers.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dom/link_value.h"
#include "dom/node_list.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expression_builders.h"
#include "expansion/document_processor.h"
#include "expansion/path_step.h"
#include "expansion/splicer_dom.h"
#include "foundation/predefined_atoms.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "foundation/vector.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

// SVG 1.1 names its features by URI; the fragment, written in hyphenated
// lower case, is the module of the SVG namespace ("#BasicText" is
// "basic-text").
constexpr char kSvgFeaturePrefix[] = "http://www.w3.org/TR/SVG11/feature#";

// The modules of one namespace, as a Set of atoms made once.
struct ModuleTable {
  uft::AtomIndex space;
  std::initializer_list<const char*> modules;
};

const uft::Value* modulesOf(const uft::Value& space) {
  static const ModuleTable kTables[] = {
      {uft::atoms::kNsXhtml,
       {"structure", "text", "hypertext", "list", "object", "presentation", "edit", "tables",
        "image", "metainformation", "style-sheet", "link"}},
      {uft::atoms::kNsSvg,
       {"structure", "base-structure", "core-attribute", "container-attribute", "image", "style",
        "viewport-attribute", "shape", "text", "basic-text", "paint-attribute",
        "basic-paint-attribute", "opacity-attribute", "graphics-attribute",
        "basic-graphics-attribute", "gradient", "pattern", "clip", "basic-clip", "mask",
        "hyperlinking", "xlink-attribute", "extensibility"}},
      {uft::atoms::kNsVendor_2006_kvq, {"v1"}},
      {uft::atoms::kNsOps, {"switch"}},
  };
  static const std::vector<uft::Value> sets = [] {
    std::vector<uft::Value> made;
    for (const ModuleTable& table : kTables) {
      uft::Value set = uft::Set::fromArray(nullptr, 0, 1);
      for (const char* module : table.modules) {
        uft::Set::lookup(set, uft::String::atomFromCString(module), uft::kLookupFindOrInsert);
      }
      made.push_back(set);
    }
    return made;
  }();
  for (size_t i = 0; i < std::size(kTables); ++i) {
    if (space == uft::predefinedAtom(kTables[i].space)) return &sets[i];
  }
  return nullptr;
}

uft::Value innerAttribute(SplicerTraversal& splice, const mdom::Node& node, int32_t ordinal) {
  uft::Value value;
  splice.target()->getAttribute(&value, node, attributeConfig(ordinal));
  return value;
}

// The attribute of one configuration as text; false when it is missing.
bool attributeText(SplicerTraversal& splice, const mdom::Node& node, int32_t ordinal, std::string* text) {
  uft::Value value = innerAttribute(splice, node, ordinal);
  if (value.isNull()) return false;
  if (!value.isString()) value = value.toString();
  text->assign(uft::String::data(value), uft::String::length(value));
  return true;
}

// The pieces of text between separators, blank ones left out.
std::vector<std::string> piecesOf(const std::string& text, const char* separators) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while ((start = text.find_first_not_of(separators, start)) != std::string::npos) {
    size_t end = text.find_first_of(separators, start);
    pieces.push_back(text.substr(start, end - start));
    start = end;
  }
  return pieces;
}

// The module of the SVG namespace that a feature URI names, or empty.
std::string moduleOfFeature(const std::string& feature) {
  const size_t prefix = sizeof(kSvgFeaturePrefix) - 1;
  if (feature.compare(0, prefix, kSvgFeaturePrefix) != 0) return {};
  std::string module;
  for (size_t i = prefix; i < feature.size(); ++i) {
    const char c = feature[i];
    if (c >= 'A' && c <= 'Z') {
      if (i > prefix) module += '-';
      module += static_cast<char>(c - 'A' + 'a');
    } else if (c >= 'a' && c <= 'z') {
      module += c;
    } else {
      return {};
    }
  }
  return module;
}

// The primary subtag of a language tag in lower case; empty when the tag
// is not made of non-empty subtags of letters and digits.
std::string primaryLanguage(const std::string& tag) {
  std::string primary;
  bool inPrimary = true, subtagEmpty = true;
  for (char c : tag) {
    if (c == '-' || c == '_') {
      if (subtagEmpty) return {};
      inPrimary = false;
      subtagEmpty = true;
      continue;
    }
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9' && !inPrimary)) return {};
    if (inPrimary) primary += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    subtagEmpty = false;
  }
  return subtagEmpty ? std::string() : primary;
}

// Whether a node passes SVG's three test attributes: every feature a
// supported SVG module, every extension a supported namespace, and one of
// the languages the reader's (the publication's) language. A missing
// attribute passes; an empty one fails.
bool passesTests(SplicerTraversal& splice, const mdom::Node& node) {
  std::string text;
  if (attributeText(splice, node, kRequiredFeaturesOrdinal, &text)) {
    const std::vector<std::string> features = piecesOf(text, " \t\r\n");
    if (features.empty()) return false;
    uft::Value modules = uft::Vector::create(0, static_cast<uint32_t>(features.size()));
    for (const std::string& feature : features) {
      const std::string module = moduleOfFeature(feature);
      if (module.empty()) return false;
      uft::Vector::append(modules, uft::String::atomFromCString(module.c_str()));
    }
    if (!isSupported(uft::predefinedAtom(uft::atoms::kNsSvg), modules)) return false;
  }
  if (attributeText(splice, node, kRequiredExtensionsOrdinal, &text)) {
    const std::vector<std::string> extensions = piecesOf(text, " \t\r\n");
    if (extensions.empty()) return false;
    for (const std::string& extension : extensions) {
      if (!isSupported(uft::String::atomFromCString(extension.c_str()), uft::Value())) {
        return false;
      }
    }
  }
  if (attributeText(splice, node, kSystemLanguageOrdinal, &text)) {
    const Processor* processor = splice.layer()->processor();
    const uft::Value language = processor != nullptr ? processor->defaultLanguage() : uft::Value();
    if (language.isNull()) return false;
    const uft::Value reader = language.isString() ? language : language.toString();
    const std::string own = primaryLanguage(std::string(uft::String::data(reader), uft::String::length(reader)));
    if (own.empty()) return false;
    bool matched = false;
    for (const std::string& piece : piecesOf(text, ",")) {
      const std::vector<std::string> tag = piecesOf(piece, " \t\r\n");
      if (tag.size() == 1 && primaryLanguage(tag[0]) == own) matched = true;
    }
    if (!matched) return false;
  }
  return true;
}

// The selected child of the switch (one layer down), or the empty node: of
// an svg:switch its first element child that passes the test attributes, of
// an ops:switch its first supported case or its default.
mdom::Node selectedCase(SplicerTraversal& splice, const mdom::Node& element) {
  mdom::Node child(element.handle(), splice.target());
  const bool svg = static_cast<NameId>(child.traversal()->nodeType(child)) == nameIdOf(kSvgSwitch);
  for (child.traversal()->moveToChild(child, 0, false); !child.isNull();
       child.traversal()->moveToSibling(child, 1, false)) {
    NameId id = static_cast<NameId>(child.traversal()->nodeType(child));
    if (svg) {
      if ((id & 0xff) == 1 && passesTests(splice, child)) return child;
      continue;
    }
    if (id == nameIdOf(kOpsDefault)) return child;
    if (id != nameIdOf(kOpsCase)) continue;
    uft::Value space = innerAttribute(splice, child, kRequiredNamespaceOrdinal);
    if (space.isNull()) continue;
    uft::Value modules = innerAttribute(splice, child, kRequiredModulesOrdinal);
    const mdom::GenericAttributeValue* list = mdom::GenericAttributeValue::fromValue(modules);
    if (isSupported(space.isString() ? space.atomize() : space.toString().atomize(),
                    list != nullptr ? list->value : uft::Value())) {
      return child;
    }
  }
  return mdom::Node();
}

// The element of the document whose id is the fragment of a same-document
// reference ("#id"), or the empty node.
mdom::Node elementOfFragment(const uft::Value& url, const mdom::Node& context) {
  if (uft::URL::fromValue(url) == nullptr || !uft::URL::isEmpty(url)) return mdom::Node();
  uft::Value fragment = uft::URL::fragment(url);
  if (!fragment.isString()) return mdom::Node();
  std::string id(uft::String::data(fragment), uft::String::length(fragment));
  if (id.empty() || id.find('\'') != std::string::npos || id.find('\0') != std::string::npos) {
    return mdom::Node();
  }
  uft::Value expression;
  xpath::parseExpression(&expression, ("id('" + id + "')").c_str());
  xpath::Context evaluation(context, 1, nullptr);
  mdom::Node found;
  if (!context.traversal()->nextValueNode(expression, &evaluation, &found)) return mdom::Node();
  return found;
}

// The element a use element of the layer below designates by its
// "xlink:href": a link's target, or for a same-document reference the
// element of that id; the empty node when there is none.
mdom::Node targetOf(const mdom::Node& inner) {
  uft::Value href;
  inner.traversal()->getAttribute(&href, inner, attributeConfig(kUseHrefOrdinal));
  if (href.isNull()) return mdom::Node();
  if (!mdom::Link::isLink(href)) return elementOfFragment(href, inner);
  mdom::Node target;
  mdom::Link::target(&target, href, inner);
  return target;
}

// What showing a node of the layer below shows besides itself: its
// children, and for a use element the element it designates.
std::vector<mdom::Node> partsOf(const mdom::Node& node) {
  std::vector<mdom::Node> parts;
  mdom::Traversal* traversal = node.traversal();
  mdom::Node child = node;
  for (traversal->moveToChild(child, 0, false); !child.isNull(); traversal->moveToSibling(child, 1, false)) {
    parts.push_back(child);
  }
  if (traversal->nodeType(node) == static_cast<int>(nameIdOf(kSvgUse))) {
    mdom::Node used = targetOf(node);
    if (!used.isNull()) parts.push_back(used);
  }
  return parts;
}

// True when showing `target` (a node of the layer below) brings in at most
// kMaxUseNodes nodes, counting what its use elements show each time they
// show it, and no use shows itself or an element it lies in. The nodes are
// weighed once each, depth first without recursion, so ten levels of ten
// uses cost a hundred nodes, and the walk ends after kMaxUseNodes nodes.
bool fitsUseLimits(const mdom::Node& target) {
  enum class State { kQueued, kOpen, kWeighed };
  struct Entry {
    State state = State::kQueued;
    int64_t weight = 0;
  };
  using Key = std::pair<mdom::Traversal*, uintptr_t>;
  auto keyOf = [](const mdom::Node& node) { return Key{node.traversal(), node.handle()}; };
  struct Frame {
    mdom::Node node;
    std::vector<mdom::Node> parts;
    bool opened = false;
  };
  std::map<Key, Entry> entries{{keyOf(target), Entry{}}};
  std::vector<Frame> stack{{target, {}, false}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    Entry& entry = entries[keyOf(frame.node)];
    if (!frame.opened) {
      if (entry.state != State::kQueued) {  // weighed through another path
        stack.pop_back();
        continue;
      }
      entry.state = State::kOpen;
      frame.opened = true;
      frame.parts = partsOf(frame.node);
      const std::vector<mdom::Node> parts = frame.parts;  // the stack may move
      for (const mdom::Node& part : parts) {
        Entry& found = entries[keyOf(part)];
        if (found.state == State::kOpen) return false;  // shows an element it lies in
        if (found.state == State::kQueued) stack.push_back({part, {}, false});
      }
      if (static_cast<int64_t>(entries.size()) > UseTransformer::kMaxUseNodes) return false;
      continue;
    }
    int64_t weight = 1;
    for (const mdom::Node& part : frame.parts) weight += entries[keyOf(part)].weight;
    if (weight > UseTransformer::kMaxUseNodes) return false;
    entry.weight = weight;
    entry.state = State::kWeighed;
    stack.pop_back();
  }
  return true;
}

// The element the use element shows (one layer down), or the empty node
// when it designates none or showing it passes the use limits (reported
// once to the processor's owner).
mdom::Node usedElement(SplicerTraversal& splice, const mdom::Node& element) {
  mdom::Node inner(element.handle(), splice.target());
  mdom::Node target = targetOf(inner);
  if (target.isNull() || fitsUseLimits(target)) return target;
  Processor* processor = splice.layer()->processor();
  if (processor != nullptr && processor->owner() != nullptr) {
    uft::Value href;
    inner.traversal()->getAttribute(&href, inner, attributeConfig(kUseHrefOrdinal));
    const uft::Value text = href.isString() ? href : href.toString();
    processor->owner()->reportWarning("W_PXF_USE_LIMIT " +
                                      std::string(uft::String::data(text), uft::String::length(text)) +
                                      " kMaxUseNodes");
  }
  return mdom::Node();
}

// Shows child (one layer down) as the root of element's content.
void enterAsRoot(SplicerTraversal& splice, const mdom::Node& element, mdom::Node& child,
                 int32_t mode) {
  uft::Value token = nodeToken(element);
  SplicerTraversal::enterSplice(child, splice.layer(),
                                SpliceSite{element, element, element, child, 0, mode, token, token});
}

}  // namespace

bool isSupported(const uft::Value& requiredNamespace, const uft::Value& requiredModules) {
  if (requiredNamespace.isNull()) return true;
  const uft::Value* modules = modulesOf(requiredNamespace);
  if (modules == nullptr) return false;
  if (!uft::Vector::isVector(requiredModules)) return true;
  for (uint32_t i = 0; i < uft::Vector::length(requiredModules); ++i) {
    if (!uft::Set::contains(*modules, *uft::Vector::at(requiredModules, i))) return false;
  }
  return true;
}

bool SwitchTransformer::toChild(int, SplicerTraversal& splice, mdom::Node& node, int index,
                                bool) {
  const mdom::Node element = node;
  if (index != 0 && index != -1) {
    node.clear();
    return false;
  }
  node = selectedCase(splice, element);
  if (!node.isNull()) enterAsRoot(splice, element, node, splice.mode());
  return true;
}

int SwitchTransformer::childCount(SplicerTraversal& splice, const mdom::Node& node, bool) {
  return selectedCase(splice, node).isNull() ? 0 : 1;
}

void SwitchTransformer::innerNodeOf(mdom::Node& out, SplicerTraversal&, const mdom::Node&,
                                    const mdom::Node& node, PositionContext*) {
  out = node;
}

PathStep* SwitchTransformer::pathStep(int, mdom::NodeList& path, int index, const mdom::Node& node,
                                      PositionContext*) {
  auto& splice = *static_cast<SplicerTraversal*>(node.traversal());
  mdom::Node next;
  path.item(&next, index + 1);
  if (next.isNull()) return nullptr;
  enterAsRoot(splice, node, next, splice.mode());
  return new NodePathStep(std::make_unique<mdom::AncestorPath>(next, node));
}

bool UseTransformer::toChild(int outputMode, SplicerTraversal& splice, mdom::Node& node,
                             int index, bool) {
  const mdom::Node element = node;
  node.clear();
  if (index != 0 && index != -1) return false;
  node = usedElement(splice, element);
  if (!node.isNull()) enterAsRoot(splice, element, node, outputMode);
  return true;
}

int UseTransformer::childCount(SplicerTraversal& splice, const mdom::Node& node, bool) {
  return usedElement(splice, node).isNull() ? 0 : 1;
}

void UseTransformer::innerNodeOf(mdom::Node& out, SplicerTraversal&, const mdom::Node&,
                                 const mdom::Node& node, PositionContext*) {
  out = node;
}

PathStep* UseTransformer::pathStep(int, mdom::NodeList&, int, const mdom::Node&,
                                   PositionContext*) {
  return nullptr;
}

}  // namespace xda
