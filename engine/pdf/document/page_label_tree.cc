#include "pdf/document/page_label_tree.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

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

struct LabelRange {
  Object value;
  int32_t start;
};

int32_t integerOf(const Object& object) {
  if (!object.is(ObjectType::kInteger)) raiseMalformedData();
  return object.integerValue();
}

void checkDepth(int depth) {
  if (depth >= kMaxTreeDepth) raiseMalformedData();
}

// Every range of the number tree below `node` in key order: the pairs of
// its "Nums" arrays, those of its "Kids" in turn. The kids' "Limits" bound
// keys, not pages (the last range runs on to the document's end), so the
// walk does not read them.
void collectRanges(const Dictionary& node, int depth, std::vector<LabelRange>& ranges) {
  checkDepth(depth);
  if (std::optional<Array> nums = node.getOptionalArray("Nums")) {
    for (uint32_t i = 0; i + 1 < nums->count(); i += 2)
      ranges.push_back(LabelRange{nums->get(i + 1), integerOf(nums->get(i))});
    return;
  }
  if (std::optional<Array> kids = node.getOptionalArray("Kids")) {
    for (uint32_t i = 0; i < kids->count(); ++i) collectRanges(Dictionary(kids->get(i)), depth + 1, ranges);
  }
}

std::vector<LabelRange> labelRanges(const Dictionary& labels) {
  std::vector<LabelRange> ranges;
  collectRanges(labels, 0, ranges);
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const LabelRange& a, const LabelRange& b) { return a.start < b.start; });
  return ranges;
}

// The style character of a label dictionary: 0 without "S".
char styleOf(const Dictionary& label) {
  std::optional<Object> style = label.getOptionalName("S");
  if (!style) return 0;
  std::string_view name = style->nameText();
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
  auto nonNegative = [](int32_t value) {
    return value < 0 ? std::nullopt : std::optional<int64_t>(value);
  };
  switch (static_cast<NumeralStyle>(style)) {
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
  return std::nullopt;
}

// The page `label` names among `ranges`, or -1. A range without a style
// names its first page by its prefix alone.
int32_t searchLabel(const std::vector<LabelRange>& ranges, std::string_view label, int32_t pageCount) {
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (!ranges[i].value.is(ObjectType::kDictionary)) continue;
    const int64_t key = ranges[i].start;
    const int64_t next = i + 1 < ranges.size() ? std::min<int64_t>(ranges[i + 1].start, pageCount) : pageCount;
    Dictionary range(ranges[i].value);
    const std::string prefix = prefixOf(range);
    if (label.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = label.substr(prefix.size());
    const char style = styleOf(range);
    if (style == 0) {
      if (rest.empty() && key < next) return static_cast<int32_t>(key);
      continue;
    }
    const int64_t first = range.getIntegerOrDefault("St", 1);
    std::optional<int64_t> value = readNumeral(style, rest);
    if (!value) continue;
    const int64_t page = key + *value - first;
    if (page >= key && page < next) return static_cast<int32_t>(page);
  }
  return -1;
}

}  // namespace

std::string pageLabel(const Dictionary& catalog, int32_t page) {
  const std::string plain = std::to_string(int64_t{page} + 1);
  std::optional<Dictionary> labels = catalog.getOptionalDictionary("PageLabels");
  if (!labels) return plain;
  const std::vector<LabelRange> ranges = labelRanges(*labels);
  const auto after =
      std::upper_bound(ranges.begin(), ranges.end(), page, [](int32_t p, const LabelRange& r) { return p < r.start; });
  if (after == ranges.begin()) return plain;
  const auto range = std::prev(after);
  if (!range->value.is(ObjectType::kDictionary)) return plain;
  Dictionary label(range->value);
  const int64_t number = int64_t{label.getIntegerOrDefault("St", 1)} + page - range->start;
  const char style = styleOf(label);
  std::string numeral =
      number < INT32_MIN || number > INT32_MAX ? "?" : formatNumeral(style, static_cast<int32_t>(number));
  return prefixOf(label) + numeral;
}

int32_t pageForLabel(const Dictionary& catalog, std::string_view label, int32_t pageCount) {
  std::optional<Dictionary> labels = catalog.getOptionalDictionary("PageLabels");
  if (labels) {
    const int32_t page = searchLabel(labelRanges(*labels), label, pageCount);
    if (page >= 0) return page;
  }
  std::optional<int64_t> number = parseDecimal(label, false);
  if (!number || *number < 1 || *number > pageCount) return -1;
  const auto page = static_cast<int32_t>(*number - 1);
  // A page that no range labels (before the first, or in an empty tree) is
  // named by its number.
  return !labels || pageLabel(catalog, page) == label ? page : -1;
}

}  // namespace quorrin::pdf
