#pragma once

#include "expansion/expansion_services.h"

namespace pxf {

// The services of a reflowable document's expansion, from every area the
// document is made of: the element definitions with the script and
// event-handler elements, the style-sheet service, the text contexts and
// font faces, and the layout engine with its page margins.
[[nodiscard]] xda::ExpansionServices reflowServices();

}  // namespace pxf
