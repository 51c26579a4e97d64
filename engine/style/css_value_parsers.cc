/*
 * Turns the text of a CSS value into the Value that the style code stores. All the parsers but the
 * media one first hand back a value that already has their result type, so parsing twice does no
 * harm. The text is then matched against keywords and url(...), and what remains goes to shared
 * readers such as parseTermList, parseColor and scanLength; a null result means the text was
 * refused. The parsers keep no state between calls, which is why the functions at the end can hand
 * one static instance to every caller.
 */
#include "style/css_value_parsers.h"

#include <string>
#include <vector>

#include "dom/xpath/expression_builders.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/value_parsers.h"
#include "foundation/vector.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "style/css_terms.h"
#include "style/css_text_internal.h"
#include "style/css_tokenizer.h"
#include "style/css_values.h"

namespace css {
namespace {

using uft::Value;

// The trimmed bytes of a text Value.
struct Trimmed {
  explicit Trimmed(const Value& text)
      : bytes(text), begin(skipBlanks(bytes.begin(), bytes.end())),
        end(trimBlanks(begin, bytes.end())) {}
  [[nodiscard]] bool empty() const { return begin == end; }
  [[nodiscard]] Value atom() const {
    return uft::String::atomFromBytes(begin, static_cast<size_t>(end - begin));
  }
  // Must stay the first member: members are initialised in declaration order, and begin reads
  // bytes while end reads begin.
  TextBytes bytes;
  const char* begin;
  const char* end;
};

// The URL of a text that starts with url(...), or null.
Value leadingUrl(const char* begin, const char* end) {
  // The length test keeps begin + 4 inside the range, and the prefix test avoids making a
  // tokenizer for ordinary words.
  if (end - begin < 4 || !equalsIgnoreCase(begin, begin + 4, "url(")) return Value();
  Tokenizer tokens(begin, end);
  Token token = tokens.next();
  // A malformed url( comes back as another token kind and gives null. Only the first token is
  // read, so "url(#a) red" gives the URL "#a".
  if (!token.is(TokenKind::kUri)) return Value();
  return URLValue::make(uft::String::fromBytes(token.text.data(), token.text.size()));
}

class TermListParser final : public uft::ValueParser {
 public:
  // A value parsed before is kept: a lone string term too, whose text read
  // again would lose its quotes ("Book Serif" would become two words).
  Value parse(uft::ParseContext*, const Value& text) const override {
    // Atoms and plain floats are not in this test; they are read again from their string form.
    if (Length::isLength(text) || URLValue::fromValue(text) != nullptr || RGBColor::isColor(text) ||
        uft::Tuple::isTuple(text) || QuotedString::fromValue(text) != nullptr) {
      return text;
    }
    TextBytes bytes(text);
    return parseTermList(bytes.begin(), bytes.end());
  }
  const char* firstChars() const override { return nullptr; }
};

// For example "1.5" gives the float 1.5, "12pt" a Length, and "normal" its atom.
class LengthOrKeywordParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext*, const Value& text) const override {
    if (Length::isLength(text) || text.isFloat()) return text;
    Trimmed t(text);
    float magnitude = 0;
    Value unit;
    const char* stop = scanLength(t.begin, t.end, &magnitude, &unit);
    // stop == t.begin means no number was found, which also covers empty text. stop != t.end means
    // something follows the length: "10px solid" stops after "10px", so the whole text becomes one
    // atom.
    if (stop == t.begin || stop != t.end) return t.atom();
    if (unit.isNull()) return Value::fromFloat(magnitude);
    return Length::make(magnitude, unit);
  }
  const char* firstChars() const override { return kNumberFirstChars; }
};

class ColorOrUrlParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext*, const Value& text) const override {
    if (RGBColor::isColor(text) || URLValue::fromValue(text) != nullptr) return text;
    Trimmed t(text);
    // "inherit", a value of every property, asks for the parent's colour.
    if (equalsIgnoreCase(t.begin, t.end, "inherit")) return uft::predefinedAtom(uft::atoms::k_inherit);
    // Tried before parseColor, which is left with whatever is neither the keyword nor a URL.
    Value url = leadingUrl(t.begin, t.end);
    if (!url.isNull()) return url;
    return parseColor(t.begin, t.end);
  }
  const char* firstChars() const override { return nullptr; }
};

class PaintParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext*, const Value& text) const override {
    if (RGBColor::isColor(text) || URLValue::fromValue(text) != nullptr) return text;
    Trimmed t(text);
    // Compared before the colour is parsed, so "transparent" stays a keyword here whatever
    // parseColor would make of it. The predefined atom is returned rather than the text, so
    // "CurrentColor" and "currentcolor" give the same Value.
    static constexpr uft::AtomIndex kKeywords[] = {uft::atoms::k_none, uft::atoms::k_currentcolor,
                                                   uft::atoms::k_transparent, uft::atoms::k_inherit};
    for (uft::AtomIndex keyword : kKeywords) {
      if (equalsIgnoreCase(t.begin, t.end, uft::predefinedAtomText(keyword))) {
        return uft::predefinedAtom(keyword);
      }
    }
    Value url = leadingUrl(t.begin, t.end);
    if (!url.isNull()) return url;
    return parseColor(t.begin, t.end);
  }
  const char* firstChars() const override { return nullptr; }
};

class UrlOrKeywordParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext*, const Value& text) const override {
    if (URLValue::fromValue(text) != nullptr) return text;
    Trimmed t(text);
    Value url = leadingUrl(t.begin, t.end);
    // Never null: a text that begins with "url(" but does not tokenize as a URL also ends up as
    // its atom.
    return url.isNull() ? t.atom() : url;
  }
  const char* firstChars() const override { return nullptr; }
};

// "rect(" with four terms, separated by commas or blanks.
class RectShapeParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext*, const Value& text) const override {
    if (uft::Tuple::isTuple(text)) return text;
    Trimmed t(text);
    // Six is the length of "rect()", the shortest text with both parentheses; it ensures that
    // t.begin + 5 does not pass t.end - 1 below.
    if (t.end - t.begin < 6 || !equalsIgnoreCase(t.begin, t.begin + 5, "rect(") ||
        t.end[-1] != ')') {
      return Value();
    }
    Value terms = parseTermList(t.begin + 5, t.end - 1);
    // Empty parentheses give null and a single term gives the bare term, so neither is a tuple and
    // both are refused here.
    if (!uft::Tuple::isTuple(terms)) return Value();
    std::vector<Value> sides;
    for (size_t i = 0; i < uft::Tuple::length(terms); ++i) {
      const Value& term = uft::Tuple::at(terms, i);
      // Commas arrive as terms of their own: "rect(1px, 2px, 3px, auto)" gives seven terms, of
      // which four are sides. Dropping them makes the result the same with or without commas.
      if (term.word() == uft::predefinedAtomBareWord(uft::atoms::kComma)) continue;
      bool side = term.isFloat() || Length::isLength(term) ||
                  term.word() == uft::predefinedAtomBareWord(uft::atoms::k_auto);
      if (!side) return Value();
      sides.push_back(term);
    }
    if (sides.size() != 4) return Value();
    return uft::Tuple::fromArray(sides.data(), sides.size());
  }
  const char* firstChars() const override { return "rR"; }
};

class DashListParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext*, const Value& text) const override {
    if (DashArray::fromValue(text) != nullptr) return text;
    Trimmed t(text);
    // Must come before the term list: there "none" would be a lone keyword, which dashLength
    // refuses.
    if (equalsIgnoreCase(t.begin, t.end, "none")) return uft::predefinedAtom(uft::atoms::k_none);
    Value terms = parseTermList(t.begin, t.end);
    if (terms.isNull()) return Value();
    // A lone term is not wrapped in a tuple, so it is counted as a list of one.
    size_t count = uft::Tuple::isTuple(terms) ? uft::Tuple::length(terms) : 1;
    // The count includes commas, so it is an upper bound used for capacity: "5, 3 2" has four
    // terms but three dashes.
    Value dashes = uft::Vector::create(0, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
      const Value& term = uft::Tuple::isTuple(terms) ? uft::Tuple::at(terms, i) : terms;
      if (term.word() == uft::predefinedAtomBareWord(uft::atoms::kComma)) continue;
      Value dash = dashLength(term);
      // One bad entry refuses the whole list; entries already appended are dropped with it.
      if (dash.isNull()) return Value();
      uft::Vector::append(dashes, dash);
    }
    if (uft::Vector::length(dashes) == 0) return Value();
    return DashArray::make(dashes);
  }
  const char* firstChars() const override { return nullptr; }

 private:
  // A non-negative number; a px length becomes its number.
  static Value dashLength(const Value& term) {
    if (term.isFloat()) return term.asFloat() >= 0 ? term : Value();
    const Length* length = Length::fromValue(term);
    if (length == nullptr || length->magnitude < 0) return Value();
    // "5px" and "5" both become the float 5, so users of the array meet a Length only for other
    // units, such as "2mm".
    if (length->unit.word() == uft::predefinedAtomBareWord(uft::atoms::k_px)) {
      return Value::fromFloat(length->magnitude);
    }
    return term;
  }
};

// "screen, print" becomes kvq:media('screen') or kvq:media('print'), which is then parsed as
// XPath.
class MediaListParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext*, const Value& text) const override {
    TextBytes bytes(text);
    std::string condition;
    const char* p = bytes.begin();
    while (true) {
      // Stops at a comma or at the end of the text, so the last item needs no comma after it.
      // Empty items, as in "screen,,print", are skipped.
      const char* comma = p;
      while (comma < bytes.end() && *comma != ',') ++comma;
      const char* begin = skipBlanks(p, comma);
      const char* end = trimBlanks(begin, comma);
      if (begin != end) appendTerm(&condition, begin, end);
      if (comma == bytes.end()) break;
      p = comma + 1;
    }
    if (condition.empty()) return Value();
    Value expression;
    xpath::parseExpression(&expression, condition.c_str());
    return expression;
  }
  const char* firstChars() const override { return nullptr; }

 private:
  // kvq:media('item'), quoted with whichever quote the item lacks; an item
  // holding both quotes or a NUL cannot be written and is left out (it
  // names no medium the engine knows).
  static void appendTerm(std::string* condition, const char* begin, const char* end) {
    std::string item(begin, end);
    // An XPath 1.0 literal has no escape for its own quote. An item with an apostrophe is
    // therefore put in double quotes, and the next test then refuses it if it holds those too.
    char quote = item.find('\'') == std::string::npos ? '\'' : '"';
    if (item.find(quote) != std::string::npos || item.find('\0') != std::string::npos) return;
    // Tests the condition built so far, not the item's position, so a first item that was left out
    // leaves no stray "or" in front.
    if (!condition->empty()) condition->append(" or ");
    condition->append("kvq:media(").append(1, quote).append(item).append(1, quote).append(")");
  }
};

}  // namespace

uft::ValueParser* termListParser() {
  static TermListParser parser;
  return &parser;
}
uft::ValueParser* lengthOrKeywordParser() {
  static LengthOrKeywordParser parser;
  return &parser;
}
uft::ValueParser* colorOrUrlParser() {
  static ColorOrUrlParser parser;
  return &parser;
}
uft::ValueParser* paintParser() {
  static PaintParser parser;
  return &parser;
}
uft::ValueParser* urlOrKeywordParser() {
  static UrlOrKeywordParser parser;
  return &parser;
}
uft::ValueParser* rectOrKeywordParser() {
  static RectShapeParser shape;
  static uft::UnionParser parser(&shape, uft::atomParser);
  return &parser;
}
uft::ValueParser* dashArrayParser() {
  static DashListParser list;
  static uft::UnionParser parser(&list, &list);
  return &parser;
}
uft::ValueParser* mediaListParser() {
  static MediaListParser parser;
  return &parser;
}

}  // namespace css
