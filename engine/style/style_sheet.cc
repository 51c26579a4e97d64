/*
 * Builds the records of a style sheet from CSS text. A StyleSheetReader walks the tokens and
 * reports to SheetBuilder, which keeps stacks of open rules and appends each finished record to
 * the innermost rule list. Style declarations get their key and parser from a PropertyTable, while
 * those of @page and @font-face are keyed by their own names. The begin calls fill members that
 * endRule reads, so each accepted begin needs its matching endRule before the result is taken.
 * Target expressions, handled at the end, are separate: they turn xpath(...), css(...) or an
 * absolute path into an expression.
 */
#include "style/style_sheet.h"

#include <cstring>
#include <string>
#include <vector>

#include "dom/xpath/expression_builders.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/tuple.h"
#include "foundation/vector.h"
#include "style/css_selector.h"
#include "style/css_terms.h"
#include "style/css_text_internal.h"
#include "style/css_value_parsers.h"
#include "style/css_values.h"
#include "style/page_rules_internal.h"
#include "style/style_sheet_reader.h"

namespace css {
namespace {

using uft::Value;

// There is one static record for each T, made from the name given in the first call. Its address
// is what fromValue passes to structPayload to recognise the type, so every use for a T must come
// through here.
template <typename T>
const uft::StructDescriptor* recordDescriptor(const char* name) {
  static const uft::StructDescriptor record = uft::StructTypeOps<T>::make(name);
  return &record;
}

Value atomOf(const std::string& text) { return uft::String::atomFromBytes(text.data(), text.size()); }

Value stringOf(const std::string& text) { return uft::String::fromBytes(text.data(), text.size()); }

// Accepts every property name, so nothing is dropped as unknown: the key is the atom of the name
// and the value is a plain term list.
class DefaultPropertyTable final : public PropertyTable {
 public:
  bool lookup(const std::string& name, Value* configuration,
              const uft::ValueParser** parser) const override {
    *configuration = atomOf(name);
    *parser = termListParser();
    return true;
  }
};

// A block of declarations being filled: the normal ones and the
// "!important" ones.
struct DeclarationBlock {
  // Holds the winning value of every property, the important ones included, so it can be used
  // alone.
  Value normal = uft::Dict::create(4);
  // Stays null until the first "!important" declaration arrives.
  Value important;

  // Stores value under key unless an "!important" one is already there.
  void put(const Value& key, const Value& value, bool isImportant) {
    // An important value goes into both Dicts and replaces an earlier one. With "color: red
    // !important; color: blue", red is stored twice and blue is then dropped by the test below.
    if (isImportant) {
      if (important.isNull()) important = uft::Dict::create(1);
      *uft::Dict::lookup(important, key, uft::kLookupFindOrInsert) = value;
      *uft::Dict::lookup(normal, key, uft::kLookupFindOrInsert) = value;
      return;
    }
    if (!important.isNull() && uft::Dict::find(important, key) != nullptr) return;
    *uft::Dict::lookup(normal, key, uft::kLookupFindOrInsert) = value;
  }
};

// The term-list value of declarations keyed by name (at-rule blocks).
Value termValue(const TokenRange& value) {
  std::string text = value.text();
  return parseTermList(text.data(), text.data() + text.size());
}

// Turns what the reader reports into the sheet's records.
class SheetBuilder final : public StyleSheetHandler {
 public:
  explicit SheetBuilder(const PropertyTable* table) : m_table(table) {
    // The outermost list is never popped, as endRule removes only lists that @media pushed.
    // m_lists.back() is therefore valid throughout.
    m_lists.push_back(uft::Vector::create(0, 4));
  }

  // Call it after reading has finished: a rule enters its list only in endRule, so one that is
  // still open would be absent.
  Value sheet() const {
    Value sheet;
    new (sheet.allocStruct(StyleSheet::descriptor())) StyleSheet{m_lists.front()};
    return sheet;
  }
  // Refers into the builder, so callers must copy it before the builder goes away. Important
  // declarations are in it too, because put writes them to both Dicts.
  const Value& declarations() const { return m_block.normal; }

