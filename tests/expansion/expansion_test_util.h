#pragma once

// Stand-ins of the expansion tests: a test owner and a parsed document with
// its processor over the built-in element definitions.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../definitions/defined_services.h"
#include "../dom/korvel_test_util.h"
#include "../test_value_text.h"
#include "definitions/element_definition_table.h"
#include "dom/attr_config.h"
#include "dom/dom.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "expansion/filter_dom.h"
#include "expansion/splicer_dom.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/dict_helpers.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_services.h"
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
  kWritingMode = 142,
};

inline const uft::Value& config(int32_t ordinal) { return attributeConfig(ordinal); }

// The root element of an XHTML document accepts no style attribute: a style
// sheet gives it its properties. This styling rule, placed as a child of an
// element, styles that element (a rule without selector styles its parent).
constexpr const char* kParentRule =
    "<kvq:styling-rule xmlns:kvq='http://ns.trelvik.com/2006/kvq'/>";

inline uft::Value atom(const char* text) { return uft::String::atomFromCString(text); }

using testtext::textOf;

class TestOwner final : public ProcessorOwner {
 public:
  void documentChanged() override { ++changes; }
  void scopeFinished(const uft::Value& pending) override { finishedScopes.push_back(pending); }
  uft::Value loadExternalDocument(const uft::Value& url, const uft::Value&) override {
    ++loads;
    std::string text = textOf(url);
    auto found = documents.find(text.substr(0, text.find('#')));
    return found != documents.end() ? found->second : uft::Value();
  }
  void pageSize(unsigned* width, unsigned* height) override {
    *width = 600;
    *height = 800;
  }
  int canContinueProcessing(int, int) override { return 0; }
  int pageSetCount() override { return 3; }
  int currentPageSet() override { return 2; }
  int pageCountOfSet(int pageSet) override { return 10 * pageSet; }
  // Keeps every receiver it is given (the test completes and deletes them);
  // URLs in refused are not loaded.
  bool requestResource(const uft::Value& url, ResourceReceiver* receiver, uint32_t maxSize,
                       uft::Value*) override {
    std::string text = textOf(uft::URL::toString(url));
    requested.push_back(text);
    if (refused.count(text) != 0) return false;
    receivers.push_back(receiver);
    maxSizes.push_back(maxSize);
    return true;
  }

  int changes = 0;
  int loads = 0;
  std::vector<uft::Value> finishedScopes;  // the pending Vectors handed over
  std::map<std::string, uft::Value> documents;  // by URL with fragment removed
  std::vector<std::string> requested;           // resource URLs asked for
  std::set<std::string> refused;
  std::vector<ResourceReceiver*> receivers;     // not owned: the test deletes them
  std::vector<uint32_t> maxSizes;
};

// A parsed document and its processor; the processor goes first, the
// document last.
struct Expanded {
  mdom::Parsed source;
  TestOwner owner;
  std::unique_ptr<Processor> processor;

  // The processor is attached first, so that the known names are
  // registered before the text is parsed, as for every document the engine
  // reads.
  // url: the document's address (none when null); services: those the
  // document is read with.
  explicit Expanded(const std::string& xml, const char* url = nullptr,
                    const ExpansionServices& services = definedServices()) {
    source.dom.reset(xda::createSourceDOM(services));
    processor = std::make_unique<Processor>(services);
    processor->setOwner(&owner);
    processor->attachSourceDOM(source.dom.get());
    source.ok = write(xml, url);
    EXPECT_TRUE(source.ok) << source.error;
    source.root = rootFor(url);
  }
  // The root of the document parsed at url (null: the document without one).
  mdom::Node rootFor(const char* url) {
    mdom::Node root;
    if (url == nullptr) {
      source.dom->getRootNode(&root);
    } else {
      uft::Value address = uft::String::fromCString(url);
      source.dom->getRootNodeFor(&root, &address);
    }
    return root;
  }
  // Parses a document of its own at url into the source DOM; false (with
  // source.error) when it is not well formed.
  bool write(const std::string& xml, const char* url) {
    mdom::ParseError error;
    uft::Value address = url != nullptr ? uft::String::fromCString(url) : uft::Value();
    const uft::Value* at = url != nullptr ? &address : nullptr;
    bool ok = source.dom->write(at, xml.data(), static_cast<int>(xml.size()), &error, nullptr) &&
              source.dom->write(at, nullptr, 0, &error, nullptr);
    if (!ok) source.error = mdom::textOf(error.message());
    return ok;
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

// Declares the style property named name with an atom value on a styling
// rule element of the source document, and marks the rule's parent as
// styled by its rule children, as the binding pass of a loaded document does.
inline void declare(const mdom::Node& rule, const char* name, const char* value) {
  rule.traversal()->setAttribute(rule, propertyConfigForName(atom(name)), atom(value));
  mdom::Node parent = rule;
  parent.traversal()->moveToParent(parent);
  parent.traversal()->setNodeProperty(parent, styleRuleFlagKey(), uft::Value::fromInt(1));
}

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
