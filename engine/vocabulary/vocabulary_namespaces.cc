/*
 * Builds qualified names from a namespace constant and a local name. The enum and the atom table
 * here expand the same include, so a constant's number indexes the table and also the two arrays
 * of Values filled from it on first use.
 */
#include "vocabulary/vocabulary_namespaces.h"

#include <array>

#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"

namespace xda {
namespace {

struct NamespaceAtoms {
  uft::AtomIndex prefix;
  uft::AtomIndex uri;
};

// The leading row stands for kNoNamespace and keeps the others level with their enum constants.
constexpr std::array<NamespaceAtoms, static_cast<size_t>(VocabularyNamespace::kCount)> kNamespaces =
    {{
        {0, 0},
#define VOCAB_NAMESPACE(constant, prefix, uri) {prefix, uri},
#include "vocabulary/vocabulary_names.inc"
#undef VOCAB_NAMESPACE
    }};

// Predefined atoms never go away, so the Values can be kept without owning.
struct NamespaceValues {
  std::array<uft::Value, kNamespaces.size()> prefixes;
  std::array<uft::Value, kNamespaces.size()> uris;

  NamespaceValues() {
    // Slot 0 is left null, which is the answer for kNoNamespace.
    for (size_t i = 1; i < kNamespaces.size(); ++i) {
      prefixes[i] = uft::predefinedAtom(kNamespaces[i].prefix);
      uris[i] = uft::predefinedAtom(kNamespaces[i].uri);
    }
  }
};

const NamespaceValues& namespaceValues() {
  static const NamespaceValues values;
  return values;
}

}  // namespace

const uft::Value& namespaceURIOf(VocabularyNamespace space) {
  // kCount is the array size, so it must not be passed as a space.
  return namespaceValues().uris[static_cast<size_t>(space)];
}

const uft::Value& prefixOf(VocabularyNamespace space) {
  return namespaceValues().prefixes[static_cast<size_t>(space)];
}

uft::Value makeName(VocabularyNamespace space, const uft::Value& localName) {
  // Interned before the branch, so both kinds of name are built on an atom.
  uft::Value local = localName.atomize();
  if (space == VocabularyNamespace::kNoNamespace) return local;
  return uft::QName::create(namespaceURIOf(space), prefixOf(space), local);
}

uft::Value makeName(VocabularyNamespace space, const char* localName) {
  return makeName(space, uft::String::atomFromCString(localName));
}

}  // namespace xda
