#pragma once

#include <cstdint>

#include "codecs/jpeg2000/jp2k_geometry.h"

namespace quorrin::jp2k {

// Inverse discrete wavelet transforms of ITU-T T.800 Annex F, in place on a
// tile-component buffer in the quadrant layout: at each synthesis step the
// region's top-left w x h area holds LL | HL over LH | HH, one row stride for
// every level. `region` is the tile-component rectangle at the finest level
// produced; `levels` synthesis steps are run, starting with step
// `startLevel` (0 for the coarsest; a later start continues a
// reconstruction already held at that scale). Scratch memory comes from the
// decoder's memory functions (error 8 when it runs out).

// The reversible 5-3 filter on integers.
void JP2KInverseDWT53(int32_t* buffer, int32_t stride, const JP2KRect& region, int32_t levels,
                      int32_t startLevel = 0);
// The irreversible 9-7 filter on floats (already dequantised).
void JP2KInverseDWT97(float* buffer, int32_t stride, const JP2KRect& region, int32_t levels,
                      int32_t startLevel = 0);

// One synthesis of a line of `length` samples whose first sample has
// coordinate `origin` (even coordinates are low-pass), given as nL low
// coefficients followed by the high ones; the result replaces them in
// coordinate order.
void JP2KSynthesize53(int32_t* line, int32_t length, int32_t origin, int32_t* scratch);
void JP2KSynthesize97(float* line, int32_t length, int32_t origin, float* scratch);

}  // namespace quorrin::jp2k
