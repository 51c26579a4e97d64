#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/value.h"

namespace uft {

// What a value parser may ask of the code that called it. The parse context
// is passed unchanged from the caller to every parser taking part; it may be
// null, in which case no prefix is bound.
class ParseContext {
 public:
  explicit ParseContext(uintptr_t hostContext = 0) : m_hostContext(hostContext) {}
  virtual ~ParseContext() = default;

  // The namespace-URI atom bound to the prefix, or null when it is unbound.
  [[nodiscard]] virtual Value resolvePrefix(const Value& prefix) = 0;
  // Two integer queries that the DOM answers (0 and the element's type word).
  [[nodiscard]] virtual intptr_t contextFlags() { return 0; }
  [[nodiscard]] virtual intptr_t elementType() { return 0; }
  // The host context word given at construction.
  [[nodiscard]] virtual uintptr_t hostContext() { return m_hostContext; }

 private:
  uintptr_t m_hostContext;
};

// The companion of the default parse context, created with it: the object
// its host context word designates. It stands for no host, so of its four
// operations the first two do nothing, the third gives the empty string and
// the fourth 0. Expression code that reaches a host through a parse context
// calls them.
class ParseContextCompanion {
 public:
  virtual ~ParseContextCompanion() = default;
  virtual void reservedNotice() {}
  virtual void secondReservedNotice() {}
  virtual void hostText(Value* out);
  [[nodiscard]] virtual intptr_t hostWord() { return 0; }

  // The companion a host context word designates: the default context's
  // word designates the default companion.
  [[nodiscard]] static ParseContextCompanion* fromHostContext(uintptr_t word) {
    return reinterpret_cast<ParseContextCompanion*>(word);
  }
};

// Turns the text of one attribute or property value into its typed Value, or
// refuses it. Parsers hold no mutable state.
class ValueParser {
 public:
  // The typed Value of the text (any Value; most parsers read its string
  // form, so null reads as "null"), or null when the text is refused. The
  // caller owns the result.
  [[nodiscard]] virtual Value parse(ParseContext* context, const Value& text) const = 0;
  // Every byte with which an accepted text can begin (NUL-terminated), or
  // null when any first byte is possible. A promise about texts, not a test.
  [[nodiscard]] virtual const char* firstChars() const = 0;

  // The static default context: it resolves prefixes through
  // QName::namespaceForPrefix (well-known prefixes, "x<atom index>", else the
  // empty namespace).
  static ParseContext* defaultContext();

 protected:
  ValueParser() = default;
  ~ValueParser() = default;
  ValueParser(const ValueParser&) = delete;
  ValueParser& operator=(const ValueParser&) = delete;
};

// The shared parsers. Each accepts any first byte unless said otherwise.
extern ValueParser* const atomParser;           // the atom of the string form
extern ValueParser* const lowerCaseAtomParser;  // same, ASCII A-Z lowered
extern ValueParser* const atomListParser;  // tuple of the blank-separated token atoms; null if none
extern ValueParser* const stringParser;    // strings and StringBuffers unchanged, else the string form
extern ValueParser* const floatParser;     // "01234567890+-.": a float Value (0.0 without a number)
extern ValueParser* const integerParser;   // "01234567890+-": an integer (0 without a number)
extern ValueParser* const integerValueParser;  // "01234567890+-": integer Values only
extern ValueParser* const qnameParser;     // "prefix:local" through the context; else the atom
extern ValueParser* const nullParser;      // refuses everything
extern ValueParser* const int64Parser;     // "01234567890+-": a boxed "int64"
extern ValueParser* const doubleParser;    // "01234567890+-.": a boxed "double"
extern ValueParser* const nameParser;      // the atom when the text is an XML name, else null
extern ValueParser* const identityParser;  // the text Value itself

// One keyword out of a fixed set of atoms (lower case when caseInsensitive:
// the text is lowered before the lookup).
class EnumParser final : public ValueParser {
 public:
  // `values` is a Set of atoms; one reference is kept.
  EnumParser(const Value& values, bool caseInsensitive);
  ~EnumParser();

  [[nodiscard]] Value parse(ParseContext* context, const Value& text) const override;
  [[nodiscard]] const char* firstChars() const override;

 private:
  bool m_caseInsensitive;
  Value m_values;      // Set of atoms
  Value m_firstChars;  // string of the possible first bytes, or null for any
};

// Tries member parsers in order, only those whose firstChars admit the
// text's first byte (every member for a text that is not a UTF-8 string or
// StringBuffer, or is empty). Members are not owned and must outlive it.
class UnionParser final : public ValueParser {
 public:
  static constexpr size_t kMaxMembers = 32;

  UnionParser(const ValueParser* first, const ValueParser* second);
  UnionParser(const ValueParser* first, const ValueParser* second, const ValueParser* third);
  // At most kMaxMembers members.
  UnionParser(const ValueParser* const* members, size_t count);
  ~UnionParser();

  [[nodiscard]] Value parse(ParseContext* context, const Value& text) const override;
  [[nodiscard]] const char* firstChars() const override { return m_firstChars.get(); }

 private:
  // For each first byte, a null-terminated list of members in m_lists.
  const ValueParser* const* m_table[256];
  std::unique_ptr<const ValueParser*[]> m_lists;
  std::unique_ptr<char[]> m_firstChars;  // null for any first byte
};

}  // namespace uft
