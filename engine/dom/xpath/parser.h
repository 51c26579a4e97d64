#pragma once

#include <deque>
#include <memory>

#include "foundation/value.h"

namespace uft {
class ParseContext;
}

namespace xpath {

class Lexer;

// Turns the text of an XPath expression into an expression tree (steps,
// node tests, operators, function calls, variables, literals and numbers)
// with a table-driven LALR(1) parser. One parser per parse. The first
// problem met is kept as a message (error()); nothing is printed and
// nothing raises. An expression nested deeper than kMaxExpressionDepth
// (operands, path steps, arguments) or deeper than the parse stack is
// refused: evaluation, printing and release recurse once per level.
class Parser {
 public:
  // text: UTF-8, NUL-terminated, alive while the parser is. resolver maps
  // prefixes to namespace URIs (null: no prefix is bound). Not owned.
  Parser(const char* text, uft::ParseContext* resolver);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // True when the text is a complete expression; result() then holds it.
  bool parse();
  // The parsed expression; null until a parse succeeded.
  [[nodiscard]] const uft::Value& result() const { return m_result; }
  // The first problem of the parse: the tokenizer's message (which ends the
  // input there, so a parse can still succeed), "syntax error" or
  // "expression nested too deeply"; null when there was none. Static text.
  [[nodiscard]] const char* error() const { return m_error; }

  static constexpr int kMaxExpressionDepth = 200;

  // The parse loop: 0 accepted, 1 syntax error, 2 parse stack exhausted or
  // expression nested too deeply (error() says which).
  int run();
  // The token adapter: the next grammar terminal; its value (if any) is
  // stored in a new cell whose index goes to *cell.
  int lex(size_t* cell);

 private:
  // Keeps message as the error unless one was kept before; returns status.
  int fail(int status, const char* message);
  size_t newCell(uft::Value value);
  size_t reduce(int rule, const size_t* symbols);
  uft::Value parseName(const char* begin, const char* end) const;
  uft::Value parseNameTest(const char* begin, const char* end) const;

  // Every value made during the parse; freed with the parser, so no grammar
  // action frees anything on the error path.
  std::deque<uft::Value> m_cells;
  std::deque<int> m_depths;  // per cell: the nesting depth of its value
  uft::Value m_result;
  std::unique_ptr<Lexer> m_lexer;
  const char* m_text;
  const char* m_tokenBegin = nullptr;
  const char* m_tokenEnd = nullptr;
  const char* m_error = nullptr;
  uft::ParseContext* m_resolver;
};

// The axis name atom of a tokenizer axis kind (101 "ancestor" ... 113
// "self"); the empty string for any other kind.
[[nodiscard]] uft::Value axisAtom(int kind);

}  // namespace xpath
