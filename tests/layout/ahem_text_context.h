#pragma once

// The square face of the corpus in a text context of its own, so that the
// layout tests lay text out through the quality engine with glyphs whose
// boxes are exactly one em.

#include <string>

#include "../test_io.h"
#include "../textlayout/face_context.h"

namespace layout {
namespace test {

// Registers the font file at path as family in a text context; nothing
// when the file cannot be read (the text then has no such face).
inline void addFace(const uft::Value& fonts, const char* family, const std::string& path) {
  const std::string bytes = testio::readFile(path);
  if (bytes.empty()) return;
  textlayout_test::addFace(fonts, family, bytes.data(), bytes.size(), ("file://" + path).c_str());
}

// A text context whose font set holds Ahem from the corpus folder.
inline uft::Value ahemTextContext(const char* corpusDir) {
  uft::Value fonts = textlayout_test::emptyTextContext(4243);
  addFace(fonts, "Ahem", std::string(corpusDir) + "/fonts/Ahem.ttf");
  return fonts;
}

}  // namespace test
}  // namespace layout
