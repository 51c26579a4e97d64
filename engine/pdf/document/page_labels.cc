/*
 * Looks labels up in both directions over one number tree. pageLabel goes down through "Limits" to
 * one leaf, picks the range there and formats its number after the prefix. pageForLabel tries the
 * ranges in tree order, undoes prefix and numeral for each, and takes the first page that really
 * lies in its range. Both read styles and prefixes through the same helpers and count depth from 0
 * at the root.
 */
#include "pdf/document/page_labels.h"

#include <cstdint>
#include <optional>

#include "pdf/document/page_label_numerals.h"
#include "pdf/document/text_string.h"
#include "runtime/error_record.h"

namespace quorrin::pdf {

namespace {

using store::Array;
using store::Dictionary;
using store::Object;
using store::ObjectType;

// Deepest "Kids" nesting a walk follows; a tree that leads back to an
// ancestor ends here instead of recursing without end.
constexpr int kMaxTreeDepth = 64;

// The value stays an untyped object because pageLabel answers a range whose value is not a
// dictionary with the plain page number instead of raising.
struct LabelRange {
  Object value;
  int32_t start;
};

int32_t integerOf(const Object& object) {
  if (!object.is(ObjectType::kInteger)) raiseMalformedData();
  return object.integerValue();
}

// The root has depth 0, so depths 0 to 63 pass and 64 raises.
void checkDepth(int depth) {
  if (depth >= kMaxTreeDepth) raiseMalformedData();
}

// The [lowest, highest] "Limits" of a kid.
std::pair<int32_t, int32_t> limitsOf(const Dictionary& kid) {
  Array limits = kid.getArray("Limits");
  if (limits.count() != 2) raiseMalformedData();
  return {integerOf(limits.get(0)), integerOf(limits.get(1))};
}

// A node with "Nums" is a leaf and its "Kids" are not looked at. Otherwise the first kid whose
// limits hold the page decides the answer.
std::optional<LabelRange> rangeOf(const Dictionary& node, int32_t page, int depth) {
  checkDepth(depth);
  if (std::optional<Array> nums = node.getOptionalArray("Nums")) {
    const uint32_t count = nums->count();
    if (count < 2) return std::nullopt;
    // After this test the first key is at or below the page, so starting with `chosen` 0 is right.
    if (page < integerOf(nums->get(0))) return std::nullopt;
    uint32_t chosen = 0;
    // Finds the last key not above the page, relying on ascending keys: with keys 0, 4 and 10,
    // page 7 stops at 10 and keeps the range from 4. The bound i + 1 < count leaves out a last key
    // without a value.
    for (uint32_t i = 0; i + 1 < count; i += 2) {
      const int32_t key = integerOf(nums->get(i));
      if (key > page) break;
      chosen = i;
      if (key == page) break;
    }
    return LabelRange{nums->get(chosen + 1), integerOf(nums->get(chosen))};
  }
  if (std::optional<Array> kids = node.getOptionalArray("Kids")) {
    for (uint32_t i = 0; i < kids->count(); ++i) {
      Dictionary kid(kids->get(i));
      auto [lowest, highest] = limitsOf(kid);
      if (lowest <= page && page <= highest) return rangeOf(kid, page, depth + 1);
    }
  }
  return std::nullopt;
}

// The style character of a label dictionary: 0 without "S".
char styleOf(const Dictionary& label) {
  std::optional<Object> style = label.getOptionalName("S");
  if (!style) return 0;
  std::string_view name = style->nameText();
  // One character decides the style. An empty name becomes '?', which keeps it apart from the 0 of
  // a missing "S".
  return name.empty() ? '?' : name[0];
}

std::string prefixOf(const Dictionary& label) {
  std::optional<Object> prefix = label.getOptionalString("P");
  return prefix ? empdf::textStringToUTF8(prefix->stringBytes()) : std::string();
}

// A whole signed decimal number (empty reads 0 when `emptyIsZero`).
std::optional<int64_t> parseDecimal(std::string_view text, bool emptyIsZero) {
  if (text.empty()) return emptyIsZero ? std::optional<int64_t>(0) : std::nullopt;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Ten digits at most (9999999999) cannot overflow the int64_t below, so the loop needs no check;
  // callers test the range. A sign with nothing after it is no number, even with `emptyIsZero`.
  if (text.empty() || text.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// Upper-case letters lowered; nothing for any other character or for more
// letters than a label holds.
std::optional<std::string> lowered(std::string_view text) {
  if (text.size() > kMaxNumeralLetters) return std::nullopt;
  std::string out(text);
  for (char& c : out) {
    if (c < 'A' || c > 'Z') return std::nullopt;
    c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The number the numeric part `rest` of a label stands for in `style`.
std::optional<int64_t> readNumeral(char style, std::string_view rest) {
  // The numeral parsers' negative results count as no number.
  auto nonNegative = [](int32_t value) {
    return value < 0 ? std::nullopt : std::optional<int64_t>(value);
  };
  switch (static_cast<NumeralStyle>(style)) {
    // A label that is just the prefix reads as 0: with "St" 0 it finds the range's first page,
    // with "St" 1 it gives key - 1, which searchLabel refuses.
    case NumeralStyle::kDecimal: return parseDecimal(rest, true);
    case NumeralStyle::kLowerRoman: return nonNegative(parseLowerRomanNumeral(rest));
    case NumeralStyle::kLowerLetters: return nonNegative(parseLetterLabel(rest));
    case NumeralStyle::kUpperRoman:
    case NumeralStyle::kUpperLetters: {
      std::optional<std::string> lower = lowered(rest);
      if (!lower) return std::nullopt;
      return style == 'R' ? nonNegative(parseLowerRomanNumeral(*lower))
                          : nonNegative(parseLetterLabel(*lower));
    }
    case NumeralStyle::kNone: break;
  }
  // A style without a case above also ends here, and searchLabel passes over its range.
  return std::nullopt;
}

int32_t searchLabel(const Dictionary& node, std::string_view label, int32_t pageCount, int depth) {
  checkDepth(depth);
  if (std::optional<Array> nums = node.getOptionalArray("Nums")) {
    const uint32_t count = nums->count();
    for (uint32_t i = 0; i + 1 < count; i += 2) {
      const int64_t key = integerOf(nums->get(i));
      Dictionary range(nums->get(i + 1));
      const char style = styleOf(range);
      std::string_view rest = label;
      if (range.getOptionalString("P")) {
        const std::string prefix = prefixOf(range);
        // substr shortens itself to the label, so a label shorter than the prefix compares unequal
        // instead of failing.
        if (rest.substr(0, prefix.size()) != prefix) continue;
        rest.remove_prefix(prefix.size());
      }
      const int64_t first = range.getIntegerOrDefault("St", 1);
      std::optional<int64_t> value = readNumeral(style, rest);
      if (!value) continue;
      // The reverse of pageLabel's sum, in 64 bits so it cannot overflow: in a range from page 4
      // with "St" 1, numeral 3 is page 4 + 3 - 1 = 6.
      const int64_t page = key + *value - first;
      // A page past the document is no answer, though the last range runs on.
      if (page < key || page >= pageCount) continue;
      // The next key ends this range. With decimal ranges at 0 and 4, both from 1, label "5" gives
      // page 4 in the first, which is refused, and 4 + 5 - 1 = 8 in the second.
      if (i + 3 < count && page >= integerOf(nums->get(i + 2))) continue;
      return static_cast<int32_t>(page);
    }
    return -1;
  }
  if (std::optional<Array> kids = node.getOptionalArray("Kids")) {
    for (uint32_t i = 0; i < kids->count(); ++i) {
      Dictionary kid(kids->get(i));
      const int32_t found = searchLabel(kid, label, pageCount, depth + 1);
      auto [lowest, highest] = limitsOf(kid);
      if (found >= 0 && lowest <= found && found <= highest) return found;
    }
  }
  return -1;
}

}  // namespace

std::string pageLabel(const Dictionary& catalog, int32_t page) {
  // Widened before adding, so the largest int32_t page does not overflow.
  const std::string plain = std::to_string(int64_t{page} + 1);
  std::optional<Dictionary> labels = catalog.getOptionalDictionary("PageLabels");
  if (!labels) return plain;
  std::optional<LabelRange> range = rangeOf(*labels, page, 0);
  if (!range || !range->value.is(ObjectType::kDictionary)) return plain;
  Dictionary label(range->value);
  // Page 6 in a range from 4 with "St" 1 is number 3. The sum may leave int32_t, which
  // formatNumeral takes; then "?" stands for the number.
  const int64_t number = int64_t{label.getIntegerOrDefault("St", 1)} + page - range->start;
  const char style = styleOf(label);
  std::string numeral =
      number < INT32_MIN || number > INT32_MAX ? "?" : formatNumeral(style, static_cast<int32_t>(number));
  return prefixOf(label) + numeral;
}

int32_t pageForLabel(const Dictionary& catalog, std::string_view label, int32_t pageCount) {
  // Once there are labels the tree's answer is final; a miss is not tried again as a decimal
  // number.
  if (std::optional<Dictionary> labels = catalog.getOptionalDictionary("PageLabels")) {
    return searchLabel(*labels, label, pageCount, 0);
  }
  // "3" and "+3" both give page 2; "0" and an empty label give -1.
  std::optional<int64_t> number = parseDecimal(label, false);
  if (!number || *number < 1 || *number > pageCount) return -1;
  return static_cast<int32_t>(*number - 1);
}

}  // namespace quorrin::pdf
