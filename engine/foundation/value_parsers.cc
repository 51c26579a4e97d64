/*
 * Turns text into typed Values through small immutable parsers, with null as the sign of refusal.
 * A parser that reads bytes first takes the string form of its input, then scans or interns it;
 * several return a Value already of the right type as it is. The union sorts its members by first
 * byte once, in its constructor, so that parse tries only a short list and returns the first
 * non-null result. The parse context travels through the union unchanged, and only the
 * qualified-name parser consults it.
 */
#include "foundation/value_parsers.h"

#include <initializer_list>
#include <string>

#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/runtime.h"
#include "foundation/scanner.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/vector.h"

namespace uft {
namespace {

// A promise that only a union acts on: there "abc" is never offered to the float parser, while a
// direct call with it still returns a number.
constexpr char kNumberFirstChars[] = "01234567890+-.";
constexpr char kIntegerFirstChars[] = "01234567890+-";

Value atomize(const Value& string) { return Runtime::instance()->intern(string); }

// A string form with its bytes at hand.
struct Form {
  // Members initialize in declaration order, so string has to stay declared before begin and end,
  // which are computed from it. Holding it also keeps a freshly made string form alive while its
  // bytes are scanned.
  explicit Form(const Value& text)
      : string(text.isString() ? text : text.toString()),
        begin(String::data(string)),
        end(begin + String::length(string)) {}