  bool beginStyleRule(const TokenRange& prelude) override {
    // Set before the selectors are compiled, so even a rule that is refused ends the part of the
    // sheet where @import and @namespace count.
    m_seenRule = true;
    m_selectors = compileSelectorGroup(prelude, &m_namespaces);
    // Nothing has been pushed yet, so a refused rule leaves the stacks as they were and must get
    // no endRule.
    if (m_selectors.isNull()) return false;
    m_open.push_back(Open::kStyle);
    // Starts new Dicts; the previous ones now belong to the record of the rule before.
    m_block = DeclarationBlock();
    return true;
  }

  Block beginAtRule(const std::string& name, const TokenRange& prelude, bool hasBlock) override {
    // Leaves m_seenRule alone, so an @import after @charset is still accepted.
    if (name == "charset" && !hasBlock) return Block::kSkip;
    if (name == "import" && !hasBlock) {
      // An @import counts only ahead of all rules and of every @namespace; a later one is skipped
      // without a record.
      if (!m_seenRule && !m_seenNamespace) importRule(prelude);
      return Block::kSkip;
    }
    if (name == "namespace" && !hasBlock) {
      // Namespaces are accepted only before the first rule, so all selectors of the sheet are
      // compiled against the same complete set.
      if (!m_seenRule) namespaceRule(prelude);
      m_seenNamespace = true;
      return Block::kSkip;
    }
    m_seenRule = true;
    if (!hasBlock) return Block::kSkip;
    if (name == "media") {
      std::string text = prelude.text();
      // A null condition is stored when @media names no medium. This push and the two after it
      // belong together: endRule pops all three stacks for a media rule.
      m_media.push_back(text.empty() ? Value() : mediaListParser()->parse(nullptr, stringOf(text)));
      m_lists.push_back(uft::Vector::create(0, 4));
      m_open.push_back(Open::kMedia);
      return Block::kRules;
    }
    if (name == "page" || name == "font-face") {
      m_open.push_back(name == "page" ? Open::kPage : Open::kFontFace);
      // Also computed for @font-face, where endRule does not use it. These members are single
      // slots, not stacks, because such a block holds declarations and no further rules.
      m_pagePseudo = pagePseudo(prelude);
      m_named = uft::Dict::create(4);
      m_sources = Value();
      return Block::kDeclarations;
    }
    // Other at-rules push nothing, so their blocks are skipped whole.
    return Block::kSkip;
  }

  void declaration(const std::string& name, const TokenRange& value, bool important) override {
    // The stack is empty when bare declarations are read, as from a style attribute; they are then
    // treated like those of a style rule.
    Open open = m_open.empty() ? Open::kStyle : m_open.back();
    if (open == Open::kPage || open == Open::kFontFace) {
      namedDeclaration(open, name, value);
      return;
    }
    Value configuration;
    const uft::ValueParser* parser = nullptr;
    // A property the table does not know is ignored.
    if (!m_table->lookup(name, &configuration, &parser) || parser == nullptr) return;
    // "inherit" is a value of every property, which the properties' own
    // parsers do not know: it is kept as the keyword, for the parent's value.
    const TokenRange term = value.trimmed();
    // The keyword must be the whole value: one identifier once the blanks around it are trimmed.
    // In a longer value "inherit" is left to the property's parser.
    const bool inherit =
        term.end - term.begin == 1 && term.begin->is(TokenKind::kIdent) &&
        equalsIgnoreCase(term.begin->text.data(), term.begin->text.data() + term.begin->text.size(), "inherit");
    Value parsed =
        inherit ? uft::predefinedAtom(uft::atoms::k_inherit) : parser->parse(nullptr, stringOf(value.text()));
    // A refused value stores nothing, so an earlier valid declaration of the same property stays
    // in force.
    if (parsed.isNull()) return;
    m_block.put(configuration, parsed, important);
  }

