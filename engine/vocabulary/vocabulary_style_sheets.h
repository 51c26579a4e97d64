#pragma once

namespace css {
class PropertyTable;
}
namespace uft {
class ValueParser;
}

namespace xda {

// The style properties of the vocabulary as a style-sheet property table: a
// declared property is stored under its configuration and parsed by the
// configuration's parser; a property without configuration is dropped. It
// knows nothing before the definitions driver has run.
[[nodiscard]] const css::PropertyTable* vocabularyPropertyTable();
// The parser of style text (sheets and style attributes) over that table;
// the declarations of a style attribute have their shorthands expanded when
// the parse context's host word designates a ShorthandService.
[[nodiscard]] uft::ValueParser* vocabularyStyleSheetParser();

}  // namespace xda
