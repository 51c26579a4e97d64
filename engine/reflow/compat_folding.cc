// Typographic compatibility forms folded for search: the Latin ligatures to
// their letters, curly quotes to straight ones, and the soft hyphen removed,
// so that "ﬁnd" and "soft­hyphen" match patterns typed without them.

#include <array>

#include "reflow/string_folding_internal.h"

namespace unicode {

namespace {

using detail::FoldRange;
using detail::kSpecial;
using detail::SpecialFold;

constexpr std::array<FoldRange, 7> kCompatRanges = {{
    {0x00AD, 0x00AD, kSpecial},
    {0x0132, 0x0133, kSpecial},
    {0x2018, 0x2018, -8177},
    {0x2019, 0x2019, -8178},
    {0x201C, 0x201C, -8186},
    {0x201D, 0x201D, -8187},
    {0xFB00, 0xFB06, kSpecial},
}};

// A first code point of 0 removes the character.
constexpr std::array<SpecialFold, 10> kCompatSpecials = {{
    {0x00AD, {0, 0, 0}},
    {0x0132, {'I', 'J', 0}},
    {0x0133, {'i', 'j', 0}},
    {0xFB00, {'f', 'f', 0}},
    {0xFB01, {'f', 'i', 0}},
    {0xFB02, {'f', 'l', 0}},
    {0xFB03, {'f', 'f', 'i'}},
    {0xFB04, {'f', 'f', 'l'}},
    {0xFB05, {'s', 't', 0}},
    {0xFB06, {'s', 't', 0}},
}};

}  // namespace

FoldedCodePoints foldCompat(uint32_t codePoint) {
  return detail::foldByRanges(codePoint, kCompatRanges.data(), kCompatRanges.size(), kCompatSpecials.data(),
                              kCompatSpecials.size());
}

uft::Value foldCompatString(const uft::Value& text) {
  return detail::foldString(text, foldCompat, detail::FastPath::kPureAscii);
}

int32_t foldCompatOffset(const uft::Value& text, int32_t offset) {
  return detail::foldOffset(text, offset, foldCompat);
}

int32_t unfoldCompatOffset(const uft::Value& text, int32_t offset) {
  return detail::unfoldOffset(text, offset, foldCompat);
}

}  // namespace unicode
