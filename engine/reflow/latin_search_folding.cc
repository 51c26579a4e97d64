// The Latin-to-ASCII fold of search is the text core's table, which the PDF
// text search uses too, so that both searches fold every letter alike.

#include "reflow/string_folding_internal.h"
#include "text/latin_folding.h"

namespace unicode {

FoldedCodePoints foldLatinToAscii(uint32_t codePoint) {
  const quorrin::unicode::LatinFold fold = quorrin::unicode::foldLatinToAscii(codePoint);
  return FoldedCodePoints{fold.first, fold.second};
}

uft::Value foldLatinString(const uft::Value& text) {
  return detail::foldString(text, foldLatinToAscii, detail::FastPath::kPureAscii);
}

int32_t foldLatinOffset(const uft::Value& text, int32_t offset) {
  return detail::foldOffset(text, offset, foldLatinToAscii);
}

int32_t unfoldLatinOffset(const uft::Value& text, int32_t offset) {
  return detail::unfoldOffset(text, offset, foldLatinToAscii);
}

}  // namespace unicode
