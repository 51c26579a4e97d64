#pragma once

#include <cstddef>
#include <string>

namespace css {

// The tokens of the CSS 2.1 core syntax. Comments separate tokens but make
// none; "+" and "-" before a number are delimiters (a number has no sign);
// "-" followed by a name start begins an identifier.
enum class TokenKind {
  kEnd,
  kWhitespace,
  kIdent,         // text: the name, escapes decoded
  kAtKeyword,     // text: the name after "@"
  kString,        // text: the contents, escapes decoded
  kBadString,     // a string cut by a line end
  kHash,          // text: the name after "#"
  kNumber,        // number
  kPercentage,    // number
  kDimension,     // number; text: the unit as written
  kUri,           // text: the URL, unquoted and decoded
  kBadUri,
  kFunction,      // text: the name before "("
  kUnicodeRange,  // text: the range after "U+"
  kCDO,           // "<!--"
  kCDC,           // "-->"
  kColon,
  kSemicolon,
  kLeftBrace,
  kRightBrace,
  kLeftParen,
  kRightParen,
  kLeftBracket,
  kRightBracket,
  kIncludes,   // "~="
  kDashMatch,  // "|="
  kDelim,      // delim: the character (the first byte of a non-ASCII one)
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  const char* begin = nullptr;  // the token's bytes in the source
  const char* end = nullptr;
  std::string text;
  double number = 0;
  char delim = 0;

  [[nodiscard]] bool is(TokenKind k) const { return kind == k; }
  [[nodiscard]] bool isDelim(char c) const { return kind == TokenKind::kDelim && delim == c; }
};

// Splits UTF-8 bytes into tokens. Reads only [begin, end); never fails: any
// byte sequence gives tokens, ending with kEnd (repeated on further calls).
// A NUL byte counts as a delimiter.
class Tokenizer {
 public:
  Tokenizer(const char* begin, const char* end) : m_p(begin), m_end(end) {}

  // The next token.
  Token next();
  [[nodiscard]] const char* position() const { return m_p; }

 private:
  bool startsName(const char* p) const;
  bool startsEscape(const char* p) const;
  const char* readEscape(const char* p, std::string* out) const;
  const char* readName(const char* p, std::string* out) const;
  const char* readString(const char* p, Token* token) const;
  const char* readNumeric(const char* p, Token* token) const;
  const char* readUrl(const char* p, Token* token) const;
  const char* skipComment(const char* p) const;
  void identLike(Token* token);

  const char* m_p;
  const char* m_end;
};

}  // namespace css
