/*
 * Builds blend stages and blend mode objects in the transient heap, with the kernel picked from
 * the mode index and the destination colour space.
 */
#include "raster/blend_mode.h"

#include <new>

#include "raster/color_space.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

PixelStage& BlendMode::makeStage(const IntRect&, const RenderingParameters& params,
                                 const PlaneTriple& planes, PixelStage& backdrop,
                                 PixelStage& source) const {
  const ColorSpace& space = *params.colourSpace;
  // Chosen before the allocation, so a component count the mode cannot blend raises before the
  // stage takes heap memory.
  SpanKernel kernel = chooseBlendKernel(m_index, space.isCmyk(), space.components());
  TransientHeap& heap = params.context->transientHeap();
  return *new (heap.alloc(sizeof(BlendStage))) BlendStage(heap, planes, backdrop, source, kernel);
}

BlendMode* blendModeObject(TransientHeap& heap, int32_t index) {
  if (index < kBlendMultiply || index > kBlendLuminosity) return nullptr;
  return new (heap.alloc(sizeof(BlendMode))) BlendMode(index);
}

}  // namespace quorrin::imaging
