#pragma once

// The services of a document made of the expansion, the built-in element
// definitions and the style-sheet service.

#include "../definitions/defined_services.h"
#include "stylesheets/style_sheet_service.h"

namespace xda {
namespace test {

inline const ExpansionServices& styledServices() {
  static const ExpansionServices services = [] {
    ExpansionServices made = definedServices();
    addStyleSheetService(made);
    return made;
  }();
  return services;
}

}  // namespace test
}  // namespace xda
