#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/value.h"
#include "text/shaped_word_cache.h"

namespace xda {
struct ExpansionServices;
}

// The text settings of one reflowable document: its own font set (the faces
// of its font-face rules), the hyphenation dictionaries it names, the
// document it belongs to and the identity by which the process-wide font
// and dictionary caches tell documents apart.
namespace mtext {

struct TextContext {
  uft::Value fontSet;                  // CSSFontDescriptions; null until a face is registered
  uft::Value hyphenationDictionaries;  // Dict: language tag atom -> URL; null when none
  uft::Value document;                 // reference of the document's root node
  int32_t id = 0;                      // unique in the process
  uft::Value key;                      // the package identifier atom, or the empty atom
  // The shaping of the words of its text (shapedWords); null until needed.
  std::shared_ptr<cts::ShapedWordCache> words;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // The context of a Value, or null when it is no text context.
  [[nodiscard]] static TextContext* fromValue(const uft::Value& value);
};

// A new text context with no font set and no dictionaries. `key` names the
// publication whose documents share cached fonts and dictionaries (the empty
// atom, or null, for a document of its own).
[[nodiscard]] uft::Value makeTextContext(const uft::Value& document, int32_t id,
                                         const uft::Value& key);

// Makes the context one of the package named `key` (a context not made
// yet, null, is left as it is): from then on it shares the package's
// cached fonts and dictionaries.
void setPackageKey(const uft::Value& textContext, const char* key);

// The cache of shaped words of the context's text, made at first use and
// shared by the contexts of one package, so that a book's chapters find the
// words of those before them; null for a value that is no text context.
[[nodiscard]] cts::ShapedWordCache* shapedWords(const uft::Value& textContext);

// The identity under which process-wide caches keep what a context loaded:
// the package key when set, else the context's own id. Two books never share
// an entry, whatever URLs they use; the documents of one package do.
[[nodiscard]] std::string cacheIdentity(const uft::Value& textContext);

// Makes the text code the maker of each document's text context in
// `services`, and the font-face elements' handler the one that registers
// their faces in it.
void addTextServices(xda::ExpansionServices& services);

}  // namespace mtext