  void endRule() override {
    // An endRule without an open rule is ignored.
    if (m_open.empty()) return;
    Open open = m_open.back();
    m_open.pop_back();
    Value record;
    switch (open) {
      case Open::kStyle:
        new (record.allocStruct(StyleRule::descriptor()))
            StyleRule{m_selectors, m_block.normal, m_block.important};
        break;
      case Open::kMedia: {
        // The inner list is taken off first, so that the append at the end of this method puts the
        // media record into the list that encloses it.
        Value rules = m_lists.back();
        m_lists.pop_back();
        new (record.allocStruct(MediaRule::descriptor())) MediaRule{m_media.back(), rules};
        m_media.pop_back();
        break;
      }
      case Open::kPage:
        new (record.allocStruct(PageRule::descriptor())) PageRule{m_pagePseudo, m_named};
        break;
      case Open::kFontFace:
        // Without a "src" declaration the record gets an empty Vector, so its sources are never
        // null.
        new (record.allocStruct(FontFaceRule::descriptor()))
            FontFaceRule{m_named, m_sources.isNull() ? uft::Vector::create(0, 1) : m_sources};
        break;
    }
    uft::Vector::append(m_lists.back(), record);
  }

 private:
  enum class Open { kStyle, kMedia, kPage, kFontFace };

  void importRule(const TokenRange& prelude) {
    const Token* p = prelude.begin;
    // The URL must be the very first token; a prelude that began with a whitespace token would be
    // refused.
    if (p == prelude.end || !(p->is(TokenKind::kUri) || p->is(TokenKind::kString))) return;
    Value url = stringOf(p->text);
    // Whatever follows the URL is the media list: in "a.css" print it is "print". With nothing
    // there the condition stays null.
    std::string media = TokenRange{p + 1, prelude.end}.trimmed().text();
    Value condition = media.empty() ? Value() : mediaListParser()->parse(nullptr, stringOf(media));
    Value record;
    new (record.allocStruct(ImportRule::descriptor())) ImportRule{url, condition};
    // Appended at once, because a rule without a block gets no endRule.
    uft::Vector::append(m_lists.back(), record);
  }

  void namespaceRule(const TokenRange& prelude) {
    const Token* p = prelude.begin;
    std::string prefix;
    // The prefix is optional: with svg "ns" the name svg is bound to ns, while "ns" alone sets the
    // default namespace.
    if (p < prelude.end && p->is(TokenKind::kIdent)) {
      prefix = p->text;
      ++p;
      while (p < prelude.end && p->is(TokenKind::kWhitespace)) ++p;
    }
    if (p == prelude.end || !(p->is(TokenKind::kUri) || p->is(TokenKind::kString))) return;
    Value uri = atomOf(p->text);
    if (prefix.empty()) {
      m_namespaces.defaultNamespace = uri;
    } else {
      // A later declaration of the same prefix replaces the earlier one.
      m_namespaces.prefixes[prefix] = uri;
    }
  }

  static Value pagePseudo(const TokenRange& prelude) {
    // Only a colon followed by one name counts: ":First" gives the atom "first". A bare @page or a
    // longer prelude gives null.
    if (prelude.end - prelude.begin == 2 && prelude.begin->is(TokenKind::kColon) &&
        prelude.begin[1].is(TokenKind::kIdent)) {
      const std::string& name = prelude.begin[1].text;
      return lowerAtom(name.data(), name.data() + name.size());
    }
    return Value();
  }

  void namedDeclaration(Open open, const std::string& name, const TokenRange& value) {
    if (open == Open::kFontFace && name == "src") {
      // Each "src" replaces the sources of the one before; the lists are not joined.
      m_sources = fontSources(value);
      return;
    }
    Value parsed = termValue(value);
    if (parsed.isNull()) return;
    if (open == Open::kFontFace && name == "font-family") parsed = familyName(parsed);
    if (parsed.isNull()) return;
    *uft::Dict::lookup(m_named, atomOf(name), uft::kLookupFindOrInsert) = parsed;
  }

  // A family name: a quoted string's text, or the keywords joined by blanks.
  static Value familyName(const Value& terms) {
    if (const QuotedString* quoted = QuotedString::fromValue(terms)) return quoted->text;
    // A single keyword is not wrapped in a tuple, so it is already the name.
    if (terms.isString()) return terms;
    if (!uft::Tuple::isTuple(terms)) return Value();
    std::string name;
    for (size_t i = 0; i < uft::Tuple::length(terms); ++i) {
      const Value& term = uft::Tuple::at(terms, i);
      // One term that is not a string, such as a number, refuses the whole name. Otherwise the two
      // terms of Book Serif are joined to "Book Serif".
      if (!term.isString()) return Value();
      if (!name.empty()) name.push_back(' ');
      name.append(uft::String::data(term), uft::String::length(term));
    }
    return stringOf(name);
  }

