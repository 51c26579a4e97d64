#pragma once

// Reader events passed on to an embedded document's renderer: a DOM event
// of the expanded document becomes a small record (focus, mouse, text or
// keyboard) that lives for one Renderer::handleEvent call.

#include <string>

#include "foundation/value.h"

namespace dpdoc {
class Renderer;
}

namespace xda {

// The local name of an event's type, or "" for a Value that is no event.
[[nodiscard]] std::string eventTypeName(const uft::Value& event);

// Hands event to renderer as its record; false (nothing handed) for an
// event of another type: "DOMFocusIn", "DOMFocusOut", "keydown", "keyup",
// "mousemove", "mouseup", "mousedown", "mouseover", "mouseout" and
// "textInput" are passed on.
bool forwardEvent(dpdoc::Renderer& renderer, const uft::Value& event);

}  // namespace xda
