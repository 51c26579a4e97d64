#pragma once

namespace xda {
struct ExpansionServices;
}

namespace layout {

// Makes the layout engine the one that lays out every formatting root of a
// document with `services` (a FormattingRootHook each), and the interner of
// the view's page margins and the expander of shorthand declarations.
void addLayoutServices(xda::ExpansionServices& services);

}  // namespace layout
