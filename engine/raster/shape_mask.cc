/*
 * Builds the stages and operations that mask a source by a path, all in the transient heap.
 * buildShapeMask makes the coverage stage and the destination planes, then one operation per
 * coverage kind, and joins them in a MaskedSourceStage. Each operation carries an index into one
 * shared array of output triples, which becomes the masked stage's output kind. A source with
 * several output kinds gets a KindDispatchOp for full and partial coverage, so its own kind is
 * resolved inside the coverage run.
 */
#include "raster/shape_mask.h"

#include <algorithm>
#include <new>

#include "raster/pixel_stages.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// Flag of a source that always delivers its first output triple.
constexpr uint32_t kSingleOutputSource = 1;

// A triple whose only group is the shape, held in a one-sample constant plane.
bool isConstantShape(const CursorTriple& t) {
  if (t.shape == nullptr || t.alpha != nullptr || t.colour != nullptr) return false;
  // With both steps zero, every pixel reads the same sample, so one byte stands for the whole
  // plane.
  const PixelLayout& l = t.shape->view.layout;
  return (l.sampleCount == 1 || l.sampleCount == -1) && l.firstOffset == 0 && l.sampleStep == 0 && l.pixelStep == 0;
}

}  // namespace

KindDispatchOp::KindDispatchOp(PixelStage& source, SpanOperation* const* operations)
    : SpanOperation(SpanKind::kPass, SpanWorker{}, 0), m_dispatcher(source, operations) {}

int32_t KindDispatchOp::run(int32_t x0, int32_t x1) {
  const int32_t end = m_dispatcher.run(x0, x1);
  // The kind is known only after the dispatcher has run, and it can differ from one call to the
  // next, so it is stored here for the caller to read.
  setOutputKind(m_dispatcher.currentOutput());
  return end;
}

MaskedSourceStage& buildShapeMask(TransientHeap& heap, const RasterBounds& bounds, const Path& path,
                                  const Matrix& matrix, bool evenOdd, const PlaneTriple& destination,
                                  PixelStage& source) {
  auto* coverage = heap.make<ShapeCoverageStage>(heap, bounds, path, matrix, evenOdd);
  auto* planes = heap.make<RasterPlanesStage>(destination);
  const CursorTriple& written = planes->outputs[0];
  const CursorTriple& coverageRow = coverage->outputs[kCoveragePartial];
  RowCursor* zero = coverage->outputs[kCoverageEmpty].colour;

  const bool single = (source.flags & kSingleOutputSource) != 0 || source.outputCount <= 1;
  const int32_t sourceKinds = single ? 1 : source.outputCount;
  // Output triples: the source's own (full), ZERO (empty), the destination
  // (partial).
  auto* triples = static_cast<CursorTriple*>(
      heap.alloc(elementBytes(static_cast<uint64_t>(sourceKinds) + 2, sizeof(CursorTriple))));
  // Triples are numbered in the order they are added, and the array has room for exactly the
  // source's kinds plus two. A source with three kinds takes 0..2 for full coverage, 3 for empty
  // and 4 for partial.
  int32_t tripleCount = 0;
  auto addTriple = [&](const CursorTriple& t) {
    triples[tripleCount] = t;
    return tripleCount++;
  };
  // One operation per source kind, or a dispatcher over the source's kinds.
  auto perSourceKind = [&](auto&& operationFor) -> SpanOperation* {
    if (single) return operationFor(0);
    auto** table = static_cast<SpanOperation**>(
        heap.alloc(elementBytes(static_cast<uint64_t>(sourceKinds), sizeof(SpanOperation*))));
    for (int32_t k = 0; k < sourceKinds; ++k) table[k] = operationFor(k);
    return heap.make<KindDispatchOp>(source, table);
  };

  SpanOperation* operations[3];
  // Full coverage adds one triple per source kind, so the pixels pass from the source's own planes
  // without a copy.
  operations[kCoverageFull] = perSourceKind([&](int32_t k) -> SpanOperation* {
    return heap.make<SpanOperation>(SpanKind::kPass, SpanWorker{}, addTriple(source.outputs[k]));
  });
  operations[kCoverageEmpty] = heap.make<SpanOperation>(SpanKind::kPass, SpanWorker{},
                                                   addTriple(CursorTriple{zero, zero, zero}));
  // Added once, outside the callback: whatever the source's kind, partial pixels are written to
  // the same destination planes and share this index.
  const int32_t partialIndex = addTriple(written);
  operations[kCoveragePartial] = perSourceKind([&](int32_t k) -> SpanOperation* {
    const CursorTriple& from = source.outputs[k];
    if (isConstantShape(from) && coverageRow.colour->view.layout.pixelStep == 1) {
      // The constant is read once, while the mask is built, so the plane must already hold its
      // value by then.
      const uint8_t constant = from.shape->view.data[0];
      return heap.make<SpanOperation>(SpanKind::kScaleByConstant,
                                 SpanWorker{from, CursorTriple{}, written, coverageRow.colour, 0, constant, nullptr},
                                 partialIndex);
    }
    return heap.make<SpanOperation>(SpanKind::kMultiplyByMask,
                               SpanWorker{from, CursorTriple{}, written, coverageRow.colour, 0, 0, nullptr},
                               partialIndex);
  });

  auto* masked = heap.make<MaskedSourceStage>(*coverage, source, operations, triples, tripleCount, planes);
  // Outside either rectangle the product is empty, so the intersection is enough; an unusable
  // matrix makes the coverage rectangle empty and this one with it.
  masked->bounds = IntRect::intersect(coverage->bounds, source.bounds);
  return *masked;
}

}  // namespace quorrin::imaging
