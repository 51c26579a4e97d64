#pragma once

#include <cstdint>
#include <memory>

#include "foundation/value.h"
#include "fonts/sfnt_font_file.h"
#include "runtime/counted.h"

namespace quorrin::fonts {
class FontProgram;
}

// Font data records and the process-wide font caches. Every face the reflow
// text engines use, from a document's font-face source, from the engine's
// resources or from the library itself, is one FontDict: the bytes of the
// font file, the URL they came from, and the shaping core's font opened over
// them on first need. Everything here runs on the engine's one thread.
namespace mtext {

namespace cts {
class FontCore;
}

struct FontDict {
  uft::Value data;  // buffer with the whole font file; null for an empty record
  uft::Value url;   // where the bytes came from; null for an empty record
  std::shared_ptr<cts::FontCore> core;  // opened by ensureFontCore
  // The program that paints the face's glyphs (cts::renderingProgram); a
  // copy of the record makes its own.
  quorrin::RCPtr<quorrin::fonts::FontProgram> renderer;
  // The speed engine's font file, opened by ensureSpeedFile.
  FontFileRef speedFile;
  bool speedFileTried = false;
  bool counted = false;  // data's length is part of embeddedFontBytes()

  FontDict() = default;
  // Takes the bytes and their URL; unless the URL's string form starts with
  // "res:" or "urn:" (the engine's own fonts), the byte length counts as
  // embedded font data.
  FontDict(const uft::Value& bytes, const uft::Value& source);
  FontDict(const FontDict& other);
  FontDict& operator=(const FontDict&) = delete;
  ~FontDict();

  // True when the record holds bytes or an opened font.
  [[nodiscard]] bool isUsable() const { return !data.isNull() || core != nullptr; }

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static FontDict* fromValue(const uft::Value& value);
};

// New FontDict values (one reference for the caller).
[[nodiscard]] uft::Value makeFontDict(const uft::Value& bytes, const uft::Value& url);
[[nodiscard]] uft::Value makeEmptyFontDict();

// The shaping core's font of a record, opened over its bytes on first call;
// null when the record holds no bytes the scaler reads as a font (the record
// is then never selected).
[[nodiscard]] cts::FontCore* ensureFontCore(const uft::Value& fontDict);

// The speed engine's font file of a record, opened over its bytes on first
// call (once: a file that does not open stays unopened); null when the
// bytes are no sfnt the core font engine reads.
[[nodiscard]] quorrin::fonts::SfntFontFile* ensureSpeedFile(const uft::Value& fontDict);

// Bytes of the live records whose data did not come from the engine's own
// resources.
[[nodiscard]] int64_t embeddedFontBytes();

// The font-data cache of document font sources, keyed by the text context's
// cache identity (cacheIdentity) and the URL's text without its fragment, so
// that two books never share a record under one URL. Lookups give null when
// absent; caching replaces an earlier record.
[[nodiscard]] uft::Value findCachedFontData(const uft::Value& textContext, const uft::Value& url);
void cacheFontData(const uft::Value& textContext, const uft::Value& url, const uft::Value& record);
// Drops the cached records that nothing else holds.
void sweepFontDataCache();

// The face cache of the engine's own faces ("res:" and "urn:" URLs, the same
// for every document), keyed by URL text: FontFaceInfo values.
[[nodiscard]] uft::Value findCachedFace(const uft::Value& url);
void cacheFace(const uft::Value& url, const uft::Value& face);
void sweepFontFaceCache();

// The text of a URL Value without its fragment (the string form of any
// other Value).
[[nodiscard]] uft::Value urlCacheText(const uft::Value& url);

}  // namespace mtext
