#include "pdf/store/tokenizer.h"

#include <array>
#include <cstring>

#include "runtime/char_class.h"
#include "pdf/store/object_crypt.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store {

namespace {

// What a byte does at the start of a token in object syntax.
enum class Start : uint8_t {
  kNone, kSpace, kComment, kLiteral, kName, kAngle, kCloseAngle, kArray, kCloseBracket,
  kStray, kNumber, kKeyword,
};

constexpr std::array<Start, 256> buildStartTable() {
  std::array<Start, 256> table{};
  for (int byte = 0; byte <= '}'; ++byte) {
    Start start = Start::kKeyword;
    switch (byte) {
      case 0: case 9: case 10: case 12: case 13: case 32: start = Start::kSpace; break;
      case '%': start = Start::kComment; break;
      case '(': start = Start::kLiteral; break;
      case '/': start = Start::kName; break;
      case '<': start = Start::kAngle; break;
      case '>': start = Start::kCloseAngle; break;
      case '[': start = Start::kArray; break;
      case ']': start = Start::kCloseBracket; break;
      case ')': case '{': case '}': start = Start::kStray; break;
      case '+': case '-': case '.': start = Start::kNumber; break;
      default:
        if (byte >= '0' && byte <= '9') start = Start::kNumber;
        else if (byte < 32) start = Start::kNone;
    }
    table[static_cast<size_t>(byte)] = start;
  }
  return table;
}

constexpr std::array<Start, 256> kStartTable = buildStartTable();

enum class Keyword : uint8_t { kImageData, kReference, kEndObj, kFalse, kNull, kTrue, kObj, kTrailer };

struct KeywordEntry {
  std::string_view word;
  Keyword keyword;
};

constexpr std::array<KeywordEntry, 8> kObjectKeywords{{
    {"ID", Keyword::kImageData}, {"R", Keyword::kReference}, {"endobj", Keyword::kEndObj},
    {"false", Keyword::kFalse}, {"null", Keyword::kNull}, {"true", Keyword::kTrue},
    {"obj", Keyword::kObj}, {"trailer", Keyword::kTrailer},
}};

enum NestedKind { kArrayContents, kDictionaryContents, kInlineImageDictionary };

}  // namespace

// Powers 10^-n for n fraction digits, single precision.
constexpr std::array<float, 10> kFractionScale{1.0f, 0.1f, 0.01f, 0.001f, 0.0001f, 1e-5f,
                                               1e-6f, 1e-7f, 1e-8f, 1e-9f};

// The syntaxes of array contents, dictionary contents and inline-image
// dictionaries.
class NestedTokenizer final : public Tokenizer {
 public:
  NestedTokenizer(AppContext& context, int kind, int depth) : Tokenizer(context), m_kind(kind) {
    m_depth = depth;
  }

 protected:
  security::ObjectCrypt* stringDecryptor() override {
    return m_kind == kInlineImageDictionary ? nullptr : decryptor;
  }
  int closeAngle() override {
    if (m_kind != kDictionaryContents) return skip(2);
    input().advance(1);
    input().refill(true);
    if (*input().cursor() != '>') raiseMalformedData();
    input().advance(1);
    return 0;
  }
  int imageData() override {
    if (m_kind == kInlineImageDictionary) return 0;
    raiseMalformedData();
  }
  int closeBracket() override {
    if (m_kind != kArrayContents) raiseMalformedData();
    input().advance(1);
    return 0;
  }

 private:
  int m_kind;
};

int Tokenizer::syntaxError(int) { raiseMalformedData(); }
int Tokenizer::strayCloser() { raiseMalformedData(); }
int Tokenizer::closeAngle() { return skip(2); }
int Tokenizer::imageData() { raiseMalformedData(); }
int Tokenizer::closeBracket() { raiseMalformedData(); }

int Tokenizer::skip(size_t n) {
  for (size_t i = 0; i < n && m_in->refill(false); ++i) m_in->advance(1);
  return 1;
}

