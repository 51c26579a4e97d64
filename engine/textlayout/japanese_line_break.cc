#include "textlayout/japanese_line_break.h"

#include <algorithm>
#include <iterator>

#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

// The characters whose line-break class Japanese text sets apart, with
// their class under the normal and under the strict rules (classes of the
// shaping core's breaker). The strict rules give small kana and ASCII
// closing punctuation the class of the ideographic comma and full stop,
// and ASCII opening brackets that of the CJK opening brackets.
struct Override {
  int32_t code;
  int8_t normal;
  int8_t strict;
};

constexpr Override kOverrides[] = {
    {0x0021, 11, 4}, {0x0028, 11, 0}, {0x0029, 11, 4}, {0x002C, 11, 4},
    {0x002E, 11, 4}, {0x003A, 11, 4}, {0x003B, 11, 4}, {0x003F, 11, 4},
    {0x005B, 11, 0}, {0x005D, 11, 4}, {0x007B, 11, 0}, {0x007D, 11, 4},
    {0x00A2, 11, 4}, {0x00A3, 11, 0}, {0x00A7, 32, 0}, {0x2014, 11, 4},
    {0x2018, 0, 0}, {0x2019, 4, 4}, {0x201C, 0, 0}, {0x201D, 4, 4},
    {0x2025, 13, 13}, {0x2026, 13, 13}, {0x2030, 11, 4}, {0x2103, 11, 4},
    {0x2109, 11, 4}, {0x3001, 4, 4}, {0x3002, 4, 4}, {0x3005, 4, 4},
    {0x3008, 0, 0}, {0x3009, 4, 4}, {0x300A, 0, 0}, {0x300B, 4, 4},
    {0x300C, 0, 0}, {0x300D, 4, 4}, {0x300E, 0, 0}, {0x300F, 4, 4},
    {0x3010, 0, 0}, {0x3011, 4, 4}, {0x3012, 12, 0}, {0x3014, 0, 0},
    {0x3015, 4, 4}, {0x301D, 12, 0}, {0x301F, 12, 4}, {0x3041, 12, 4},
    {0x3043, 12, 4}, {0x3045, 12, 4}, {0x3047, 12, 4}, {0x3049, 12, 4},
    {0x3063, 12, 4}, {0x3083, 12, 4}, {0x3085, 12, 4}, {0x3087, 12, 4},
    {0x308E, 12, 4}, {0x309B, 12, 4}, {0x309C, 12, 4}, {0x309D, 4, 4},
    {0x309E, 4, 4}, {0x30A1, 12, 4}, {0x30A3, 12, 4}, {0x30A5, 12, 4},
    {0x30A7, 12, 4}, {0x30A9, 12, 4}, {0x30C3, 12, 4}, {0x30E3, 12, 4},
    {0x30E5, 12, 4}, {0x30E7, 12, 4}, {0x30EE, 12, 4}, {0x30F5, 12, 4},
    {0x30F6, 12, 4}, {0x30FB, 4, 4}, {0x30FC, 12, 4}, {0x30FD, 4, 4},
    {0x30FE, 4, 4}, {0xFF01, 4, 4}, {0xFF03, 12, 0}, {0xFF04, 12, 0},
    {0xFF05, 12, 4}, {0xFF08, 0, 0}, {0xFF09, 4, 4}, {0xFF0C, 4, 4},
    {0xFF0E, 4, 4}, {0xFF1A, 4, 4}, {0xFF1B, 4, 4}, {0xFF1F, 4, 4},
    {0xFF20, 12, 0}, {0xFF3B, 0, 0}, {0xFF3D, 4, 4}, {0xFF5B, 0, 0},
    {0xFF5D, 4, 4}, {0xFFE5, 12, 0},
};

const Override* find(int32_t code) {
  const Override* end = std::end(kOverrides);
  const Override* it = std::lower_bound(std::begin(kOverrides), end, code,
                                        [](const Override& o, int32_t c) { return o.code < c; });
  return it != end && it->code == code ? it : nullptr;
}

}  // namespace

int32_t japaneseNormalLineBreakClass(const LineBreaker*, int32_t code) {
  const Override* o = find(code);
  return o != nullptr ? o->normal : defaultLineBreakClass(code);
}

int32_t japaneseStrictLineBreakClass(const LineBreaker*, int32_t code) {
  const Override* o = find(code);
  return o != nullptr ? o->strict : defaultLineBreakClass(code);
}

}  // namespace mtext::cts
