/*
 * Composites a colour source onto destination planes run by run, with the work for each
 * combination of source cases chosen before the first pixel. buildFinalStage checks the inputs and
 * builds a tree: the final stage branches on the coverage's case, the next level on the colour
 * source's, and a third on the shape source's when one remains. A leaf is either a pass-through,
 * which touches no pixels and just names an output triple, or a kernel that writes the destination
 * in place. Kernels find their planes by index in one shared PlaneList. The tree lives in the
 * transient heap under the mark runCompositeProgram takes.
 */
#include "raster/compositing_program.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "raster/layer_compositing.h"
#include "raster/raster_pipeline.h"
#include "raster/span_operations.h"
#include "raster/two_input_stage.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace image {

namespace {

using quorrin::IntRect;
using quorrin::TransientHeap;
using quorrin::imaging::PixelStage;
using quorrin::imaging::RowCursor;
namespace bytemath = quorrin::imaging::bytemath;
using quorrin::imaging::ByteWeights;
using quorrin::imaging::towards;
using quorrin::imaging::unite;

// Nothing here runs the destructor of what it builds, so a type made this way must not depend on
// one. The storage belongs to the heap, not to the caller.
template <typename T, typename... Args>
T* make(TransientHeap& heap, Args&&... args) {
  return new (heap.alloc(sizeof(T))) T(std::forward<Args>(args)...);
}

// One sample per pixel at offset 0 of the pixel, `step` bytes apart.
bool isByteRun(const RowCursor* cursor, int32_t step) {
  // An absent plane passes, so missing alpha and shape planes do not rule out a byte kernel. Where
  // a plane must exist, chooseKernel tests for null separately.
  if (cursor == nullptr) return true;
  const quorrin::imaging::PixelLayout& l = cursor->view.layout;
  return l.firstOffset == 0 && quorrin::imaging::oneSample(l) && l.pixelStep == step;
}

// A plane that weighs nothing: absent or the unit constant.
bool isUnit(const RowCursor* cursor) {
  // The test compares addresses, not samples: a plane that merely happens to hold 255 everywhere
  // is still treated as a real weight.
  return cursor == nullptr || cursor->view.data == quorrin::imaging::fullSample();
}

// The colour of a composited pixel: moved towards the source by the
// weight, through the level table when there is one.
inline uint8_t blendColour(uint8_t d, uint8_t s, uint32_t w, const uint8_t* table) {
  // Without a table, d = 100, s = 200 and w = 128 give (255 · 100 + 100 · 128) / 255 = 150.2,
  // stored as 150.
  return table != nullptr ? bytemath::mapped(d, s, w, table) : towards<ByteWeights>(d, s, int32_t(w));
}

// Byte planes only: a one-byte colour destination with optional one-byte
// alpha and shape planes, a colour source kColourStep bytes apart (0: one
// value for the run) and kWeights packed weight planes.
template <int32_t kColourStep, int32_t kWeights>
void byteKernel(const KernelRecord& k, const PlaneList& planes, int32_t x, int32_t end) {
  // The destination colour, the source colour and the first weight are dereferenced without a null
  // test; chooseKernel picks this kernel only when all three are present.
  uint8_t* d = planes.at(k.destination[2])->pixel(x);
  const RowCursor* alphaPlane = planes.at(k.destination[1]);
  const RowCursor* shapePlane = planes.at(k.destination[0]);
  uint8_t* a = alphaPlane != nullptr ? alphaPlane->pixel(x) : nullptr;
  uint8_t* sh = shapePlane != nullptr ? shapePlane->pixel(x) : nullptr;
  const uint8_t* s = planes.at(k.colour)->pixel(x);
  const uint8_t* w0 = planes.at(k.weights[0])->pixel(x);
  const uint8_t* w1 = kWeights == 2 ? planes.at(k.weights[1])->pixel(x) : nullptr;
  const int32_t n = end - x;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t w = w0[i];
    // Two half weights of 128 give 16384 / 255, rounded to 64. The result stays a byte value, as
    // the later steps need.
    if (kWeights == 2) w = bytemath::div255(w * w1[i]);
    // Pixels of weight 0 are not written at all, so the level table is not applied to them either.
    if (w == 0) continue;
    d[i] = blendColour(d[i], s[i * kColourStep], w, k.table);
    // Alpha and shape grow by the combined weight: with w = 64 an alpha of 0 becomes 64, and one
    // of 64 becomes 112.
    if (a != nullptr) a[i] = unite<ByteWeights>(a[i], int32_t(w));
    if (sh != nullptr) sh[i] = unite<ByteWeights>(sh[i], int32_t(w));
  }
}

