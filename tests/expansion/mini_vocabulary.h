#pragma once

// The mini-vocabulary of the expansion tests and fuzz target: the attribute
// definitions and default styles that the element definitions of a few XHTML
// and SVG records will write ("style", a few style properties (the writing mode among them) and "nodeType"
// on html, body, div, p, span, link, the SVG shapes and styling rules; p and
// svg:font-face default font-style to "normal" and font-size to 12). Stands
// in until the vocabularies' definition functions exist.

#include <iterator>

#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/dict_helpers.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace test {

// Ordinals of the configurations the tests use.
enum Ordinal : int32_t {
  kStyle = 7,
  kFontSize = 57,
  kFontStyle = 60,
  kMarginLeft = 64,
  kDisplay = 157,
  kFloat = 158,
  kWidth = 120,
  kNodeType = 354,
  kWritingMode = 142,
};

inline void defineMiniVocabulary() {
  static const bool done = [] {
    initElementDefinitions();
    const int32_t ordinals[] = {kStyle, kFontSize, kFontStyle, kMarginLeft, kDisplay,
                                kFloat, kWidth,    kNodeType,  kWritingMode};
    uft::Value pairs[2 * std::size(ordinals)];
    uint32_t n = 0;
    for (int32_t ordinal : ordinals) {
      pairs[2 * n] = attributeNameOf(attributeConfig(ordinal));
      pairs[2 * n + 1] = attributeConfig(ordinal);
      ++n;
    }
    for (uint32_t record : {kXhtmlHtml, kXhtmlBody, kXhtmlP, kXhtmlSpan, kXhtmlDiv, kXhtmlLink,
                            kSvgRect, kSvgCircle, kSvgFontFace, kKvqStylingRule}) {
      knownNameRecordAt(record).attributeDefs = dictFromPairs(pairs, n);
    }
    uft::Value defaults[] = {attributeConfig(kFontStyle), uft::String::atomFromCString("normal"),
                             attributeConfig(kFontSize), uft::Value::fromInt(12)};
    knownNameRecordAt(kXhtmlP).defaultStyle = dictFromPairs(defaults, 2);
    knownNameRecordAt(kSvgFontFace).defaultStyle = dictFromPairs(defaults, 2);
    return true;
  }();
  (void)done;
}

}  // namespace test
}  // namespace xda
