#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "fonts/font_program.h"

// Glyph-set lists: what a text engine hands out for one laid-out glyph run.
// The run's positioned glyphs are divided into glyph sets (consecutive glyphs
// of one font and one orientation), and its clusters (caret stops) cover
// ranges of text offsets with a rectangle each. A list or set is a struct
// Value; its operations are reached through Value::query with the atoms
// "mtext::GlyphSetList::accessor" and "mtext::GlyphSet::accessor", which
// give a stateless accessor object. Coordinates are line-local (x along the
// line from the line's pen origin, y downward) in the units of the font
// size; text offsets are offsets in the run's source (through its source
// map). Orientation codes: 0 upright, 1 a quarter turn, 2 a half turn, 3
// three quarter turns, 4 none (no glyph).
namespace mtext {

class GlyphSetListAccessor {
 public:
  [[nodiscard]] virtual int32_t getGlyphSetCount(const uft::Value& list) const = 0;
  // The set with that index, or null beyond the last set.
  [[nodiscard]] virtual uft::Value getGlyphSet(const uft::Value& list, int32_t index) const = 0;
  [[nodiscard]] virtual int32_t getClusterCount(const uft::Value& list) const = 0;
  // The text offset where cluster k starts, or where it ends when byPoint
  // is set and (dx, dy) lies past its middle; the offset after the last
  // cluster for k = count; -1 beyond that.
  [[nodiscard]] virtual int32_t getTextOffsetOfCluster(const uft::Value& list, uint32_t cluster,
                                                       float dx, float dy, bool byPoint,
                                                       int32_t flags) const = 0;
  // The cluster at a text offset (the count for the end of the list, -1 for
  // none); *dx and *dy get 0 when the offset starts the cluster.
  [[nodiscard]] virtual int32_t getClusterOfTextOffset(const uft::Value& list, uint32_t offset,
                                                       float* dx, float* dy) const = 0;

 protected:
  ~GlyphSetListAccessor() = default;
};

class GlyphSetAccessor {
 public:
  // As the list's operation, counted from the set's first cluster.
  [[nodiscard]] virtual int32_t getClusterOfTextOffset(const uft::Value& set, uint32_t offset,
                                                       float* dx, float* dy) const = 0;
  // The list-wide cluster under the point; *dx = x minus its leading edge,
  // *dy = y minus its bottom.
  [[nodiscard]] virtual int32_t getClusterAtPoint(const uft::Value& set, float x, float y,
                                                  float* dx, float* dy) const = 0;
  virtual void getFontMetrics(const uft::Value& set, float* ascent, float* descent,
                              float* lineGap) const = 0;
  // Left, top, right, bottom; valid until the next call.
  [[nodiscard]] virtual const float* getBoundingBox(const uft::Value& set) const = 0;
  [[nodiscard]] virtual float getEndX(const uft::Value& set) const = 0;
  [[nodiscard]] virtual float getTop(const uft::Value& set) const = 0;
  [[nodiscard]] virtual int32_t getStartTextOffset(const uft::Value& set) const = 0;
  [[nodiscard]] virtual int32_t getGlyphCount(const uft::Value& set) const = 0;
  [[nodiscard]] virtual int32_t getClusterCount(const uft::Value& set) const = 0;
  // Glyph and cluster indices are the set's own; out of range a glyph reads
  // as id 0 at x and y 0, a cluster edge as the lowest float and a bottom as
  // the highest.
  [[nodiscard]] virtual uint32_t getGlyphID(const uft::Value& set, int32_t i) const = 0;
  [[nodiscard]] virtual float getGlyphX(const uft::Value& set, int32_t i) const = 0;
  [[nodiscard]] virtual float getClusterLeadingX(const uft::Value& set, int32_t i) const = 0;
  [[nodiscard]] virtual float getGlyphY(const uft::Value& set, int32_t i) const = 0;
  [[nodiscard]] virtual float getClusterTop(const uft::Value& set, int32_t i) const = 0;
  [[nodiscard]] virtual float getClusterBottom(const uft::Value& set, int32_t i) const = 0;
  // Six floats a, b, c, d, e, f scaling glyph space to line space; valid
  // for the life of the set.
  [[nodiscard]] virtual const float* getGlyphMatrix(const uft::Value& set) const = 0;
  [[nodiscard]] virtual int32_t getOrientation(const uft::Value& set) const = 0;
  // The core font program that paints and measures the set's glyphs (a
  // reference for the caller), or null.
  [[nodiscard]] virtual quorrin::RCPtr<quorrin::fonts::FontProgram> getRenderingFont(
      const uft::Value& set) const = 0;

 protected:
  ~GlyphSetAccessor() = default;
};

// The accessors a Value answers, or null.
[[nodiscard]] const GlyphSetListAccessor* glyphSetListAccessorOf(const uft::Value& value);
[[nodiscard]] const GlyphSetAccessor* glyphSetAccessorOf(const uft::Value& value);

}  // namespace mtext
