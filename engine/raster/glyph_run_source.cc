/*
 * Places a run of glyphs on the device and unites their bitmaps into one row of coverage at a
 * time. The constructor maps each origin, splits it into a whole pixel and a sub-pixel phase,
 * fetches the image from the strike and keeps the glyphs that meet the clip, growing the stage's
 * bounds. setRow() must then fill the shared row buffer before run() reports which columns it
 * covers. With a caching strike, glyph images come from a tree keyed by glyph and phase.
 */
#include "raster/glyph_run_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/arena.h"
#include "raster/span_operations.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

struct GlyphKey {
  int32_t glyphId;
  int32_t phase;
};

int32_t compareGlyph(const void* key, const RBTreeNode* node) {
  const auto* k = static_cast<const GlyphKey*>(key);
  // The cast needs `node` to stay the first member of GlyphImage. cachedGlyph() searches by this
  // same order that the tree is given, so a change here moves both.
  const auto* image = reinterpret_cast<const GlyphImage*>(node);
  if (k->glyphId != image->glyphId) return k->glyphId < image->glyphId ? -1 : 1;
  if (k->phase != image->phase) return k->phase < image->phase ? -1 : 1;
  return 0;
}

// A double converted to int32 with saturation (NaN gives 0).
int32_t saturate(double v) {
  // NaN would pass through the clamp, and casting it is undefined.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

int32_t saturatingAdd(int32_t a, int64_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

bool emptyRect(const IntRect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

}  // namespace

GlyphStrike::GlyphStrike(uint32_t phasesX, uint32_t phasesY, bool cacheGlyphs)
    : m_phasesX(phasesX), m_phasesY(phasesY), m_cacheGlyphs(cacheGlyphs),
      m_glyphs{&compareGlyph, nullptr, nullptr, nullptr} {}

GlyphImage* GlyphStrike::cachedGlyph(TransientHeap& heap, int32_t glyphId, int32_t phaseX, int32_t phaseY) {
  // phaseX must stay below 256, or two phases would share a key: (256, 0) and (0, 1) both pack to
  // 256.
  const GlyphKey key{glyphId, phaseX + phaseY * 256};
  for (RBTreeNode* n = m_glyphs.root; n != nullptr;) {
    int32_t order = compareGlyph(&key, n);
    if (order == 0) return reinterpret_cast<GlyphImage*>(n);
    n = order < 0 ? n->left : n->right;
  }
  // Rendered without a clip, since the image will serve later runs placed elsewhere. A null result
  // isn't stored, so the next request renders again.
  GlyphImage* image = renderGlyph(heap, glyphId, phaseX, phaseY, nullptr);
  if (image == nullptr) return nullptr;
  image->glyphId = key.glyphId;
  image->phase = key.phase;
  m_glyphs.insertOrReplace(&image->node, &key);
  return image;
}

GlyphRunSource::GlyphRunSource(TransientHeap& heap, const IntRect& clip, GlyphStrike& strike,
                               const Matrix& textMatrix, const GlyphPosition* glyphs, int32_t count) {
  bounds = IntRect{0, 0, 0, 0};
  // A strike without phases has one phase: no division by zero.
  const uint32_t nx = std::max<uint32_t>(strike.phasesX(), 1);
  const uint32_t ny = std::max<uint32_t>(strike.phasesY(), 1);
  if (count > 0) m_placed = static_cast<Placed*>(heap.alloc(elementBytes(static_cast<uint64_t>(count), sizeof(Placed))));
  for (int32_t i = 0; i < count; ++i) {
    const GlyphPosition& g = glyphs[i];
    const double x = double{g.x} * textMatrix.a + double{g.y} * textMatrix.c + textMatrix.e;
    const double y = double{g.x} * textMatrix.b + double{g.y} * textMatrix.d + textMatrix.f;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    const double floorX = std::floor(x);
    const double floorY = std::floor(y);
    const int32_t fx = saturate(floorX);
    const int32_t fy = saturate(floorY);
    // Rounds to the nearest phase, which can be the next pixel's first. With 4 phases, x = 10.9
    // gives floor(3.6 + 0.5) = 4: phase 0 with a carry of 1, so the glyph is placed from pixel 11.
    const uint32_t px = static_cast<uint32_t>(std::floor((x - floorX) * nx + 0.5));
    const uint32_t py = static_cast<uint32_t>(std::floor((y - floorY) * ny + 0.5));
    const int32_t phaseX = static_cast<int32_t>(px % nx);
    const int32_t phaseY = static_cast<int32_t>(py % ny);
    const int32_t carryX = static_cast<int32_t>(px / nx);
    const int32_t carryY = static_cast<int32_t>(py / ny);
    GlyphImage* image;
    if (strike.cacheGlyphs()) {
      image = strike.cachedGlyph(heap, g.glyphId, phaseX, phaseY);
    } else {
      // The clip is moved into the glyph's own coordinates. The margin of 2 covers the carry of at
      // most one pixel, which isn't taken off here.
      IntRect local{saturatingAdd(clip.x0, -int64_t{fx} - 2), saturatingAdd(clip.y0, -int64_t{fy} - 2),
                    saturatingAdd(clip.x1, -int64_t{fx} + 2), saturatingAdd(clip.y1, -int64_t{fy} + 2)};
      image = strike.renderGlyph(heap, g.glyphId, phaseX, phaseY, &local);
    }
    if (image == nullptr) continue;
    const int64_t ox = int64_t{fx} + carryX;
    const int64_t oy = int64_t{fy} + carryY;
    IntRect box{saturatingAdd(image->left, ox), saturatingAdd(image->top, oy), saturatingAdd(image->right, ox),
                saturatingAdd(image->bottom, oy)};
    if (emptyRect(box) || emptyRect(clip) || emptyRect(IntRect::intersect(box, clip))) continue;
    m_placed[m_placedCount++] = Placed{box, image};
    // The bounds unite whole boxes, not their parts inside the clip, so that setRow() can write a
    // glyph's full width without leaving the buffer.
    if (emptyRect(bounds)) {
      bounds = box;
    } else {
      bounds = IntRect{std::min(bounds.x0, box.x0), std::min(bounds.y0, box.y0), std::max(bounds.x1, box.x1),
                       std::max(bounds.y1, box.y1)};
    }
  }
  const int64_t width = emptyRect(bounds) ? 0 : int64_t{bounds.x1} - bounds.x0;
  m_rowBytes = static_cast<uint8_t*>(heap.alloc(elementBytes(static_cast<uint64_t>(width) + 4, 1)));
  m_zero = RowCursor{zeroSample(), RasterView{zeroSample(), kUnboundedRect, kConstantLayout}};
  m_coverage = RowCursor{m_rowBytes, RasterView{m_rowBytes, IntRect{bounds.x0, bounds.y0, bounds.x1, bounds.y1},
                                                 PixelLayout{-1, 0, 0, 1, 0, 1}}};
  m_triples[0] = CursorTriple{&m_zero, nullptr, nullptr};
  m_triples[1] = CursorTriple{&m_coverage, nullptr, nullptr};
  outputCount = 2;
  outputs = m_triples;
}

void GlyphRunSource::setRow(int32_t y) {
  m_row = y;
  m_rowActive = !emptyRect(bounds) && y >= bounds.y0 && y < bounds.y1;
  if (!m_rowActive) return;
  const int32_t width = bounds.x1 - bounds.x0;
  // The buffer still holds the row made before, and uniting would add to it.
  std::memset(m_rowBytes, 0, static_cast<size_t>(width));
  for (int32_t i = 0; i < m_placedCount; ++i) {
    const Placed& p = m_placed[i];
    if (y < p.box.y0 || y >= p.box.y1) continue;
    const GlyphImage& image = *p.image;
    const uint8_t* source = image.pixels + static_cast<intptr_t>(y - p.box.y0) * image.stride;
    uint8_t* out = m_rowBytes + (p.box.x0 - bounds.x0);
    const int32_t glyphWidth = p.box.x1 - p.box.x0;
    // Glyphs side by side meet at most at their edges: where the row holds
    // nothing yet the glyph's coverage is copied, eight bytes at a time,
    // which is what uniting it with nothing gives.
    int32_t x = 0;
    for (; x + 8 <= glyphWidth; x += 8) {
      uint64_t held = 0;
      std::memcpy(&held, out + x, sizeof held);
      if (held == 0) {
        std::memcpy(out + x, source + x, sizeof held);
        continue;
      }
      for (int32_t k = x; k < x + 8; ++k) out[k] = unite<ByteWeights>(out[k], source[k]);
    }
    // The last columns, fewer than eight, go one by one so that no read passes the glyph's width.
    for (; x < glyphWidth; ++x) out[x] = unite<ByteWeights>(out[x], source[x]);
  }
}

int32_t GlyphRunSource::run(int32_t x, int32_t xLimit) {
  currentOutput = 0;
  if (!m_rowActive || x >= bounds.x1) return xLimit;
  if (x < bounds.x0) return std::min(xLimit, bounds.x0);
  // Gaps between glyphs are part of this run and read as zero coverage.
  currentOutput = 1;
  return std::min(xLimit, bounds.x1);
}

}  // namespace quorrin::imaging