int Tokenizer::reference() {
  int32_t generation = m_stack->popInteger();
  int32_t number = m_stack->popInteger();
  auto* cell = static_cast<Reference*>(m_stack->heap().alloc(sizeof(Reference)));
  *cell = Reference{number, generation};
  m_stack->push(Slot{ObjectType::kReference, reinterpret_cast<uintptr_t>(cell)});
  return 1;
}

int Tokenizer::keyword(std::string_view word) {
  for (const KeywordEntry& entry : kObjectKeywords) {
    if (entry.word != word) continue;
    switch (entry.keyword) {
      case Keyword::kImageData: return imageData();
      case Keyword::kReference: return reference();
      case Keyword::kEndObj: return 1;
      case Keyword::kFalse: m_stack->push(Slot{ObjectType::kBoolean, 0}); return valueAnswer();
      case Keyword::kTrue: m_stack->push(Slot{ObjectType::kBoolean, 1}); return valueAnswer();
      case Keyword::kNull: m_stack->push(Slot{ObjectType::kNull, 0}); return valueAnswer();
      case Keyword::kObj:
        m_stack->popInteger();
        m_stack->popInteger();
        return 1;
      case Keyword::kTrailer: return 1;
    }
  }
  // Inside a dictionary or an array another word (a name whose slash is
  // missing, say) reads as null: the entries around it stay.
  if (m_depth > 0) {
    m_stack->push(Slot{ObjectType::kNull, 0});
    return valueAnswer();
  }
  return syntaxError(0);
}

int Tokenizer::run(InputStream& in, ObjectStack& stack, int64_t baseOffset, int32_t originTag) {
  m_in = &in;
  m_stack = &stack;
  m_baseOffset = baseOffset;
  m_originTag = originTag;
  CooperativeScheduler& scheduler = m_context.scheduler();
  scheduler.chargeWork(kTokenCost);
  for (;;) {
    if (!in.refill(false)) {
      if (endOfDataIsError) return syntaxError(1);
      return 1;
    }
    if (dispatch(*in.cursor()) == 0) return 0;
    scheduler.chargeWork(kTokenCost);
  }
}

int Tokenizer::dispatch(uint8_t byte) {
  switch (kStartTable[byte]) {
    case Start::kNone: return syntaxError(0);
    case Start::kSpace: return skip(1);
    case Start::kComment: m_in->skipLine(); return 1;
    case Start::kLiteral: return readLiteralString();
    case Start::kName: return readName();
    case Start::kAngle: return readAngle();
    case Start::kCloseAngle: return closeAngle();
    case Start::kArray: return readArray();
    case Start::kCloseBracket: return closeBracket();
    case Start::kStray: return strayCloser();
    case Start::kNumber: return readNumberToken();
    case Start::kKeyword: return readKeyword();
  }
  return syntaxError(0);
}

int Tokenizer::readKeyword() {
  const uint8_t* bytes;
  size_t length = m_in->scanUntil(bytes, 1, kWhiteSpace | kDelimiter);
  std::string_view word(reinterpret_cast<const char*>(bytes), length);
  // The handler may read on: keep the word's bytes before moving the cursor.
  char copy[32];
  if (length <= sizeof copy) {
    std::memcpy(copy, bytes, length);
    word = std::string_view(copy, length);
    m_in->advance(length);
    return keyword(word);
  }
  m_in->advance(length);
  return syntaxError(0);
}

int Tokenizer::readNumberToken() {
  readNumber(*m_in, *m_stack);
  if (!continueAfterValue && m_depth == 0 && m_stack->newest().type == ObjectType::kInteger) {
    completeReference();
  }
  return valueAnswer();
}

