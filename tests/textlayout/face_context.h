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

// The CSS font of `families` (one family name, or a tuple of names in order
// of preference) at `size` (a number value, in pixels) in `context`, in the
// font-variant `variant` when it is not null.
inline uft::Value cssFont(const uft::Value& context, const uft::Value& families, const uft::Value& size,
                          const uft::Value& variant = uft::Value()) {
  uft::Value properties = uft::Dict::create(3);
  auto set = [&properties](uft::AtomIndex key, const uft::Value& value) {
    *uft::Dict::lookup(properties, uft::predefinedAtom(key), uft::kLookupFindOrInsert) = value;
  };
  set(uft::atoms::k_font_family, families);
  set(uft::atoms::k_font_size, size);
  if (!variant.isNull()) set(uft::atoms::k_font_variant, variant);
  return mtext::createCSSFont(properties, context);
}

// The CSS font of `family` at `size` (a number value, in pixels) in
// `context`.
inline uft::Value cssFont(const uft::Value& context, const char* family, const uft::Value& size) {
  return cssFont(context, uft::String::atomFromCString(family), size);
}

}  // namespace textlayout_test
