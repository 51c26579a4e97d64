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
// their ASCII base letters (U+00E9 e, U+0192 f), ligatures, digraphs and
// sharp s to two letters (U+00C6 A E); letters without a base letter
// (U+00FE) and every other code point come back unchanged. The one table of
// accent folding: the reflow and the PDF text searches both fold with it.
// Constant table, any thread.
[[nodiscard]] LatinFold foldLatinToAscii(uint32_t codePoint);

}  // namespace quorrin::unicode
