/*
 * Fills one ExpansionServices by passing it through four registration calls in turn, then returns
 * it by value, so each call builds a new set.
 */
#include "reflow/reflow_services.h"

#include "definitions/element_definition_table.h"
#include "layout/layout_services.h"
#include "stylesheets/style_sheet_service.h"
#include "textlayout/text_context.h"

namespace pxf {

xda::ExpansionServices reflowServices() {
  xda::ExpansionServices services;
  xda::addElementDefinitions(services);
  xda::addStyleSheetService(services);
  mtext::addTextServices(services);
  layout::addLayoutServices(services);
  return services;
}

}  // namespace pxf
