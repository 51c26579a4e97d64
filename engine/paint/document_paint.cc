/*
 * Turns a document paint into sources for the raster pipeline. A solid colour goes straight to the
 * raster overload, while a gradient or pattern element first has its attributes read, then passed
 * on to the overload that takes them. Pattern content is painted later, when the pipeline calls
 * back into the heap-held content object, which has the renderer draw the element's children. The
 * renderer's chain of active patterns spans those nested calls and stops a pattern from recursing
 * into itself.
 */
#include "paint/document_paint.h"

#include "paint/paint_server_reader.h"
#include "runtime/app_context.h"

namespace quorrin::imaging {

bool PaintServerRenderer::isPainting(const mdom::Node& element) const {
  for (const Active* at = m_active; at != nullptr; at = at->next) {
    if (at->element->sameNode(element)) return true;
  }
  return false;
}

bool PaintServerContent::paint(const PlaneTriple& target, const Matrix& drawing) {
  const mdom::Node& element = node();
  if (element.isNull() || m_renderer->isPainting(element)) return true;
  // The entry lives in this stack frame and is linked by address, so it must come off the chain on
  // return and on throw alike. If A's content uses B and B's content uses A, the chain is B, A,
  // and the inner A is found there.
  PaintServerRenderer::Active entry{m_renderer->m_active, &element};
  m_renderer->m_active = &entry;
  bool ok;
  try {
    ok = m_renderer->paintChildren(element, target, drawing);
  } catch (...) {
    m_renderer->m_active = entry.next;
    throw;
  }
  m_renderer->m_active = entry.next;
  return ok;
}

bool buildGradientSources(AppContext& context, const mdom::Node& element, bool radial, PaintSources& out,
                          bool colourFlag, const Matrix& matrix, const IntRect& fillRect, float opacity,
                          BoundsProvider* bounds) {
  GradientAttributes attributes;
  readGradientAttributes(context, attributes, radial, element, colourFlag);
  return buildGradientSources(context, attributes, radial, out, colourFlag, matrix, fillRect, opacity, bounds);
}

bool buildPatternSources(AppContext& context, const mdom::Node& element, PaintServerRenderer* renderer,
                         PaintSources& out, bool colourFlag, const Matrix& matrix, const IntRect& fillRect,
                         float opacity, BoundsProvider* bounds) {
  PatternServerAttributes attributes;
  readPatternAttributes(attributes, element);
  PatternAttributes& pattern = attributes.pattern;
  // The negated comparisons refuse NaN as well as zero and negative sizes, before anything is put
  // on the heap.
  if (!(pattern.width > 0) || !(pattern.height > 0)) return false;
  if (attributes.contentNode.isNull() || renderer == nullptr) return false;
  // The content lives as long as the painted shape's heap mark: the direct
  // strategy paints cells while the pipeline runs.
  pattern.content = &newNodeHolder<PaintServerContent>(context.transientHeap(), *renderer, attributes.contentNode);
  return buildPatternSources(context, pattern, out, colourFlag, matrix, fillRect, opacity, bounds);
}

void createGradientSource(AppContext& context, const DocumentPaint& paint, PaintServerRenderer* renderer,
                          PaintSources& out, bool colourFlag, const Matrix& matrix, const IntRect& fillRect,
                          float opacity, BoundsProvider* bounds) {
  Paint solid;
  solid.colour = paint.colour;
  if (!paint.server.isNull()) {
    const int32_t id = elementIdOf(paint.server);
    bool built = false;
    if (id == linearGradientId() || id == radialGradientId()) {
      built = buildGradientSources(context, paint.server, id == radialGradientId(), out, colourFlag, matrix, fillRect,
                                   opacity, bounds);
    } else if (id == patternId()) {
      built = buildPatternSources(context, paint.server, renderer, out, colourFlag, matrix, fillRect, opacity, bounds);
    }
    // An unbuilt server falls through to the solid path with opacity 0, ignoring the caller's
    // opacity.
    if (built) return;
    solid.colour = blackPaint().colour;
    opacity = 0;
  }
  createGradientSource(context, solid, out, colourFlag, matrix, fillRect, opacity, bounds);
}

}  // namespace quorrin::imaging
