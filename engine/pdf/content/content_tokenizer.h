#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/content/operator_table.h"
#include "pdf/store/tokenizer.h"

namespace quorrin::pdf::content {

struct ContentHandlers;

// The tokenizer of content streams: object syntax plus the content operator
// keywords. Each operator's handler pops and checks its operands from the
// operand stack, calls one operation of the sink and answers the sink's
// result (0 pauses the run). Malformed operands and unknown operators outside
// a BX/EX section raise runtime code 2; the operand stack then keeps what was
// not popped yet.
class ContentTokenizer final : public store::Tokenizer {
 public:
  ContentTokenizer(AppContext& context, OperatorTable& sink) : Tokenizer(context), m_sink(&sink) {}

  // BX/EX nesting; unknown operators are skipped while it is 1 or more.
  [[nodiscard]] int32_t compatibilityDepth() const { return m_compatibilityDepth; }
  void setCompatibilityDepth(int32_t depth) { m_compatibilityDepth = depth; }

  // True when `word` is a content operator keyword of the table.
  [[nodiscard]] static bool isOperator(std::string_view word);

 protected:
  int syntaxError(int kind) override;
  int strayCloser() override { return skip(1); }
  int closeBracket() override { return skip(1); }
  // "R" is ignored with the byte that ends it.
  int reference() override { return skip(1); }
  int keyword(std::string_view word) override;

 private:
  friend struct ContentHandlers;

  OperatorTable* m_sink;
  int32_t m_compatibilityDepth = 0;
};

}  // namespace quorrin::pdf::content