  // url(...) and local(...) sources, in order.
  static Value fontSources(const TokenRange& value) {
    Value sources = uft::Vector::create(0, 2);
    // Walks raw tokens rather than parsed terms. Commas and other functions, such as format("x"),
    // match neither case, and so do the tokens inside them.
    for (const Token* t = value.begin; t < value.end; ++t) {
      if (t->is(TokenKind::kUri)) {
        uft::Vector::append(sources, URLValue::make(stringOf(t->text)));
      } else if (t->is(TokenKind::kFunction) &&
                 equalsIgnoreCase(t->text.data(), t->text.data() + t->text.size(), "local")) {
        std::string name;
        // Starts after the function token and stops on the closing parenthesis, which the outer
        // loop then steps over. The words of local(Book Serif) are joined with a blank to make one
        // name.
        for (++t; t < value.end && !t->is(TokenKind::kRightParen); ++t) {
          if (t->is(TokenKind::kString) || t->is(TokenKind::kIdent)) {
            if (!name.empty()) name.push_back(' ');
            name += t->text;
          }
        }
        if (!name.empty()) uft::Vector::append(sources, QuotedString::make(stringOf(name)));
        // When the parenthesis is never closed, t is already at the end; without this break the
        // outer loop would step past it.
        if (t == value.end) break;
      }
    }
    return sources;
  }

