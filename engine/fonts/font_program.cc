/*
 * Holds a font program's counted data source and hands out its glyph renderers, one per linear
 * matrix part. A request to renderer() looks up the four linear coefficients in the program's own
 * cache; a miss calls createScaledFont and stores the result in a node carrying its key. The cache
 * owns one reference to each renderer and gives it back through releaseRenderer, so a count of one
 * marks a renderer that only the cache still holds. The outline, sub-pixel and footprint methods
 * are defaults that derived programs may override.
 */
#include "fonts/font_program.h"

#include <algorithm>
#include <cmath>

#include "fonts/glyph_renderer.h"
#include "runtime/app_context.h"

namespace quorrin::fonts {
namespace {

// A renderer cache node, keyed by the linear part [a b c d] of the matrix.
struct RendererEntry : CacheEntry {
  float linear[4];
};

// The first differing coefficient decides, so [1 0 0 2] sorts after [1 0 0 1]. Matching is exact,
// without tolerance: scales 12 and 12.01 get separate renderers.
int compareLinear(const void* key, const CacheEntry& node) {
  const auto* a = static_cast<const float*>(key);
  const float* b = static_cast<const RendererEntry&>(node).linear;
  for (int i = 0; i < 4; ++i) {
    if (a[i] < b[i]) return -1;
    if (a[i] > b[i]) return 1;
  }
  return 0;
}

void releaseRenderer(AppContext& context, void* object, CacheEntry*) {
  static_cast<GlyphRenderer*>(object)->release(context);
}

bool rendererPurgeable(const void* object) {
  return static_cast<const GlyphRenderer*>(object)->refCount() == 1;
}

const CacheCallbacks kRendererCache{&compareLinear,     &freeCacheNode,
                                    &releaseRenderer,   sizeof(RendererEntry),
                                    &rendererPurgeable, &reorderScore};

}  // namespace

FontProgram::FontProgram(AppContext& context, BlockSource& source)
    : m_context(context), m_source(&source), m_renderers(context, kRendererCache) {
  m_source->addRef();
}

FontProgram::FontProgram(AppContext& context)
    : m_context(context), m_source(nullptr), m_renderers(context, kRendererCache) {}

FontProgram::~FontProgram() {
  if (m_source != nullptr) m_source->release(m_context);
}

void FontProgram::getGlyphOutline(imaging::Path&, imaging::Matrix& residual, uint32_t,
                                  const imaging::Matrix&) {
  residual = imaging::Matrix{};
}

SubpixelSteps FontProgram::getSubpixelSteps(const imaging::Matrix&) const { return {1, 1}; }

size_t FontProgram::getMemoryFootprint() const {
  return (m_source != nullptr ? m_source->footprint() : 0) + 116;
}

RCPtr<GlyphRenderer> FontProgram::createScaledFont(const imaging::Matrix& matrix) {
  return createRenderer(*this, matrix);
}

RCPtr<GlyphRenderer> FontProgram::renderer(const imaging::Matrix& matrix) {
  const float linear[4] = {matrix.a, matrix.b, matrix.c, matrix.d};
  if (CacheEntry* hit = m_renderers.lookup(linear)) {
    return RCPtr<GlyphRenderer>::share(m_context, static_cast<GlyphRenderer*>(hit->key));
  }
  // Matrices that differ in their translation share the renderer, so it
  // is made without one: no caller's offset stays in the bitmaps.
  imaging::Matrix linearOnly = matrix;
  linearOnly.e = 0;
  linearOnly.f = 0;
  RCPtr<GlyphRenderer> made = createScaledFont(linearOnly);
  auto* entry = static_cast<RendererEntry*>(allocOrRaise(m_context, sizeof(RendererEntry)));
  new (entry) RendererEntry();
  // The lookup array dies with this call, while compareLinear reads the node's floats in later
  // lookups, so the node needs its own copy before insert.
  std::copy(linear, linear + 4, entry->linear);
  made->addRef();  // the cache's hold
  m_renderers.insert(entry->linear, *entry, made.get(), 0,
                     static_cast<uint32_t>(made->memoryFootprint()));
  return made;
}

// With a = d = 20 and b = c = 0 the largest magnitude is 20, which gives {4, 1}; with a = d = 0, b
// = 28 and c = -28 it gives {1, 2}. Only b is tested first, so a slant held in c keeps its steps
// along x.
SubpixelSteps subpixelStepsForMatrix(const imaging::Matrix& m) {
  float largest = std::max({std::fabs(m.a), std::fabs(m.b), std::fabs(m.c), std::fabs(m.d)});
  int32_t steps = largest < 24 ? 4 : largest < 32 ? 2 : 1;
  if (m.b == 0) return {steps, 1};
  if (m.a == 0) return {1, steps};
  return {1, 1};
}

}  // namespace quorrin::fonts
