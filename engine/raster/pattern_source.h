#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "raster/gradient_source.h"
#include "raster/tiling_pattern.h"

namespace quorrin::imaging {

// The content of a pattern paint server, painted by the renderer: the
// pattern element's children into a target under a drawing matrix.
class PatternContent {
 public:
  virtual ~PatternContent() = default;
  // False when painting failed.
  virtual bool paint(const PlaneTriple& target, const Matrix& drawing) = 0;
};

// Everything a pattern paint server describes, as read from its element and
// the elements it refers to.
struct PatternAttributes {
  Matrix transform;
  bool tileUnitsBox = true;      // patternUnits objectBoundingBox
  bool contentUnitsBox = false;  // patternContentUnits objectBoundingBox
  float x = 0, y = 0, width = 0, height = 0;
  PatternContent* content = nullptr;
};

// The cell painter of a pattern paint server: the cell (0, 0, width,
// height) at steps width and height under the pattern matrix; each cell is
// the content drawn under the content matrix, then the cell matrix. A
// pattern reached again while its own cell is being painted paints nothing
// there (and succeeds).
class PaintServerRef final : public CellPainter {
 public:
  PaintServerRef(PatternContent& content, const PatternDescription& description, const Matrix& contentMatrix)
      : m_content(&content), m_description(description), m_contentMatrix(contentMatrix) {}

  [[nodiscard]] const PatternDescription& description() const override { return m_description; }
  bool paintCell(const PlaneTriple& target, const Matrix& cellMatrix) override;

 private:
  PatternContent* m_content;
  PatternDescription m_description;
  Matrix m_contentMatrix;
  bool m_painting = false;
};

// The sources of a pattern paint: a PatternStage as the colour and the
// constant opacity. False when the pattern has no area (width or height not
// above 0) or no content. An empty fill rectangle, a singular pattern matrix
// or an empty cell paint nothing; a pattern whose cached painting failed is
// painted directly, and one that fails that way too paints nothing. Built in
// the context's transient heap; may raise the heap's errors.
bool buildPatternSources(AppContext& context, PatternAttributes& pattern, PaintSources& out, bool colourFlag,
                         const Matrix& matrix, const IntRect& fillRect, float opacity, BoundsProvider* bounds);

}  // namespace quorrin::imaging
