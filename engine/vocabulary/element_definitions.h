#pragma once

#include <cstdint>

namespace xda {

// Writes the definition of record index (its attributeDefs, defaultStyle
// and listeners, and the Dicts and transformers of its rules) and answers
// true, or answers false when the record has no definition of its own; such
// records get the driver's inline definition.
using ElementDefinitionSource = bool (*)(uint32_t index);

// Fills the Dicts of the whole known-name table once per process from
// `source` (an area above this one holds the definitions; null: every
// record gets the inline definition): the attribute configurations first,
// then every record's definition in record order, then the common attribute
// Dicts and each rule's input index. The first call decides the source: the
// documents of one program all hand the same one. Idempotent and
// thread-safe: a later call returns at once, a call from another thread
// waits until the first run has finished, and a call made on the running
// thread from inside a definition returns at once.
void initElementDefinitions(ElementDefinitionSource source = nullptr);

}  // namespace xda
