#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/matrix.h"
#include "pdf/shading/paint_source.h"
#include "pdf/store/object.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {
class ColorSpace;
class PathCoverageSource;
}  // namespace quorrin::imaging

namespace quorrin::pdf::render {

class Shading;

// Where a shading is painted: the device rectangle to cover, the shading
// space's mapping to the device, the destination colour space, and whether
// the shading is painted by the "sh" operator (which ignores Background)
// rather than as a shading pattern.
struct ShadingTarget {
  IntRect rect;
  imaging::Matrix matrix;
  const imaging::ColorSpace* destination;
  bool forShOperator;
};

// The base of every shading's paint: a type's own pixels, the Background
// where they paint nothing, and the BBox as a clip. Built in the context's
// transient heap, which must stay marked while the source is used.
class ShadingSource : public PaintSource {
 public:
  // Takes over `shading`, whose colour space must exist.
  ShadingSource(AppContext& context, const ShadingTarget& target, std::unique_ptr<Shading> shading);
  ~ShadingSource() override;

  void row(int32_t y, int32_t x0, int32_t x1, uint8_t* colour, uint8_t* shape) final;
  // The destination's components per pixel.
  [[nodiscard]] int32_t components() const { return m_components; }

 protected:
  // The type's pixels of x0 .. x1-1 of row y, with shape 255 or 0.
  virtual void paintRow(int32_t y, int32_t x0, int32_t x1, uint8_t* colour, uint8_t* shape) = 0;

  AppContext& m_context;
  ShadingTarget m_target;
  std::unique_ptr<Shading> m_shading;

 private:
  int32_t m_components;
  std::vector<uint8_t> m_background;
  imaging::PathCoverageSource* m_bboxCoverage = nullptr;
  std::vector<uint8_t> m_coverage;
};

// Whether a shading-to-device matrix can be inverted usefully: |det| >= 1,
// or |det| x FLT_MAX above each of |a|, |b|, |c|, |d|.
[[nodiscard]] bool usableShadingMatrix(const imaging::Matrix& m);

// The paint of the shading dictionary `dictionary` ("ShadingType" 1 to 7)
// over `target`; null when it paints nothing (no colour space, a degenerate
// matrix or geometry, an empty mesh). Named colour spaces are looked up in
// `resources`. Its converters live in the context's transient heap, which
// must stay marked while the source is used. Raises runtime code 2 for a
// malformed shading.
[[nodiscard]] std::unique_ptr<ShadingSource> makeShadingSource(AppContext& context, const store::Dictionary& dictionary,
                                               const store::Dictionary* resources, const ShadingTarget& target);

}  // namespace quorrin::pdf::render
