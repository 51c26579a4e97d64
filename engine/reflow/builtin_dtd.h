#pragma once

#include <cstddef>
#include <string>

namespace pxf {

// The document type that the engine supplies itself for XHTML and OEB 1.2
// documents, whose published DTDs it never reads: `html` may hold anything
// and is fixed in the XHTML namespace, and the named characters of XHTML
// 1.0 (the Latin-1, special and symbol sets, without amp, lt and gt) are
// declared one per line.
[[nodiscard]] const std::string& builtinDTDText();
// Where the entity declarations begin in builtinDTDText().
[[nodiscard]] size_t builtinEntitiesOffset();
// The number of entities declared.
[[nodiscard]] size_t builtinEntityCount();

// The external subset for a DTD system identifier (compared exactly): the
// whole text for the XHTML 1.0 Transitional and Strict, XHTML 1.1 and OEB
// 1.2 package and document DTDs, the entity declarations alone for the OEB
// 1.2 entity file, else null. *length gets the text's length.
[[nodiscard]] const char* builtinDTDFor(const char* systemId, size_t* length);

}  // namespace pxf
