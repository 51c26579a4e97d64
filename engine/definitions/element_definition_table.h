#pragma once

// The built-in element definitions: the attributes each known element
// accepts, its built-in style, its listeners and the Dicts of its expansion
// rules, filled into the known-name table by the definitions driver.

#include <cstdint>

#include "foundation/value.h"

namespace xda {

struct ExpansionServices;

// Makes the definitions the source the known-name table is filled from, and
// adds the shared handlers of script and event-handler elements.
void addElementDefinitions(ExpansionServices& services);

// New listener Dicts (one reference, owned by the caller): an element's
// handler gets the pointer and activation events of links, the events of
// embedded objects ("dpdf:update" and the pointer, key and focus events of
// XML Events), the "action" events of event handlers, or "dpdf:update" alone.
[[nodiscard]] uft::Value makeClickListeners();
[[nodiscard]] uft::Value makeUserInterfaceListeners();
[[nodiscard]] uft::Value makeActionListeners();
[[nodiscard]] uft::Value makeUpdateListeners();

// The listener that calls the update operation of the handler of the node an
// event reaches. Made once; no reference added.
[[nodiscard]] const uft::Value& handlerUpdateListener();

}  // namespace xda
