/*
 * Turns the bytes of a property value into Values, one per term. parseTermList hands the range to
 * a TermReader, which pulls tokens from a Tokenizer and holds one token of lookahead in m_token: a
 * reading method gets the current token as its argument and finds the following one in m_token. A
 * null Value means failure and passes up from the term through readAll, so one bad term discards
 * the whole list.
 */
#include "style/css_terms.h"

#include <string>
#include <vector>

#include "foundation/string.h"
#include "foundation/tuple.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "style/css_text_internal.h"
#include "style/css_tokenizer.h"
#include "style/css_values.h"

namespace css {
namespace {

using uft::Value;

// A list of exactly 4096 terms still passes, because readAll tests for the end before the limit;
// one more term fails the list instead of shortening it.
constexpr size_t kMaxTerms = 4096;

class TermReader {
 public:
  TermReader(const char* begin, const char* end) : m_tokens(begin, end) { advance(); }

  // Reads every term; false when one is malformed.
  bool readAll(std::vector<Value>* terms) {
    while (true) {
      while (m_token.is(TokenKind::kWhitespace)) advance();
      if (m_token.is(TokenKind::kEnd)) return true;
      if (terms->size() >= kMaxTerms) return false;
      Value term = readTerm();
      if (term.isNull()) return false;
      terms->push_back(std::move(term));
    }
  }

 private:
  void advance() { m_token = m_tokens.next(); }

  Value readTerm() {
    // Copied, because advance() overwrites m_token with the lookahead.
    Token token = m_token;
    advance();
    switch (token.kind) {
      case TokenKind::kNumber:
      case TokenKind::kPercentage:
      case TokenKind::kDimension:
        return numeric(token, 1.0);
      case TokenKind::kIdent:
        return uft::String::atomFromBytes(token.text.data(), token.text.size());
      case TokenKind::kString:
        return QuotedString::make(uft::String::fromBytes(token.text.data(), token.text.size()));
      case TokenKind::kHash:
        return hash(token);
      case TokenKind::kUri:
        return URLValue::make(uft::String::fromBytes(token.text.data(), token.text.size()));
      case TokenKind::kFunction:
        return function(token);
      case TokenKind::kDelim:
        return delimiter(token);
      default:
        return Value();  // bad strings and URLs, brackets, braces, ";"
    }
  }

  static Value numeric(const Token& token, double sign) {
    float magnitude = narrowToFloat(sign * token.number);
    if (token.is(TokenKind::kNumber)) return Value::fromFloat(magnitude);
    if (token.is(TokenKind::kPercentage)) return Length::make(magnitude, "%");
    const char* unit = token.text.data();
    return Length::make(magnitude, lowerAtom(unit, unit + token.text.size()));
  }

  Value delimiter(const Token& token) {
    bool sign = token.delim == '+' || token.delim == '-';
    bool numberFollows = m_token.is(TokenKind::kNumber) || m_token.is(TokenKind::kPercentage) ||
                         m_token.is(TokenKind::kDimension);
    if (sign && numberFollows) {
      // The tokenizer leaves a sign out of numbers, so "-1.5EM" arrives as "-" and 1.5 "EM" and
      // becomes the Length -1.5 "em". In "- 5" the lookahead is the blank, and "-" stays a term of
      // its own.
      Value term = numeric(m_token, token.delim == '-' ? -1.0 : 1.0);
      advance();
      return term;
    }
    // Only the separators of CSS values are terms ("!ie" and the like are
    // not values, so their declarations are dropped).
    if (!sign && token.delim != ',' && token.delim != '/') return Value();
    return uft::String::atomFromBytes(&token.delim, 1);
  }

  static Value hash(const Token& token) {
    // The token's text lacks the "#", so it is put back for both the color parser and the fallback
    // atom.
    std::string text = "#" + token.text;
    Value color = parseColor(text.data(), text.data() + text.size());
    if (!color.isNull()) return color;
    return uft::String::atomFromBytes(text.data(), text.size());
  }

  // After a function token: its arguments up to the matching ")".
  Value function(const Token& token) {
    // The function token has already taken its "(", so the count starts at 1: in "f(a(b)c)" it
    // goes 1, 2, 1, 0. A url(...) inside arrives as a single token and leaves the count alone.
    int depth = 1;
    const char* end = token.end;
    while (depth > 0) {
      if (m_token.is(TokenKind::kEnd)) return Value();
      if (m_token.is(TokenKind::kFunction) || m_token.is(TokenKind::kLeftParen)) ++depth;
      if (m_token.is(TokenKind::kRightParen)) --depth;
      end = m_token.end;
      advance();
    }
    if (equalsIgnoreCase(token.text.data(), token.text.data() + token.text.size(), "rgb")) {
      return parseColor(token.begin, end);
    }
    // Made from the source bytes, so case, blanks and comments inside the parentheses stay as
    // written.
    return uft::String::atomFromBytes(token.begin, static_cast<size_t>(end - token.begin));
  }

  Tokenizer m_tokens;
  Token m_token;
};

}  // namespace

Value parseTermList(const char* begin, const char* end) {
  std::vector<Value> terms;
  TermReader reader(begin, end);
  if (!reader.readAll(&terms) || terms.empty()) return Value();
  if (terms.size() == 1) return terms.front();
  return uft::Tuple::fromArray(terms.data(), terms.size());
}

}  // namespace css
