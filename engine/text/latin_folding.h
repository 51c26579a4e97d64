#pragma once

#include <cstdint>

namespace quorrin::unicode {

// A code point folded to ASCII letters: `first`, and `second` when it
// folds to two letters (0 otherwise).
struct LatinFold {
  uint32_t first;
  uint32_t second;
};

// Latin letters with diacritics of U+00C0..U+024F and U+1E00..U+1EFF to
// their ASCII base letters, ligatures and sharp s to two letters; every
// other code point comes back unchanged. Constant tables, any thread.
[[nodiscard]] LatinFold foldLatinToAscii(uint32_t codePoint);

}  // namespace quorrin::unicode
