// The subpixel compatibility mode: known instruction sequences that only
// make sense on whole pixels are neutralised when glyphs are hinted for an
// oversampled axis.
#include <cstddef>
#include <cstring>

#include "fonts/truetype_interpreter_internal.h"

namespace quorrin::truetype {
namespace {

using fontdata::truetype::ByteSequence;

// An end before the start counts as 0; the cast alone would turn -1 into a huge length that passes
// the minimum checks.
size_t rangeLength(const LocalState& s) { return s.end > s.start ? size_t(s.end - s.start) : 0; }

bool rangeBegins(const LocalState& s, const ByteSequence& p, size_t atLeast) {
  const size_t length = rangeLength(s);
  // Both length tests precede memcmp, so it never reads past `s.end`; an `atLeast` of 0 leaves the
  // pattern's own length as the minimum.
  return length >= atLeast && length >= p.length && std::memcmp(s.start, p.bytes, p.length) == 0;
}

}  // namespace

bool compatibilityIsRange(const LocalState& s, const ByteSequence& p) {
  return rangeLength(s) == p.length && std::memcmp(s.start, p.bytes, p.length) == 0;
}

bool compatibilityForcesFalse(const LocalState& s, const uint8_t* ifOpcode) {
  if (!compatibleGlyph(s)) return false;
  // Strictly more than 18: a range of exactly 18 bytes is left to the test below.
  if (rangeLength(s) > 18 && rangeBegins(s, fontdata::truetype::kIfFunction, 0)) return true;
  const ByteSequence& p2 = fontdata::truetype::kIfBody;
  // The 18 counts the byte at `ifOpcode` itself, so at least 17 follow it.
  return s.end - ifOpcode >= 18 && std::memcmp(ifOpcode + 1, p2.bytes, p2.length) == 0;
}

bool compatibilityZeroesStorage(const LocalState& s, int32_t index) {
  if (index == 8) return true;
  if (index == 24) {
    return rangeBegins(s, fontdata::truetype::kStorage24Function, 7) ||
           rangeBegins(s, fontdata::truetype::kStorage24ShortFunction, 7);
  }
  if (index == 22) return rangeBegins(s, fontdata::truetype::kStorage22Function, 5);
  return false;
}

bool compatibilitySkipsCvtWrite(const LocalState& s, const uint8_t* behind, int32_t index) {
  if (s.global->range != kRangeControlValue || index != 0) return false;
  const ByteSequence& p3 = fontdata::truetype::kCvtWriteTail;
  // Equality, not a minimum: the tail must end exactly where the range does, so one extra byte
  // keeps the write.
  return s.end - behind == static_cast<ptrdiff_t>(p3.length) &&
         std::memcmp(behind, p3.bytes, p3.length) == 0;
}

}  // namespace quorrin::truetype
