#pragma once

// Shorthand declarations (margin, border, font...) become their longhand
// declarations before rules reach the document. The term classifiers belong
// to layout, above this floor, so layout installs the expander while the
// library loads; without one the shorthands stay as they are.

#include <cstdint>

#include "foundation/value.h"

namespace xda {

// Expands the value of the shorthand with configuration ordinal `ordinal`:
// stores each longhand's configuration and value into *longhands (a Dict,
// created when null). True when the ordinal is a shorthand the expander
// knows, even when a bad term leaves *longhands empty (the declaration is
// then dropped); false keeps the shorthand.
using ShorthandExpander = bool (*)(int32_t ordinal, const uft::Value& value, uft::Value* longhands);

void installShorthandExpander(ShorthandExpander expander);

// The declarations (a Dict from configuration to value) with every
// shorthand expanded; the Dict itself when nothing changes. Explicit
// longhands of the same rule win over expanded ones; among shorthands the
// border-color/-style/-width groups win over border, the sides
// (border-top...) over both.
[[nodiscard]] uft::Value expandShorthands(const uft::Value& declarations);

}  // namespace xda
