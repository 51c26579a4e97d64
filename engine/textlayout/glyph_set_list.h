#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/value.h"
#include "textlayout/glyph_set.h"

// The quality engine's glyph-set lists: one per glyph run per composed line,
// over the glyph program of the whole line. A list collects the glyphs whose
// owner (the client pointer the program carries) is its run, and builds the
// run's clusters from the program's cluster reports on first need.
namespace mtext::cts {

class Font;
struct GlyphProgram;

// A line's glyph program, shared by the line's lists and inline objects;
// the last holder destroys it.
using ProgramHolder = std::shared_ptr<const GlyphProgram>;
[[nodiscard]] ProgramHolder holdProgram(GlyphProgram* program);

// Font data (FontDict values) shared by the lists that keep it alive.
using FaceList = std::shared_ptr<const std::vector<uft::Value>>;

struct GlyphSetListSource {
  const void* owner = nullptr;  // the run whose glyphs the list collects
  ProgramHolder program;        // may hold none
  uft::Value sourceMap;         // null or the run's odd-length tuple
  uft::Value runText;
  float lineWidth = 0;
  uint32_t textStart = 0;  // program positions (paragraph byte offsets) of the run
  uint32_t textEnd = 0;
  const Font* defaultFont = nullptr;
  // The font data of every font the program may name for the run, kept
  // alive with the list; may be null.
  FaceList faces;
  float size = 0;
  float box[4] = {0, 0, 0, 0};  // left, top, right, bottom until clusters are built
  bool boxValid = true;
  bool annotationContent = false;
  // The line's runs were reordered: the program closes each cluster at the
  // start of the one shown after it, which on a right-to-left run lies
  // before it in the text.
  bool reordered = false;
};

// A new list of the source (taken over); its glyphs are collected on first
// read.
[[nodiscard]] uft::Value makeGlyphSetList(GlyphSetListSource source);

// The x of the first cluster's left edge and of the list box's right edge
// (clusters built on first call); false when the list has no clusters.
bool glyphSetListExtent(const uft::Value& list, float* start, float* end);

// The pen x at which the line's program places the inline object keyed by
// owner (its last marker), or 0.
[[nodiscard]] float locateObjectMarker(const ProgramHolder& program, const void* owner);

}  // namespace mtext::cts
