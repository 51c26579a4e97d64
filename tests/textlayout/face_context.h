#pragma once

// Text contexts whose font set holds faces made from font files' bytes, and
// the CSS fonts of those faces: the set-up of the tests, benchmarks and fuzz
// targets that lay text out in a known face.

#include <cstddef>
#include <cstdint>

#include "foundation/buffer.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"
#include "textlayout/text_context.h"

namespace textlayout_test {

// A new text context numbered `id` with an empty font set.
inline uft::Value emptyTextContext(int32_t id) {
  uft::Value context = mtext::makeTextContext(uft::Value(), id, uft::Value());
  mtext::TextContext::fromValue(context)->fontSet = mtext::makeFontSet();
  return context;
}

// Adds to the font set of `context` the face of `family` (every style and
// weight) made of `size` bytes of a font file, read as the file at `url`.
inline void addFace(const uft::Value& context, const char* family, const void* bytes, size_t size, const char* url) {
  mtext::registerFontFace(mtext::TextContext::fromValue(context)->fontSet,
                          mtext::FaceDescription{{uft::String::atomFromCString(family)}, {}, {}, {}},
                          mtext::makeFontDict(uft::Buffer::fromBytes(bytes, uint32_t(size)),
                                              uft::URL::parse(uft::String::fromCString(url))));
}

// The CSS font of `family` at `size` (a number value, in pixels) in
// `context`.
inline uft::Value cssFont(const uft::Value& context, const char* family, const uft::Value& size) {
  uft::Value properties = uft::Dict::create(2);
  *uft::Dict::lookup(properties, uft::predefinedAtom(uft::atoms::k_font_family), uft::kLookupFindOrInsert) =
      uft::String::atomFromCString(family);
  *uft::Dict::lookup(properties, uft::predefinedAtom(uft::atoms::k_font_size), uft::kLookupFindOrInsert) = size;
  return mtext::createCSSFont(properties, context);
}

}  // namespace textlayout_test
