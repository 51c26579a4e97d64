#include "definitions/element_definition_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "../test_value_text.h"
#include "defined_services.h"
#include "definitions/layout_root_transformer.h"
#include "expansion/content_transformer.h"
#include "expansion/switch_transformers.h"
#include "expansion/template_transformer.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_forwarder.h"
#include "vocabulary/dict_helpers.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

using testtext::textOf;

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A parsed value as text: the terms of a list joined by blanks, lengths and
// numbers in shortest form, colours by the text they were read from.
std::string describe(const uft::Value& value) {
  if (uft::Tuple::isTuple(value)) {
    std::string terms;
    for (size_t i = 0; i < uft::Tuple::length(value); ++i) {
      terms += (i > 0 ? " " : "") + describe(uft::Tuple::at(value, i));
    }
    return terms;
  }
  if (const css::Length* length = css::Length::fromValue(value)) {
    return number(length->magnitude) + textOf(length->unit);
  }
  if (const css::RGBColor* color = css::RGBColor::fromValue(value)) return textOf(color->text);
  if (value.isInt()) return number(value.asInt());
  if (value.isFloat()) return number(value.asFloat());
  return textOf(value);
}

// What describe gives for a literal: each blank-separated term, numbers in
// shortest form before their unit.
std::string describeLiteral(const std::string& text) {
  std::istringstream terms(text);
  std::string term;
  std::string result;
  while (terms >> term) {
    size_t end = std::min(term.find_first_not_of("0123456789.+-"), term.size());
    if (end != 0 && term.find_first_of("0123456789") < end) {
      term = number(std::stod(term.substr(0, end))) + term.substr(end);
    }
    result += (result.empty() ? "" : " ") + term;
  }
  return result;
}

void defineAll() { test::defineVocabulary(); }

// One record of the reference table: its lines after "record", split at
// blanks (a style or rule value keeps its blanks).
struct Reference {
  std::string name;
  std::vector<int> attributes;
  std::vector<std::vector<std::string>> styles;  // ordinal, kind, text
  std::string listeners;
  std::string transformer;
  std::vector<std::vector<std::string>> ruleEntries;  // rule, map, key, kind, text
  std::map<int, std::pair<int, int>> templates;       // rule to nodes and placeholders
};

std::map<uint32_t, Reference> readReference() {
  std::ifstream in(std::string(BOOKENGINE_TEST_DATA) + "/definitions/reference_definitions.txt");
  std::map<uint32_t, Reference> table;
  Reference* current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    std::vector<std::string> parts;
    size_t words = kind == "style" ? 2 : kind == "rule" ? 4 : 99;
    std::string word;
    while (parts.size() < words && fields >> word) parts.push_back(word);
    std::string rest;
    std::getline(fields >> std::ws, rest);
    if (!rest.empty()) parts.push_back(rest);
    if (kind == "record") {
      current = &table[static_cast<uint32_t>(std::stoi(parts[0]))];
      current->name = parts[1];
    } else if (kind == "attr") {
      current->attributes.push_back(std::stoi(parts[0]));
    } else if (kind == "style") {
      current->styles.push_back(parts);
    } else if (kind == "listeners") {
      current->listeners = parts[0];
    } else if (kind == "transformer") {
      current->transformer = parts[0];
    } else if (kind == "rule") {
      current->ruleEntries.push_back(parts);
    } else if (kind == "template") {
      current->templates[std::stoi(parts[0]) - 1] = {std::stoi(parts[1]), std::stoi(parts[2])};
    }
  }
  return table;
}

const uft::Value& keyConfig(const std::string& key) {
  static const std::map<std::string, EnvironmentKey> kEnvironment = {
      {"env:width", EnvironmentKey::kWidth},           {"env:height", EnvironmentKey::kHeight},
      {"env:page-width", EnvironmentKey::kPageWidth},  {"env:page-height", EnvironmentKey::kPageHeight},
      {"env:page-layout", EnvironmentKey::kPageLayout}, {"env:page-margin", EnvironmentKey::kPageMargin}};
  auto environment = kEnvironment.find(key);
  if (environment != kEnvironment.end()) return environmentConfig(environment->second);
  return attributeConfig(std::stoi(key));
}

