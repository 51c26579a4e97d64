#pragma once

// The glyph emitter: turns the character codes of one shown string into
// Unicode characters, normalised for search and copy, and hands them to a
// text sink one glyph at a time.

#include <cstddef>
#include <cstdint>

#include "runtime/error_record.h"

namespace quorrin::pdf::text {

class GlyphDecoder;
class TextMap;

// The folds one extraction call asks for. Latin folding is an option of
// the call, so two extractions never see each other's setting.
struct EmitOptions {
  bool foldCase = false;
  bool foldQuotes = false;
  bool foldLatin = false;
};

// The characters of one glyph; more than kMax raise runtime code 1.
struct GlyphCharacters {
  static constexpr uint32_t kMax = 255;
  uint32_t codePoints[kMax];
  uint32_t count = 0;
};

// Builds the characters of a glyph from its Unicode text, `count` UTF-16
// units (surrogate pairs combine; an unpaired surrogate passes unchanged):
// case folding, then Latin folding, then quotation marks by `options`;
// then the ligatures U+0132, U+0133 and U+FB00..U+FB06 become their
// letters; the soft hyphen is dropped. A code point one fold expands goes
// through no later step.
void buildGlyphCharacters(const uint32_t* units, size_t count, const EmitOptions& options,
                          GlyphCharacters& out);

// What receives the characters of the shown strings. Every text consumer
// implements it its own way.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // Before the string's glyphs (byte offsets first..end of `bytes`); false
  // skips the string.
  virtual bool beginString(size_t first, size_t end, const GlyphDecoder& decoder, uint8_t flagA,
                           uint8_t flagB) = 0;
  // Extraction stops: finish what is pending.
  virtual void stopExtraction() = 0;
  // Before a glyph's characters; false: the sink wants none for it.
  virtual bool beginGlyph(bool last) = 0;
  // After every glyph.
  virtual void endGlyph() = 0;
  // One character; `last` for the last of the string's last glyph.
  virtual void addChar(uint32_t codePoint, bool last) = 0;
};

// The emitter's state in a consumer: the glyph counter of the text state,
// the character index within the glyph and the glyph's character count,
// and the folds of the call.
struct EmitterState {
  uint32_t glyphCounter = 0;
  uint8_t charIndex = 0;
  uint8_t charCount = 0;
  EmitOptions options;
};

// The error a sink raises to stop extraction: the emitter tells the sink
// (stopExtraction) and passes it on.
[[noreturn]] void raiseStopExtraction();
[[nodiscard]] bool isStopExtraction(const ErrorRecord& error);

// Emits the glyphs of bytes[first, end): at most `glyphCount` codes, each
// split off by `decoder` and given its text by `map`. Errors of a glyph
// pass on after stopExtraction when they ask to stop; the failing glyph is
// not counted.
void emitGlyphs(TextSink& sink, EmitterState& state, const uint8_t* bytes, size_t first, size_t end,
                uint32_t glyphCount, const GlyphDecoder& decoder, const TextMap& map, uint32_t flagA,
                uint32_t flagB);

}  // namespace quorrin::pdf::text
