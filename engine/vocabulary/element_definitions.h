#pragma once

#include <cstdint>

namespace xda {

// Writes the definition of record index (its attributeDefs, defaultStyle
// and listeners, and the Dicts and transformers of its rules) and answers
// true, or answers false when the record has no definition of its own; such
// records get the driver's inline definition.
using ElementDefinitionSource = bool (*)(uint32_t index);

// Installs the source of the element definitions (an area above this one
// holds them); called while the library loads, before any DOM registers the
// known names. Until one is installed every record gets the inline
// definition.
void installElementDefinitionSource(ElementDefinitionSource source);

// Fills the Dicts of the whole known-name table once per process: the
// attribute configurations first, then every record's definition in record
// order, then the common attribute Dicts and each rule's input index.
// Idempotent and thread-safe: a later call returns at once, a call from
// another thread waits until the first run has finished, and a call made on
// the running thread from inside a definition returns at once.
void initElementDefinitions();

}  // namespace xda
