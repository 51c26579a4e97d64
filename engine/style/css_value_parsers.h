#pragma once

namespace uft {
class ValueParser;
}

namespace css {

// The process-wide value parsers of CSS values, each made on first use and
// living until the process ends. Each parse reads the string form of its
// text Value (blanks around it ignored), returns a new Value owned by the
// caller, never raises and ignores its context.

// A term list (see css_terms.h): one term gives that term, several a tuple;
// nothing gives null. A length, URL, colour or tuple passes unchanged.
[[nodiscard]] uft::ValueParser* termListParser();
// First characters "01234567890.+-": a number (float) or a css::Length;
// any other text, or a number followed by something that is no unit, gives
// the atom of the text.
[[nodiscard]] uft::ValueParser* lengthOrKeywordParser();
// A colour (css::RGBColor), url(...) (css::URLValue) or the atom "inherit"
// (any case); else null.
[[nodiscard]] uft::ValueParser* colorOrUrlParser();
// SVG paint: the atoms "none", "currentcolor", "transparent" and "inherit"
// (any case), a colour, or url(...) (a fallback after it is ignored);
// null for anything else.
[[nodiscard]] uft::ValueParser* paintParser();
// url(...) as a css::URLValue; any other text gives its atom.
[[nodiscard]] uft::ValueParser* urlOrKeywordParser();
// "rect(top, right, bottom, left)" (commas optional) as a tuple of four
// terms, chosen for texts beginning "r" or "R"; any other text its atom.
[[nodiscard]] uft::ValueParser* rectOrKeywordParser();
// A dash list "5, 3 2" as a css::DashArray of non-negative lengths; "none"
// gives its atom; a negative or malformed entry gives null.
[[nodiscard]] uft::ValueParser* dashArrayParser();
// A comma-separated media list as an XPath condition: kvq:media('item')
// for each non-empty item, joined with "or" (a list matches when any medium
// matches); null when the list has no item.
[[nodiscard]] uft::ValueParser* mediaListParser();

}  // namespace css
