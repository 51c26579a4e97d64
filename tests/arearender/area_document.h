#pragma once

// Area trees written as XML in the renderer's vocabulary: an "rvt:" element
// for each area node, its attributes typed by the vocabulary's
// configurations (paths as path data, paints, transforms, lengths), parsed
// into the engine's XML DOM. The stand-in for trees that layout or the
// expansion of SVG would make; inheritance is the renderer's own.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "../definitions/defined_services.h"
#include "../dom/text_sink.h"
#include "dom/attr_config.h"
#include "dom/link_value.h"
#include "dom/traversal.h"
#include "expansion/hosted_dom.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "foundation/value_parsers.h"
#include "style/css_values.h"
#include "dom/korvel_dom.h"
#include "foundation/predefined_atoms.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/dict_helpers.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_services.h"
#include "vocabulary/known_name_table.h"

namespace mrend::test {

// A link to the element whose id is `id` in the document of the node it is
// followed from: what the url(#id) references of the written tree become.
struct IdLink {
  uft::Value id;

  class Accessor final : public xda::SingleTargetLinkAccessor {
   public:
    void target(mdom::Node* out, const uft::Value& link, const mdom::Node& context) const override {
      mdom::Node root = context;
      root.traversal()->moveToRoot(root);
      *out = find(root, static_cast<const IdLink*>(link.payload())->id);
    }
  };

  static mdom::Node find(const mdom::Node& node, const uft::Value& id) {
    mdom::Node child = node;
    child.traversal()->moveToChild(child, 0, true);
    for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
      uft::Value value;
      child.traversal()->getAttribute(&value, child, uft::String::atomFromCString("id"));
      if (!value.isNull() && uft::String::equals(value.isString() ? value : value.toString(), id)) return child;
      mdom::Node inner = find(child, id);
      if (!inner.isNull()) return inner;
    }
    return mdom::Node();
  }

  static const uft::StructDescriptor* descriptor() {
    static const uft::StructDescriptor record = [] {
      uft::StructDescriptor d = uft::StructTypeOps<IdLink>::make("IdLink");
      d.query = [](const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
        static const Accessor accessor;
        if (iface.atomIndex() != uft::atoms::k_mdom__Link__accessor) return false;
        if (out != nullptr) *static_cast<const mdom::LinkAccessor**>(out) = &accessor;
        return true;
      };
      return d;
    }();
    return &record;
  }
};

// Reads "url(#id)" as an IdLink, whatever the attribute; other texts go to
// the attribute's own parser, values that are no text (glyph runs set by a
// test) are kept as they are.
class ReferenceParser final : public uft::ValueParser {
 public:
  uft::Value parse(uft::ParseContext*, const uft::Value& text) const override {
    if (!text.isString()) return text;
    const std::string s(uft::String::data(text), uft::String::length(text));
    if (s.size() < 7 || s.compare(0, 5, "url(#") != 0 || s.back() != ')') return uft::Value();
    return uft::makeStruct<IdLink>(IdLink::descriptor(), uft::String::fromCString(s.substr(5, s.size() - 6).c_str()));
  }
  const char* firstChars() const override { return "u"; }
};

class AreaDocument {
 public:
  explicit AreaDocument(const std::string& xml) : m_dom(mdom::KorvelDOM::create(0, 0)) {
    xda::test::defineVocabulary();
    const xda::KnownName kinds[] = {xda::kRvtGroup,          xda::kRvtPage,           xda::kRvtPageset,
                                    xda::kRvtShape,          xda::kRvtText,           xda::kRvtClipPath,
                                    xda::kRvtMask,           xda::kRvtLinearGradient, xda::kRvtRadialGradient,
                                    xda::kRvtGradientStop,   xda::kRvtPattern,        xda::kRvtEmbed};
    std::vector<int32_t> ordinals;
    for (int32_t o = 30; o <= 49; ++o) ordinals.push_back(o);
    for (int32_t o : {55, 56, 162, 165, 181, 182, 256, 257, 285, 286, 287, 288, 289, 290}) ordinals.push_back(o);
    for (int32_t o = 293; o <= 316; ++o) ordinals.push_back(o);
    ordinals.push_back(327);
    ordinals.push_back(361);
    std::vector<uft::Value> pairs;
    for (int32_t ordinal : ordinals) {
      pairs.push_back(xda::attributeNameOf(xda::attributeConfig(ordinal)));
      pairs.push_back(xda::attributeConfig(ordinal));
    }
    const uft::Value attributes = xda::dictFromPairs(pairs.data(), uint32_t(pairs.size() / 2));
    std::vector<mdom::ElementClassEntry> entries;
    for (xda::KnownName kind : kinds) {
      const xda::KnownNameRecord& record = xda::knownNameRecordAt(kind);
      entries.push_back({int32_t(xda::nameIdOf(kind)), record.qualifiedName, attributes, record.commonAttributeDefs});
    }
    m_dom->registerElementClasses(mdom::Node(), entries.data(), int(entries.size()));
    xda::registerKnownNames(*m_dom);
    m_dom->setValueParser(&m_references);
    ok = domtest::writeText(*m_dom, xml);
  }

  [[nodiscard]] mdom::Node root() const {
    mdom::Node node;
    m_dom->getRootNode(&node);
    return node;
  }

  // Forgets the changes made so far (as after a pass of the document).
  void clearChanges() { m_dom->clearChanges(); }

  bool ok = false;

 private:
  ReferenceParser m_references;
  std::unique_ptr<mdom::KorvelDOM> m_dom;
};

// An SVG document of paths, groups, clip paths, masks and gradients in the
// renderer's vocabulary: the same picture as an area tree.
inline std::string inAreaVocabulary(const std::string& svg) {
  static const std::pair<const char*, const char*> names[] = {
      {"path", "rvt:shape"},        {"g", "rvt:group"},           {"clipPath", "rvt:clip-path"},
      {"mask", "rvt:mask"},         {"linearGradient", "rvt:linear-gradient"},
      {"radialGradient", "rvt:radial-gradient"}, {"stop", "rvt:gradient-stop"}, {"pattern", "rvt:pattern"},
      {"svg", "rvt:group"}};
  std::string out = svg;
  for (const auto& [from, to] : names) {
    out = std::regex_replace(out, std::regex(std::string("<(/?)") + from + "\\b"), std::string("<$1") + to);
  }
  return std::regex_replace(out, std::regex("<rvt:group "),
                            "<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt' ",
                            std::regex_constants::format_first_only);
}

}  // namespace mrend::test
