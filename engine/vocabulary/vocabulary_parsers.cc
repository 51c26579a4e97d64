/*
 * Parses the text of several vocabulary attributes and computes values from pairs of inputs. The
 * parsers keep no state, so each accessor hands out one static instance, and a parser that rejects
 * its text returns a null Value. The functions at the end choose between two input values or
 * replace them, and ignore their int argument.
 */
#include "vocabulary/vocabulary_parsers.h"

#include <string>

#include "dom/link_value.h"
#include "dom/xpath/expression_builders.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/value_parsers.h"
#include "foundation/vector.h"
#include "style/css_length.h"
#include "style/svg_value_functions.h"
#include "vocabulary/vocabulary_namespaces.h"

namespace xda {
namespace {

std::string textOf(const uft::Value& text) {
  // Other kinds of value are converted first; if that gives no string either, the text counts as
  // empty.
  uft::Value form = text.isString() ? text : text.toString();
  if (!form.isString()) return std::string();
  return std::string(uft::String::data(form), uft::String::length(form));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  // For text made only of blanks begin meets end, and the result is empty.
  return text.substr(begin, end - begin);
}

// Calls visit with every piece of text between commas, in order (one piece
// for a text without comma).
template <typename Visit>
void forEachCommaPiece(const std::string& text, Visit visit) {
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    visit(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return;
    // After a trailing comma this equals text.size(): find reports no comma and the last piece
    // visited is empty. "a,,b" gives "a", "" and "b".
    start = comma + 1;
  }
}

// Turns a style name into an XPath selector for any element whose style-name attribute, in the
// kOoText namespace, equals that name. The name is the atom parser's result, and when that is null
// there is no selector.
class StyleNameSelectorParser final : public uft::ValueParser {
 public:
  uft::Value parse(uft::ParseContext* context, const uft::Value& text) const override {
    uft::Value name = uft::atomParser->parse(context, text);
    if (name.isNull()) return name;
    uft::Value attribute = makeName(VocabularyNamespace::kOoText, "style-name");
    uft::Value elements;
    xpath::makeAnyElementStep(&elements);
    uft::Value condition;
    xpath::makeAttributeEqualsStep(&condition, attribute, name);
    uft::Value selector;
    xpath::addCondition(&selector, elements, condition);
    return selector;
  }
  const char* firstChars() const override { return nullptr; }
};

// Highest bound of a unicode range: 2^25 - 1.
constexpr uint32_t kMaxRangeBound = (1u << 25) - 1;

// The -1 for other characters is what ends the digit loop in readBound.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads one bound at text[*at]: hex digits, then (when wildcards are
// allowed) "?"s, each worth one more hex digit. low takes the "?"s as 0,
// high as f. False when no digit or "?" is read or a value passes the limit.
bool readBound(const std::string& text, size_t* at, bool wildcards, uint32_t* low, uint32_t* high,
               bool* hadWildcard) {
  uint64_t lowValue = 0;
  uint64_t highValue = 0;
  size_t start = *at;
  while (*at < text.size() && hexDigit(text[*at]) >= 0) {
    lowValue = lowValue * 16 + static_cast<uint64_t>(hexDigit(text[*at]));
    // Tested after every digit, so a long run of digits is refused before the value can overflow.
    if (lowValue > kMaxRangeBound) return false;
    ++*at;
  }
  highValue = lowValue;
  *hadWildcard = false;
  while (wildcards && *at < text.size() && text[*at] == '?') {
    lowValue *= 16;
    highValue = highValue * 16 + 15;
    if (highValue > kMaxRangeBound) return false;
    *hadWildcard = true;
    ++*at;
  }
  // Nothing was consumed, so there is no bound here. On failure low and high keep their earlier
  // contents, but *at may have moved.
  if (*at == start) return false;
  *low = static_cast<uint32_t>(lowValue);
  *high = static_cast<uint32_t>(highValue);
  return true;
}

void skipOneSpace(const std::string& text, size_t* at) {
  // Skips one space at most; a second one makes the caller's next test fail.
  if (*at < text.size() && text[*at] == ' ') ++*at;
}

class UnicodeRangeParser final : public uft::ValueParser {
 public:
  uft::Value parse(uft::ParseContext*, const uft::Value& text) const override {
    std::string input = textOf(text);
    uft::Value ranges = uft::Vector::create(0, 5);
    size_t at = 0;
    for (;;) {
      skipOneSpace(input, &at);
      // at never passes the end of input, which compare requires. At the end itself the rest is
      // empty and does not match, so empty text and a trailing comma are refused. The U must be a
      // capital.
      if (input.compare(at, 2, "U+") != 0) return uft::Value();
      at += 2;
      uint32_t low = 0;
      uint32_t high = 0;
      bool wildcard = false;
      if (!readBound(input, &at, true, &low, &high, &wildcard)) return uft::Value();
      if (at < input.size() && input[at] == '-') {
        if (wildcard) return uft::Value();
        ++at;
        skipOneSpace(input, &at);
        uint32_t secondLow = 0;
        bool secondWildcard = false;
        // Replaces the high read with the first bound, while low stays from the first.
        if (!readBound(input, &at, false, &secondLow, &high, &secondWildcard)) return uft::Value();
        if (at < input.size() && input[at] == '?') return uft::Value();
      }
      // The casts lose nothing, since readBound keeps both bounds within 2^25 - 1.
      uft::Value range = uft::Tuple::pair(uft::Value::fromInt(static_cast<int32_t>(low)),
                                          uft::Value::fromInt(static_cast<int32_t>(high)));
      uft::Vector::append(ranges, range);
      skipOneSpace(input, &at);
      // The only successful way out: the text must end right after a range and at most one space.
      if (at == input.size()) return ranges;
      if (input[at] != ',') return uft::Value();
      ++at;
    }
  }
  // These are the characters parse can accept first: the optional space and the U.
  const char* firstChars() const override { return " U"; }
};

class QuotedListParser final : public uft::ValueParser {
 public:
  uft::Value parse(uft::ParseContext*, const uft::Value& text) const override {
    uft::Value items = uft::Vector::create(0, 1);
    forEachCommaPiece(textOf(text), [&](const std::string& piece) {
      size_t open = piece.find('"');
      size_t close = piece.rfind('"');
      uft::Value item;
      // Needs two different quotes. The text between the first and the last keeps its blanks; a
      // piece with one quote or none is trimmed and interned instead.
      if (open != std::string::npos && close != open) {
        item = uft::String::fromCString(piece.substr(open + 1, close - open - 1).c_str());
      } else {
        item = uft::String::atomFromCString(trimmed(piece).c_str());
      }
      uft::Vector::append(items, item);
    });
    return items;
  }
  const char* firstChars() const override { return nullptr; }
};

// Normalises a comma list to lower-case atoms and drops empty entries: " Foo,,BAR " gives foo and
// bar. Only the letters A to Z are folded.
class ModuleListParser final : public uft::ValueParser {
 public:
  uft::Value parse(uft::ParseContext*, const uft::Value& text) const override {
    uft::Value names = uft::Vector::create(0, 1);
    forEachCommaPiece(textOf(text), [&](const std::string& piece) {
      std::string item = trimmed(piece);
      for (char& c : item) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      if (!item.empty()) uft::Vector::append(names, uft::String::atomFromCString(item.c_str()));
    });
    // Text holding nothing but commas and blanks has no names and is refused.
    if (uft::Vector::length(names) == 0) return uft::Value();
    // The source text is passed along with the names, converted to a string when it was not one.
    return mdom::GenericAttributeValue::make(names, text.isString() ? text : text.toString());
  }
  const char* firstChars() const override { return nullptr; }
};

bool isAtom(const uft::Value& value, uft::AtomIndex atom) {
  // Compares bare words, so no Value has to be made for the atom.
  return value.word() == uft::predefinedAtomBareWord(atom);
}

}  // namespace

uft::ValueParser* styleNameSelectorParser() {
  static StyleNameSelectorParser parser;
  return &parser;
}

uft::ValueParser* unicodeRangeParser() {
  static UnicodeRangeParser parser;
  return &parser;
}

uft::ValueParser* quotedListParser() {
  static QuotedListParser parser;
  return &parser;
}

uft::ValueParser* moduleListParser() {
  static ModuleListParser parser;
  return &parser;
}

// The first input wins only when it is one of the four alignments; otherwise the second is
// returned as it stands, even when null.
uft::Value alignOrTextAlign(int, const uft::Value& first, const uft::Value& second) {
  for (uft::AtomIndex atom :
       {uft::atoms::k_center, uft::atoms::k_justify, uft::atoms::k_left, uft::atoms::k_right}) {
    if (isAtom(first, atom)) return first;
  }
  return second;
}

uft::Value keywordOrNone(int, const uft::Value& first, const uft::Value&) {
  for (uft::AtomIndex atom : {uft::atoms::k_auto, uft::atoms::k_normal, uft::atoms::k_strict}) {
    if (isAtom(first, atom)) return first;
  }
  // Anything but the three keywords, null included, becomes none.
  return uft::predefinedAtom(uft::atoms::k_none);
}

uft::Value firstInput(int, const uft::Value& first, const uft::Value&) { return first; }

uft::Value secondOrFirst(int, const uft::Value& first, const uft::Value& second) {
  return second.isNull() ? first : second;
}

uft::Value overflowClip(int, const uft::Value& first, const uft::Value&) {
  // Visible overflow means no clipping, hence none. Every other value, null included, gets the
  // viewport built below from two zeros and two lengths of 100%.
  if (isAtom(first, uft::atoms::k_visible)) return uft::predefinedAtom(uft::atoms::k_none);
  const uft::Value& full = css::Length::hundredPercent();
  uft::Value zero = uft::Value::fromInt(0);
  return svg::viewportValue(nullptr, zero, zero, full, full, uft::Value(), uft::Value());
}

}  // namespace xda
