#pragma once

#include <cstddef>
#include <cstdint>

#include "base/matrix.h"
#include "base/rect.h"
#include "runtime/block.h"
#include "runtime/cache.h"
#include "runtime/counted.h"

namespace quorrin::imaging {
class Path;
}

namespace quorrin::fonts {

class GlyphRenderer;

// Sub-pixel glyph positions a renderer keeps per pixel, along x and y.
struct SubpixelSteps {
  int32_t x;
  int32_t y;
  friend bool operator==(const SubpixelSteps& a, const SubpixelSteps& b) {
    return a.x == b.x && a.y == b.y;
  }
};

// The bytes of a charstring or subroutine: an absolute offset in the font
// data and a length.
struct CharstringLocation {
  int64_t offset;
  uint32_t length;
};

// Kinds a program reports through getProgramKind.
enum FontProgramKind : int32_t { kProgramCff = 0, kProgramSfnt = 1, kProgramCidCff = 2 };

// The parsed form of one font file (CFF, Type 1 or sfnt with TrueType
// outlines). It keeps only the directory-like parts of the file and re-reads
// the font data on demand through a FontStream over its block source, which
// it holds counted (the source in turn keeps the bytes alive). Counted: the
// holder that drops the last reference destroys it. Operations raise the
// runtime errors (code 2 for malformed data, 0 for exhausted memory); arrays
// they answer live in the context's transient heap until the caller's mark
// is restored, unless they are static tables.
class FontProgram : public CountedObject {
 public:
  ~FontProgram() override;

  [[nodiscard]] AppContext& context() const { return m_context; }
  [[nodiscard]] BlockSource& source() const { return *m_source; }

  // Appends the outline of `glyph` under `matrix` to `path`, and stores in
  // `residual` the matrix the caller applies to the path afterwards (before
  // its own translation). The base draws nothing.
  virtual void getGlyphOutline(imaging::Path& path, imaging::Matrix& residual, uint32_t glyph,
                               const imaging::Matrix& matrix);
  // Sub-pixel positions per pixel for a glyph matrix; the base keeps {1, 1}.
  [[nodiscard]] virtual SubpixelSteps getSubpixelSteps(const imaging::Matrix& matrix) const;
  // The font box in em units (text space for a unit font size).
  [[nodiscard]] virtual const FloatRect& getFontBBox() const = 0;
  [[nodiscard]] virtual uint32_t getGlyphCount() const = 0;
  [[nodiscard]] virtual const imaging::Matrix& getFontMatrix() const = 0;
  [[nodiscard]] virtual int32_t getProgramKind() const = 0;
  // Glyph-count names, or null when the program has none.
  [[nodiscard]] virtual const char* const* getGlyphNames() = 0;
  // 256 glyph names by code, or null.
  [[nodiscard]] virtual const char* const* getBuiltinEncoding() = 0;
  // 256 glyph indices by single-byte code, or null. `namesOut`, when given,
  // may receive glyph-count names of the codes that reach each glyph.
  [[nodiscard]] virtual const uint16_t* getCodeToGlyphTable(int32_t preferredPlatform, bool symbolic,
                                                            const char* const** namesOut) = 0;
  [[nodiscard]] virtual bool hasBuiltinCodeMap() const { return true; }
  [[nodiscard]] virtual bool isUsable() const { return true; }
  // Bytes the program holds, for the cache accounting of its holders.
  [[nodiscard]] virtual size_t getMemoryFootprint() const;
  // The cache entry a program that grows charges (null: none); the base
  // charges nothing.
  virtual void setAccountingEntry(CacheEntry* /*entry*/) {}
  [[nodiscard]] virtual CacheEntry* accountingEntry() const { return nullptr; }

  // A new renderer for `matrix`; the base draws the program's outlines.
  [[nodiscard]] virtual RCPtr<GlyphRenderer> createScaledFont(const imaging::Matrix& matrix);

  // The renderer for the linear part of `matrix` from the program's
  // renderer cache, made on a miss (createScaledFont, translation dropped). Matrices that differ only in their translation share one. A purge
  // of the context's caches may drop a renderer that only the cache holds.
  [[nodiscard]] RCPtr<GlyphRenderer> renderer(const imaging::Matrix& matrix);

 protected:
  // Holds one reference on `source` for the program's lifetime.
  FontProgram(AppContext& context, BlockSource& source);
  // A program that reads no font data of the PDF store (source() must not
  // be called); one that renders its glyphs itself.
  explicit FontProgram(AppContext& context);

 private:
  AppContext& m_context;
  BlockSource* m_source;
  Cache m_renderers;
};

// The sub-pixel steps of the CFF and sfnt programs: 4 below 24 pixels per
// em, 2 below 32, else 1, along x for unrotated text, along y for text turned
// by a quarter, none otherwise.
[[nodiscard]] SubpixelSteps subpixelStepsForMatrix(const imaging::Matrix& matrix);

}  // namespace quorrin::fonts
