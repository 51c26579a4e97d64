/*
 * Plugs layout into the expansion side by overwriting three slots of the caller's services record.
 */
#include "layout/layout_services.h"

#include "expansion/expansion_services.h"
#include "layout/box_records.h"
#include "layout/formatting_root_hook.h"
#include "layout/shorthands.h"

namespace layout {

void addLayoutServices(xda::ExpansionServices& services) {
  // Captures nothing; each call allocates a new hook and keeps no pointer to it.
  services.layoutRootMaker = []() -> LayoutHook* { return new FormattingRootHook(); };
  services.insetsInterner = internInsets;
  services.shorthands = shorthandService();
}

}  // namespace layout
