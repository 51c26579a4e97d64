/*
 * Supplies the stages a pipeline pulls pixel runs through: planes in memory, a solid colour, a
 * choice between two sources by rectangle, and a colour conversion. A stage over inputs copies
 * their cursor pointers into its own output table when built, so the inputs must have their
 * outputs set up by then. Each run call goes down to an input, and the kind it reports is mapped
 * into the stage's own table.
 */
#include "raster/pixel_stages.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/arena.h"
#include "raster/channel_converter.h"
#include "raster/color_space.h"
#include "raster/raster_pipeline.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

RasterPlanesStage::RasterPlanesStage(const PlaneTriple& planes) {
  outputCount = 1;
  outputs = &m_triple;
  flags = kNoRowNotifications;
  setGroup(0, planes.shape);
  setGroup(1, planes.alpha);
  setGroup(2, planes.colour);
}

void RasterPlanesStage::setGroup(int g, const RasterView* view) {
  RowCursor** member = g == 0 ? &m_triple.shape : g == 1 ? &m_triple.alpha : &m_triple.colour;
  if (view == nullptr) {
    *member = nullptr;
    return;
  }
  // The cursor keeps a copy of the view, so later changes to the view are not seen, while the
  // pixel bytes stay shared.
  m_cursors[g] = RowCursor{view->data, *view};
  *member = &m_cursors[g];
}

// The base is given no colour because m_colour and m_colourView are initialised only after it; the
// body fills that group in.
SolidColorSource::SolidColorSource(const uint8_t* colour, int32_t sampleCount, uint8_t alpha)
    : RasterPlanesStage(PlaneTriple{fullPlane(), fullPlane(), nullptr}), m_alpha(alpha) {
  int32_t n = std::clamp(sampleCount, 1, 4);
  std::memcpy(m_colour, colour, static_cast<size_t>(n));
  m_colourView = RasterView{m_colour, kUnboundedRect, PixelLayout{n == 1 ? -1 : n, 0, 1, 0, 0, 1}};
  setGroup(2, &m_colourView);
  if (alpha != 255) {
    m_alphaView = RasterView{&m_alpha, kUnboundedRect, kConstantLayout};
    setGroup(1, &m_alphaView);
  }
}

RectSwitchStage::RectSwitchStage(TransientHeap& heap, PixelStage& outer, PixelStage& inner,
                                 const IntRect& rect)
    : m_outer(&outer), m_inner(&inner), m_rect(rect) {
  outputCount = inner.outputCount + outer.outputCount;
  outputs = static_cast<CursorTriple*>(
      heap.alloc(elementBytes(static_cast<uint64_t>(std::max(outputCount, 1)), sizeof(CursorTriple))));
  // Only pointers are copied, so both tables share the inputs' cursors. With 2 inner kinds and 1
  // outer kind, kinds 0 and 1 are inner and 2 is outer.
  std::copy(inner.outputs, inner.outputs + inner.outputCount, outputs);
  std::copy(outer.outputs, outer.outputs + outer.outputCount, outputs + inner.outputCount);
}

int32_t RectSwitchStage::run(int32_t x, int32_t xLimit) {
  bool rowCrosses = m_y >= m_rect.y0 && m_y < m_rect.y1;
  if (rowCrosses && x >= m_rect.x0 && x < m_rect.x1) {
    int32_t end = m_inner->run(x, std::min(xLimit, m_rect.x1));
    currentOutput = m_inner->currentOutput;
    return end;
  }
  // An outer run must stop where the rectangle begins. For columns 10 to 20, run(5, 30) asks outer
  // for at most 10; later calls take inner up to 20, then outer up to 30.
  if (rowCrosses && x < m_rect.x0) xLimit = std::min(xLimit, m_rect.x0);
  int32_t end = m_outer->run(x, xLimit);
  currentOutput = m_outer->currentOutput + m_inner->outputCount;
  return end;
}

void RectSwitchStage::attach(RasterPipeline& pipeline) {
  // The stage needs row notifications itself to keep m_y current, and since it does not forward
  // them, the inputs are attached in their own right.
  PixelStage::attach(pipeline);
  attachInput(m_outer, pipeline);
  attachInput(m_inner, pipeline);
}

void RectSwitchStage::detach() {
  detachInput(m_outer);
  detachInput(m_inner);
}

