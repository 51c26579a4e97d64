// Case folding of the Latin letters, as Unicode's CaseFolding.txt (statuses
// C and F) gives it for U+0041..U+1EFE. Other scripts compare as they are.

#include <array>

#include "reflow/string_folding_internal.h"

namespace unicode {

namespace {

using detail::FoldRange;
using detail::kAlternating;
using detail::kSpecial;
using detail::SpecialFold;

// Each row is first, last and the distance to the folded letter: 0x0178 - 121 gives 0x00FF. In a
// kAlternating row the capitals are first, first + 2 and so on up to last, each followed by its
// small letter, so the parity depends on the row: 0x0100 is even, 0x0139 odd. A kSpecial row has
// its result in kCaseSpecials.
constexpr std::array<FoldRange, 72> kCaseRanges = {{
    {0x0041, 0x005A, 32},           {0x00C0, 0x00D6, 32},
    {0x00D8, 0x00DE, 32},           {0x00DF, 0x00DF, kSpecial},
    {0x0100, 0x012E, kAlternating}, {0x0130, 0x0130, kSpecial},
    {0x0132, 0x0136, kAlternating}, {0x0139, 0x0147, kAlternating},
    {0x0149, 0x0149, kSpecial},     {0x014A, 0x0176, kAlternating},
    {0x0178, 0x0178, -121},         {0x0179, 0x017D, kAlternating},
    {0x017F, 0x017F, -268},         {0x0181, 0x0181, 210},
    {0x0182, 0x0184, kAlternating}, {0x0186, 0x0186, 206},
    {0x0187, 0x0187, kAlternating}, {0x0189, 0x018A, 205},
    {0x018B, 0x018B, kAlternating}, {0x018E, 0x018E, 79},
    {0x018F, 0x018F, 202},          {0x0190, 0x0190, 203},
    {0x0191, 0x0191, kAlternating}, {0x0193, 0x0193, 205},
    {0x0194, 0x0194, 207},          {0x0196, 0x0196, 211},
    {0x0197, 0x0197, 209},          {0x0198, 0x0198, kAlternating},
    {0x019C, 0x019C, 211},          {0x019D, 0x019D, 213},
    {0x019F, 0x019F, 214},          {0x01A0, 0x01A4, kAlternating},
    {0x01A6, 0x01A6, 218},          {0x01A7, 0x01A7, kAlternating},
    {0x01A9, 0x01A9, 218},          {0x01AC, 0x01AC, kAlternating},
    {0x01AE, 0x01AE, 218},          {0x01AF, 0x01AF, kAlternating},
    {0x01B1, 0x01B2, 217},          {0x01B3, 0x01B5, kAlternating},
    {0x01B7, 0x01B7, 219},          {0x01B8, 0x01B8, kAlternating},
    {0x01BC, 0x01BC, kAlternating}, {0x01C4, 0x01C4, 2},
    {0x01C5, 0x01C5, kAlternating}, {0x01C7, 0x01C7, 2},
    {0x01C8, 0x01C8, kAlternating}, {0x01CA, 0x01CA, 2},
    {0x01CB, 0x01DB, kAlternating}, {0x01DE, 0x01EE, kAlternating},
    {0x01F0, 0x01F0, kSpecial},     {0x01F1, 0x01F1, 2},
    {0x01F2, 0x01F4, kAlternating}, {0x01F6, 0x01F6, -97},
    {0x01F7, 0x01F7, -56},          {0x01F8, 0x021E, kAlternating},
    {0x0220, 0x0220, -130},         {0x0222, 0x0232, kAlternating},
    {0x023A, 0x023A, 10795},        {0x023B, 0x023B, kAlternating},
    {0x023D, 0x023D, -163},         {0x023E, 0x023E, 10792},
    {0x0241, 0x0241, kAlternating}, {0x0243, 0x0243, -195},
    {0x0244, 0x0244, 69},           {0x0245, 0x0245, 71},
    {0x0246, 0x024E, kAlternating}, {0x1E00, 0x1E94, kAlternating},
    {0x1E96, 0x1E9A, kSpecial},     {0x1E9B, 0x1E9B, -58},
    {0x1E9E, 0x1E9E, kSpecial},     {0x1EA0, 0x1EFE, kAlternating},
}};

// The foldings that yield two code points; the unused third place is 0. Each code point of a
// kSpecial range above needs its own row here, so 0x1E96 to 0x1E9A takes five.
constexpr std::array<SpecialFold, 10> kCaseSpecials = {{
    {0x00DF, {'s', 's', 0}},
    {0x0130, {'i', 0x0307, 0}},
    {0x0149, {0x02BC, 'n', 0}},
    {0x01F0, {'j', 0x030C, 0}},
    {0x1E96, {'h', 0x0331, 0}},
    {0x1E97, {'t', 0x0308, 0}},
    {0x1E98, {'w', 0x030A, 0}},
    {0x1E99, {'y', 0x030A, 0}},
    {0x1E9A, {'a', 0x02BE, 0}},
    {0x1E9E, {'s', 's', 0}},
}};

constexpr bool sortedRanges() {
  for (size_t i = 1; i < kCaseRanges.size(); ++i) {
    // Equality fails too, since both ends of a range belong to it.
    if (kCaseRanges[i].first <= kCaseRanges[i - 1].last) return false;
  }
  return true;
}
static_assert(sortedRanges(), "case ranges are sorted and disjoint");

}  // namespace

FoldedCodePoints foldCase(uint32_t codePoint) {
  // ASCII is answered without the table: 'K' (0x4B) becomes 0x6B, while digits and small letters
  // stay as they are.
  if (codePoint < 0x80) return FoldedCodePoints{codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint};
  return detail::foldByRanges(codePoint, kCaseRanges.data(), kCaseRanges.size(), kCaseSpecials.data(),
                              kCaseSpecials.size());
}

uft::Value foldCaseString(const uft::Value& text) {
  // ASCII text without capitals is its own folding, which is what allows this fast path; it
  // depends on foldCase leaving such characters unchanged.
  return detail::foldString(text, foldCase, detail::FastPath::kAsciiWithoutCapitals);
}

// Offsets need converting because folding can change the length: U+0130 takes two bytes in UTF-8,
// its folding three. The same foldCase must be used here as in foldCaseString, or the offsets
// would belong to another string.
int32_t foldCaseOffset(const uft::Value& text, int32_t offset) { return detail::foldOffset(text, offset, foldCase); }

// The opposite direction is not one to one: an offset between the two letters of "ss" folded from
// U+00DF falls inside a single character of the text.
int32_t unfoldCaseOffset(const uft::Value& text, int32_t offset) {
  return detail::unfoldOffset(text, offset, foldCase);
}

}  // namespace unicode
