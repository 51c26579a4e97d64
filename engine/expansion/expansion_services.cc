/*
 * Fills a new record with the element handlers and style-rule sources, and derives from it the
 * host context word for source DOMs.
 */
#include "expansion/expansion_services.h"

#include <memory>

#include "dom/korvel_dom.h"
#include "expansion/embedded_object_handler.h"
#include "expansion/expansion_functions.h"
#include "expansion/layout_master_handler.h"
#include "expansion/link_following.h"
#include "expansion/xbl_handlers.h"
#include "vocabulary/shorthand_expansion.h"

namespace xda {

ExpansionServices::ExpansionServices() {
  LayoutMasterHandler::addTo(handlers);
  LinkHandler::addTo(handlers);
  EmbeddedObjectHandler::addTo(handlers);
  addXblHandlers(handlers);
  // Built once, on the first construction; later records share it through the raw pointer.
  static const std::unique_ptr<StyleRuleSource> stylingRules = makeStylingRuleSource(expansionFunctions());
  styleRules = {stylingRules.get(), officeStyleSource()};
}

uintptr_t ExpansionServices::sourceHostContext() const { return shorthands != nullptr ? shorthands->hostContext() : 0; }

// Set services.shorthands before this call, because the word is read here once.
mdom::KorvelDOM* createSourceDOM(const ExpansionServices& services) {
  return mdom::KorvelDOM::create(services.sourceHostContext(), 0);
}

}  // namespace xda
