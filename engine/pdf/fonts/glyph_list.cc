/*
 * Turns glyph names into Unicode values. The public lookups cut the name at its first dot and pass
 * it to valueOfBareName(), which asks the sorted list first and then reads the uni and u forms;
 * textOfGlyphName() also splits ligature names and looks up their parts the same way. A value of 0
 * means "none" throughout.
 */
#include "pdf/fonts/glyph_list.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quorrin::pdf::text {

namespace {

// kStandardGlyphList.
#include "glyphs/standard_glyph_list.inc"

// The value of `digits` upper-case hexadecimal digits, or -1.
int32_t hexValue(std::string_view digits) {
  // Lower-case digits are refused. The callers pass at most six digits, which keeps the value
  // within 32 bits.
  int32_t value = 0;
  for (char c : digits) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// A text value for a name without suffix: the list, then the uni and u forms.
uint16_t valueOfBareName(std::string_view name) {
  if (const uint16_t listed = unicodeForGlyphName(name)) return listed;
  int32_t value = -1;
  if (name.size() >= 7 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0) {
    // Every digit of the sequence must be one ("uni0066_uni0069" is no
    // sequence but a ligature's name).
    for (size_t at = 7; at < name.size() && value == -1; at += 4) {
      if (hexValue(name.substr(at, 4)) < 0) return 0;
    }
    // The later groups are checked but not used: "uni00410042" gives 0x0041.
    value = hexValue(name.substr(3, 4));
  } else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
    // "u1F600" is read in full here, then turned into 0 below because it does not fit 16 bits.
    value = hexValue(name.substr(1));
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  return value > 0 && value <= 0xFFFF && !surrogate ? static_cast<uint16_t>(value) : 0;
}

}  // namespace

const GlyphListEntry* standardGlyphListBegin() { return std::begin(kStandardGlyphList); }

const GlyphListEntry* standardGlyphListEnd() { return std::end(kStandardGlyphList); }

uint16_t unicodeForGlyphName(std::string_view name) {
  // string_view compares as unsigned bytes.
  const GlyphListEntry* entry = std::lower_bound(
      std::begin(kStandardGlyphList), std::end(kStandardGlyphList), name,
      [](const GlyphListEntry& e, std::string_view key) { return std::string_view(e.name) < key; });
  // The search stops at the first name not less than the key, which may be a different name, so
  // equality is tested as well.
  if (entry == std::end(kStandardGlyphList) || name != entry->name) return 0;
  return entry->unicode;
}

uint16_t unicodeOfGlyphName(std::string_view name) {
  const size_t dot = name.find('.');
  return valueOfBareName(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::vector<uint32_t> textOfGlyphName(std::string_view name) {
  name = name.substr(0, name.find('.'));
  // The whole name goes first, so a listed name that contains an underscore is not taken apart.
  if (const uint16_t whole = valueOfBareName(name)) return {whole};
  std::vector<uint32_t> text;
  if (name.find('_') == std::string_view::npos) return text;
  size_t start = 0;
  for (;;) {
    const size_t joint = name.find('_', start);
    const uint16_t value =
        valueOfBareName(name.substr(start, joint == std::string_view::npos ? joint : joint - start));
    // One part without a value discards the parts found so far, so a caller never gets half a
    // ligature. "f_f_i" is cut at 0, 2 and 4 and gives 0x66, 0x66, 0x69.
    if (value == 0) return {};
    text.push_back(value);
    if (joint == std::string_view::npos) return text;
    start = joint + 1;
  }
}

}  // namespace quorrin::pdf::text
