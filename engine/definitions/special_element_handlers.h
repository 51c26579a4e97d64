#pragma once

// The shared handlers of script elements (xhtml:script, svg:script) and of
// event-handler elements (dpdf:handler, svg:handler).

#include "foundation/value.h"

namespace xda {

class HandlerTable;

// The node-property key of an element's handler-element value; the
// handler-element handler clears it when the element leaves the document.
[[nodiscard]] const uft::Value& handlerElementKey();

// Makes both the shared handlers of their kinds in `handlers`.
void addSpecialElementHandlers(HandlerTable& handlers);

}  // namespace xda