// A plane walked pixel by pixel: the address of the current pixel's first
// sample, the step to the next pixel and between samples.
struct PlaneWalk {
  uint8_t* p = nullptr;
  int32_t pixelStep = 0;
  int32_t sampleStep = 0;
  int32_t samples = 0;

  PlaneWalk() = default;
  PlaneWalk(const RowCursor* cursor, int32_t x) {
    // An absent plane keeps a null address, zero steps and zero samples. Loops over its samples
    // then do nothing and advancing it adds 0, so generalKernel needs no special case for missing
    // alpha or shape.
    if (cursor == nullptr) return;
    p = cursor->pixel(x);
    pixelStep = cursor->view.layout.pixelStep;
    sampleStep = cursor->view.layout.sampleStep;
    samples = cursor->view.layout.samples();
  }
};

// Any layout: every colour channel of the destination, then its alpha and
// shape channels, each moved towards the source by the pixel's weight, the
// product of the weight planes in their order. kSamples fixes the number of
// colour channels (0: the plane's own), kTable whether the level table maps
// the colour.
template <int32_t kSamples, bool kTable>
void generalKernel(const KernelRecord& k, const PlaneList& planes, int32_t x, int32_t end) {
  PlaneWalk shape(planes.at(k.destination[0]), x);
  PlaneWalk alpha(planes.at(k.destination[1]), x);
  PlaneWalk colour(planes.at(k.destination[2]), x);
  PlaneWalk source(planes.at(k.colour), x);
  PlaneWalk weights[4];
  int32_t weightCount = 0;
  for (int32_t index : k.weights) {
    // Absent weights are skipped and the rest packed in record order. The order matters because
    // each product is rounded before the next one.
    if (index >= 0) weights[weightCount++] = PlaneWalk(planes.at(index), x);
  }
  // This is -1 when there is no source colour, a value never used because the colour loop runs
  // only for a non-null source.
  const int32_t lastSource = source.samples - 1;
  const int32_t samples = kSamples > 0 ? kSamples : colour.samples;
  const uint8_t* table = kTable ? k.table : nullptr;
  for (int32_t i = x; i < end; ++i) {
    // With no weight planes the weight stays 255, which sets the colour exactly to the source's,
    // or to what the table makes of it, and fills alpha and shape to 255.
    uint32_t w = 255;
    for (int32_t n = 0; n < weightCount; ++n) {
      // Starting from 255 costs no precision: 255 · 200 divides back to exactly 200, so a single
      // weight plane passes through unchanged.
      w = bytemath::div255(w * *weights[n].p);
      weights[n].p += weights[n].pixelStep;
    }
    if (w != 0) {
      if (source.p != nullptr) {
        for (int32_t c = 0; c < samples; ++c) {
          uint8_t& d = colour.p[c * colour.sampleStep];
          // A source with fewer channels repeats its last one: a single-sample source has
          // lastSource 0 and feeds all three channels of a three-channel destination.
          d = blendColour(d, source.p[std::min(c, lastSource) * source.sampleStep], w, table);
        }
      }
      for (int32_t c = 0; c < alpha.samples; ++c) {
        alpha.p[c * alpha.sampleStep] = unite<ByteWeights>(alpha.p[c * alpha.sampleStep], int32_t(w));
      }
      for (int32_t c = 0; c < shape.samples; ++c) {
        shape.p[c * shape.sampleStep] = unite<ByteWeights>(shape.p[c * shape.sampleStep], int32_t(w));
      }
    }
    // The planes advance even for a pixel of weight 0, or every later pixel of the run would be
    // misaligned.
    shape.p += shape.pixelStep;
    alpha.p += alpha.pixelStep;
    colour.p += colour.pixelStep;
    source.p += source.pixelStep;
  }
}

