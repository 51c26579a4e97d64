#pragma once

#include "foundation/value.h"

namespace uft {
class ValueParser;
}

namespace xda {

// The vocabulary's own value parsers. Each is one process-wide object, made
// on first use and never freed; parse returns a new Value owned by the
// caller, never raises and reads the string form of its text.

// ooStyle:name: an XPath step that selects, among the context node and its
// descendants, every element whose ooText:style-name equals the text's atom;
// null when the text gives no atom.
[[nodiscard]] uft::ValueParser* styleNameSelectorParser();
// unicode-range of a font face ("U+0025-00FF, U+4??"): a Vector of
// (low, high) integer pairs, or null when any item is malformed. First
// characters " U".
[[nodiscard]] uft::ValueParser* unicodeRangeParser();
// A comma-separated list of a font face: a piece holding two double-quote
// characters gives the text between its first and last one as a string;
// any other piece gives its trimmed text as an atom. Never null.
[[nodiscard]] uft::ValueParser* quotedListParser();
// required-modules: comma-separated names, trimmed, ASCII-lowered and
// interned, as a Vector kept with the text in an mdom::GenericAttributeValue;
// null when there is no name.
[[nodiscard]] uft::ValueParser* moduleListParser();

// Value functions of the derived-value rules: each combines the rule's
// inputs (count of them, the first two given) into a new Value.
// The first input when it is one of the atoms "center", "justify", "left",
// "right"; otherwise the second.
[[nodiscard]] uft::Value alignOrTextAlign(int count, const uft::Value& first,
                                          const uft::Value& second);
// The input when it is one of the atoms "auto", "normal", "strict";
// otherwise the atom "none".
[[nodiscard]] uft::Value keywordOrNone(int count, const uft::Value& first,
                                       const uft::Value& second);
// The first input unchanged.
[[nodiscard]] uft::Value firstInput(int count, const uft::Value& first, const uft::Value& second);
// The second input when it is not null, otherwise the first.
[[nodiscard]] uft::Value secondOrFirst(int count, const uft::Value& first,
                                       const uft::Value& second);
// The atom "none" for the atom "visible"; otherwise the path of the
// rectangle at 0, 0 sized 100% by 100%.
[[nodiscard]] uft::Value overflowClip(int count, const uft::Value& first, const uft::Value& second);

}  // namespace xda
