#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/input_stream.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::store {

// The tokenizer of PDF object syntax. It reads tokens from an InputStream,
// pushes the values they make onto an ObjectStack, and calls a virtual
// operation for the tokens whose meaning differs between syntaxes (a closing
// bracket or angle, "R", "ID", unknown keywords). This class is the outer
// object syntax; the syntaxes of array and dictionary contents, inline-image
// dictionaries and content streams derive from it.
// Reads one number token at the cursor of `in` and pushes it (integer, real,
// or a boxed integer when the integer part does not fit 32 bits).
void readNumber(InputStream& in, ObjectStack& stack);
// Skips white space and comments and reads one integer token through
// `stack` (pushed and popped); anything but an integer raises malformed
// data.
int32_t readInteger(InputStream& in, ObjectStack& stack);

class Tokenizer {
 public:
  // Deepest nesting of arrays and dictionaries. An array or dictionary
  // nested deeper reads as null, its bytes skipped to its end, so that the
  // object around it stays readable.
  static constexpr int kMaxNesting = 256;
  // Work charged per token.
  static constexpr int32_t kTokenCost = 10000;

  explicit Tokenizer(AppContext& context) : m_context(context) {}
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;
  virtual ~Tokenizer() = default;

  // Reads tokens until a handler answers 0 (result 0) or the data ends
  // (result 1; with endOfDataIsError set the end raises runtime code 2).
  // Containers made by this run record `baseOffset` + their stream position
  // and `originTag`.
  int run(InputStream& in, ObjectStack& stack, int64_t baseOffset, int32_t originTag);

  // 1: go on after each value; 0: stop after the first complete value.
  bool continueAfterValue = true;
  bool endOfDataIsError = false;
  // Decryptor of the strings of the object being parsed, or null.
  security::ObjectCrypt* decryptor = nullptr;

 protected:
  // What a syntax answers for its tokens; each answers nonzero to go on.
  [[nodiscard]] virtual security::ObjectCrypt* stringDecryptor() { return decryptor; }
  // kind 0: a byte that starts no token, or an unknown keyword; 1: the end of
  // the data. Raises runtime code 2 in the object syntaxes.
  virtual int syntaxError(int kind);
  // ")" "{" "}" as token starts.
  virtual int strayCloser();
  // "<<"; reads a dictionary (and a following stream keyword).
  virtual int beginDictionary(bool inlineImage) { return readDictionary(inlineImage); }
  // ">" as a token start.
  virtual int closeAngle();
  // The keyword "ID".
  virtual int imageData();
  // "]".
  virtual int closeBracket();
  // The keyword "R".
  virtual int reference();
  // Any keyword: the object keywords here; other words read as null inside
  // a dictionary or an array and go to syntaxError elsewhere.
  virtual int keyword(std::string_view word);

  // Handlers shared by every syntax.
  int readDictionary(bool inlineImage);
  // Skips `n` bytes and answers 1.
  int skip(size_t n);
  [[nodiscard]] int valueAnswer() const { return continueAfterValue ? 1 : 0; }

  [[nodiscard]] InputStream& input() const { return *m_in; }
  [[nodiscard]] ObjectStack& stack() const { return *m_stack; }
  [[nodiscard]] AppContext& context() const { return m_context; }

 private:
  friend class NestedTokenizer;

  int dispatch(uint8_t byte);
  int readNumberToken();
  int readName();
  int readLiteralString();
  int readAngle();
  int readHexString();
  int readArray();
  int readKeyword();
  // When stopping after an integer at the outer level: "n g R" follows?
  void completeReference();
  void pushText(ObjectType type, uint8_t* bytes, size_t length, uint8_t flag);
  // The data offset of a stream after a dictionary, or 0.
  int64_t readStreamKeyword();
  // Runs a nested tokenizer of `kind` over the same stream into `body`.
  void runNested(int kind, Container& body);
  // Past kMaxNesting, after the opening "[" or "<<": skips to the end of the
  // array or dictionary (counting brackets and angles, passing strings and
  // comments), pushes null and answers true; else false.
  bool skipTooDeep();

  AppContext& m_context;
  InputStream* m_in = nullptr;
  ObjectStack* m_stack = nullptr;
  int64_t m_baseOffset = 0;
  int32_t m_originTag = 0;
  int m_depth = 0;
};

}  // namespace quorrin::pdf::store
