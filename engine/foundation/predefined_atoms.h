#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

namespace uft {

// Identifiers of the predefined atoms: the atom index of each, fixed when the
// engine is built. The constant of a text is k_ followed by the text with every
// character other than a letter or digit written as '_' ("xlink:href" is
// k_xlink_href, "#text" is k__text); the few exceptions are kEmptyString "",
// kBlank " ", kComma ",", kPercent "%", kSlash "/", and the namespace and
// algorithm URIs (kNs..., kAlgorithm...). See predefined_atoms.inc.
namespace atoms {
enum Id : AtomIndex {
  kNoAtom = 0,
#define UFT_ATOM(name, text) name,
#include "foundation/predefined_atoms.inc"
#undef UFT_ATOM
  kEndOfPredefined
};
}  // namespace atoms

constexpr AtomIndex kPredefinedAtomCount = atoms::kEndOfPredefined - 1;
static_assert(kPredefinedAtomCount == 1512, "the predefined atom table has a fixed size");

// The predefined atom with identifier `id` (1 to kPredefinedAtomCount), with
// one reference for the caller.
[[nodiscard]] Value predefinedAtom(AtomIndex id);
// Its bare word, without a reference: for identity tests.
[[nodiscard]] uintptr_t predefinedAtomBareWord(AtomIndex id);
// Its text (static, NUL-terminated).
[[nodiscard]] const char* predefinedAtomText(AtomIndex id);

// Used by the runtime's construction: writes kind 1, count 1000 and the
// length into every predefined block (in static storage) and returns the
// block of `id`.
void preparePredefinedAtoms();
[[nodiscard]] Block* predefinedAtomBlock(AtomIndex id);

}  // namespace uft
