#include "raster/pattern_source.h"

#include <new>

#include "raster/color_space.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

Matrix translation(float x, float y) { return Matrix{1, 0, 0, 1, x, y}; }

// a × b × ... applied left first.
Matrix chain(std::initializer_list<Matrix> matrices) {
  Matrix out;
  for (const Matrix& m : matrices) concatMatrix(out, out, m);
  return out;
}

// The inverse, or the identity for a singular matrix (whose pattern then
// paints nothing anyway).
Matrix inverted(const Matrix& m) {
  Matrix out;
  if (invertMatrix(out, m) == 0) return Matrix{};
  return out;
}

}  // namespace

bool PaintServerRef::paintCell(const PlaneTriple& target, const Matrix& cellMatrix) {
  if (m_painting) return true;  // the pattern inside itself paints nothing
  m_painting = true;
  Matrix drawing;
  concatMatrix(drawing, m_contentMatrix, cellMatrix);
  bool ok;
  try {
    ok = m_content->paint(target, drawing);
  } catch (...) {
    m_painting = false;
    throw;
  }
  m_painting = false;
  return ok;
}

bool buildPatternSources(AppContext& context, PatternAttributes& a, PaintSources& out, bool colourFlag,
                         const Matrix& matrix, const IntRect& fillRect, float opacity, BoundsProvider* bounds) {
  if (!(a.width > 0) || !(a.height > 0) || a.content == nullptr) return false;
  // The tile (x, y, width, height) lies in the pattern space, which the
  // pattern transform maps to user space: translation and box first, then the
  // transform, then user space to device. Content is drawn from the tile's
  // origin.
  const Matrix t = translation(a.x, a.y);
  Matrix patternMatrix;
  Matrix contentMatrix;
  if (a.tileUnitsBox) {
    FloatRect box = bounds != nullptr ? bounds->bounds() : FloatRect{0, 0, 1, 1};
    float w = box.x1 - box.x0;
    float h = box.y1 - box.y0;
    Matrix b{w, 0, 0, h, box.x0, box.y0};
    patternMatrix = chain({t, b, a.transform, matrix});
    if (!a.contentUnitsBox) {
      Matrix s = translation(box.x0 + w * a.x, box.y0 + h * a.y);
      contentMatrix = chain({s, inverted(b), inverted(t)});
    }
  } else {
    patternMatrix = chain({t, a.transform, matrix});
    if (a.contentUnitsBox) {
      FloatRect box = bounds != nullptr ? bounds->bounds() : FloatRect{0, 0, 1, 1};
      contentMatrix = Matrix{box.x1 - box.x0, 0, 0, box.y1 - box.y0, 0, 0};
    }
  }
  TransientHeap& heap = context.transientHeap();
  PatternDescription description{FloatRect{0, 0, a.width, a.height}, a.width, a.height, patternMatrix, false};
  auto* painter = new (heap.alloc(sizeof(PaintServerRef))) PaintServerRef(*a.content, description, contentMatrix);
  RCPtr<ColorSpace> space = getDeviceColorSpace(context, colourFlag ? kFamilyRgb : kFamilyGray);
  auto* stage = new (heap.alloc(sizeof(PatternStage))) PatternStage();
  const Matrix& m = patternMatrix;
  bool paintable = fillRect.x0 < fillRect.x1 && fillRect.y0 < fillRect.y1 && m.a * m.d - m.c * m.b != 0;
  if (paintable) {
    TilingPattern first(context, *stage, *painter, fillRect, *space, false);
    if (first.failed()) {
      TilingPattern direct(context, *stage, *painter, fillRect, *space, true);
    }
  }
  out.colour = stage;
  out.opacity = &makeOpacitySource(heap, opacity);
  return true;
}

}  // namespace quorrin::imaging
