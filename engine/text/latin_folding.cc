#include "text/latin_folding.h"

#include <cstddef>

namespace quorrin::unicode {

namespace {

#include "text/latin_folding.inc"

// The two letters of `codePoint` in `table`, which starts at `first`.
LatinFold lookup(const char* table, uint32_t first, uint32_t codePoint) {
  const char* letters = table + size_t{2} * (codePoint - first);
  if (letters[0] == 0) return LatinFold{codePoint, 0};
  return LatinFold{static_cast<uint32_t>(letters[0]), static_cast<uint32_t>(letters[1])};
}

}  // namespace

LatinFold foldLatinToAscii(uint32_t codePoint) {
  if (codePoint >= 0xC0 && codePoint <= 0x24F) return lookup(kLatinFold0, 0xC0, codePoint);
  if (codePoint >= 0x1E00 && codePoint <= 0x1EFF) return lookup(kLatinFold1, 0x1E00, codePoint);
  return LatinFold{codePoint, 0};
}

}  // namespace quorrin::unicode
