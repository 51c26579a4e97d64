/*
 * Wraps font bytes compiled into the library as font faces, building each on first request and
 * finding it in the face cache afterwards.
 */
#include "textlayout/memory_fonts.h"

#include "foundation/buffer.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"

namespace mtext {
namespace {

#include "textlayout/memory_fonts.inc"

uft::Value urn(const char* text) { return uft::URL::parse(uft::String::fromCString(text)); }

}  // namespace

// The key alone decides a cache hit; the bytes are not compared. Two fonts under one key would
// both yield the face cached first, so each font needs a URN of its own.
uft::Value memoryFontFace(const uint8_t* bytes, size_t length, const uft::Value& key) {
  uft::Value cached = findCachedFace(key);
  if (!cached.isNull()) return cached;
  uft::Value record = makeFontDict(uft::Buffer::fromBytes(bytes, static_cast<uint32_t>(length)), key);
  uft::Value face = makeFontFaceInfo(kStyleNormal, kVariantNormal, 400, record);
  cacheFace(key, face);
  return face;
}

uft::Value zeroWidthFace() {
  return memoryFontFace(kZeroWidthFont, sizeof kZeroWidthFont,
                        urn("urn:uuid:72bab1ef-e2f3-467e-bd81-c7c1b889cf5d"));
}

uft::Value emphasisFace() {
  return memoryFontFace(kEmphasisFont, sizeof kEmphasisFont,
                        urn("urn:uuid:4952fbc2-549c-41a8-b947-240376fc9e4c"));
}

}  // namespace mtext