  // Not owned; the table must outlive the builder.
  const PropertyTable* m_table;
  std::vector<Value> m_lists;  // the rule list being filled, innermost last
  std::vector<Value> m_media;  // conditions of the open @media rules
  // The kinds of the open rules, innermost last; the top one decides where declarations go and
  // which record endRule makes.
  std::vector<Open> m_open;
  SelectorNamespaces m_namespaces;
  Value m_selectors;
  DeclarationBlock m_block;
  Value m_named;
  Value m_sources;
  Value m_pagePseudo;
  bool m_seenRule = false;
  bool m_seenNamespace = false;
};

// True when the text holds a block or an at-rule, so it is a sheet rather
// than the declarations of a style attribute.
bool looksLikeSheet(const std::vector<Token>& tokens) {
  // "color: red" has neither token, while "p { }" and "@import" do. The test is on tokens, so a
  // brace inside a quoted string does not count.
  for (const Token& token : tokens) {
    if (token.is(TokenKind::kLeftBrace) || token.is(TokenKind::kAtKeyword)) return true;
  }
  return false;
}

class TargetExpressionParser final : public uft::ValueParser {
 public:
  // A compiled selector (the style-sheet service sets them) passes as it is.
  Value parse(uft::ParseContext*, const Value& text) const override {
    return Selector::fromValue(text) != nullptr ? text : parseTargetExpression(text);
  }
  const char* firstChars() const override { return nullptr; }
};

}  // namespace

const uft::StructDescriptor* StyleRule::descriptor() {
  return recordDescriptor<StyleRule>("css::StyleRule");
}
const StyleRule* StyleRule::fromValue(const Value& value) {
  return uft::structPayload<StyleRule>(value, descriptor());
}
const uft::StructDescriptor* MediaRule::descriptor() {
  return recordDescriptor<MediaRule>("css::MediaRule");
}
const MediaRule* MediaRule::fromValue(const Value& value) {
  return uft::structPayload<MediaRule>(value, descriptor());
}
const uft::StructDescriptor* PageRule::descriptor() {
  return recordDescriptor<PageRule>("css::PageRule");
}
const PageRule* PageRule::fromValue(const Value& value) {
  return uft::structPayload<PageRule>(value, descriptor());
}
const uft::StructDescriptor* FontFaceRule::descriptor() {
  return recordDescriptor<FontFaceRule>("css::FontFaceRule");
}
const FontFaceRule* FontFaceRule::fromValue(const Value& value) {
  return uft::structPayload<FontFaceRule>(value, descriptor());
}
const uft::StructDescriptor* ImportRule::descriptor() {
  return recordDescriptor<ImportRule>("css::ImportRule");
}
const ImportRule* ImportRule::fromValue(const Value& value) {
  return uft::structPayload<ImportRule>(value, descriptor());
}
const uft::StructDescriptor* StyleSheet::descriptor() {
  return recordDescriptor<StyleSheet>("css::StyleSheet");
}
const StyleSheet* StyleSheet::fromValue(const Value& value) {
  return uft::structPayload<StyleSheet>(value, descriptor());
}

const PropertyTable* defaultPropertyTable() {
  static const DefaultPropertyTable table;
  return &table;
}

Value parseStyleSheet(const char* begin, const char* end, const PropertyTable* table) {
  StyleSheetReader reader(begin, end);
  SheetBuilder builder(table);
  reader.read(&builder);
  return builder.sheet();
}

// The result is the Dict of normal and important values together, keyed as the table says; with no
// valid declaration it is an empty Dict, not null.
Value parseStyleDeclarations(const char* begin, const char* end, const PropertyTable* table) {
  StyleSheetReader reader(begin, end);
  SheetBuilder builder(table);
  reader.readDeclarations(&builder);
  return builder.declarations();
}

// Does nothing when either argument is of another type. The layout's Dict is changed in place, so
// a second sheet replaces only the margins it declares itself. Only top-level @page rules are
// seen, since the walk does not enter media records.
void applyPageRules(const Value& sheet, const Value& pageLayout) {
  const StyleSheet* parsed = StyleSheet::fromValue(sheet);
  PageLayout* layout = PageLayout::fromValue(pageLayout);
  if (parsed == nullptr || layout == nullptr) return;
  copyPageMargins(parsed->rules, &layout->data);
}

Value StyleSheetParser::parse(uft::ParseContext*, const Value& text) const {
  // A sheet or a Dict is the result of an earlier parse and passes unchanged.
  if (StyleSheet::fromValue(text) != nullptr || uft::Dict::isDict(text)) return text;
  TextBytes bytes(text);
  StyleSheetReader reader(bytes.begin(), bytes.end());
  SheetBuilder builder(m_table);
  // The reader has its tokens before either read call, so the choice is made without parsing the
  // text twice.
  if (looksLikeSheet(reader.tokens())) {
    reader.read(&builder);
    return builder.sheet();
  }
  reader.readDeclarations(&builder);
  return builder.declarations();
}

uft::ValueParser* styleSheetParser() {
  static StyleSheetParser parser(defaultPropertyTable());
  return &parser;
}

Value parseTargetExpression(const Value& text) {
  TextBytes bytes(text);
  const char* begin = skipBlanks(bytes.begin(), bytes.end());
  const char* end = trimBlanks(begin, bytes.end());
  std::string inner;
  // Longer than six means there is at least one character after "xpath(", so the closing
  // parenthesis tested here is not part of the prefix. The css( case below works the same way with
  // four.
  if (end - begin > 6 && equalsIgnoreCase(begin, begin + 6, "xpath(") && end[-1] == ')') {
    inner.assign(begin + 6, end - 1);
  } else if (end - begin > 4 && equalsIgnoreCase(begin, begin + 4, "css(") && end[-1] == ')') {
    std::string selector(begin + 4, end - 1);
    // compileSelector takes a C string, which would end at a NUL and compile only the part before
    // it.
    if (selector.find('\0') != std::string::npos) return Value();
    const Selector* compiled = nullptr;
    Value value = compileSelector(selector.c_str());
    compiled = Selector::fromValue(value);
    // Gives the selector's path expression, not the Selector, so css(...) and xpath(...) yield the
    // same kind of value.
    return compiled ? compiled->path : Value();
  } else if (begin < end && *begin == '/') {
    // An absolute path is kept whole, with its leading slash.
    inner.assign(begin, end);
  } else {
    return Value();
  }
  // Covers both the xpath(...) and the absolute path case, since parseExpression also takes a C
  // string.
  if (inner.find('\0') != std::string::npos) return Value();
  Value expression;
  xpath::parseExpression(&expression, inner.c_str());
  return expression;
}

uft::ValueParser* targetExpressionParser() {
  static TargetExpressionParser parser;
  return &parser;
}

}  // namespace css
