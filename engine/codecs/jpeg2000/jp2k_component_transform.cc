/*
 * Turns three decoded planes of equal length into R, G and B, one sample position at a time. The
 * reversible transform works on integers and the irreversible one on floats; each has an in-place
 * form and a form that also adds 128 and clamps to bytes. JP2KYCbCrToRGB8 applies the irreversible
 * weights to planes that are already bytes.
 */
#include "codecs/jpeg2000/jp2k_component_transform.h"

#include "codecs/jpeg2000/jp2k_image_data.h"
#include "codecs/jpeg2000/jp2k_memory_funcs.h"

namespace quorrin::jp2k {

// Green comes first because red and blue are both offsets from it. With y 100, u -3 and v 0, the
// shift gives -1, so green and red are 101 and blue is 98. A division would round -3 / 4 to 0 and
// break the exact inverse.
void JP2KInverseRCT(int32_t* y, int32_t* u, int32_t* v, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    // floor((U + V) / 4) by an arithmetic shift.
    const int32_t g = JP2KWrapSample(int64_t{y[i]} - ((int64_t{u[i]} + v[i]) >> 2));
    const int32_t r = JP2KWrapSample(int64_t{v[i]} + g);
    const int32_t b = JP2KWrapSample(int64_t{u[i]} + g);
    // The planes are overwritten once all three results exist, as each input feeds more than one
    // of them.
    y[i] = r;
    u[i] = g;
    v[i] = b;
  }
}

void JP2KInverseICT(float* y, float* cb, float* cr, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const float r = y[i] + 1.402f * cr[i];
    const float g = y[i] - 0.34413f * cb[i] - 0.71414f * cr[i];
    const float b = y[i] + 1.772f * cb[i];
    y[i] = r;
    cb[i] = g;
    cr[i] = b;
  }
}

namespace {
uint8_t clamp8(float v) {
  // Rounding yields a 64-bit integer that is clamped before the cast, so 300.0 becomes 255 instead
  // of wrapping to 44.
  const int64_t r = JP2KRoundSample(v);
  return static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}
}  // namespace

namespace {
uint8_t clampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
}  // namespace

void JP2KInverseRCTTo8(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* r, uint8_t* g, uint8_t* b,
                       int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const int64_t y0 = y[i];
    const int64_t u0 = u[i];
    const int64_t v0 = v[i];
    // The 128 enters through green and reaches red and blue with it. Both use green before
    // clamping, since a clamped value would shift them too.
    const int64_t green = y0 + 128 - ((u0 + v0) >> 2);
    r[i] = clampByte(v0 + green);
    g[i] = clampByte(green);
    b[i] = clampByte(u0 + green);
  }
}

void JP2KInverseICTTo8(const float* y, const float* cb, const float* cr, uint8_t* r, uint8_t* g, uint8_t* b,
                       int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const float shifted = y[i] + 128.0f;
    const float blue = cb[i];
    const float red = cr[i];
    r[i] = clamp8(shifted + 1.402f * red);
    g[i] = clamp8((shifted - 0.34413f * blue) - 0.71414f * red);
    b[i] = clamp8(shifted + 1.772f * blue);
  }
}

int32_t JP2KYCbCrToRGB8(uint8_t* p0, uint8_t* p1, uint8_t* p2, int32_t width, int32_t height) {
  if (p0 == nullptr || p1 == nullptr || p2 == nullptr) return kJP2KInvalid;
  // Widened before multiplying, so large dimensions do not overflow 32 bits.
  const int64_t n = static_cast<int64_t>(width) * height;
  for (int64_t i = 0; i < n; ++i) {
    const float y = p0[i];
    const float cb = static_cast<float>(p1[i]) - 128.0f;
    const float cr = static_cast<float>(p2[i]) - 128.0f;
    p0[i] = clamp8(y + 1.402f * cr);
    p1[i] = clamp8((y - 0.34413f * cb) - 0.71414f * cr);
    p2[i] = clamp8(y + 1.772f * cb);
  }
  return 0;
}

}  // namespace quorrin::jp2k
