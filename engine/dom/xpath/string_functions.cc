// The string functions of the core library. Strings are UTF-8; lengths,
// positions and translate's characters count characters (code points), as
// XPath 1.0 does. Searches work on the bytes, which finds the same matches
// in valid UTF-8.

#include "dom/xpath/function_internal.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "dom/value_coercion.h"
#include "dom/xpath/context.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/string.h"

namespace xpath {
namespace {

using uft::Value;
namespace atoms = uft::atoms;

struct Bytes {
  const char* data;
  size_t length;
};

Bytes bytesOf(const Value& string) {
  return {uft::String::data(string), uft::String::length(string)};
}

// The string of string(), string-length() and normalize-space(): the node
// value of the context node, or the first argument converted fresh.
Value stringArgument(const FunctionPayload* function, const mdom::Node& node, Context* context) {
  if (const Value* argument = optionalArgument(function, context)) {
    return convertFreshThroughTraversal(*argument, node, context, atoms::k_string);
  }
  Value text;
  mdom::nodeValue(&text, node, context);
  return text;
}

// Position of needle in haystack, or -1; an empty needle is found at 0.
ptrdiff_t find(Bytes haystack, Bytes needle) {
  size_t at = std::string_view(haystack.data, haystack.length)
                  .find(std::string_view(needle.data, needle.length));
  return at == std::string_view::npos ? -1 : static_cast<ptrdiff_t>(at);
}

bool startsWith(Bytes s, Bytes t) {
  return t.length <= s.length && std::memcmp(s.data, t.data, t.length) == 0;
}

// Words of match-whole-word end at every byte up to 0x20.
bool isWordSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool hasWholeWord(Bytes s, Bytes t) {
  return anyWord(s.data, s.length, isWordSeparator, [t](const char* word, size_t length) {
    return length == t.length && std::memcmp(word, t.data, t.length) == 0;
  });
}

bool hasHyphenWord(Bytes s, Bytes t) {
  if (!startsWith(s, t)) return false;
  if (s.length == t.length) return true;
  const void* hyphen = std::memchr(s.data, '-', s.length);
  return hyphen && static_cast<const char*>(hyphen) - s.data == static_cast<ptrdiff_t>(t.length);
}

Value twoStringResult(StringTest test, Bytes s, Bytes t) {
  switch (test) {
    case StringTest::kStartsWith:
      return boolAtom(startsWith(s, t));
    case StringTest::kContains:
      return boolAtom(s.length > 0 && find(s, t) >= 0);
    case StringTest::kBefore: {
      ptrdiff_t at = find(s, t);
      return at < 0 ? atom(atoms::kEmptyString) : uft::String::fromBytes(s.data, at);
    }
    case StringTest::kAfter: {
      ptrdiff_t at = find(s, t);
      if (at < 0) return atom(atoms::kEmptyString);
      size_t from = at + t.length;
      return uft::String::fromBytes(s.data + from, s.length - from);
    }
    case StringTest::kWholeWord:
      return boolAtom(hasWholeWord(s, t));
    default:
      return boolAtom(hasHyphenWord(s, t));
  }
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The number of characters of s: the bytes that begin one.
size_t characterCount(Bytes s) {
  size_t count = 0;
  for (size_t i = 0; i < s.length; ++i) count += !isContinuationByte(s.data[i]);
  return count;
}

// The byte length of the character that begins at s[at] (at least 1, never
// past the end).
size_t characterLength(Bytes s, size_t at) {
  size_t end = at + 1;
  while (end < s.length && isContinuationByte(s.data[end])) ++end;
  return end - at;
}

// The 0-based character index of the first occurrence of the character c
// in set, or -1.
ptrdiff_t characterIndex(Bytes set, Bytes c) {
  ptrdiff_t index = 0;
  for (size_t i = 0; i < set.length; i += characterLength(set, i), ++index) {
    if (characterLength(set, i) == c.length && std::memcmp(set.data + i, c.data, c.length) == 0) {
      return index;
    }
  }
  return -1;
}

// The bytes of the character of s at the 0-based character index, or none.
Bytes characterAt(Bytes s, size_t index) {
  for (size_t i = 0; i < s.length; i += characterLength(s, i)) {
    if (index-- == 0) return {s.data + i, characterLength(s, i)};
  }
  return {"", 0};
}

// XPath's round(): the nearest integer, halves toward positive infinity;
// NaN and infinities stay as they are.
double xpathRound(double x) {
  if (std::isnan(x) || std::isinf(x)) return x;
  return std::floor(x + 0.5);
}

// The byte range of the characters of s at the 1-based positions p with
// first <= p < last (XPath's substring rule); empty when either bound is
// NaN.
std::pair<size_t, size_t> characterRange(Bytes s, double first, double last) {
  if (std::isnan(first) || std::isnan(last)) return {0, 0};
  size_t from = s.length;
  size_t to = s.length;
  double position = 1;
  for (size_t i = 0; i < s.length; i += characterLength(s, i), position += 1) {
    if (from == s.length && position >= first && position < last) from = i;
    if (from != s.length && !(position < last)) {
      to = i;
      break;
    }
  }
  if (from == s.length) to = from;
  return {from, to};
}

}  // namespace

void callString(Value* out, const Value& call, const mdom::Node& node, Context* context,
                const Value& type) {
  Value text = stringArgument(FunctionPayload::fromValue(call), node, context);
  finishUnlessOfKind(out, text, atoms::k_string, type);
}

void callStringLength(Value* out, const Value& call, const mdom::Node& node, Context* context,
                      const Value& type) {
  Value text = stringArgument(FunctionPayload::fromValue(call), node, context);
  size_t length = text.isString() ? characterCount(bytesOf(text)) : 0;
  finish(out, Value::fromDouble(static_cast<double>(length)), type);
}

void callNormalizeSpace(Value* out, const Value& call, const mdom::Node& node, Context* context,
                        const Value& type) {
  Value text = stringArgument(FunctionPayload::fromValue(call), node, context);
  if (!text.isString()) {
    *out = text.isNull() ? Value() : text;
    return;
  }
  Bytes s = bytesOf(text);
  if (uft::String::indexOfAny(text, " \t\r\n") < 0) {
    *out = text;
    return;
  }
  std::string normal;
  normal.reserve(64);
  anyWord(s.data, s.length, isXmlBlank, [&normal](const char* word, size_t length) {
    if (!normal.empty()) normal += ' ';
    normal.append(word, length);
    return false;
  });
  finish(out, stringFrom(normal), type);
}

void callConcat(Value* out, const Value& call, const mdom::Node& node, Context* context,
                const Value& type) {
  const FunctionPayload* function = FunctionPayload::fromValue(call);
  std::string text;
  text.reserve(64);
  for (size_t i = 0; i < function->argumentCount(); ++i) {
    Value part = convertThroughTraversal(function->argument(i), node, context, atoms::k_string);
    if (!part.isNull()) appendStringForm(&text, part);
  }
  finish(out, stringFrom(text), type);
}

void twoStringCall(StringTest test, Value* out, const Value& call, const mdom::Node& node,
                   Context* context, const Value& type) {
  const FunctionPayload* function = FunctionPayload::fromValue(call);
  *out = Value();
  if (!hasArgumentCount(function, context, 2, 2, "Function expects exactly two arguments.")) {
    return;
  }
  // Both arguments are read as bytes: a literal and the string-value of a
  // node are used where they lie, without a string made for them.
  mdom::ReadText first;
  mdom::ReadText second;
  bool firstIsText = convertToText(&first, function->argument(0), node, context);
  if (!readsTreeOnly(function->argument(1))) first.keepBytes();
  bool secondIsText = convertToText(&second, function->argument(1), node, context);
  if ((!firstIsText && first.held.isNull()) || (!secondIsText && second.held.isNull())) return;
  if (!firstIsText || !secondIsText) {
    report(context, "Function expects string arguments.");
    for (auto [text, isText] : {std::pair(&first, firstIsText), std::pair(&second, secondIsText)}) {
      if (isText) continue;
      text->held = text->held.toString();
      if (text->held.isString()) text->pointAt(text->held);
    }
  }
  finish(out, twoStringResult(test, {first.data, first.length}, {second.data, second.length}),
         type);
}

// XPath's substring(): 1-based character positions; the characters at the
// positions p with round(start) <= p < round(start) + round(length) (no
// upper bound without a length). An operand that is not a number acts as
// NaN, which selects nothing.
void callSubstring(Value* out, const Value& call, const mdom::Node& node, Context* context,
                   const Value& type) {
  const FunctionPayload* function = FunctionPayload::fromValue(call);
  *out = Value();
  if (!hasArgumentCount(function, context, 2, 3, "substring() expects two or three arguments.")) {
    return;
  }
  size_t count = function->argumentCount();
  Value text = convertThroughTraversal(function->argument(0), node, context, atoms::k_string);
  Value start = convertThroughTraversal(function->argument(1), node, context, atoms::k_number);
  Value length;
  if (!text.isString()) report(context, "The first operand for substring() must be a string.");
  if (!start.isNumber()) report(context, "The second operand for substring() must be a number.");
  if (count == 3) {
    length = convertThroughTraversal(function->argument(2), node, context, atoms::k_number);
    if (!length.isNumber()) report(context, "The third operand for substring() must be a number.");
  }
  if (text.isNull()) return;
  if (!text.isString()) text = text.toString();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double first = start.isNumber() ? xpathRound(start.toDouble()) : nan;
  double last = std::numeric_limits<double>::infinity();
  if (count == 3) last = length.isNumber() ? first + xpathRound(length.toDouble()) : nan;
  Bytes s = bytesOf(text);
  std::pair<size_t, size_t> range = characterRange(s, first, last);
  finish(out, uft::String::fromBytes(s.data + range.first, range.second - range.first), type);
}

// Each character of the source found in the from-set is replaced by the
// character at the same index of the to-set, or dropped when the to-set is
// shorter; the first occurrence in the from-set counts.
void callTranslate(Value* out, const Value& call, const mdom::Node& node, Context* context,
                   const Value& type) {
  const FunctionPayload* function = FunctionPayload::fromValue(call);
  *out = Value();
  if (!hasArgumentCount(function, context, 3, 3, "translate() expects exactly three arguments.")) {
    return;
  }
  Value source = convertThroughTraversal(function->argument(0), node, context, atoms::k_string);
  Value from = convertThroughTraversal(function->argument(1), node, context, atoms::k_string);
  Value to = convertThroughTraversal(function->argument(2), node, context, atoms::k_string);
  if (!source.isString()) {
    *out = source;
    return;
  }
  Bytes s = bytesOf(source);
  Bytes f = from.isString() ? bytesOf(from) : Bytes{"", 0};
  Bytes r = to.isString() ? bytesOf(to) : Bytes{"", 0};
  std::string result;
  bool hit = false;
  for (size_t i = 0; i < s.length;) {
    size_t size = characterLength(s, i);
    ptrdiff_t index = characterIndex(f, Bytes{s.data + i, size});
    if (index < 0) {
      result.append(s.data + i, size);
    } else {
      hit = true;
      Bytes replacement = characterAt(r, static_cast<size_t>(index));
      result.append(replacement.data, replacement.length);
    }
    i += size;
  }
  if (!hit) {
    *out = source;
    return;
  }
  finish(out, stringFrom(result), type);
}

}  // namespace xpath