// Checks a value of the table against its reference kind and text. Shared
// objects are known by name: one name is one forwarder everywhere.
void expectValue(const uft::Value* value, const std::string& kind,
                 const std::string& text, std::map<std::string, uft::Value>& shared) {
  ASSERT_NE(value, nullptr);
  if (kind == "keyword") {
    EXPECT_EQ(*value, uft::String::atomFromCString(text.c_str()));
  } else if (kind == "string") {
    EXPECT_TRUE(value->isString());
    EXPECT_NE(*value, uft::String::atomFromCString(text.c_str()));
    EXPECT_EQ(textOf(*value), text);
  } else if (kind == "integer") {
    EXPECT_EQ(*value, uft::Value::fromInt(std::stoi(text)));
  } else if (kind == "parsed") {
    // Every literal parses, to the terms it was written with.
    EXPECT_EQ(describe(*value), describeLiteral(text));
  } else {
    ASSERT_EQ(kind, "shared");
    EXPECT_NE(AttributeForwarderRef::forwarderOf(*value), nullptr) << text;
    auto known = shared.emplace(text, *value);
    EXPECT_EQ(known.first->second, *value) << text;
  }
}

// The nodes of a template below and including node; every child's parent
// is the node, and every literal of the nodes' attributes parsed.
int nodeCount(const TemplateNode& node) {
  int count = 1;
  const uft::Value* key = nullptr;
  uft::Value* value = nullptr;
  const uft::DictPayload* entries = uft::Dict::payload(node.attributes);
  for (uint32_t i = uft::Dict::next(entries, 0, &key, &value); i != 0;
       i = uft::Dict::next(entries, i, &key, &value)) {
    EXPECT_FALSE(value->isNull()) << describe(*key);
  }
  for (int32_t i = 0; i < node.childCount; ++i) {
    EXPECT_EQ(node.children[i].parent, &node);
    count += nodeCount(node.children[i]);
  }
  return count;
}

