#pragma once

#include <string>

#include "foundation/value.h"
#include "foundation/value_parsers.h"

namespace uft {
struct StructDescriptor;
}

namespace css {

// Where declared properties go: the configuration a property is stored
// under and the parser of its value. The vocabulary supplies the real table
// (attribute configurations); the default one serves everything else.
class PropertyTable {
 public:
  virtual ~PropertyTable() = default;
  // False for a property the engine does not know: its declaration is
  // dropped. name is in lower case.
  virtual bool lookup(const std::string& name, uft::Value* configuration,
                      const uft::ValueParser** parser) const = 0;
};
// Every property under its name atom, its value parsed as a term list.
[[nodiscard]] const PropertyTable* defaultPropertyTable();

// The records of a parsed sheet. Each is a struct type of the same name
// with descriptor() and fromValue() (the payload, or null for a Value of
// another type). Declarations are Dicts from configuration to parsed value;
// a declaration whose value does not parse is dropped, and a later
// declaration of the same property replaces an earlier one unless only the
// earlier one is "!important".

// "css::StyleRule": a selector group and its declarations.
struct StyleRule {
  uft::Value selectors;     // uft::Vector of css::Selector
  uft::Value declarations;  // Dict
  uft::Value important;     // Dict of the "!important" declarations, or null

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const StyleRule* fromValue(const uft::Value& value);
};

// "css::MediaRule": rules that apply when the condition holds.
struct MediaRule {
  uft::Value condition;  // the media list's XPath condition; null for all media
  uft::Value rules;      // uft::Vector of rules

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const MediaRule* fromValue(const uft::Value& value);
};

// "css::PageRule": @page with its page selector and declarations (keyed
// by the property name atom).
struct PageRule {
  uft::Value pseudo;        // atom of ":first", ":left", ":right" without ":", or null
  uft::Value declarations;  // Dict from name atom to term-list value

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const PageRule* fromValue(const uft::Value& value);
};

// "css::FontFaceRule": the descriptors of a face and its sources in order.
struct FontFaceRule {
  // "font-family" (a string), "font-style", "font-variant", "font-weight"
  // and any other descriptor (term-list values), keyed by name atom.
  uft::Value descriptors;
  // uft::Vector of css::URLValue (url(...)) and css::QuotedString
  // (local(name)); format hints are not kept.
  uft::Value sources;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const FontFaceRule* fromValue(const uft::Value& value);
};

// "css::ImportRule": @import of another sheet.
struct ImportRule {
  uft::Value url;    // string, not resolved
  uft::Value media;  // XPath condition, or null for all media

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const ImportRule* fromValue(const uft::Value& value);
};

// "css::StyleSheet": the rules of a sheet in order.
struct StyleSheet {
  uft::Value rules;  // uft::Vector of the records above

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const StyleSheet* fromValue(const uft::Value& value);
};

// Parses a style sheet (see StyleSheetReader for the error recovery).
// Rules with an invalid selector are dropped; @import is kept only before
// every other rule but @charset, @namespace only before every rule but
// @charset and @import; unknown at-rules are skipped. A new value.
[[nodiscard]] uft::Value parseStyleSheet(const char* begin, const char* end,
                                         const PropertyTable* table);
// Parses the declarations of a style attribute into a new Dict from
// configuration to value ("!important" is read and dropped).
[[nodiscard]] uft::Value parseStyleDeclarations(const char* begin, const char* end,
                                                const PropertyTable* table);
// Copies the margins that @page rules of the sheet declare (margin and
// margin-top, -right, -bottom, -left, for every page) into the Dict of a
// css::PageLayout under the atoms "margin-top", "margin-right",
// "margin-bottom" and "margin-left". Later rules win.
void applyPageRules(const uft::Value& sheet, const uft::Value& pageLayout);

// The value parser of style text. A text that holds a rule or an at-rule
// gives a css::StyleSheet; a text of declarations alone (a style attribute)
// gives their Dict. A parsed sheet or Dict passes unchanged.
class StyleSheetParser final : public uft::ValueParser {
 public:
  explicit StyleSheetParser(const PropertyTable* table) : m_table(table) {}
  [[nodiscard]] uft::Value parse(uft::ParseContext* context, const uft::Value& text) const override;
  [[nodiscard]] const char* firstChars() const override { return nullptr; }

 private:
  const PropertyTable* m_table;
};
// The process-wide parser over the default property table.
[[nodiscard]] uft::ValueParser* styleSheetParser();

// A target expression: "xpath(expr)" gives the compiled XPath expression,
// "css(selector)" the compiled selector's path, a text beginning with "/"
// the XPath path; anything else, or one that does not compile, gives null.
[[nodiscard]] uft::Value parseTargetExpression(const uft::Value& text);
// The process-wide parser whose parse is parseTargetExpression; a
// css::Selector Value passes unchanged.
[[nodiscard]] uft::ValueParser* targetExpressionParser();

}  // namespace css
