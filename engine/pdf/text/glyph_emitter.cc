/*
 * Turns the codes of one shown string into normalised code points and drives a TextSink with them.
 * For each glyph, emitGlyphs splits off a code, asks the sink whether it wants the characters,
 * maps the code to Unicode and passes the result through buildGlyphCharacters. One GlyphCharacters
 * buffer serves the whole string and is reset for each glyph. Errors leave through the same loop,
 * which tells the sink first when the error is the stop signal.
 */
#include "pdf/text/glyph_emitter.h"

#include <cstring>

#include "pdf/fonts/font.h"
#include "pdf/fonts/text_map.h"
#include "text/case_mapping.h"
#include "text/latin_folding.h"

namespace quorrin::pdf::text {

namespace {

void push(GlyphCharacters& out, uint32_t codePoint) {
  // Testing before the write lets the 255th character in and raises on the 256th; it also keeps
  // the count within the uint8_t charCount.
  if (out.count == GlyphCharacters::kMax) raiseRuntimeError(kLimitExceeded);
  out.codePoints[out.count++] = codePoint;
}

// The letters a ligature stands for, or null.
const char* ligatureLetters(uint32_t c) {
  switch (c) {
    case 0x132: return "IJ";
    case 0x133: return "ij";
    case 0xFB00: return "ff";
    case 0xFB01: return "fi";
    case 0xFB02: return "fl";
    case 0xFB03: return "ffi";
    case 0xFB04: return "ffl";
    case 0xFB05:
    case 0xFB06: return "st";
    default: return nullptr;
  }
}

// One code point through the folds and expansions, into `out`.
void normalise(uint32_t c, const EmitOptions& options, GlyphCharacters& out) {
  if (options.foldCase) {
    int32_t folded[3];
    const int32_t n = mtext::cts::foldCaseFull(static_cast<int32_t>(c), 0, folded);
    // An expansion is pushed as it stands and returns, so the later folds see single results only.
    if (n > 1) {
      for (int32_t i = 0; i < n && folded[i] != 0; ++i) push(out, static_cast<uint32_t>(folded[i]));
      return;
    }
    c = static_cast<uint32_t>(folded[0]);
  }
  if (options.foldLatin) {
    const unicode::LatinFold fold = unicode::foldLatinToAscii(c);
    // A nonzero second letter marks a two-letter fold; otherwise the first field replaces the
    // character and the steps below still apply.
    if (fold.second != 0) {
      push(out, fold.first);
      push(out, fold.second);
      return;
    }
    c = fold.first;
  }
  if (options.foldQuotes) {
    if (c == 0x2018 || c == 0x2019) c = 0x27;
    if (c == 0x201C || c == 0x201D) c = 0x22;
  }
  if (const char* letters = ligatureLetters(c)) {
    for (const char* l = letters; *l != 0; ++l) push(out, static_cast<uint8_t>(*l));
    return;
  }
  // A lone soft hyphen pushes nothing, so a glyph may end up with no characters.
  if (c != 0xAD) push(out, c);
}

bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void buildGlyphCharacters(const uint32_t* units, size_t count, const EmitOptions& options,
                          GlyphCharacters& out) {
  out.count = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = units[i];
    // The bound on i keeps a high surrogate at the end from reading past the units. For example
    // 0xD83D 0xDE00 gives 0xF600 + 0x10000 = 0x1F600.
    if (isHighSurrogate(c) && i + 1 < count && isLowSurrogate(units[i + 1])) {
      c = (((c & 0x3FF) << 10) | (units[i + 1] & 0x3FF)) + 0x10000;
      ++i;
    }
    normalise(c, options, out);
  }
}

void raiseStopExtraction() { raiseError(makeError(kTextExtractDomain, 0)); }

bool isStopExtraction(const ErrorRecord& error) {
  return std::strcmp(error.category, kTextExtractDomain) == 0 && error.code == 0;
}

void emitGlyphs(TextSink& sink, EmitterState& state, const uint8_t* bytes, size_t first, size_t end,
                uint32_t glyphCount, const GlyphDecoder& decoder, const TextMap& map, uint32_t flagA,
                uint32_t flagB) {
  // A refused string returns before any decoding and leaves the glyph counter as it was.
  if (!sink.beginString(first, end, decoder, static_cast<uint8_t>(flagA & 0xFF), static_cast<uint8_t>(flagB & 0xFF))) {
    return;
  }
  const uint8_t* cursor = bytes + first;
  const uint8_t* const stop = bytes + end;
  GlyphCharacters characters;
  for (uint32_t i = 0; i < glyphCount && cursor < stop; ++i) {
    try {
      // With glyphCount 3 the glyph at i = 2 is the last one; a zero flagA means that no glyph is
      // marked.
      const bool last = flagA != 0 && i + 1 == glyphCount;
      const uint8_t* const codeStart = cursor;
      GlyphInfo info;
      decoder.decodeNext(cursor, stop, info);
      // When the decoder consumes nothing, one byte is stepped over, so the loop advances and the
      // map gets a code that is not empty.
      if (cursor == codeStart) ++cursor;
      if (sink.beginGlyph(last)) {
        const uint8_t* code = codeStart;
        const MappedValue value = map.nextUnicode(code, cursor, nullptr);
        // The map answers either with a list of units or with one value, which is passed on as a
        // list of one.
        if (value.listBegin != nullptr) {
          buildGlyphCharacters(value.listBegin, static_cast<size_t>(value.listEnd - value.listBegin), state.options,
                               characters);
        } else {
          buildGlyphCharacters(&value.value, 1, state.options, characters);
        }
        state.charCount = static_cast<uint8_t>(characters.count);
        for (uint32_t j = 0; j < characters.count; ++j) {
          sink.addChar(characters.codePoints[j], last && j + 1 == characters.count);
          ++state.charIndex;
        }
      }
      // A glyph whose characters the sink declined still ends here and is still counted.
      sink.endGlyph();
      ++state.glyphCounter;
      state.charIndex = 0;
      state.charCount = 0;
    } catch (const ErrorRecord& error) {
      // The sink finishes its pending work before the same error travels on; other errors pass
      // without this call.
      if (isStopExtraction(error)) sink.stopExtraction();
      throw;
    }
  }
}

}  // namespace quorrin::pdf::text
