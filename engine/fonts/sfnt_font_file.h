#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/value.h"
#include "platform/counted_ref.h"
#include "runtime/counted.h"

// Font files of the reflow text engines: an OpenType (CFF outlines) or
// TrueType file read straight from its bytes for what text layout measures
// (advances, vertical metrics, x-height, the font box, the character map,
// PANOSE), holding the core font program that draws its glyphs. Values in em
// units are font units divided by the font's units per em; boxes and
// vertical metrics are in a y-down frame.
namespace mtext {
class FontFileRef;
}

namespace quorrin::fonts {

class FontProgram;

// A font file of the text engines. Counted: mtext::FontFileRef holds it.
class FontFile {
 public:
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;
  virtual ~FontFile() = default;

  // The advance of a glyph in ems; ids past the last horizontal metric take
  // the last one.
  [[nodiscard]] virtual float advanceWidth(uint32_t glyph) const = 0;
  // In ems; ascent is negative and descent positive for a usual font.
  virtual void verticalMetrics(float* ascent, float* descent, float* lineGap) const = 0;
  [[nodiscard]] virtual float xHeight() const = 0;
  // Left, top, right, bottom in ems.
  virtual void fontBBox(float box[4]) const = 0;
  // The glyph of the UTF-8 character at `text` (`length` bytes available;
  // at least one), 0 when the font has none. *consumed receives the bytes
  // the character takes, or the bytes available when they are fewer than
  // its lead byte announces (then the glyph is that of no character).
  [[nodiscard]] virtual uint32_t glyphForUtf8(const uint8_t* text, size_t length,
                                              size_t* consumed) const = 0;
  // The 10 PANOSE bytes, or null.
  [[nodiscard]] virtual const uint8_t* panose() const { return nullptr; }
  [[nodiscard]] virtual uft::Value extraValue() const { return uft::Value(); }
  // The program that draws the glyphs (held by the file), or null.
  [[nodiscard]] virtual FontProgram* program() const { return nullptr; }

  void addRef() { ++m_refCount; }
  void release() {
    if (--m_refCount == 0) delete this;
  }
  [[nodiscard]] int32_t refCount() const { return m_refCount; }

 protected:
  FontFile() = default;

 private:
  int32_t m_refCount = 0;
};

// The font file of an sfnt: 'head', 'hhea', 'hmtx', 'OS/2' and a Unicode
// 'cmap' subtable (format 4 or 12) are read from the bytes, which it holds;
// the program is a CFF program over the 'CFF ' table or an sfnt program
// over the whole file. Immutable once opened.
class SfntFontFile final : public FontFile {
 public:
  // Bytes a text engine keeps per font (for its glyph caches): 640, of which
  // the last 128 are zero when the file is opened.
  static constexpr size_t kWorkAreaBytes = 640;

  ~SfntFontFile() override;

  [[nodiscard]] float advanceWidth(uint32_t glyph) const override;
  void verticalMetrics(float* ascent, float* descent, float* lineGap) const override;
  [[nodiscard]] float xHeight() const override { return m_xHeight; }
  void fontBBox(float box[4]) const override;
  [[nodiscard]] uint32_t glyphForUtf8(const uint8_t* text, size_t length,
                                      size_t* consumed) const override;
  [[nodiscard]] const uint8_t* panose() const override { return m_panose; }

  // The glyph of a code point through the chosen 'cmap' subtable.
  [[nodiscard]] uint32_t glyphForCodePoint(uint32_t codePoint) const;
  [[nodiscard]] uint8_t* workArea() { return m_workArea.get(); }
  [[nodiscard]] FontProgram* program() const override { return m_program; }
  [[nodiscard]] bool isTrueType() const { return m_isTrueType; }

 private:
  friend class SfntFileReader;
  friend mtext::FontFileRef openFontFile(const uft::Value& fileData);
  SfntFontFile();

  std::unique_ptr<uint8_t[]> m_workArea;
  FontProgram* m_program = nullptr;
  bool m_isTrueType = false;
  uft::Value m_fileData;  // pinned while the file lives
  const uint8_t* m_data = nullptr;
  size_t m_length = 0;
  uint32_t m_numberOfHMetrics = 0;
  const uint8_t* m_hmtx = nullptr;
  const uint8_t* m_cmap4 = nullptr;   // a format-4 subtable, or null
  const uint8_t* m_cmap12 = nullptr;  // a format-12 subtable, or null
  size_t m_cmapLength = 0;            // bytes of the chosen subtable
  float m_unitsPerEm = 0;
  float m_bbox[4] = {1000, 1000, -1000, -1000};
  float m_ascender = 0;
  float m_descender = 0;
  float m_lineGap = 0;
  float m_xHeight = 0.5f;
  uint8_t m_panose[10] = {};
};

}  // namespace quorrin::fonts

namespace mtext {

// A counted reference to a text-engine font file; one pointer wide.
// Constructing from a raw pointer shares the file (files start at 0, so
// this is also how a new one is adopted); copies add a reference, the last
// one to go destroys the file.
class FontFileRef : public dp::CountedRef<quorrin::fonts::FontFile> {
 public:
  FontFileRef() = default;
  explicit FontFileRef(quorrin::fonts::FontFile* file) : CountedRef(share(file)) {}
  // The file's program as a reference of the caller's, linked on the
  // default context's clean-up chain; empty for a file without one.
  [[nodiscard]] quorrin::RCPtr<quorrin::fonts::FontProgram> program() const;
};
static_assert(sizeof(FontFileRef) == sizeof(void*), "a font file reference is one pointer");

}  // namespace mtext

namespace quorrin::fonts {

// Opens the font file over a buffer Value of a whole sfnt (version 1.0 or
// 'OTTO'); an empty reference for null, for any other file (collections
// too), for a required table missing or not fitting the bytes, and when the
// program cannot be built. Raises nothing.
[[nodiscard]] mtext::FontFileRef openFontFile(const uft::Value& fileData);

}  // namespace quorrin::fonts
