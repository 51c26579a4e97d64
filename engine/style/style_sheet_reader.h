#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "style/css_tokenizer.h"

namespace css {

// A run of tokens [begin, end) of one tokenized sheet.
struct TokenRange {
  const Token* begin = nullptr;
  const Token* end = nullptr;

  [[nodiscard]] bool empty() const { return begin == end; }
  // The range without whitespace tokens at either end.
  [[nodiscard]] TokenRange trimmed() const;
  // The source text of the tokens: each whitespace run becomes one blank,
  // a comment between two tokens one blank, every other token keeps its
  // bytes.
  [[nodiscard]] std::string text() const;
};

// What the sheet reader reports. Names of at-rules and properties are in
// lower case; ranges point into the reader's tokens and are valid during
// the call only.
class StyleSheetHandler {
 public:
  // How the block of an at-rule is read.
  enum class Block { kSkip, kRules, kDeclarations };

  virtual ~StyleSheetHandler() = default;
  // A rule with a selector prelude; false skips its declarations.
  virtual bool beginStyleRule(const TokenRange& prelude) = 0;
  // An at-rule. hasBlock tells whether "{...}" follows; the answer says how
  // to read the block (ignored without one). A block read is closed by
  // endRule.
  virtual Block beginAtRule(const std::string& name, const TokenRange& prelude,
                            bool hasBlock) = 0;
  // One declaration of the current block: the value is trimmed and without
  // its "!important".
  virtual void declaration(const std::string& name, const TokenRange& value, bool important) = 0;
  virtual void endRule() = 0;
};

// Reads a style sheet with the error recovery of CSS: a declaration that
// does not parse is skipped up to the next ";" of its block, a rule whose
// prelude never reaches "{" is dropped, brackets and strings are matched
// while skipping, and the end of the text closes everything still open.
// "<!--" and "-->" are ignored between top-level rules. At-rule blocks nest
// at most kMaxNesting deep (deeper ones are skipped).
class StyleSheetReader {
 public:
  static constexpr int kMaxNesting = 32;

  StyleSheetReader(const char* begin, const char* end);
  // Reads the whole sheet into the handler. Never fails.
  void read(StyleSheetHandler* handler);
  // Reads [begin, end) as the declarations of one block (a style
  // attribute), reported without beginStyleRule or endRule.
  void readDeclarations(StyleSheetHandler* handler);

  [[nodiscard]] const std::vector<Token>& tokens() const { return m_tokens; }

 private:
  size_t readRules(size_t i, size_t end, bool top, int depth);
  size_t readStyleRule(size_t i, size_t end);
  size_t readAtRule(size_t i, size_t end, int depth);
  void readDeclarationList(size_t i, size_t end);
  void reportDeclaration(size_t i, size_t end);
  // The index after the component value at i (a whole bracketed block).
  [[nodiscard]] size_t skipComponent(size_t i, size_t end) const;
  [[nodiscard]] TokenRange range(size_t begin, size_t end) const;

  std::vector<Token> m_tokens;  // ends with kEnd
  std::vector<size_t> m_closer;  // for openers: the index of the matching closer
  StyleSheetHandler* m_handler = nullptr;
};

}  // namespace css
