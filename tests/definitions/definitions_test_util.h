#pragma once

// Documents parsed the way the engine reads them: the built-in definitions
// installed and the known names registered in the DOM before the text.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "definitions/element_definition_table.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "foundation/predefined_atoms.h"
#include "vocabulary/known_name_services.h"

namespace xda {
namespace test {

struct KnownDocument {
  std::unique_ptr<mdom::KorvelDOM> dom;
  mdom::Node root;  // the document node
};

inline KnownDocument parseKnown(const std::string& xml) {
  installElementDefinitions();
  KnownDocument document;
  document.dom.reset(mdom::KorvelDOM::create(0, 0));
  registerKnownNames(*document.dom);
  void* facet = nullptr;
  document.dom->queryInterface(uft::predefinedAtom(uft::atoms::k_mdom__DataSink), &facet);
  auto* sink = static_cast<mdom::DataSink*>(facet);
  sink->begin(nullptr);
  mdom::ParseError error;
  EXPECT_TRUE(sink->write(nullptr, xml.data(), static_cast<int>(xml.size()), &error, nullptr));
  EXPECT_TRUE(sink->write(nullptr, nullptr, 0, &error, nullptr));
  document.dom->getRootNode(&document.root);
  return document;
}

}  // namespace test
}  // namespace xda
