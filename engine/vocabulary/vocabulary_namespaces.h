#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace xda {

// The namespaces of the vocabulary's element, attribute and event names, each
// with its canonical prefix. The engine's own vocabularies share one vendor
// namespace host, the one that the predefined atoms give them.
enum class VocabularyNamespace : uint8_t {
  kNoNamespace,
#define VOCAB_NAMESPACE(constant, prefix, uri) constant,
#include "vocabulary/vocabulary_names.inc"
#undef VOCAB_NAMESPACE
  kCount
};

// The namespace URI atom (null for kNoNamespace); no reference added.
[[nodiscard]] const uft::Value& namespaceURIOf(VocabularyNamespace space);
// The canonical prefix atom (null for kNoNamespace); no reference added.
[[nodiscard]] const uft::Value& prefixOf(VocabularyNamespace space);

// The name of localName in space: a QName with the namespace's URI and
// prefix, or for kNoNamespace the interned local name itself. localName is
// an atom (any string is interned first). A new reference.
[[nodiscard]] uft::Value makeName(VocabularyNamespace space, const uft::Value& localName);
[[nodiscard]] uft::Value makeName(VocabularyNamespace space, const char* localName);

}  // namespace xda
