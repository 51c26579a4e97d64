#pragma once

#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace css {

// Small struct types of CSS terms. Each has `descriptor()`, `fromValue`
// (the payload, or null for a Value of another type) and `make` (a new
// value, count 1). None raises except on allocation failure.

// "css::URLValue": the text between the parentheses of url(...), unquoted
// and unescaped, not yet resolved against any base. Its string form is that
// text.
struct URLValue {
  uft::Value url;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const URLValue* fromValue(const uft::Value& value);
  [[nodiscard]] static uft::Value make(const uft::Value& url);
};

// "css::QuotedString": a string term, kept apart from keywords (a quoted
// font-family name is taken verbatim). Its string form is the string.
struct QuotedString {
  uft::Value text;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const QuotedString* fromValue(const uft::Value& value);
  [[nodiscard]] static uft::Value make(const uft::Value& text);
};

// "css::DashArray": a uft::Vector of dash lengths (floats, or css::Length
// values for units other than px).
struct DashArray {
  uft::Value dashes;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const DashArray* fromValue(const uft::Value& value);
  [[nodiscard]] static uft::Value make(const uft::Value& dashes);
};

// "css::PageLayout": the per-document record of page layout. data is a Dict
// in which the style-sheet code keeps per-document values (the @page
// margins "margin-top", "margin-bottom", "margin-left" and "margin-right");
// masters is a uft::Vector of references to layout-master elements, or null
// when the document's own layout is used.
struct PageLayout {
  uft::Value data;
  uft::Value masters;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static PageLayout* fromValue(const uft::Value& value);
  // A new record with a new empty Dict and no masters.
  [[nodiscard]] static uft::Value make();
};

}  // namespace css