void Tokenizer::completeReference() {
  // "n g R" at the outer level of a single-value parse is one value.
  const uint8_t* bytes;
  size_t have = m_in->getContiguous(bytes, 64);
  size_t i = 0;
  auto skipSpace = [&] {
    size_t start = i;
    while (i < have && isWhiteSpace(bytes[i])) ++i;
    return i > start;
  };
  if (!skipSpace()) return;
  size_t digitsStart = i;
  int64_t generation = 0;
  while (i < have && isDigit(bytes[i]) && i - digitsStart < 10) generation = generation * 10 + (bytes[i++] - '0');
  if (i == digitsStart || generation > 2147483647 || !skipSpace()) return;
  if (i >= have || bytes[i] != 'R') return;
  if (i + 1 < have && !isDelimiterOrSpace(bytes[i + 1])) return;
  m_in->advance(i + 1);
  m_stack->push(integerSlot(static_cast<int32_t>(generation)));
  reference();
}

void Tokenizer::pushText(ObjectType type, uint8_t* bytes, size_t length, uint8_t flag) {
  TextCell* cell = newTextCell(m_stack->heap(), bytes, length, flag);
  if (type == ObjectType::kString) {
    if (security::ObjectCrypt* crypt = stringDecryptor()) {
      size_t decrypted = crypt->decryptInPlace(reinterpret_cast<uint8_t*>(cell->bytes), length);
      cell->length = static_cast<int32_t>(decrypted);
      cell->bytes[decrypted] = 0;
    }
  }
  m_stack->push(textSlot(type, cell));
}

int Tokenizer::readName() {
  const uint8_t* bytes;
  size_t length = m_in->scanUntil(bytes, 1, kWhiteSpace | kDelimiter);
  // Decoding never grows the text: decode into a cell of the raw size.
  auto* cell = static_cast<TextCell*>(m_stack->heap().alloc(kTextCellHeader + length + 1));
  cell->flag = 0;
  size_t out = 0;
  for (size_t i = 1; i < length; ++i) {
    uint8_t byte = bytes[i];
    if (byte == '#') {
      int high = i + 1 < length ? hexValue(bytes[i + 1]) : -1;
      if (high < 0) {
        byte = 0;
      } else {
        int low = i + 2 < length ? hexValue(bytes[i + 2]) : -1;
        if (low < 0) {
          byte = static_cast<uint8_t>(high);
          i += 1;
        } else {
          byte = static_cast<uint8_t>(high * 16 + low);
          i += 2;
        }
      }
    }
    cell->bytes[out++] = static_cast<char>(byte);
  }
  cell->bytes[out] = 0;
  cell->length = static_cast<int32_t>(out);
  m_in->advance(length);
  m_stack->push(textSlot(ObjectType::kName, cell));
  return valueAnswer();
}

int Tokenizer::readLiteralString() {
  // Find the closing parenthesis, then decode what lies between.
  const uint8_t* bytes;
  size_t want = 256;
  size_t scanned = 1;
  int depth = 1;
  size_t end = 0;
  for (;;) {
    size_t have = m_in->getContiguous(bytes, want);
    for (size_t i = scanned; i < have; ++i) {
      uint8_t byte = bytes[i];
      if (byte == '\\') {
        if (i + 1 >= have) break;
        ++i;
      } else if (byte == '(') {
        ++depth;
      } else if (byte == ')' && --depth == 0) {
        end = i;
        break;
      }
      scanned = i + 1;
    }
    if (end != 0) break;
    if (have < want) raiseMalformedData();
    want *= 2;
  }
  auto* decoded = static_cast<uint8_t*>(m_stack->heap().alloc(end));
  size_t out = 0;
  for (size_t i = 1; i < end; ++i) {
    uint8_t byte = bytes[i];
    if (byte == '\r') {
      if (i + 1 < end && bytes[i + 1] == '\n') ++i;
      decoded[out++] = '\n';
      continue;
    }
    if (byte != '\\') {
      decoded[out++] = byte;
      continue;
    }
    if (++i >= end) break;  // a backslash just before the closing parenthesis
    byte = bytes[i];
    switch (byte) {
      case 'n': decoded[out++] = 10; break;
      case 'r': decoded[out++] = 13; break;
      case 't': decoded[out++] = 9; break;
      case 'b': decoded[out++] = 8; break;
      case 'f': decoded[out++] = 12; break;
      case '\r':
        if (i + 1 < end && bytes[i + 1] == '\n') ++i;
        break;
      case '\n': break;
      default:
        if (byte >= '0' && byte <= '7') {
          int value = byte - '0';
          for (int k = 0; k < 2 && i + 1 < end && bytes[i + 1] >= '0' && bytes[i + 1] <= '7'; ++k) {
            value = value * 8 + (bytes[++i] - '0');
          }
          decoded[out++] = static_cast<uint8_t>(value & 0xff);
        } else {
          decoded[out++] = byte;
        }
    }
  }
  m_in->advance(end + 1);
  pushText(ObjectType::kString, decoded, out, 0);
  return valueAnswer();
}