  Value string;
  const char* begin;
  const char* end;
};

class AtomParser final : public ValueParser {
 public:
  Value parse(ParseContext*, const Value& text) const override { return atomize(Form(text).string); }
  const char* firstChars() const override { return nullptr; }
};

class LowerCaseAtomParser final : public ValueParser {
 public:
  Value parse(ParseContext*, const Value& text) const override {
    return atomize(String::toLowerASCII(Form(text).string));
  }
  const char* firstChars() const override { return nullptr; }
};

class AtomListParser final : public ValueParser {
 public:
  Value parse(ParseContext*, const Value& text) const override {
    Form form(text);
    Value tokens = Vector::create(0, 10);
    const char* p = form.begin;
    for (;;) {
      p = skipSpaces(p, form.end);
      Value token;
      // For " red  blue" the third scan starts at the end, finds no token and returns p itself,
      // which ends the loop with two atoms.
      const char* next = scanToken(p, &token, form.end);
      if (next == p) break;  // the end, or a NUL byte
      Vector::append(tokens, atomize(token));
      p = next;
    }
    // Null rather than an empty tuple, so that a blank text counts as refused and a union goes on
    // to its next member.
    return Vector::length(tokens) == 0 ? Value() : Vector::toTuple(tokens);
  }
  const char* firstChars() const override { return nullptr; }
};

class StringParser final : public ValueParser {
 public:
  Value parse(ParseContext*, const Value& text) const override {
    if (text.isString() || text.isBlockOfKind(kKindUTF16) || StringBuffer::isStringBuffer(text)) {
      return text;
    }
    return text.toString();
  }
  const char* firstChars() const override { return nullptr; }
};

class FloatParser final : public ValueParser {
 public:
  Value parse(ParseContext*, const Value& text) const override {
    if (text.isFloat()) return text;
    Form form(text);
    float number = 0;
    parseFloat(form.begin, &number, form.end);
    return Value::fromFloat(number);
  }
  const char* firstChars() const override { return kNumberFirstChars; }
};

// The result is never null, so in a union the members after this one are reached only by texts
// whose first byte this one does not admit.
class IntegerParser final : public ValueParser {
 public:
  Value parse(ParseContext*, const Value& text) const override {
    if (text.isInt()) return text;
    Form form(text);
    // Parsed in 32 bits first: 600000000 fits here but not in a signed 30-bit word, so it comes
    // out as kMaxInt.
    int32_t number = 0;
    parseInt(form.begin, &number, form.end);
    // The integer word holds 30 bits: larger numbers saturate.
    if (number > Value::kMaxInt) number = Value::kMaxInt;
    if (number < Value::kMinInt) number = Value::kMinInt;
    return Value::fromInt(number);
  }
  const char* firstChars() const override { return kIntegerFirstChars; }
};

// Tests the form of the Value and reads no text: the integer 12 is returned, the string "12"
// refused.
class IntegerValueParser final : public ValueParser {
 public:
  Value parse(ParseContext*, const Value& text) const override {
    return text.isInt() ? text : Value();
  }
  const char* firstChars() const override { return kIntegerFirstChars; }
};

class QNameParser final : public ValueParser {
 public:
  Value parse(ParseContext* context, const Value& text) const override {
    Form form(text);
    // In "svg:rect" the colon is at 3, which leaves 3 bytes for "svg" and 8 - 3 - 1 = 4 for
    // "rect". Only the first colon splits: "a:b:c" has the local name "b:c".
    int32_t colon = String::indexOfChar(form.string, ':');
    if (colon < 0) return atomize(form.string);
    Value prefix = String::atomFromBytes(form.begin, colon);
    Value localName = String::atomFromBytes(form.begin + colon + 1, form.end - form.begin - colon - 1);
    // The context is asked before the xml rule below, so its own binding wins. An unbound prefix
    // does not refuse the text: the QName is then created with a null namespace.
    Value namespaceURI = context != nullptr ? context->resolvePrefix(prefix) : Value();
    // The prefix "xml" is bound by definition, in every context.
    if (namespaceURI.isNull() && prefix == predefinedAtom(atoms::k_xml)) {
      namespaceURI = predefinedAtom(atoms::kNsXml);
    }
    return QName::create(namespaceURI, prefix, localName);
  }
  const char* firstChars() const override { return nullptr; }
};

class NullParser final : public ValueParser {
 public:
  Value parse(ParseContext*, const Value&) const override { return Value(); }
  const char* firstChars() const override { return nullptr; }
};

class Int64Parser final : public ValueParser {
 public:
  Value parse(ParseContext*, const Value& text) const override {
    // Only an already boxed int64 skips the text step; an integer Value is written out as digits
    // and read back.
    if (text.isStructOf(int64Descriptor())) return text;
    Form form(text);
    int64_t number = 0;
    parseInt64(form.begin, &number, form.end);
    return Value::boxInt64(number);
  }
  const char* firstChars() const override { return kIntegerFirstChars; }
};

class DoubleParser final : public ValueParser {
 public:
  Value parse(ParseContext*, const Value& text) const override {
    if (text.isStructOf(doubleDescriptor())) return text;
    Form form(text);
    double number = 0;
    parseDouble(form.begin, &number, form.end);
    return Value::boxDouble(number);
  }
  const char* firstChars() const override { return kNumberFirstChars; }
};

class NameParser final : public ValueParser {
 public:
  Value parse(ParseContext*, const Value& text) const override {
    Form form(text);
    // The check comes before the interning, so a refused text is never interned.
    return isXMLName(form.begin, form.end - form.begin) ? atomize(form.string) : Value();
  }
  const char* firstChars() const override { return nullptr; }
};

// A null input comes back as null, which a union cannot tell from a refusal.
class IdentityParser final : public ValueParser {
 public:
  Value parse(ParseContext*, const Value& text) const override { return text; }
  const char* firstChars() const override { return nullptr; }
};

// The default context: well-known prefixes and "x<atom index>".
class DefaultParseContext final : public ParseContext {
 public:
  explicit DefaultParseContext(ParseContextCompanion* companion)
      : ParseContext(reinterpret_cast<uintptr_t>(companion)) {}
  Value resolvePrefix(const Value& prefix) override { return QName::namespaceForPrefix(prefix); }
};

AtomParser theAtomParser;
LowerCaseAtomParser theLowerCaseAtomParser;
AtomListParser theAtomListParser;
StringParser theStringParser;
FloatParser theFloatParser;
IntegerParser theIntegerParser;
IntegerValueParser theIntegerValueParser;
QNameParser theQNameParser;
NullParser theNullParser;
Int64Parser theInt64Parser;
DoubleParser theDoubleParser;
NameParser theNameParser;
IdentityParser theIdentityParser;

// The first byte of a text: of a string or string buffer (0 when empty); 0
// for any other Value, so that every member is tried.
unsigned char firstByteOf(const Value& text) {
  if (text.isString()) return static_cast<unsigned char>(String::data(text)[0]);
  if (StringBuffer::isStringBuffer(text) && StringBuffer::length(text) != 0) {
    return static_cast<unsigned char>(StringBuffer::chars(text)[0]);
  }
  return 0;
}

}  // namespace

// The extern declarations in the header give these const pointers external linkage; without them
// each would be private to its file.
ValueParser* const atomParser = &theAtomParser;
ValueParser* const lowerCaseAtomParser = &theLowerCaseAtomParser;
ValueParser* const atomListParser = &theAtomListParser;
ValueParser* const stringParser = &theStringParser;
ValueParser* const floatParser = &theFloatParser;
ValueParser* const integerParser = &theIntegerParser;
ValueParser* const integerValueParser = &theIntegerValueParser;
ValueParser* const qnameParser = &theQNameParser;
ValueParser* const nullParser = &theNullParser;
ValueParser* const int64Parser = &theInt64Parser;
ValueParser* const doubleParser = &theDoubleParser;
ValueParser* const nameParser = &theNameParser;
ValueParser* const identityParser = &theIdentityParser;

void ParseContextCompanion::hostText(Value* out) {
  *out = predefinedAtom(atoms::kEmptyString);
}

// The companion is made first, so that it outlives the context at exit.
ParseContext* ValueParser::defaultContext() {
  static ParseContextCompanion companion;
  static DefaultParseContext context(&companion);
  return &context;
}

// Collects the keywords' first bytes for a union to sort by. The early return leaves m_firstChars
// null, which firstChars passes on as "any first byte".
EnumParser::EnumParser(const Value& values, bool caseInsensitive)
    : m_caseInsensitive(caseInsensitive), m_values(values) {
  bool seen[256] = {};
  const Value* member = nullptr;
  for (uint32_t i = Set::next(values, 0, &member); i != 0; i = Set::next(values, i, &member)) {
    // An empty keyword or one starting outside ASCII: any first byte.
    if (String::length(*member) == 0 || static_cast<unsigned char>(String::data(*member)[0]) >= 0x80) {
      return;
    }
    unsigned char first = static_cast<unsigned char>(String::data(*member)[0]);
    seen[first] = true;
    // parse lowers the text before the lookup, so the keyword "none" has to admit both 'n' and
    // 'N'.
    if (caseInsensitive && first >= 'a' && first <= 'z') seen[first - 'a' + 'A'] = true;
  }
  std::string bytes;
  for (int c = 1; c < 256; ++c) {
    if (seen[c]) bytes.push_back(static_cast<char>(c));
  }
  m_firstChars = String::fromBytes(bytes.data(), bytes.size());
}

EnumParser::~EnumParser() = default;

Value EnumParser::parse(ParseContext*, const Value& text) const {
  Value form = text.isString() ? text : text.toString();
  // The set holds atoms, so the text is interned before the lookup; when case is ignored, the atom
  // returned has the lowered spelling.
  Value atom = atomize(m_caseInsensitive ? String::toLowerASCII(form) : form);
  return Set::contains(m_values, atom) ? atom : Value();
}

const char* EnumParser::firstChars() const {
  return m_firstChars.isNull() ? nullptr : String::data(m_firstChars);
}

// The temporary list lasts until the delegated constructor returns, which is enough because that
// constructor copies the pointers and does not keep the array.
UnionParser::UnionParser(const ValueParser* first, const ValueParser* second)
    : UnionParser(std::initializer_list<const ValueParser*>{first, second}.begin(), 2) {}

UnionParser::UnionParser(const ValueParser* first, const ValueParser* second,
                         const ValueParser* third)
    : UnionParser(std::initializer_list<const ValueParser*>{first, second, third}.begin(), 3) {}

// Members past kMaxMembers are ignored, as the 32-bit masks below have no bit for them.
UnionParser::UnionParser(const ValueParser* const* members, size_t count) {
  if (count > kMaxMembers) count = kMaxMembers;
  // Bit i of a byte's mask: member i accepts texts starting with that byte.
  uint32_t masks[256] = {};
  for (size_t i = 0; i < count; ++i) {
    uint32_t bit = uint32_t{1} << i;
    masks[0] |= bit;
    const char* chars = members[i]->firstChars();
    if (chars == nullptr) {
      for (int c = 1; c < 256; ++c) masks[c] |= bit;
    } else {
      for (const char* p = chars; *p != '\0'; ++p) masks[static_cast<unsigned char>(*p)] |= bit;
    }
  }
  // Bytes with equal masks share one list: size the storage, then fill it.
  size_t listsSize = 0;
  // owner[c] is the lowest byte with the same mask. With floatParser and atomParser as members,
  // byte 0 and the number characters share one list of both, and all other bytes share a list of
  // atomParser alone: 3 + 2 = 5 slots with the terminators.
  int owner[256];
  for (int c = 0; c < 256; ++c) {
    owner[c] = c;
    for (int earlier = 0; earlier < c; ++earlier) {
      if (masks[earlier] == masks[c]) {
        owner[c] = earlier;
        break;
      }
    }
    if (owner[c] == c) listsSize += __builtin_popcount(masks[c]) + 1;
  }
  m_lists.reset(new const ValueParser*[listsSize]);
  size_t used = 0;
  for (int c = 0; c < 256; ++c) {
    if (owner[c] != c) {
      // An owner other than c is a lower byte, so its table entry is already filled in.
      m_table[c] = m_table[owner[c]];
      continue;
    }
    m_table[c] = m_lists.get() + used;
    for (size_t i = 0; i < count; ++i) {
      if (masks[c] & (uint32_t{1} << i)) m_lists[used++] = members[i];
    }
    m_lists[used++] = nullptr;
  }
  std::string bytes;
  for (int c = 1; c < 256; ++c) {
    if (masks[c] != 0) bytes.push_back(static_cast<char>(c));
  }
  // With all 255 non-zero bytes admitted there is no restriction to report, and m_firstChars stays
  // null to say so. An outer union reads this result like that of a plain member.
  if (bytes.size() < 255) {
    m_firstChars.reset(new char[bytes.size() + 1]);
    bytes.copy(m_firstChars.get(), bytes.size());
    m_firstChars[bytes.size()] = '\0';
  }
}

UnionParser::~UnionParser() = default;

// The first non-null result wins, so a member that never refuses hides those after it in the same
// list. A byte that no member admits has a list of just the terminator, and null is returned
// without a call.
Value UnionParser::parse(ParseContext* context, const Value& text) const {
  for (const ValueParser* const* member = m_table[firstByteOf(text)]; *member != nullptr; ++member) {
    Value result = (*member)->parse(context, text);
    if (!result.isNull()) return result;
  }
  return Value();
}

}  // namespace uft
