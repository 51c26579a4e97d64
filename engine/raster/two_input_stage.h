#pragma once

#include <cstdint>

#include "raster/arena.h"
#include "raster/pixel_stage.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

// Flag of a stage that always delivers its first output triple: consumers
// need not run it to learn its run kind.
inline constexpr uint32_t kFirstOutputOnly = 1;

// The three cursor triples a two-input kernel reads and writes, and the
// constant weight (0..1) of the source for the kernels that take one.
struct KernelSpan {
  CursorTriple out;
  CursorTriple backdrop;
  CursorTriple source;
  float weight = 1.0f;
};

// A kernel over pixels x .. xEnd-1 of the current row.
using SpanKernel = void (*)(const KernelSpan& span, int32_t x, int32_t xEnd);

// One row of planes a two-input stage writes into: shape and alpha of one
// sample each and `colourSamples` colour samples (none when 0), each a packed
// plane over the columns of `rect`, one row reused for every row (row stride
// 0). Built in `heap`; the views are the triple's.
[[nodiscard]] PlaneTriple makePlaneSet(TransientHeap& heap, int32_t colourSamples, const IntRect& rect);

// The view of a one-sample plane of bytes over `bounds` at `plane`, rows as
// wide as the bounds.
[[nodiscard]] RasterView bytePlaneView(uint8_t* plane, const IntRect& bounds);

// A stage with two inputs, a backdrop and a source (layer), and one kernel:
// the node structure of the compositing and blending stages. Every pair
// (backdrop output triple, source output triple) gets its own output index,
// although all of them write into the stage's one plane triple. A run runs the
// backdrop, then the source (unless it always delivers its first triple),
// then the kernel of the pair.
class TwoInputStage : public PixelStage {
 public:
  // `planes` are the views the kernel writes (cursors of their own are made
  // here); the inputs and the stage live in `heap`. `weight` goes to the
  // kernel with every span.
  TwoInputStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& backdrop, PixelStage& source,
                SpanKernel kernel, float weight = 1.0f);

  void setRow(int32_t) override {}
  void nextRow() override {}
  int32_t run(int32_t x, int32_t xLimit) override;
  void attach(RasterPipeline& pipeline) override;
  void detach() override;

 private:
  struct Leaf {
    KernelSpan span;
    int32_t outputIndex;
  };
  // The leaves of one backdrop triple: one per source triple, or only the
  // first when the source always delivers its first triple.
  struct Entry {
    Leaf* leaves;
  };

  PixelStage* m_backdrop;
  PixelStage* m_source;
  SpanKernel m_kernel;
  bool m_sourceFixed;
  RowCursor m_cursors[3]{};
  CursorTriple m_planes{nullptr, nullptr, nullptr};
  Entry* m_entries = nullptr;
};

// True when `stage` has exactly one output triple whose shape (alpha) member
// is the FULL plane: later stages may skip work on that group.
[[nodiscard]] bool shapeIsFull(const PixelStage& stage);
[[nodiscard]] bool alphaIsFull(const PixelStage& stage);

// The kernel frame shared by the compositing and blending kernels: the
// address of sample 0 of pixel x of a cursor, its pixel and sample steps and
// its sample count. An absent plane reads as the FULL constant (its own
// absence is kept in `present`, so kernels never write through it).
struct KernelCursor {
  uint8_t* p = fullSample();
  int32_t pixelStep = 0;
  int32_t sampleStep = 0;
  int32_t samples = 1;
  bool present = false;

  KernelCursor() = default;
  KernelCursor(const RowCursor* cursor, int32_t x) {
    if (cursor == nullptr) return;
    present = true;
    p = cursor->pixel(x);
    pixelStep = cursor->view.layout.pixelStep;
    samples = cursor->view.layout.samples();
    // A one-sample plane serves every sample index (an alpha read for colour
    // sample k of a one-sample alpha plane is its only sample).
    sampleStep = samples == 1 ? 0 : cursor->view.layout.sampleStep;
  }
  [[nodiscard]] uint8_t& operator[](int32_t k) const { return p[k * sampleStep]; }
  void advance() { p += pixelStep; }
};

// Copies the source's shape and alpha samples of one pixel to the output
// (as many samples as the output layouts hold) and advances those cursors.
struct ShapeAlphaCopy {
  KernelCursor outShape, outAlpha, srcShape, srcAlpha;

  ShapeAlphaCopy(const KernelSpan& span, int32_t x)
      : outShape(span.out.shape, x), outAlpha(span.out.alpha, x),
        srcShape(span.source.shape, x), srcAlpha(span.source.alpha, x) {}
  void pixel() {
    if (outShape.present) {
      for (int32_t k = 0; k < outShape.samples; ++k) outShape[k] = srcShape[k];
      outShape.advance();
      srcShape.advance();
    }
    if (outAlpha.present) {
      for (int32_t k = 0; k < outAlpha.samples; ++k) outAlpha[k] = srcAlpha[k];
      outAlpha.advance();
      srcAlpha.advance();
    }
  }
};

}  // namespace quorrin::imaging