KernelRecord chooseKernel(const CursorTriple& destination, const CursorTriple* shape, const CursorTriple& colour,
                          const RowCursor* coverage, const uint8_t* table, PlaneList& planes) {
  KernelRecord k{};
  k.table = table;
  // The group order shape, alpha, colour is the one both kernels rely on when they read
  // destination[0] to destination[2].
  for (int g = 0; g < 3; ++g) k.destination[g] = planes.record(destination.group(g));
  k.colour = planes.record(colour.colour);
  const RowCursor* weights[4] = {coverage, shape != nullptr ? shape->alpha : nullptr, colour.alpha, colour.shape};
  int32_t weightCount = 0;
  bool packedWeights = true;
  for (int i = 0; i < 4; ++i) {
    // Unit planes are dropped before they are recorded, so they cost no multiplication and get
    // index -1. A null coverage, meaning a full run, takes the same path.
    if (isUnit(weights[i])) weights[i] = nullptr;
    k.weights[i] = planes.record(weights[i]);
    if (weights[i] == nullptr) continue;
    ++weightCount;
    packedWeights = packedWeights && isByteRun(weights[i], 1);
  }
  const bool byteDestination = destination.colour != nullptr && isByteRun(destination.colour, 1) &&
                               isByteRun(destination.alpha, 1) && isByteRun(destination.shape, 1);
  const bool sourcePerPixel = isByteRun(colour.colour, 1);
  // A pixel step of 0 marks one colour held for the whole run.
  const bool sourceHeld = isByteRun(colour.colour, 0);
  const bool simpleSource = colour.colour != nullptr && isUnit(colour.alpha) && isUnit(colour.shape);
  const bool threeChannels = destination.colour != nullptr && destination.colour->view.layout.samples() == 3;
  // The general kernels are the default, and the byte kernels below replace them when the planes
  // allow. A fixed count of three spares the inner loop the plane's own channel count.
  if (table != nullptr) {
    k.body = threeChannels ? &generalKernel<3, true> : &generalKernel<0, true>;
  } else {
    k.body = threeChannels ? &generalKernel<3, false> : &generalKernel<0, false>;
  }
  // A weight count of 0 must stay with the general kernel, because byteKernel reads its first
  // weight unconditionally.
  if (!byteDestination || !simpleSource || !packedWeights || weightCount == 0) return k;
  // The weights of a simple source are the coverage and the shape source's
  // alpha only; pack them to the front.
  if (k.weights[0] < 0) std::swap(k.weights[0], k.weights[1]);
  if (weightCount == 1 && sourcePerPixel) k.body = &byteKernel<1, 1>;
  if (weightCount == 1 && sourceHeld) k.body = &byteKernel<0, 1>;
  // Two weights over a held colour match none of these tests and keep the general kernel.
  if (weightCount == 2 && sourcePerPixel) k.body = &byteKernel<1, 2>;
  return k;
}

// Leaves the run untouched and reports it as done; the output fixed at construction tells where
// its pixels are found.
class PassThrough final : public CaseVariant {
 public:
  explicit PassThrough(int32_t outputIndex) { output = outputIndex; }
  int32_t run(int32_t, int32_t end) override { return end; }
};

// Binds a kernel to its planes. Its output stays 0, the destination triple, because the kernel has
// already written there. The plane list is held by pointer and must outlive the variant.
class KernelVariant final : public CaseVariant {
 public:
  KernelVariant(const KernelRecord& record, const PlaneList& planes) : m_record(record), m_planes(&planes) {}
  int32_t run(int32_t x, int32_t end) override {
    m_record.body(m_record, *m_planes, x, end);
    return end;
  }

