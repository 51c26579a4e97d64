/*
 * Presents a PDF function as the raster's colour function and places it in front of the colour
 * evaluator.
 */
#include "pdf/colorspace/color_to_bytes.h"

#include "pdf/functions/function_object.h"

namespace quorrin::pdf::render {

void ColorToBytes::PreTransform::evaluate(float* out, const float* in) const {
  evaluateFunction(*m_function, out, sizeof(float), in, sizeof(float));
}

// The evaluator receives the address of m_preTransform, so that member must stay declared before
// it.
ColorToBytes::ColorToBytes(TransientHeap& heap, const imaging::ColorSpace& source,
                           const imaging::ColorSpace& device, Function* preTransform)
    : m_preTransform(preTransform),
      m_evaluator(heap, preTransform != nullptr ? &m_preTransform : nullptr, source, device) {}

}  // namespace quorrin::pdf::render