int Tokenizer::readAngle() {
  m_in->advance(1);
  int next = m_in->peek();
  if (next >= 0 && (charClass[next] & kNotHexOrSpace) != 0 && next != '>') {
    if (next != '<') raiseMalformedData();
    m_in->advance(1);
    return beginDictionary(false);
  }
  return readHexString();
}

int Tokenizer::readHexString() {
  const uint8_t* bytes;
  size_t length = m_in->scanUntil(bytes, 0, kNotHexOrSpace);
  auto* decoded = static_cast<uint8_t*>(m_stack->heap().alloc(length / 2 + 1));
  size_t out = 0;
  int high = -1;
  for (size_t i = 0; i < length; ++i) {
    int digit = hexValue(bytes[i]);
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      decoded[out++] = static_cast<uint8_t>(high * 16 + digit);
      high = -1;
    }
  }
  if (high >= 0) decoded[out++] = static_cast<uint8_t>(high * 16);
  m_in->advance(length);
  if (m_in->refill(false)) m_in->advance(1);  // normally ">"
  pushText(ObjectType::kString, decoded, out, 1);
  return valueAnswer();
}

void Tokenizer::runNested(int kind, Container& body) {
  NestedTokenizer nested(m_context, kind, m_depth + 1);
  nested.continueAfterValue = true;
  nested.endOfDataIsError = true;
  nested.decryptor = decryptor;
  nested.run(*m_in, body.slots, m_baseOffset, 0);
}

bool Tokenizer::skipTooDeep() {
  if (m_depth + 1 < kMaxNesting) return false;
  int depth = 1;
  while (depth > 0) {
    const int byte = m_in->peek();
    if (byte < 0) raiseMalformedData();
    m_in->advance(1);
    if (byte == '%') {
      m_in->skipLine();
    } else if (byte == '(') {
      for (int parentheses = 1; parentheses > 0;) {
        const int inside = m_in->peek();
        if (inside < 0) raiseMalformedData();
        m_in->advance(1);
        if (inside == '\\') {
          skip(1);
        } else {
          parentheses += inside == '(' ? 1 : inside == ')' ? -1 : 0;
        }
      }
    } else if (byte == '[' || byte == ']') {
      depth += byte == '[' ? 1 : -1;
    } else if (byte == '<' && m_in->peek() == '<') {
      m_in->advance(1);
      ++depth;
    } else if (byte == '<') {
      // A hex string, to its ">".
      for (int inside = m_in->peek(); inside >= 0 && inside != '>'; inside = m_in->peek()) m_in->advance(1);
      skip(1);
    } else if (byte == '>' && m_in->peek() == '>') {
      m_in->advance(1);
      --depth;
    }
  }
  m_stack->push(Slot{ObjectType::kNull, 0});
  return true;
}

