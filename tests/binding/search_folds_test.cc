// The reflow search and the PDF text search fold a text alike: with case
// matched and accents folded, every code point of the Latin, punctuation
// and ligature ranges becomes the same characters in both.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "pdf/text/page_text_search.h"
#include "reflow/text_search.h"

namespace {

std::string utf8(uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(SearchFoldsTest, ReflowAndPdfSearchesFoldEveryCodePointAlike) {
  namespace pdftext = quorrin::pdf::text;
  const pxf::TextSearch reflow(uft::Value(), /*matchCase=*/true, /*forward=*/true, /*foldAccents=*/true);
  const uint32_t flags = pdftext::kSearchMatchCase | pdftext::kSearchFoldAccents;
  int differing = 0;
  for (uint32_t c = 0x20; c < 0xFFFE; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const std::string text = utf8(c);
    const uft::Value folded = reflow.fold(uft::String::fromBytes(text.data(), text.size()));
    std::string pdf;
    for (const int32_t p : pdftext::buildSearchPattern(text, flags)) pdf += utf8(static_cast<uint32_t>(p));
    const std::string reflowText(uft::String::data(folded), uft::String::length(folded));
    if (reflowText != pdf && ++differing <= 20) ADD_FAILURE() << std::hex << "U+" << c;
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
