#pragma once

// Shorthand declarations (margin, border, font...) become their longhand
// declarations before rules reach the document. The term classifiers belong
// to layout, above this floor, so layout makes the document's shorthand
// service; a document without one keeps its shorthands as they are.

#include <cstdint>
#include <vector>

#include "foundation/value.h"
#include "foundation/value_parsers.h"

namespace xda {

// Expands the value of the shorthand with configuration ordinal `ordinal`:
// stores each longhand's configuration and value into *longhands (a Dict,
// created when null). True when the ordinal is a shorthand the expander
// knows, even when a bad term leaves *longhands empty (the declaration is
// then dropped); false keeps the shorthand. Each bad term appends a warning
// string ("W_LYT_BAD_PROPERTY <name> <term>") to *warnings when given.
using ShorthandExpander = bool (*)(int32_t ordinal, const uft::Value& value, uft::Value* longhands,
                                   std::vector<uft::Value>* warnings);

// The shorthand expansion of the documents that are given it: the
// style-sheet service reaches it through the document's services, and the
// parser of the style attribute through the host context word of the
// document's source DOM, which designates the service (a parse context
// companion that otherwise stands for no host). It holds no state beyond
// its expander and must outlive every DOM created with its word.
class ShorthandService final : public uft::ParseContextCompanion {
 public:
  explicit ShorthandService(ShorthandExpander expander) : m_expander(expander) {}

  [[nodiscard]] ShorthandExpander expander() const { return m_expander; }

  // The host context word a DOM is created with so that the parsers of its
  // attributes find this service.
  [[nodiscard]] uintptr_t hostContext() const { return reinterpret_cast<uintptr_t>(this); }

  // The service the host context word of context designates, or null (no
  // context, a zero word or another companion).
  [[nodiscard]] static const ShorthandService* of(uft::ParseContext* context);

 private:
  ShorthandExpander m_expander;
};

// The declarations (a Dict from configuration to value) with every
// shorthand expanded by the service; the Dict itself when nothing changes
// or when service is null. Explicit longhands of the same rule win over
// expanded ones; among shorthands the border-color/-style/-width groups win
// over border, the sides (border-top...) over both. The warnings of the
// expander are appended to *warnings when given.
[[nodiscard]] uft::Value expandShorthands(const ShorthandService* service, const uft::Value& declarations,
                                          std::vector<uft::Value>* warnings = nullptr);

}  // namespace xda