int Tokenizer::readArray() {
  m_in->advance(1);
  if (skipTooDeep()) return valueAnswer();
  Container* body = newContainer(m_stack->heap(), m_baseOffset + m_in->position(), m_originTag);
  runNested(kArrayContents, *body);
  m_stack->push(Slot{ObjectType::kArray, reinterpret_cast<uintptr_t>(body)});
  return valueAnswer();
}

int Tokenizer::readDictionary(bool inlineImage) {
  if (skipTooDeep()) return valueAnswer();
  Container* body = newContainer(m_stack->heap(), m_baseOffset + m_in->position(), m_originTag);
  runNested(inlineImage ? kInlineImageDictionary : kDictionaryContents, *body);
  if (!inlineImage) body->streamDataOffset = readStreamKeyword();
  Dictionary::buildKeyIndex(m_stack->heap(), *body);
  m_stack->push(Slot{ObjectType::kDictionary, reinterpret_cast<uintptr_t>(body)});
  return valueAnswer();
}

int64_t Tokenizer::readStreamKeyword() {
  m_in->skipWhiteSpaceBytes();
  const uint8_t* bytes;
  if (m_in->getContiguous(bytes, 6) < 6 || std::memcmp(bytes, "stream", 6) != 0) return 0;
  m_in->advance(6);
  while (m_in->refill(false) && (*m_in->cursor() == ' ' || *m_in->cursor() == '\t')) m_in->advance(1);
  int byte = m_in->peek();
  if (byte == '\r') {
    m_in->advance(1);
    if (m_in->peek() == '\n') m_in->advance(1);
  } else if (byte == '\n') {
    m_in->advance(1);
  } else {
    raiseMalformedData();
  }
  return m_in->position();
}

int32_t readInteger(InputStream& in, ObjectStack& stack) {
  in.skipWhitespaceAndComments();
  readNumber(in, stack);
  return stack.popInteger();
}

void readNumber(InputStream& in, ObjectStack& stack) {
  bool negative = false;
  if (in.refill(false) && (*in.cursor() == '-' || *in.cursor() == '+')) {
    negative = *in.cursor() == '-';
    in.advance(1);
  }
  const uint8_t* digits;
  size_t count = in.scanUntil(digits, 0, kNotDigit);
  size_t first = 0;
  while (count - first > 1 && digits[first] == '0') ++first;
  size_t significant = count - first;
  auto skipRest = [&in] {
    const uint8_t* rest;
    in.advance(in.scanUntil(rest, 0, kWhiteSpace | kDelimiter));
  };
  if (significant > 10 ||
      (significant == 10 && std::memcmp(digits + first, "2147483647", 10) > 0)) {
    in.advance(count);
    auto* cell = static_cast<BoxedCell*>(stack.heap().alloc(sizeof(BoxedCell)));
    cell->value = negative ? INT32_MIN : INT32_MAX;
    stack.push(Slot{ObjectType::kBoxedInteger, reinterpret_cast<uintptr_t>(cell)});
    skipRest();
    return;
  }
  int64_t value = 0;
  for (size_t i = first; i < count; ++i) value = value * 10 + (digits[i] - '0');
  in.advance(count);
  if (in.refill(false) && *in.cursor() == '.') {
    in.advance(1);
    const uint8_t* fraction;
    size_t fractionCount = in.scanUntil(fraction, 0, kNotDigit);
    size_t used = fractionCount >= 10 ? 9 : fractionCount;
    int64_t fractionValue = 0;
    for (size_t i = 0; i < used; ++i) fractionValue = fractionValue * 10 + (fraction[i] - '0');
    in.advance(fractionCount);
    float real = static_cast<float>(value) + static_cast<float>(fractionValue) * kFractionScale[used];
    if (negative) real = -real;
    stack.push(realSlot(real));
  } else {
    stack.push(integerSlot(static_cast<int32_t>(negative ? -value : value)));
  }
  skipRest();
}

}  // namespace quorrin::pdf::store
