#pragma once

#include "dom/node.h"

namespace pxf {

// The page size an XHTML document declares for itself, as fixed-layout
// books do: the width and height of the first
// <meta name="viewport" content="width=1024, height=698"/> of its head that
// gives both as positive numbers (CSS pixels). False when it declares none
// (a width of "device-width" is no size).
[[nodiscard]] bool declaredViewportSize(const mdom::Node& document, double* width, double* height);

}  // namespace pxf