 private:
  KernelRecord m_record;
  const PlaneList* m_planes;
};

// Runs a source over the part of the run, then the variant of the case the
// source produced.
class CaseSubDispatcher final : public CaseVariant {
 public:
  CaseSubDispatcher(PixelStage& source, CaseVariant** variants) : m_source(&source), m_variants(variants) {}
  int32_t run(int32_t x, int32_t end) override {
    int32_t stop = m_source->run(x, end);
    // A stop that makes no progress or overshoots is replaced by the end, so the variant always
    // gets a part that lies within the run.
    if (stop <= x || stop > end) stop = end;
    // The source sets its current case while it runs, so this can be read only after the call
    // above.
    CaseVariant* variant = m_variants[m_source->currentOutput];
    stop = variant->run(x, stop);
    // The variant may itself be a dispatcher whose output changes from run to run, so it is copied
    // up after each call. Its stop, possibly an earlier one, is passed on too.
    output = variant->output;
    return stop;
  }

 private:
  PixelStage* m_source;
  CaseVariant** m_variants;
};

CaseVariant** variantArray(TransientHeap& heap, int32_t count) {
  return static_cast<CaseVariant**>(
      heap.alloc(quorrin::imaging::elementBytes(static_cast<uint64_t>(std::max(count, 1)), sizeof(CaseVariant*))));
}

// The three kinds of coverage run, told by the first plane of the case.
enum class CoverageKind { kNone, kFull, kPartial };

const RowCursor* firstPlane(const CursorTriple& t) {
  return t.shape != nullptr ? t.shape : t.alpha != nullptr ? t.alpha : t.colour;
}

CoverageKind coverageKindOf(const CursorTriple& t) {
  const RowCursor* plane = firstPlane(t);
  // Kinds are told by the address of the shared constant planes, so this can be settled per case
  // at build time without looking at pixels.
  if (plane == nullptr || plane->view.data == quorrin::imaging::zeroSample()) return CoverageKind::kNone;
  if (plane->view.data == quorrin::imaging::fullSample()) return CoverageKind::kFull;
  return CoverageKind::kPartial;
}

// The final stage: the coverage's kind of each run picks the variant.
class FinalStage final : public PixelStage {
 public:
  FinalStage(TransientHeap& heap, const CompositeInputs& inputs) : m_inputs(inputs), m_planes(heap) {
    flags = kNoRowNotifications;
    PixelStage& colour = *inputs.colour;
    outputCount = 1 + colour.outputCount;
    outputs = static_cast<CursorTriple*>(
        heap.alloc(quorrin::imaging::elementBytes(static_cast<uint64_t>(outputCount), sizeof(CursorTriple))));
    const quorrin::imaging::RasterView* views[3] = {inputs.destination.shape, inputs.destination.alpha,
                                                    inputs.destination.colour};
    RowCursor* cursors[3] = {nullptr, nullptr, nullptr};
    for (int g = 0; g < 3; ++g) {
      if (views[g] == nullptr) continue;
      // The kernels and outputs[0] keep pointers to these members, so the stage must stay where it
      // was built.
      m_destination[g] = RowCursor{views[g]->data, *views[g]};
      cursors[g] = &m_destination[g];
    }
    // This must be set before the variants are built below, since their kernels record the
    // destination cursors from here.
    outputs[0] = CursorTriple{cursors[0], cursors[1], cursors[2]};
    m_full = RowCursor{quorrin::imaging::fullSample(), *quorrin::imaging::fullPlane()};
    // Two colour cases, for example, give outputs 1 and 2, the numbers the pass-throughs in
    // colourDispatch report.
    for (int32_t c = 0; c < colour.outputCount; ++c) outputs[1 + c] = CursorTriple{&m_full, &m_full, colour.outputs[c].colour};

    PixelStage& coverage = *inputs.coverage;
    m_variants = variantArray(heap, coverage.outputCount);
    for (int32_t kind = 0; kind < coverage.outputCount; ++kind) {
      const CursorTriple& t = coverage.outputs[kind];
      switch (coverageKindOf(t)) {
        case CoverageKind::kNone: m_variants[kind] = make<PassThrough>(heap, 0); break;
        case CoverageKind::kFull: m_variants[kind] = &colourDispatch(heap, nullptr); break;
        case CoverageKind::kPartial: m_variants[kind] = &colourDispatch(heap, firstPlane(t)); break;
      }
    }
  }

