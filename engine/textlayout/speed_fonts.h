#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/value.h"
#include "fonts/sfnt_font_file.h"
#include "runtime/counted.h"
#include "textlayout/font_matching.h"
#include "textlayout/text_engine.h"

// The speed engine's fonts: faces drawn by the core font engine through
// their font files, a shared record per face and size with the advances
// measured so far, and a font entry's choice of face for a stretch of text.
namespace mtext {
struct FontInfo;
}

namespace mtext::min {

// Characters of a run's UTF-8 text: a byte that is no continuation byte
// starts one (so does a continuation byte at the very start), and it runs
// to the next such byte. Malformed text thus still has one glyph per
// character and never reads past its end.
[[nodiscard]] size_t characterEnd(const uint8_t* text, size_t at, size_t length);
[[nodiscard]] int32_t characterCount(const uint8_t* text, size_t length);
// The code point of the character at `at` by its lead byte (continuation
// bits taken as they come; bytes missing at its end read as 0).
[[nodiscard]] uint32_t decodeCharacter(const uint8_t* text, size_t at, size_t end);

// The glyph of the UTF-8 character at `text` (`available` bytes, at least
// one) in a font file, with the byte count it stands for. ASCII characters
// are looked up once per file and kept in the file's work area; the soft
// hyphen takes the glyph of the word joiner.
[[nodiscard]] uint32_t glyphForText(quorrin::fonts::SfntFontFile& file, const uint8_t* text,
                                    size_t available, size_t* consumed);

// A face at a size: what the glyph sets measure and paint with.
struct FontHandle {
  uft::Value fontDict;  // a FontDict whose speed file opens
  float size = 0;

  [[nodiscard]] quorrin::fonts::SfntFontFile* file() const;
  // Scaled by the size; the line gap at most 0.3 of the size.
  void verticalMetrics(float* ascent, float* descent, float* lineGap) const;
  [[nodiscard]] float advance(uint32_t glyph) const;
  // The core program that draws the glyphs (a reference for the caller), or
  // null. Its glyph space is the em, y up.
  [[nodiscard]] quorrin::RCPtr<quorrin::fonts::FontProgram> renderer() const;
};

// What shaping needs of one face at one size, shared by the runs in it.
struct InstanceData {
  static constexpr uint32_t kCachedAdvances = 1024;

  FontHandle font;
  float advances[kCachedAdvances];  // negative: not measured yet
  // The face's box at the size, widened by 15% of its width and height on
  // every side (left, top, right, bottom; y down).
  float glyphBox[4];
  float lineTop;     // the size times the negated ascent
  float lineBottom;  // the size times the negated descent

  [[nodiscard]] float advance(uint32_t glyph);
};

// The record of a face (FontDict with a speed file) at a size from a
// process-wide cache of the 32 pairs last made: identity of the record and
// equality of the size find it; a miss takes a free slot, else the next
// victim in turn.
[[nodiscard]] std::shared_ptr<InstanceData> getInstanceData(const uft::Value& fontDict, float size);
// Empties the slots whose record only the cache holds.
void releaseUnusedInstanceData();

// A face chosen for the start of a text.
struct FaceChoice {
  uft::Value fontDict;
  quorrin::fonts::SfntFontFile* file = nullptr;
  size_t covered = 0;  // bytes from the start that the face renders
};

// The speed engine's faces for a font entry: the shared CSS matching of
// the document's and the built-in faces (font_matching.h) over faces whose
// speed file opens, then the fallback faces.
class SpeedFontInstance final : public FontInstance {
 public:
  explicit SpeedFontInstance(const FontInfo& entry);
  ~SpeedFontInstance() override;

  // Of the face chosen for " ", in ems, the line gap not limited.
  void verticalMetrics(float* ascent, float* descent, float* lineGap,
                       const uft::Value& textContext) const override;
  [[nodiscard]] float xHeight(const uft::Value& textContext) const override;

  // The face for the text (length > 0) from its start: the first face in
  // priority order with a glyph for the first character (the first face of
  // all when none has), covering the characters it renders up to the first
  // one a face before it renders. A face only when no face opens at all
  // fails: then file is null and covered the first character's bytes.
  // The faces are those of the font and of the scripts and symbols that
  // `coverage` (of the whole run's text) names.
  [[nodiscard]] FaceChoice selectFont(const uint8_t* text, size_t length, const uft::Value& locale,
                                      TextCoverage coverage = {}) const;

 private:
  struct Faces {
    std::string tag;
    TextCoverage coverage;
    std::vector<uft::Value> faces;  // FontDict values in priority order
    std::vector<quorrin::fonts::SfntFontFile*> files;
  };
  const Faces& facesFor(const uft::Value& locale, TextCoverage coverage) const;

  std::unique_ptr<FontInfo> m_entry;
  mutable std::vector<Faces> m_faces;  // per language tag and coverage, found on first use
};

}  // namespace mtext::min
