#pragma once

// Stand-ins of the expansion tests: a mini-vocabulary (attribute definitions
// and default styles of a few XHTML and SVG records, as their definitions
// will write them), a test owner and host, and a parsed document with its
// processor.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "../dom/korvel_test_util.h"
#include "dom/attr_config.h"
#include "dom/dom.h"
#include "expansion/expander_dom.h"
#include "expansion/filter_dom.h"
#include "expansion/processor.h"
#include "expansion/splicer_dom.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/dict_helpers.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace test {

// Ordinals of the configurations the tests use.
enum Ordinal : int32_t {
  kStyle = 7,
  kFontSize = 57,
  kFontStyle = 60,
  kMarginLeft = 64,
  kDisplay = 157,
  kFloat = 158,
  kWidth = 120,
  kNodeType = 354,
};

inline const uft::Value& config(int32_t ordinal) { return attributeConfig(ordinal); }

inline uft::Value atom(const char* text) { return uft::String::atomFromCString(text); }

inline std::string textOf(const uft::Value& value) {
  if (value.isNull()) return "<null>";
  uft::Value form = value.isString() ? value : value.toString();
  if (!form.isString()) return "<no text>";
  return std::string(uft::String::data(form), uft::String::length(form));
}

// Gives the records of the mini-vocabulary the attribute definitions and
// default styles that their element definitions will give them: "style",
// a few style properties and "nodeType" on html, body, p, span and the SVG
// shapes; p defaults font-style to "normal" and font-size to 12.
inline void defineMiniVocabulary() {
  static const bool done = [] {
    initElementDefinitions();
    const int32_t ordinals[] = {kStyle, kFontSize, kFontStyle, kMarginLeft,
                                kDisplay, kFloat,  kWidth,     kNodeType};
    uft::Value pairs[2 * std::size(ordinals)];
    uint32_t n = 0;
    for (int32_t ordinal : ordinals) {
      pairs[2 * n] = attributeNameOf(config(ordinal));
      pairs[2 * n + 1] = config(ordinal);
      ++n;
    }
    for (uint32_t record : {kXhtmlHtml, kXhtmlBody, kXhtmlP, kXhtmlSpan, kXhtmlDiv, kSvgRect,
                            kSvgCircle, kSvgFontFace, kKvqStylingRule}) {
      knownNameRecordAt(record).attributeDefs = dictFromPairs(pairs, n);
    }
    uft::Value defaults[] = {config(kFontStyle), atom("normal"), config(kFontSize),
                             uft::Value::fromInt(12)};
    knownNameRecordAt(kXhtmlP).defaultStyle = dictFromPairs(defaults, 2);
    knownNameRecordAt(kSvgFontFace).defaultStyle = dictFromPairs(defaults, 2);
    return true;
  }();
  (void)done;
}

class TestOwner final : public ProcessorOwner {
 public:
  void documentChanged() override { ++changes; }
  uft::Value loadExternalDocument(const uft::Value& url, const uft::Value&) override {
    ++loads;
    std::string text = textOf(url);
    auto found = documents.find(text.substr(0, text.find('#')));
    return found != documents.end() ? found->second : uft::Value();
  }
  int canContinueProcessing(int, int) override { return 0; }
  int pageSetCount() override { return 3; }
  int currentPageSet() override { return 2; }
  int pageCountOfSet(int pageSet) override { return 10 * pageSet; }

  int changes = 0;
  int loads = 0;
  std::map<std::string, uft::Value> documents;  // by URL with fragment removed
};

// A parsed document and its processor; the processor goes first, the
// document last.
struct Expanded {
  mdom::Parsed source;
  TestOwner owner;
  std::unique_ptr<Processor> processor;

  explicit Expanded(const std::string& xml) {
    defineMiniVocabulary();
    source = mdom::parseXML(xml);
    EXPECT_TRUE(source.ok) << source.error;
    processor = std::make_unique<Processor>();
    processor->setOwner(&owner);
    processor->attachSourceDOM(source.dom.get());
  }
  ~Expanded() { processor.reset(); }

  template <typename Layer>
  static mdom::Node rootOf(Layer* layer) {
    mdom::Node root;
    layer->getRootNode(&root);
    return root;
  }
  mdom::Node expandedRoot() { return rootOf(processor->expanderDOM()); }
  mdom::Node splicedRoot() { return rootOf(processor->splicerDOM()); }
  mdom::Node filteredRoot() { return rootOf(processor->filterDOM()); }
};

// The node reached from start by element-child indexes.
inline mdom::Node at(const mdom::Node& start, std::initializer_list<int> path) {
  return mdom::elementAt(start, path);
}

inline std::string localName(const mdom::Node& node) {
  if (node.isNull()) return "<none>";
  uft::Value name;
  node.traversal()->nodeName(&name, node);
  return textOf(uft::QName::localName(name));
}

inline uft::Value attribute(const mdom::Node& node, const uft::Value& key) {
  uft::Value value;
  node.traversal()->getAttribute(&value, node, key);
  return value;
}

}  // namespace test
}  // namespace xda