  // The stage keeps no row state: kernels hold cursors rather than addresses and ask them for the
  // pixel on each run.
  void setRow(int32_t) override {}
  void nextRow() override {}

  int32_t run(int32_t x, int32_t xLimit) override {
    int32_t end = xLimit;
    // The classifier goes first and may shorten the run. Its own output is not consulted here;
    // just its stopping point counts.
    if (m_inputs.classifier != nullptr) end = clampedRun(*m_inputs.classifier, x, end);
    end = clampedRun(*m_inputs.coverage, x, end);
    CaseVariant* variant = m_variants[m_inputs.coverage->currentOutput];
    end = variant->run(x, end);
    currentOutput = variant->output;
    return end;
  }

  void attach(quorrin::imaging::RasterPipeline& pipeline) override {
    for (PixelStage* input : inputs()) attachInput(input, pipeline);
    attachCursors(outputs[0], pipeline);
  }
  void detach() override {
    for (PixelStage* input : inputs()) detachInput(input);
  }

 private:
  static int32_t clampedRun(PixelStage& stage, int32_t x, int32_t end) {
    int32_t stop = stage.run(x, end);
    return stop <= x || stop > end ? end : stop;
  }

  [[nodiscard]] std::array<PixelStage*, 4> inputs() const {
    return {m_inputs.classifier, m_inputs.coverage, m_inputs.colour, m_inputs.shape};
  }

  // The variants of one coverage kind over the colour source's cases: a full
  // run of an opaque case with no shape source copies the source's planes;
  // everything else composites.
  CaseVariant& colourDispatch(TransientHeap& heap, const RowCursor* coverage) {
    PixelStage& colour = *m_inputs.colour;
    CaseVariant** variants = variantArray(heap, colour.outputCount);
    for (int32_t c = 0; c < colour.outputCount; ++c) {
      const CursorTriple& source = colour.outputs[c];
      // A level table does not prevent the copy, so fully covered opaque runs keep the source's
      // own values unmapped.
      if (coverage == nullptr && m_inputs.shape == nullptr && isUnit(source.alpha) && isUnit(source.shape)) {
        m_planes.record(source.colour);
        variants[c] = make<PassThrough>(heap, 1 + c);
      } else if (m_inputs.shape == nullptr) {
        KernelRecord record = m_inputs.levelTable != nullptr
                                  ? chooseBlendKernel(outputs[0], nullptr, source, coverage, m_inputs.levelTable, m_planes)
                                  : chooseCompositeKernel(outputs[0], nullptr, source, coverage, m_planes);
        variants[c] = make<KernelVariant>(heap, record, m_planes);
      } else {
        // With a shape source the choice moves one level down, because the weight also depends on
        // the shape's case.
        variants[c] = &addCaseKernels(heap, m_inputs, outputs[0], c, coverage, m_planes);
      }
    }
    return *make<CaseSubDispatcher>(heap, colour, variants);
  }

  CompositeInputs m_inputs;
  PlaneList m_planes;
  RowCursor m_destination[3]{};
  RowCursor m_full{};
  CaseVariant** m_variants = nullptr;
};

}  // namespace

int32_t PlaneList::record(const RowCursor* cursor) {
  if (cursor == nullptr) return -1;
  for (size_t i = 0; i < m_planes.size(); ++i) {
    // Cursors are matched by address, so two cursors over the same samples get separate entries.
    // Entries are only ever appended here, which keeps indices in earlier kernel records valid.
    if (m_planes[i] == cursor) return static_cast<int32_t>(i);
  }
  return static_cast<int32_t>(m_planes.append(cursor));
}

