#pragma once

#include <cstdint>

#include "raster/arena.h"
#include "raster/pixel_stage.h"
#include "raster/raster_view.h"

namespace quorrin {
class AppContext;
class TransientHeap;
}

namespace quorrin::imaging {
class ClipRegion;
}

// The compositing program shared by the image paint and the renderer's
// canvas: a coverage (a rasterised shape) weighted by a shape source and by
// the colour source's own alpha is composited onto destination planes. The
// program is a small tree of pixel stages driven by the raster pipeline: the
// final stage asks the coverage for the kind of each run (none, full,
// partial) and hands the run to the variant for that kind, which asks the
// colour and shape sources for their kinds in turn and ends in a pass-through
// (the destination keeps its pixels, or the source's planes are copied) or in
// a compositing kernel. For a pixel of weight w (0..255) each destination
// colour channel d becomes d + (s - d)·w/255 and the alpha and shape channels
// a become a + (255 - a)·w/255, all rounded as x·255 + (y - x)·w + 128
// followed by (o + (o >> 8)) >> 8. With a level table (the blend form) a
// partly covered colour channel takes the table's entry for that value.
namespace image {

// The planes a program reads, each recorded once however many kernels read
// it; kernel records name them by index. Lives in the transient heap; grows
// by 11 entries when full.
class PlaneList {
 public:
  explicit PlaneList(quorrin::TransientHeap& heap) : m_planes(heap) {}

  // The index of `cursor` (recorded now when new); -1 for null.
  int32_t record(const quorrin::imaging::RowCursor* cursor);
  [[nodiscard]] const quorrin::imaging::RowCursor* at(int32_t index) const {
    return index < 0 ? nullptr : m_planes[static_cast<size_t>(index)];
  }
  [[nodiscard]] size_t size() const { return m_planes.size(); }

 private:
  quorrin::imaging::ArenaVector<const quorrin::imaging::RowCursor*> m_planes;
};

struct KernelRecord;
// Composites pixels x .. end-1 of the current row.
using CompositeKernel = void (*)(const KernelRecord& record, const PlaneList& planes, int32_t x, int32_t end);

// One case combination of the final stage: the kernel and the planes it
// reads and writes (plane-list indices, -1 for absent planes).
struct KernelRecord {
  CompositeKernel body;
  int32_t destination[3];   // shape, alpha, colour
  int32_t colour;           // colour plane of the colour source
  int32_t weights[4];       // coverage, shape-source alpha, colour-source alpha and shape
  const uint8_t* table;     // level table of the blend form, or null
};

// The three cursors of a source case, or of the destination.
using quorrin::imaging::CursorTriple;

// Picks the kernel of one case combination and records its planes in
// `planes`: a specialised kernel when every plane is a one-byte plane whose
// pixels are one byte apart (zero for a colour held for the whole run), the
// general kernel otherwise. `coverage` is null for fully covered runs and
// `shape` null when the shape source is the unit constant. Raises the heap's
// errors.
[[nodiscard]] KernelRecord chooseCompositeKernel(const CursorTriple& destination, const CursorTriple* shape,
                                                 const CursorTriple& colour,
                                                 const quorrin::imaging::RowCursor* coverage, PlaneList& planes);
// The same choice for the blend form, whose colour goes through `table`.
[[nodiscard]] KernelRecord chooseBlendKernel(const CursorTriple& destination, const CursorTriple* shape,
                                             const CursorTriple& colour, const quorrin::imaging::RowCursor* coverage,
                                             const uint8_t* table, PlaneList& planes);

// The work for one case of a dispatcher's source over a part of a run: it
// returns where it stopped (at most `end`) and names in `output` the output
// triple of the final stage that then holds the run.
class CaseVariant {
 public:
  CaseVariant() = default;
  CaseVariant(const CaseVariant&) = delete;
  CaseVariant& operator=(const CaseVariant&) = delete;
  virtual ~CaseVariant() = default;
  virtual int32_t run(int32_t x, int32_t end) = 0;

  int32_t output = 0;
};

// A sub-dispatcher over `source` with one pass-through per case of the
// source, case k leaving the final stage's output `firstOutput + k`; records
// every case's planes in `planes`. For sources that are read unchanged.
[[nodiscard]] CaseVariant& addCaseReaders(quorrin::TransientHeap& heap, quorrin::imaging::PixelStage& source,
                                          int32_t firstOutput, PlaneList& planes);

// What the final stage composites.
struct CompositeInputs {
  quorrin::imaging::PlaneTriple destination;    // shape, alpha, colour views (absent: null)
  quorrin::imaging::PixelStage* coverage;
  quorrin::imaging::PixelStage* shape;          // null, or a source whose alpha weighs the coverage
  quorrin::imaging::PixelStage* colour;
  quorrin::imaging::PixelStage* classifier;     // run over every run first, or null
  const uint8_t* levelTable;                    // the blend form's table, or null
};

// A sub-dispatcher over the shape source with one kernel per case of the
// shape source, all for colour case `colourCase` and the coverage plane
// `coverage` (null: full coverage).
[[nodiscard]] CaseVariant& addCaseKernels(quorrin::TransientHeap& heap, const CompositeInputs& inputs,
                                          const CursorTriple& destination, int32_t colourCase,
                                          const quorrin::imaging::RowCursor* coverage, PlaneList& planes);

// Builds the final stage of a program in `heap`: a dispatcher over the
// coverage's cases whose output 0 is the destination itself (its runs need
// no transfer) and whose outputs 1 + k copy colour case k with full shape
// and alpha. A shape source whose alpha is the unit constant is left out.
// Raises runtime code 2 when the coverage or colour source is missing or a
// source has no output, and the heap's errors.
[[nodiscard]] quorrin::imaging::PixelStage& buildFinalStage(quorrin::TransientHeap& heap,
                                                            const CompositeInputs& inputs);

// Builds the program for `inputs` under a heap mark of its own and runs it
// over `rect` into the destination planes, restricted to `clip` when it is
// not null. Raises what the stages and the heap raise, leaving the
// destination partly painted.
void runCompositeProgram(quorrin::AppContext& context, const quorrin::IntRect& rect,
                         const quorrin::imaging::ClipRegion* clip, const CompositeInputs& inputs);

}  // namespace image
