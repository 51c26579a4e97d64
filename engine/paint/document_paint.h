#pragma once

#include "base/matrix.h"
#include "dom/node.h"
#include "paint/node_holder.h"
#include "raster/gradient_source.h"
#include "raster/pattern_source.h"

namespace quorrin::imaging {

// What the pattern paint needs of the renderer: the children of a pattern
// element painted into a raster target under a matrix (group layers the
// content opens composited before it returns). The renderer also keeps the
// chain of the patterns being painted, so that a pattern used inside its own
// content paints nothing there.
class PaintServerRenderer {
 public:
  virtual ~PaintServerRenderer() = default;
  // False when painting failed.
  virtual bool paintChildren(const mdom::Node& element, const PlaneTriple& target, const Matrix& drawing) = 0;

  // True while `element`'s content is being painted.
  [[nodiscard]] bool isPainting(const mdom::Node& element) const;

 private:
  friend class PaintServerContent;
  struct Active {
    const Active* next;
    const mdom::Node* element;
  };
  const Active* m_active = nullptr;
};

// The content of a pattern element: it holds the element (a node holder,
// released when the heap mark it lives under is restored) and paints the
// element's children through the renderer. A pattern reached again while its
// own content is being painted paints nothing there and succeeds.
class PaintServerContent final : public PatternContent, public NodeHolder {
 public:
  PaintServerContent(PaintServerRenderer& renderer, const mdom::Node& element)
      : NodeHolder(element), m_renderer(&renderer) {}

  bool paint(const PlaneTriple& target, const Matrix& drawing) override;

 private:
  PaintServerRenderer* m_renderer;
};

// The sources of a gradient element (linear unless `radial`), read through
// readGradientAttributes; false when it has no stops.
bool buildGradientSources(AppContext& context, const mdom::Node& element, bool radial, PaintSources& out,
                          bool colourFlag, const Matrix& matrix, const IntRect& fillRect, float opacity,
                          BoundsProvider* bounds);

// The sources of a pattern element, read through readPatternAttributes, its
// content painted by `renderer`; false when the tile has no area or no
// content (or there is no renderer).
bool buildPatternSources(AppContext& context, const mdom::Node& element, PaintServerRenderer* renderer,
                         PaintSources& out, bool colourFlag, const Matrix& matrix, const IntRect& fillRect,
                         float opacity, BoundsProvider* bounds);

// The sources of a document paint: a gradient or pattern element through the
// builders above; a solid colour directly. A paint server that cannot be
// built, or an element of any other kind, paints transparent black.
void createGradientSource(AppContext& context, const DocumentPaint& paint, PaintServerRenderer* renderer,
                          PaintSources& out, bool colourFlag, const Matrix& matrix, const IntRect& fillRect,
                          float opacity, BoundsProvider* bounds);

}  // namespace quorrin::imaging
