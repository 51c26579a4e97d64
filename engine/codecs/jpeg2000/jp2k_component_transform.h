#pragma once

#include <cstdint>

namespace quorrin::jp2k {

// Inverse multiple-component transforms (ITU-T T.800 Annex G) and the
// YCbCr-to-RGB conversion of JP2 files.

// Reversible colour transform, in place: Y, U, V become R, G, B.
void JP2KInverseRCT(int32_t* y, int32_t* u, int32_t* v, int64_t count);
// Irreversible colour transform, in place: Y, Cb, Cr become R, G, B.
void JP2KInverseICT(float* y, float* cb, float* cr, int64_t count);
// The inverse transforms fused with the level shift of 8-bit components:
// the three planes become R, G and B bytes, rounded (halves away from zero)
// and clamped to 0..255, as the separate transform and conversion give them.
// Each output may lie over the start of an input's own buffer: sample i is
// read before byte i is written.
void JP2KInverseRCTTo8(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* r, uint8_t* g, uint8_t* b,
                       int64_t count);
void JP2KInverseICTTo8(const float* y, const float* cb, const float* cr, uint8_t* r, uint8_t* g, uint8_t* b,
                       int64_t count);
// 8-bit YCbCr (chroma centred on 128) to RGB, in place, rounded and clamped.
// 15 for a null plane.
int32_t JP2KYCbCrToRGB8(uint8_t* p0, uint8_t* p1, uint8_t* p2, int32_t width, int32_t height);

}  // namespace quorrin::jp2k