KernelRecord chooseCompositeKernel(const CursorTriple& destination, const CursorTriple* shape,
                                   const CursorTriple& colour, const RowCursor* coverage, PlaneList& planes) {
  return chooseKernel(destination, shape, colour, coverage, nullptr, planes);
}

KernelRecord chooseBlendKernel(const CursorTriple& destination, const CursorTriple* shape, const CursorTriple& colour,
                               const RowCursor* coverage, const uint8_t* table, PlaneList& planes) {
  // A null table gives the same record as chooseCompositeKernel.
  return chooseKernel(destination, shape, colour, coverage, table, planes);
}

CaseVariant& addCaseReaders(TransientHeap& heap, PixelStage& source, int32_t firstOutput, PlaneList& planes) {
  CaseVariant** variants = variantArray(heap, source.outputCount);
  for (int32_t k = 0; k < source.outputCount; ++k) {
    for (int g = 0; g < 3; ++g) planes.record(source.outputs[k].group(g));
    // With firstOutput 1, case 2 reports output 3; the final stage must have its triples laid out
    // to match.
    variants[k] = make<PassThrough>(heap, firstOutput + k);
  }
  return *make<CaseSubDispatcher>(heap, source, variants);
}

CaseVariant& addCaseKernels(TransientHeap& heap, const CompositeInputs& inputs, const CursorTriple& destination,
                            int32_t colourCase, const RowCursor* coverage, PlaneList& planes) {
  PixelStage& shape = *inputs.shape;
  const CursorTriple& colour = inputs.colour->outputs[colourCase];
  CaseVariant** variants = variantArray(heap, shape.outputCount);
  for (int32_t s = 0; s < shape.outputCount; ++s) {
    const CursorTriple* shapeCase = &shape.outputs[s];
    // Each combination gets its own kernel: full and partial coverage, two colour cases and two
    // shape cases make eight.
    KernelRecord record = inputs.levelTable != nullptr
                              ? chooseBlendKernel(destination, shapeCase, colour, coverage, inputs.levelTable, planes)
                              : chooseCompositeKernel(destination, shapeCase, colour, coverage, planes);
    variants[s] = make<KernelVariant>(heap, record, planes);
  }
  return *make<CaseSubDispatcher>(heap, shape, variants);
}

PixelStage& buildFinalStage(TransientHeap& heap, const CompositeInputs& inputs) {
  // Every case of a source needs a variant: a source without cases has none
  // to run.
  for (const PixelStage* source : {inputs.coverage, inputs.colour, inputs.shape}) {
    // The dispatchers index their variants by the source's current output without a check, so
    // sources without cases are refused here.
    if (source != nullptr && source->outputCount < 1) quorrin::raiseRuntimeError(quorrin::kMalformedData);
  }
  if (inputs.coverage == nullptr || inputs.colour == nullptr) quorrin::raiseRuntimeError(quorrin::kMalformedData);
  CompositeInputs used = inputs;
  // Dropping the shape here also keeps it from being attached or run, and lets opaque full runs
  // become plain copies.
  if (used.shape != nullptr && quorrin::imaging::alphaIsFull(*used.shape)) used.shape = nullptr;
  // The first heap is where make allocates; the second is the constructor's own argument.
  return *make<FinalStage>(heap, heap, used);
}

void runCompositeProgram(quorrin::AppContext& context, const IntRect& rect, const quorrin::imaging::ClipRegion* clip,
                         const CompositeInputs& inputs) {
  TransientHeap& heap = context.transientHeap();
  // Declared before the program is built, the mark outlives the run and ends on every way out,
  // including the early return.
  quorrin::TransientHeapMark mark(heap);
  // An empty rectangle returns before the inputs are checked, so it raises nothing even when a
  // source is missing.
  if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0) return;
  PixelStage& program = buildFinalStage(heap, inputs);
  quorrin::imaging::RasterPipeline::run(context, rect, inputs.destination, clip, program);
}

}  // namespace image
