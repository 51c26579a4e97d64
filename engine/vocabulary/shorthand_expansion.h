#pragma once

// Shorthand declarations (margin, border, font...) become their longhand
// declarations before rules reach the document. The term classifiers belong
// to layout, above this floor, so layout installs the expander while the
// library loads; without one the shorthands stay as they are.

#include <cstdint>
#include <vector>

#include "foundation/value.h"

namespace xda {

// Expands the value of the shorthand with configuration ordinal `ordinal`:
// stores each longhand's configuration and value into *longhands (a Dict,
// created when null). True when the ordinal is a shorthand the expander
// knows, even when a bad term leaves *longhands empty (the declaration is
// then dropped); false keeps the shorthand. Each bad term appends a warning
// string ("W_LYT_BAD_PROPERTY <name> <term>") to *warnings when given.
using ShorthandExpander = bool (*)(int32_t ordinal, const uft::Value& value, uft::Value* longhands,
                                   std::vector<uft::Value>* warnings);

void installShorthandExpander(ShorthandExpander expander);

// The declarations (a Dict from configuration to value) with every
// shorthand expanded; the Dict itself when nothing changes. Explicit
// longhands of the same rule win over expanded ones; among shorthands the
// border-color/-style/-width groups win over border, the sides
// (border-top...) over both. The warnings of the expander are appended to
// *warnings when given.
[[nodiscard]] uft::Value expandShorthands(const uft::Value& declarations,
                                          std::vector<uft::Value>* warnings = nullptr);

}  // namespace xda