TEST(ElementDefinitionTableTest, RecordsMatchTheReferenceTable) {
  defineAll();
  std::map<uint32_t, Reference> reference = readReference();
  ASSERT_GT(reference.size(), 300u);
  std::map<std::string, uft::Value> shared;
  for (const auto& [index, expected] : reference) {
    SCOPED_TRACE(expected.name);
    const KnownNameRecord& record = knownNameRecordAt(index);
    EXPECT_EQ(textOf(record.qualifiedName), expected.name);
    // Attributes: every listed configuration under its qualified name, and
    // an own Dict even when empty.
    EXPECT_NE(record.attributeDefs, uft::Dict::empty());
    EXPECT_EQ(uft::Dict::length(record.attributeDefs), expected.attributes.size());
    for (int ordinal : expected.attributes) {
      const uft::Value* found =
          uft::Dict::find(record.attributeDefs, attributeNameOf(attributeConfig(ordinal)));
      ASSERT_NE(found, nullptr) << ordinal;
      EXPECT_EQ(*found, attributeConfig(ordinal)) << ordinal;
    }
    // Built-in style.
    if (expected.styles.empty()) {
      EXPECT_EQ(record.defaultStyle, uft::Dict::empty());
    }
    EXPECT_EQ(uft::Dict::length(record.defaultStyle), expected.styles.size());
    for (const std::vector<std::string>& style : expected.styles) {
      SCOPED_TRACE(style[0]);
      const uft::Value& config = keyConfig(style[0]);
      expectValue(uft::Dict::find(record.defaultStyle, config), style[1], style[2], shared);
    }
    // Rules: each Dict holds exactly its reference entries.
    std::map<std::pair<int, std::string>, uint32_t> sizes;
    for (const std::vector<std::string>& entry : expected.ruleEntries) {
      SCOPED_TRACE("rule " + entry[0] + " " + entry[1] + " " + entry[2]);
      int rule = std::stoi(entry[0]) - 1;
      ASSERT_LT(rule, record.ruleCount);
      const ExpansionRule& r = record.rules[rule];
      const uft::Value& dict = entry[1] == "environment" ? r.environment : r.attributes;
      const uft::Value& config = keyConfig(entry[2]);
      expectValue(uft::Dict::find(dict, config), entry[3], entry[4], shared);
      ++sizes[{rule, entry[1]}];
    }
    for (int32_t rule = 0; rule < record.ruleCount; ++rule) {
      const ExpansionRule& r = record.rules[rule];
      EXPECT_EQ(uft::Dict::length(r.attributes), (sizes[{rule, "attributes"}]));
      EXPECT_EQ(uft::Dict::length(r.environment), (sizes[{rule, "environment"}]));
      // The transformers built so far: templates, the content
      // placeholders' and the XBL insertion points'.
      auto shape = expected.templates.find(rule);
      if (shape != expected.templates.end()) {
        SCOPED_TRACE("template of rule " + std::to_string(rule + 1));
        EXPECT_NE(r.ruleFlags & kRuleTransformer, 0u);
        auto* templated = dynamic_cast<TemplateTransformer*>(r.transformer.object);
        ASSERT_NE(templated, nullptr);
        const CompiledTemplate& compiled = templated->compiledTemplate();
        EXPECT_EQ(compiled.root->type, static_cast<uint32_t>(mdom::kDocumentNode));
        EXPECT_EQ(nodeCount(*compiled.root), shape->second.first);
        EXPECT_EQ(compiled.entryCount, shape->second.second);
        continue;
      }
      // Each rule that asks for a transformer has the one its record names.
      bool asked = (r.ruleFlags & kRuleTransformer) != 0;
      const std::string& kind = asked ? expected.transformer : std::string();
      Transformer* made = r.transformer.object;
      EXPECT_EQ(dynamic_cast<ContentTransformer*>(made) != nullptr, kind == "content");
      EXPECT_EQ(dynamic_cast<XBLContentTransformer*>(made) != nullptr, kind == "xbl-content");
      EXPECT_EQ(dynamic_cast<SwitchTransformer*>(made) != nullptr, kind == "switch");
      EXPECT_EQ(dynamic_cast<UseTransformer*>(made) != nullptr, kind == "use");
      // Formatting roots are laid out only in documents with a layout
      // engine; the transformer itself is always there.
      EXPECT_EQ(dynamic_cast<LayoutRootTransformer*>(made) != nullptr, kind == "layout-root");
      if (kind.empty()) {
        EXPECT_EQ(made, nullptr);
      }
    }
    static const std::map<std::string, uint32_t> kListenerTypes = {
        {"", 0}, {"click", 4}, {"ui", 12}, {"action", 1}, {"update", 1}};
    uint32_t types = record.listeners.isNull() ? 0 : uft::Dict::length(record.listeners);
    EXPECT_EQ(types, kListenerTypes.at(expected.listeners));
  }
  // Distinct names are distinct objects.
  std::map<AttributeForwarder*, std::string> objects;
  for (const auto& [name, value] : shared) {
    auto inserted = objects.emplace(AttributeForwarderRef::forwarderOf(value), name);
    EXPECT_TRUE(inserted.second) << name << " and " << inserted.first->second;
  }
}

TEST(ElementDefinitionTableTest, GeneratedTableMatchesItsGenerator) {
  std::string command = std::string("python3 '") + BOOKENGINE_TEST_DATA +
                        "/../../engine/definitions/element_definitions.py' --check 2>&1";
  testio::CommandResult run = testio::runCommand(command);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
}  // namespace xda
