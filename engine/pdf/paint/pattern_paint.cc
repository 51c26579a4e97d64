/*
 * Settles the matrix of a shading pattern and leaves building the paint source to
 * makeShadingSource.
 */
#include "pdf/paint/pattern_paint.h"

#include "pdf/shading/shading_source.h"
#include "pdf/store/store.h"

namespace quorrin::pdf::render {

std::unique_ptr<PaintSource> makeShadingPatternSource(AppContext& context, const store::Dictionary& pattern,
                                                      const store::Dictionary* resources,
                                                      const imaging::Matrix& base, const IntRect& rect,
                                                      const imaging::ColorSpace& destination) {
  imaging::Matrix matrix = base;
  if (store::OptionalObject<store::Array> own = pattern.getOptionalArray("Matrix")) {
    // The pattern's own matrix applies first, then `base`: a move by 10 under a base scale of 2
    // takes x = 0 to 20.
    imaging::concatMatrix(matrix, store::readMatrix(*own), base);
  }
  const ShadingTarget target{rect, matrix, &destination, false};
  return makeShadingSource(context, pattern.getDictionary("Shading"), resources, target);
}

}  // namespace quorrin::pdf::render
