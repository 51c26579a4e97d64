#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "base/matrix.h"
#include "base/rect.h"
#include "pdf/store/object.h"
#include "pdf/store/object_reads.h"
#include "raster/glyph_run_source.h"
#include "runtime/counted.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::text {
class Type3Font;
}

namespace quorrin::pdf::render {

class PaintCaches;

// The glyphs of a Type 3 font at one matrix as coverage masks: a glyph is
// rendered by running its procedure into a one-channel raster over the
// font's box in device space (its extent is only known by running it), the
// paints giving their opacity, so the run paints the mask in the text's
// fill colour. Sets whose font box is below 200 pixels keep their masks by
// glyph and sub-pixel phase in their own heap; larger ones render each
// glyph for each run inside its clip. Only fonts whose glyphs all declare
// their box (d1, colourless) are painted this way.
class Type3GlyphSet final : public imaging::GlyphStrike {
 public:
  // Masks running deeper than this inside each other (a glyph that shows
  // itself, directly or through forms and other fonts) raise runtime code
  // 1.
  static constexpr int32_t kMaxNesting = 8;

  // `textToDevice`: text space at size 1 to device pixels, without
  // translation. The font and the caches must outlive the set; the
  // procedures name `resources` (the font's or those of the text's
  // content).
  Type3GlyphSet(AppContext& context, PaintCaches& caches, const text::Type3Font& font,
                const imaging::Matrix& textToDevice, const store::OptionalObject<store::Dictionary>& resources);

  // The mask of glyph `glyphId` (its number in CharProcs; 0 or a missing
  // procedure gives an empty mask) at a phase. Raises runtime code 2 for a
  // box too large to hold, code 1 past kMaxNesting, and what the procedure
  // raises.
  imaging::GlyphImage* renderGlyph(TransientHeap& heap, int32_t glyphId, int32_t phaseX, int32_t phaseY,
                                   const IntRect* clip) override;

  // The device box of the font box around the glyph origin.
  [[nodiscard]] const IntRect& box() const { return m_box; }
  // Bytes the kept masks take.
  [[nodiscard]] size_t footprint() const { return m_heap.totalBytes(); }
  // What the masks rendered so far read: their procedures, the resources
  // and forms those name.
  [[nodiscard]] store::ObjectReads& reads() { return m_reads; }

 private:
  AppContext& m_context;
  PaintCaches& m_caches;
  const text::Type3Font& m_font;
  // Glyph space to device pixels, without translation.
  imaging::Matrix m_glyphToDevice;
  store::OptionalObject<store::Dictionary> m_resources;
  IntRect m_box;
  TransientHeap m_heap;
  store::ObjectReads m_reads;
};

// The Type 3 glyph sets of a document, by font, matrix and resources;
// each holds its font. A set notes what its masks read
// (Type3GlyphSet::reads): once one of those objects is edited, the set is
// made anew on its next use.
// At most kMaxSets are kept, their masks taking at most kMaxBytes when a
// run begins, the least recently used going first.
class Type3GlyphSets {
 public:
  static constexpr size_t kMaxSets = 64;
  static constexpr size_t kMaxBytes = size_t{32} << 20;

  explicit Type3GlyphSets(AppContext& context) : m_context(context) {}
  Type3GlyphSets(const Type3GlyphSets&) = delete;
  Type3GlyphSets& operator=(const Type3GlyphSets&) = delete;

  // The set of `font` at `textToDevice` (linear part), made on a miss. The
  // set stays valid until the next call.
  [[nodiscard]] Type3GlyphSet& find(PaintCaches& caches, const text::Type3Font& font,
                                    const imaging::Matrix& textToDevice,
                                    const store::OptionalObject<store::Dictionary>& resources);

  // Glyph masks being rendered inside each other now.
  int32_t nesting = 0;

 private:
  // The font, the matrix and the resources the procedures name (the set
  // holds them, so their identity stays while it lives): a font without
  // resources of its own draws under those of each content showing it.
  struct Key {
    const void* font;
    float linear[4];
    const void* resources;
    friend bool operator<(const Key& a, const Key& b) {
      if (a.font != b.font) return std::less<const void*>()(a.font, b.font);
      if (a.resources != b.resources) return std::less<const void*>()(a.resources, b.resources);
      return std::lexicographical_compare(a.linear, a.linear + 4, b.linear, b.linear + 4);
    }
  };
  struct Entry {
    HeldRef<CountedObject> font;
    std::unique_ptr<Type3GlyphSet> set;
    uint64_t lastUse;
  };

  // Drops the least recently used sets but `keep` while there are too many
  // or their masks take too much.
  void evict(const Type3GlyphSet* keep);

  AppContext& m_context;
  std::map<Key, Entry> m_sets;
  uint64_t m_clock = 0;
};

}  // namespace quorrin::pdf::render
