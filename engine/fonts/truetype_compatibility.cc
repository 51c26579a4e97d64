// The subpixel compatibility mode: known instruction sequences that only
// make sense on whole pixels are neutralised when glyphs are hinted for an
// oversampled axis.
#include <cstddef>
#include <cstring>

#include "fonts/truetype_interpreter_internal.h"

namespace quorrin::truetype {
namespace {

struct Pattern {
  const uint8_t* bytes;
  size_t length;
};

constexpr uint8_t kP1[] = {0x01, 0x20, 0xb0, 0x03, 0x25, 0x23, 0x4a, 0xb0, 0x40,
                           0x60, 0xb0, 0x20, 0x63, 0x20, 0xb0, 0x00, 0x52, 0x58};
constexpr uint8_t kP2[] = {0xbd, 0x00, 0x0c, 0xff, 0xfb, 0x00, 0x08, 0xff, 0xd6,
                           0x00, 0x02, 0xff, 0xd6, 0x38, 0x38, 0x38, 0x59};
constexpr uint8_t kP3[] = {0xb0, 0x00, 0x45, 0xb0, 0x0a, 0x8b, 0x1b, 0xb0, 0x00, 0x59, 0xb1,
                           0x21, 0x01, 0x88, 0x52, 0x58, 0xb0, 0x08, 0x63, 0x59, 0x42};
constexpr uint8_t kP4[] = {0x01, 0x18, 0xb0, 0x18, 0x43, 0x58};
constexpr uint8_t kP5[] = {0x01, 0xb0, 0x18, 0x43, 0x58};
constexpr uint8_t kP6[] = {0xb0, 0x16, 0x43, 0x58};
constexpr uint8_t kP7[] = {0x4b, 0x54, 0x58, 0x38, 0x1b, 0x21, 0x21, 0x59};
constexpr uint8_t kP8[] = {0x4b, 0x53, 0x23, 0x4b, 0x51, 0x5a, 0x58, 0x38, 0x1b, 0x21, 0x21, 0x59};
constexpr uint8_t kP9[] = {0x23, 0x4b, 0x54, 0x58, 0x20, 0x20, 0x60, 0xb0, 0x01, 0x60, 0x25,
                           0x8a, 0x38, 0x1b, 0x23, 0x21, 0x59, 0xb8, 0xff, 0xff, 0x60};
constexpr uint8_t kP10[] = {0x20, 0x20, 0xb0, 0x01, 0x60, 0x46, 0xb0, 0x40, 0x23, 0x42, 0x2f, 0xb0,
                            0x01, 0x60, 0x20, 0xb0, 0x64, 0xe0, 0x00, 0xb0, 0x03, 0xe0, 0x01};

const Pattern kPatterns[] = {
    {nullptr, 0},       {kP1, sizeof kP1}, {kP2, sizeof kP2}, {kP3, sizeof kP3},
    {kP4, sizeof kP4},  {kP5, sizeof kP5}, {kP6, sizeof kP6}, {kP7, sizeof kP7},
    {kP8, sizeof kP8},  {kP9, sizeof kP9}, {kP10, sizeof kP10},
};

size_t rangeLength(const LocalState& s) { return s.end > s.start ? size_t(s.end - s.start) : 0; }

bool rangeBegins(const LocalState& s, int pattern, size_t atLeast) {
  const Pattern& p = kPatterns[pattern];
  const size_t length = rangeLength(s);
  return length >= atLeast && length >= p.length && std::memcmp(s.start, p.bytes, p.length) == 0;
}

}  // namespace

bool compatibilityIsRange(const LocalState& s, int pattern) {
  const Pattern& p = kPatterns[pattern];
  return rangeLength(s) == p.length && std::memcmp(s.start, p.bytes, p.length) == 0;
}

bool compatibilityForcesFalse(const LocalState& s, const uint8_t* ifOpcode) {
  if (!compatibleGlyph(s)) return false;
  if (rangeLength(s) > 18 && rangeBegins(s, 1, 0)) return true;
  const Pattern& p2 = kPatterns[2];
  return s.end - ifOpcode >= 18 && std::memcmp(ifOpcode + 1, p2.bytes, p2.length) == 0;
}

bool compatibilityZeroesStorage(const LocalState& s, int32_t index) {
  if (index == 8) return true;
  if (index == 24) return rangeBegins(s, 4, 7) || rangeBegins(s, 5, 7);
  if (index == 22) return rangeBegins(s, 6, 5);
  return false;
}

bool compatibilitySkipsCvtWrite(const LocalState& s, const uint8_t* behind, int32_t index) {
  if (s.global->range != kRangeControlValue || index != 0) return false;
  const Pattern& p3 = kPatterns[3];
  return s.end - behind == static_cast<ptrdiff_t>(p3.length) &&
         std::memcmp(behind, p3.bytes, p3.length) == 0;
}

}  // namespace quorrin::truetype
