#pragma once

// The services of a document made of the expansion and the built-in element
// definitions, for the tests of the areas that stop below the layout.

#include "definitions/element_definition_table.h"
#include "expansion/expansion_services.h"
#include "vocabulary/element_definitions.h"

namespace xda {
namespace test {

inline const ExpansionServices& definedServices() {
  static const ExpansionServices services = [] {
    ExpansionServices made;
    addElementDefinitions(made);
    return made;
  }();
  return services;
}

// Fills the known-name table from the built-in definitions, as the first
// processor of a program does.
inline void defineVocabulary() { initElementDefinitions(definedServices().definitions); }

}  // namespace test
}  // namespace xda
