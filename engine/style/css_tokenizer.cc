/*
 * Splits CSS bytes into tokens, one per call of next(), which picks the kind from the first few
 * bytes and moves m_p past the token. The read methods take a position and return the one after
 * what they consumed, adding decoded text to the token; next() and identLike() store that result
 * in m_p. A token's begin and end point into the source, while its text is a copy with escapes
 * resolved. At the end of input m_p stays put, so further calls give the same end token.
 */
#include "style/css_tokenizer.h"

#include <cstring>

#include "foundation/scanner.h"
#include "style/css_text_internal.h"

namespace css {
namespace {

bool isNameStart(unsigned char c) {
  // Bytes from 0x80 up count as name characters, so multi-byte UTF-8 sequences pass through whole
  // without being decoded. The parameter is unsigned because a signed char could not reach 0x80.
  return isAsciiLetter(static_cast<char>(c)) || c == '_' || c >= 0x80;
}
bool isNameChar(unsigned char c) {
  return isNameStart(c) || isDigit(static_cast<char>(c)) || c == '-';
}
bool isHex(char c) { return isDigit(c) || (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f'); }
bool isNewline(char c) { return c == '\n' || c == '\r' || c == '\f'; }

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate, zero or a
// value past U+10FFFF).
void appendUtf8(std::string* out, unsigned long cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // For U+00E9 the two bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

Token simple(TokenKind kind, const char* begin, const char* end) {
  Token token;
  token.kind = kind;
  token.begin = begin;
  token.end = end;
  return token;
}

}  // namespace

bool Tokenizer::startsEscape(const char* p) const {
  // Requiring a byte after the backslash lets readEscape read it without a bounds check of its
  // own.
  return p + 1 < m_end && *p == '\\' && !isNewline(p[1]);
}

bool Tokenizer::startsName(const char* p) const {
  // One leading hyphen is allowed, so "-moz" starts a name but "-5" and "-->" do not.
  if (p < m_end && *p == '-') ++p;
  if (p >= m_end) return false;
  return isNameStart(static_cast<unsigned char>(*p)) || startsEscape(p);
}

// p is at "\\" (and startsEscape holds): up to six hex digits and one blank,
// or one character taken literally.
const char* Tokenizer::readEscape(const char* p, std::string* out) const {
  ++p;
  if (!isHex(*p)) {
    // Of a multi-byte character this takes only the first byte; the callers then copy the rest as
    // ordinary bytes.
    out->push_back(*p);
    return p + 1;
  }
  unsigned long cp = 0;
  int count = 0;
  // Six digits give at most 0xFFFFFF, so cp cannot overflow. The blank after them is swallowed as
  // a separator: "\41 B" reads as "AB", whereas "\41B" is the single code point U+041B.
  while (p < m_end && count < 6 && isHex(*p)) {
    char c = lowerAscii(*p);
    cp = cp * 16 + static_cast<unsigned long>(isDigit(c) ? c - '0' : c - 'a' + 10);
    ++p;
    ++count;
  }
  appendUtf8(out, cp);
  if (p + 1 < m_end && p[0] == '\r' && p[1] == '\n') return p + 2;
  if (p < m_end && isCssBlank(*p)) ++p;
  return p;
}

const char* Tokenizer::readName(const char* p, std::string* out) const {
  while (p < m_end) {
    if (isNameChar(static_cast<unsigned char>(*p))) {
      out->push_back(*p++);
    } else if (startsEscape(p)) {
      p = readEscape(p, out);
    } else {
      break;
    }
  }
  return p;
}

// p is at the opening quote. A line end before the closing quote makes a
// bad string (the line end is not part of it); the end of input closes it.
const char* Tokenizer::readString(const char* p, Token* token) const {
  char quote = *p++;
  token->kind = TokenKind::kString;
  while (p < m_end) {
    char c = *p;
    if (c == quote) return p + 1;
    if (isNewline(c)) {
      token->kind = TokenKind::kBadString;
      return p;
    }
    if (c == '\\') {
      // A backslash as the last byte of input adds nothing, and the string still counts as closed.
      if (p + 1 >= m_end) return p + 1;
      // An escaped line end continues the string and adds nothing to it. The CR LF pair is tested
      // first, since skipping the CR alone would leave an LF that makes the string bad.
      if (p[1] == '\r' && p + 2 < m_end && p[2] == '\n') {
        p += 3;
      } else if (isNewline(p[1])) {
        p += 2;
      } else {
        p = readEscape(p, &token->text);
      }
      continue;
    }
    token->text.push_back(c);
    ++p;
  }
  return p;
}

const char* Tokenizer::readNumeric(const char* p, Token* token) const {
  float unused = 0;
  // Only the stop position is wanted here; the number is parsed again as a double, so that
  // narrowing happens once, after the caller has applied a sign. next() comes here only at a digit
  // or a dot with a digit, so the scan is not empty.
  const char* stop = scanNumber(p, m_end, &unused);
  double number = 0;
  uft::parseDouble(p, &number, stop);
  token->number = number;
  if (stop < m_end && *stop == '%') {
    token->kind = TokenKind::kPercentage;
    return stop + 1;
  }
  // There is no exponent form, so "1e3" is the number 1 with the unit "e3".
  if (startsName(stop)) {
    token->kind = TokenKind::kDimension;
    return readName(stop, &token->text);
  }
  token->kind = TokenKind::kNumber;
  return stop;
}

// p is after "url(". A quoted or bare URL with blanks around it, then ")";
// anything else up to the next ")" (or the end) is a bad URI.
const char* Tokenizer::readUrl(const char* p, Token* token) const {
  p = skipBlanks(p, m_end);
  token->kind = TokenKind::kUri;
  if (p < m_end && (*p == '"' || *p == '\'')) {
    // Read into a token of its own, because readString sets the kind to a string kind, which would
    // replace kUri.
    Token quoted;
    p = readString(p, &quoted);
    token->text = std::move(quoted.text);
    if (quoted.kind == TokenKind::kBadString) token->kind = TokenKind::kBadUri;
  } else {
    while (p < m_end && *p != ')' && !isCssBlank(*p)) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (c == '"' || c == '\'' || c == '(' || c < 0x20 || c == 0x7F) {
        token->kind = TokenKind::kBadUri;
        break;
      }
      if (c == '\\') {
        if (!startsEscape(p)) {
          token->kind = TokenKind::kBadUri;
          break;
        }
        p = readEscape(p, &token->text);
        continue;
      }
      token->text.push_back(*p++);
    }
  }
  p = skipBlanks(p, m_end);
  // A blank ends a bare URL, so in "url(a b)" the "b" stands where ")" is required and the URI is
  // bad.
  if (token->kind == TokenKind::kUri && p < m_end && *p == ')') return p + 1;
  // The end of input closes the URL, as it does a string.
  if (token->kind == TokenKind::kUri && p >= m_end) return p;
  // Recovery: skip to the closing parenthesis, stepping over escapes.
  token->kind = TokenKind::kBadUri;
  while (p < m_end && *p != ')') p += startsEscape(p) ? 2 : 1;
  return p < m_end ? p + 1 : p;
}

const char* Tokenizer::skipComment(const char* p) const {
  const char* close = nullptr;
  for (const char* q = p + 2; q + 1 < m_end; ++q) {
    if (q[0] == '*' && q[1] == '/') {
      close = q + 2;
      break;
    }
  }
  return close ? close : m_end;
}

// m_p is at the start of a name: an identifier, a function or url(.
void Tokenizer::identLike(Token* token) {
  const char* stop = readName(m_p, &token->text);
  if (stop < m_end && *stop == '(') {
    // Compared after escapes are resolved and without regard to case, so "URL(" counts too. The
    // "(" must touch the name: "url (" gives an identifier, white space and a parenthesis.
    if (equalsIgnoreCase(token->text.data(), token->text.data() + token->text.size(), "url")) {
      // readUrl appends to the text of a bare URL, so the name has to go first.
      token->text.clear();
      m_p = readUrl(stop + 1, token);
      return;
    }
    token->kind = TokenKind::kFunction;
    m_p = stop + 1;
    return;
  }
  token->kind = TokenKind::kIdent;
  m_p = stop;
}

Token Tokenizer::next() {
  while (m_p + 1 < m_end && m_p[0] == '/' && m_p[1] == '*') m_p = skipComment(m_p);
  Token token;
  token.begin = m_p;
  if (m_p >= m_end) {
    token.end = m_p;
    return token;
  }
  const char* p = m_p;
  char c = *p;
  auto single = [&](TokenKind kind) {
    m_p = p + 1;
    return simple(kind, p, m_p);
  };
  if (isCssBlank(c)) {
    m_p = skipBlanks(p, m_end);
    return simple(TokenKind::kWhitespace, p, m_p);
  }
  if (c == '"' || c == '\'') {
    m_p = readString(p, &token);
  } else if (isDigit(c) || (c == '.' && p + 1 < m_end && isDigit(p[1]))) {
    m_p = readNumeric(p, &token);
  } else if ((c == 'u' || c == 'U') && p + 2 < m_end && p[1] == '+' &&
             (isHex(p[2]) || p[2] == '?')) {
    // Tested before names, since "u" would otherwise start an identifier. Up to six hex digits or
    // "?" may follow, then "-" and up to six hex digits: "U+0025-00FF" gives the text "0025-00FF".
    const char* q = p + 2;
    while (q < m_end && q - p < 8 && (isHex(*q) || *q == '?')) ++q;
    if (q + 1 < m_end && *q == '-' && isHex(q[1])) {
      const char* r = q + 1;
      while (r < m_end && r - q <= 6 && isHex(*r)) ++r;
      q = r;
    }
    token.kind = TokenKind::kUnicodeRange;
    token.text.assign(p + 2, q);
    m_p = q;
  } else if (startsName(p)) {
    identLike(&token);
  } else if (c == '@' && startsName(p + 1)) {
    token.kind = TokenKind::kAtKeyword;
    m_p = readName(p + 1, &token.text);
  } else if (c == '#' && p + 1 < m_end &&
             (isNameChar(static_cast<unsigned char>(p[1])) || startsEscape(p + 1))) {
    // A hash needs only a name character after "#", not a name start, so "#123" is one token.
    token.kind = TokenKind::kHash;
    m_p = readName(p + 1, &token.text);
  } else if (c == '<' && m_end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
    m_p = p + 4;
    return simple(TokenKind::kCDO, p, m_p);
  } else if (c == '-' && m_end - p >= 3 && std::memcmp(p, "-->", 3) == 0) {
    // Reached because startsName refuses a second hyphen; otherwise "--" would have been read as a
    // name.
    m_p = p + 3;
    return simple(TokenKind::kCDC, p, m_p);
  } else if ((c == '~' || c == '|') && p + 1 < m_end && p[1] == '=') {
    m_p = p + 2;
    return simple(c == '~' ? TokenKind::kIncludes : TokenKind::kDashMatch, p, m_p);
  } else {
    switch (c) {
      case ':': return single(TokenKind::kColon);
      case ';': return single(TokenKind::kSemicolon);
      case '{': return single(TokenKind::kLeftBrace);
      case '}': return single(TokenKind::kRightBrace);
      case '(': return single(TokenKind::kLeftParen);
      case ')': return single(TokenKind::kRightParen);
      case '[': return single(TokenKind::kLeftBracket);
      case ']': return single(TokenKind::kRightBracket);
      default: break;
    }
    // Replaces the whole token, so delim is set afterwards.
    token = single(TokenKind::kDelim);
    token.delim = c;
    return token;
  }
  // The branches that fill token through a read method meet here, where m_p is already past the
  // token.
  token.end = m_p;
  return token;
}

}  // namespace css
