#pragma once

// The square face of the corpus in a text context of its own, so that the
// layout tests lay text out through the quality engine with glyphs whose
// boxes are exactly one em.

#include <gtest/gtest.h>

#include <string>

#include "../test_io.h"
#include "foundation/buffer.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"
#include "textlayout/text_context.h"

namespace layout {
namespace test {

// A text context whose font set holds Ahem from the corpus folder.
inline uft::Value ahemTextContext(const char* corpusDir) {
  const std::string bytes = testio::readFile(std::string(corpusDir) + "/fonts/Ahem.ttf");
  EXPECT_FALSE(bytes.empty());
  uft::Value fonts = mtext::makeTextContext(uft::Value(), 4243, uft::Value());
  mtext::TextContext::fromValue(fonts)->fontSet = mtext::makeFontSet();
  mtext::registerFontFace(
      mtext::TextContext::fromValue(fonts)->fontSet,
      mtext::FaceDescription{{uft::String::atomFromCString("Ahem")}, {}, {}, {}},
      mtext::makeFontDict(uft::Buffer::fromBytes(bytes.data(), uint32_t(bytes.size())),
                          uft::URL::parse(uft::String::fromCString("file:///Ahem.ttf"))));
  return fonts;
}

}  // namespace test
}  // namespace layout
