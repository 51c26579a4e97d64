#pragma once

#include <cstdint>

namespace xda {

// Writes the Dicts (attributeDefs, defaultStyle, listeners where it has
// them) of one known-name record and the Dicts and transformers of its rules.
using ElementStyleBuilder = void (*)();

// The definition function of record index, or null: records without one get
// the driver's own (inline) definition. Each vocabulary's unit lists its
// functions here.
[[nodiscard]] ElementStyleBuilder elementDefinitionOf(uint32_t index);

// Fills the Dicts of the whole known-name table once per process: the
// attribute configurations first, then every record's definition in record
// order, then the common attribute Dicts and each rule's input index.
// Idempotent and thread-safe: a later call returns at once, a call from
// another thread waits until the first run has finished, and a call made on
// the running thread from inside a definition returns at once.
void initElementDefinitions();

}  // namespace xda
