#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/value.h"

// CSS font matching (CSS Fonts 3, 5.2) of a resolved font's families over
// the document's faces and the built-in faces, with the fallback faces the
// shaping core tries for characters the primary face lacks.
namespace mtext {

struct FontInfo;

// Whether the engine that matches can use a face's font data (a FontDict);
// null stands for the shaping core's test (ensureFontCore).
using FaceUsable = bool (*)(const uft::Value& fontDict);

// What one face is wanted with: style, variant and weight codes, and
// whether the text is East Asian (whose fonts rarely have italics, so any
// style serves).
struct FaceRequest {
  int32_t style;
  int32_t variant;
  int32_t weight;
  bool eastAsian;
  FaceUsable usable = nullptr;
};

// The face of candidates (FontFaceInfo Values) that best matches the
// request, or null: style (italic falls back to oblique), then variant
// (small-caps falls back to normal), then the nearest weight by the CSS
// rules. A weight that is not a multiple of 100 is matched as the hundred
// below it. Faces the request's engine cannot use are never chosen.
[[nodiscard]] uft::Value matchFace(const std::vector<uft::Value>& candidates,
                                   const FaceRequest& request);

struct FaceSelection {
  uft::Value primary;                  // null when no face at all was found
  std::vector<uft::Value> fallbacks;   // further faces, in the order to try
};

// Selects the faces of a font for a language: each family of the font in
// order (the document's faces first, then for generic families the
// built-in ones), then -ua-default, then a last-resort serif face, then the
// zero-width face, then the symbol face. Without fallbacks it stops at the first face found.
// Every face is one the engine of `usable` can use. Faces for what the text
// holds come before the zero-width face, so that it is not drawn blank: for
// East Asian wide characters in a language outside East Asia, whose faces
// hold no such glyphs, the built-in East Asian face; then the script faces
// of the text's script groups (scriptFaces).
struct TextCoverage {
  bool wide = false;           // East Asian wide or fullwidth characters
  uint32_t scriptGroups = 0;   // scriptFaceGroups of its characters, or-ed
};
[[nodiscard]] FaceSelection selectFaces(const FontInfo& font, const uft::Value& locale, bool withFallbacks,
                                        FaceUsable usable = nullptr, TextCoverage coverage = {});
// What faces the UTF-8 text of `length` bytes needs beyond its font's.
[[nodiscard]] TextCoverage textCoverage(const char* text, size_t length);

// Vertical metrics and x-height of a font entry's primary face in ems:
// ascent and descent carry the sign of a downward y axis. A font with no
// usable face answers the scaler's default metrics.
struct FontMetrics {
  float ascent;
  float descent;
  float lineGap;
  float xHeight;
  float underlinePosition;
};
[[nodiscard]] FontMetrics faceMetrics(const FontInfo& entry);

}  // namespace mtext
