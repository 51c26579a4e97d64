#pragma once

// The services of a document made of the expansion, the built-in element
// definitions, the text code and the layout engine (no style-sheet
// service), for the tests of the areas from the layout up.

#include "../definitions/defined_services.h"
#include "layout/layout_services.h"
#include "textlayout/text_context.h"

namespace layout {
namespace test {

inline const xda::ExpansionServices& laidOutServices() {
  static const xda::ExpansionServices services = [] {
    xda::ExpansionServices made = xda::test::definedServices();
    mtext::addTextServices(made);
    addLayoutServices(made);
    return made;
  }();
  return services;
}

}  // namespace test
}  // namespace layout
