#pragma once

// Documents parsed the way the engine reads them: the built-in definitions
// installed and the known names registered in the DOM before the text; and
// documents read through a processor, whose layers show their expansion.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../dom/text_sink.h"
#include "../test_value_text.h"
#include "defined_services.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "expansion/document_processor.h"
#include "expansion/splicer_dom.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/url.h"
#include "page_owner.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_services.h"

namespace xda {
namespace test {

struct KnownDocument {
  std::unique_ptr<mdom::KorvelDOM> dom;
  mdom::Node root;  // the document node
};

inline KnownDocument parseKnown(const std::string& xml) {
  defineVocabulary();
  KnownDocument document;
  document.dom.reset(mdom::KorvelDOM::create(0, 0));
  registerKnownNames(*document.dom);
  EXPECT_TRUE(domtest::writeText(*document.dom, xml));
  document.dom->getRootNode(&document.root);
  return document;
}

// A document read the way the engine reads one, its processor first.
struct Book {
  std::unique_ptr<mdom::KorvelDOM> dom;
  PageOwner owner;
  std::unique_ptr<Processor> processor;

  // url (may be null) is the document's own; services are those of the
  // areas the test reads the document with.
  explicit Book(const std::string& xml, unsigned width = 600, unsigned height = 800,
                const char* url = nullptr, const ExpansionServices& services = definedServices())
      : owner(width, height) {
    dom.reset(xda::createSourceDOM(services));
    processor = std::make_unique<Processor>(services);
    processor->setOwner(&owner);
    processor->attachSourceDOM(dom.get());
    mdom::ParseError error;
    if (url != nullptr) {
      uft::Value base = uft::URL::parse(uft::String::fromCString(url));
      dom->begin(&base);
    }
    EXPECT_TRUE(dom->write(nullptr, xml.data(), static_cast<int>(xml.size()), &error, nullptr) &&
                dom->write(nullptr, nullptr, 0, &error, nullptr));
  }
  ~Book() { processor.reset(); }

  // The document node of the splicing layer.
  mdom::Node splicedRoot() {
    mdom::Node root;
    processor->splicerDOM()->getRootNode(&root);
    return root;
  }
  // element (a node of the splicing layer) shown in mode, as a transformer
  // of that mode shows it.
  mdom::Node inMode(const mdom::Node& element, int32_t mode) {
    auto* splice = static_cast<SplicerTraversal*>(element.traversal());
    mdom::Node inner(element.handle(), splice->target());
    static const uft::Value key = uft::Token::create();
    SplicerTraversal::enterSplice(
        inner, processor->splicerDOM(),
        SpliceSite{mdom::Node(), element, element, inner, 0, mode, key, uft::Value()});
    return inner;
  }
};

inline std::string text(const uft::Value& value) { return testtext::textOf(value); }

inline std::string localName(const mdom::Node& node) {
  if (node.isNull()) return "<none>";
  uft::Value name;
  node.traversal()->nodeName(&name, node);
  return text(uft::QName::localName(name));
}

inline uft::Value attribute(const mdom::Node& node, int32_t ordinal) {
  uft::Value value;
  node.traversal()->getAttribute(&value, node, attributeConfig(ordinal));
  return value;
}

}  // namespace test
}  // namespace xda