ColorConversionStage::ColorConversionStage(TransientHeap& heap, PixelStage& source,
                                           ChannelConverter& converter, int32_t maxRun)
    : m_source(&source), m_converter(&converter), m_maxRun(std::max(maxRun, 1)) {
  flags = kNoRowNotifications;
  const int32_t n = converter.components();
  const int32_t layoutCount = n == 1 ? -1 : n;
  auto* buffer = static_cast<uint8_t*>(
      heap.alloc(checkedProduct(static_cast<uint64_t>(m_maxRun), static_cast<uint64_t>(n),
                                0x7fffffffu, kLimitExceeded)));
  m_rowCursor = RowCursor{buffer, RasterView{buffer, IntRect{0, 0, m_maxRun, 1},
                                             PixelLayout{layoutCount, 0, 1, n, 0, 0}}};
  m_constantCursor = RowCursor{m_constant, RasterView{m_constant, kUnboundedRect,
                                                      PixelLayout{layoutCount, 0, 1, 0, 0, 1}}};
  // Kinds 0..k-1 carry converted runs, k..2k-1 converted constants.
  const int32_t k = source.outputCount;
  outputCount = 2 * k;
  outputs = static_cast<CursorTriple*>(
      heap.alloc(elementBytes(static_cast<uint64_t>(std::max(outputCount, 1)), sizeof(CursorTriple))));
  for (int32_t i = 0; i < k; ++i) {
    const CursorTriple& s = source.outputs[i];
    bool colour = s.colour != nullptr;
    // Shape and alpha stay the source's own cursors. With k = 2, source kind 1 comes out as 1 when
    // its colour varies and as 3 when it is constant.
    outputs[i] = CursorTriple{s.shape, s.alpha, colour ? &m_rowCursor : nullptr};
    outputs[k + i] = CursorTriple{s.shape, s.alpha, colour ? &m_constantCursor : nullptr};
  }
}

int32_t ColorConversionStage::run(int32_t x, int32_t xLimit) {
  // The sum is taken in 64 bits because x + m_maxRun can pass the 32-bit range. With m_maxRun 100,
  // a request for 0 to 250 needs at least three runs.
  int32_t limit = static_cast<int32_t>(std::min<int64_t>(xLimit, int64_t{x} + m_maxRun));
  int32_t end = m_source->run(x, limit);
  const int32_t kind = m_source->currentOutput;
  const RowCursor* in = m_source->outputs[kind].colour;
  if (in == nullptr) {
    currentOutput = kind;
    return end;
  }
  const PixelLayout& l = in->view.layout;
  const uint8_t* first = in->pixel(x);
  if (l.pixelStep == 0) {
    uint8_t input[4];
    int32_t count = std::min(l.samples(), 4);
    for (int32_t i = 0; i < count; ++i) input[i] = first[i * l.sampleStep];
    // The last constant is kept across runs and rows. The valid flag is needed because an all-zero
    // first input would otherwise match the zeroed m_lastInput before anything was converted.
    if (!m_constantValid || std::memcmp(input, m_lastInput, static_cast<size_t>(count)) != 0) {
      m_converter->convertPixel(m_constant, 1, first, l.sampleStep);
      std::memcpy(m_lastInput, input, static_cast<size_t>(count));
      m_constantValid = true;
    }
    currentOutput = m_source->outputCount + kind;
    return end;
  }
  // The row buffer's origin moves to the start of each run.
  m_rowCursor.view.rect.x0 = x;
  // Every varying run overwrites the same buffer, so a consumer must finish with one run before it
  // pulls the next.
  m_converter->convertPixels(m_rowCursor.row, m_rowCursor.view.layout.pixelStep, 1, first,
                             l.pixelStep, l.sampleStep, end - x);
  currentOutput = kind;
  return end;
}

PixelStage& insertColorConversion(TransientHeap& heap, PixelStage& source, const IntRect& rect,
                                  const ColorSpace& sourceSpace, const ColorSpace& destinationSpace) {
  if (&sourceSpace == &destinationSpace) return source;
  if (source.outputCount == 0 || source.outputs[0].colour == nullptr) return source;
  ChannelConverter* converter = sourceSpace.create8BitConverter(heap, destinationSpace, false);
  // The width is taken in 64 bits so that a very wide rectangle cannot overflow. An empty
  // rectangle still gets a one-pixel buffer, and one wider than 1048576 pixels is converted in
  // several runs.
  int64_t width = int64_t{rect.x1} - rect.x0;
  int32_t maxRun = static_cast<int32_t>(std::clamp<int64_t>(width, 1, 1 << 20));
  void* place = heap.alloc(sizeof(ColorConversionStage));
  return *new (place) ColorConversionStage(heap, source, *converter, maxRun);
}

}  // namespace quorrin::imaging
