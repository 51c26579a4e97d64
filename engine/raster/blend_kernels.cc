// The blend kernels: for every pixel the source's shape and alpha, and the
// premultiplied colour (1 - ab)·cs + as·ab·B(Cb, Cs) of the blend mode's
// function B. Separable modes work in integers with one rounded division by
// 255 per product; the non-separable modes unpremultiply to single precision.
#include <algorithm>
#include <cmath>

#include "raster/blend_mode.h"
#include "raster/compositing_rule.h"
#include "runtime/error_record.h"

namespace quorrin::imaging {

namespace {

// (t + (t >> 8)) >> 8 of a value that already holds the +128 bias.
inline int32_t div255(int32_t t) { return (t + (t >> 8)) >> 8; }
// The rounded product a·b/255.
inline int32_t mul255(int32_t a, int32_t b) { return div255(a * b + 128); }
inline uint8_t toByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
// (1 - ab)·cs + T in bytes.
inline int32_t withT(int32_t t, int32_t cs, int32_t ab) { return div255(255 * t + (255 - ab) * cs + 128); }

// The per-pixel cursors of one kernel call.
struct Frame {
  ShapeAlphaCopy shapeAlpha;
  KernelCursor out, cb, cs, ab, as;

  Frame(const KernelSpan& s, int32_t x)
      : shapeAlpha(s, x), out(s.out.colour, x), cb(s.backdrop.colour, x), cs(s.source.colour, x),
        ab(s.backdrop.alpha, x), as(s.source.alpha, x) {}
  void advance() {
    out.advance();
    cb.advance();
    cs.advance();
    ab.advance();
    as.advance();
  }
};

// ---- Separable rules: out(cb, ab, cs, as) -> the output byte value.

struct Multiply {
  static int32_t out(int32_t cb, int32_t ab, int32_t cs, int32_t) { return div255(cs * (255 - ab + cb) + 128); }
};
struct Screen {
  static int32_t out(int32_t cb, int32_t, int32_t cs, int32_t as) { return div255(255 * cs + cb * (as - cs) + 128); }
};
struct Darken {
  static int32_t t(int32_t cb, int32_t ab, int32_t cs, int32_t as) { return std::min(mul255(cb, as), mul255(cs, ab)); }
};
struct Lighten {
  static int32_t t(int32_t cb, int32_t ab, int32_t cs, int32_t as) { return std::max(mul255(cb, as), mul255(cs, ab)); }
};
// Difference and Exclusion round once: two separately rounded products put
// translucent results up to 1.5 levels off the exact value.
struct Difference {
  static int32_t t(int32_t cb, int32_t ab, int32_t cs, int32_t as) { return div255(std::abs(cb * as - cs * ab) + 128); }
};
struct Exclusion {
  static int32_t t(int32_t cb, int32_t ab, int32_t cs, int32_t as) {
    return div255(cb * (as - cs) + cs * (ab - cb) + 128);
  }
};
struct Overlay {
  static int32_t t(int32_t cb, int32_t ab, int32_t cs, int32_t as) {
    if (2 * cb > ab) return div255((2 * cb - ab) * (as - cs) + cs * ab + 128);
    return div255(2 * cb * cs + 128);
  }
};
// Hard light is overlay with backdrop and source exchanged.
struct HardLight {
  static int32_t t(int32_t cb, int32_t ab, int32_t cs, int32_t as) { return Overlay::t(cs, as, cb, ab); }
};
struct SoftLight {
  static int32_t t(int32_t cb, int32_t ab, int32_t cs, int32_t as) {
    int32_t f = ab != 0 ? (255 * cb + ab / 2) / ab : 0;
    if (2 * cs > as) {
      // G is ab·D(Cb): the square root above Cb = 0.25, the cubic below.
      int32_t g = 4 * cb > ab
                      ? mul255(ab, static_cast<int32_t>(std::floor(std::sqrt(255.0 * f) + 0.5)))
                      : mul255(4 * cb, 255 - 3 * f + div255(4 * f * f + 128));
      int32_t h = mul255(ab, as);
      int32_t i = mul255(cb, as);
      int32_t j = mul255(g - cb, 2 * cs - as);
      return std::min(h, i + j);
    }
    return mul255(cb, as - div255((as - 2 * cs) * (255 - f) + 128));
  }
};
// ColorDodge and ColorBurn divide by as - cs (by cs): the dividend keeps the
// unrounded product as·cb (as·(ab - cb)), since rounding it to a byte first
// and multiplying by 255 again puts translucent results up to 25 levels off.
// For opaque sources (as = 255) both forms are the same.
struct ColorDodge {
  static int32_t out(int32_t cb, int32_t ab, int32_t cs, int32_t as) {
    if (cs == as) return as;
    int32_t d = as * cb;  // 255·(as·cb/255)
    int32_t e = as - cs;
    int32_t f = ab;
    if (d < 255 * e) f = std::min((d + e / 2) / e, ab);
    return withT(mul255(as, f), cs, ab);
  }
};
struct ColorBurn {
  static int32_t out(int32_t cb, int32_t ab, int32_t cs, int32_t as) {
    if (cs == 0) return 0;
    int32_t x = as * (ab - cb);  // 255·(as·(ab - cb)/255)
    int32_t t = 0;
    if (255 * cs >= x) {
      int32_t q = (x + cs / 2) / cs;
      t = mul255(as, ab - std::min(q, ab));
    }
    return withT(t, cs, ab);
  }
};

// A rule given by its T.
template <typename Rule>
struct ByT {
  static int32_t out(int32_t cb, int32_t ab, int32_t cs, int32_t as) { return withT(Rule::t(cb, ab, cs, as), cs, ab); }
};
// The CMYK form: the rule on complemented premultiplied colours, complemented.
template <typename Rule>
struct Complement {
  static int32_t out(int32_t cb, int32_t ab, int32_t cs, int32_t as) {
    int32_t t = mul255(ab, as) - Rule::t(ab - cb, ab, as - cs, as);
    return withT(t, cs, ab);
  }
};

template <typename Rule>
void separableKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  Frame f(span, x);
  for (; x < xEnd; ++x) {
    f.shapeAlpha.pixel();
    if (f.out.present) {
      for (int32_t k = 0; k < f.out.samples; ++k) f.out[k] = toByte(Rule::out(f.cb[k], f.ab[k], f.cs[k], f.as[k]));
    }
    f.advance();
  }
}

// ---- Non-separable modes, single precision throughout.

constexpr float kLumR = 0.3f;
constexpr float kLumG = 0.59f;
constexpr float kLumB = 0.11f;

float clamp01(float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; }
float lum(const float* c) { return (kLumR * c[0] + kLumG * c[1]) + kLumB * c[2]; }
float sat(const float* c) {
  return std::max(c[0], std::max(c[1], c[2])) - std::min(c[0], std::min(c[1], c[2]));
}

// The colour with saturation `s`, keeping the order of its components.
void setSat(float* c, float s) {
  int mn = 1;
  int mx = 2;
  if (c[1] > c[2]) {
    mn = 2;
    mx = 1;
  }
  int mid;
  if (c[mn] < c[0]) {
    mid = 0;
    if (c[0] > c[mx]) {
      mid = mx;
      mx = 0;
    }
  } else {
    mid = mn;
    mn = 0;
  }
  if (c[mx] > c[mn]) {
    c[mid] = (s * (c[mid] - c[mn])) / (c[mx] - c[mn]);
    c[mx] = s;
  } else {
    c[mid] = 0;
    c[mx] = 0;
  }
  c[mn] = 0;
}

// The byte of a blend value in [0, 1]: the product in single precision, the
// rounding in double.
int32_t blendByte(float v) {
  float scaled = v * 255.0f;
  return std::clamp(static_cast<int32_t>(std::floor(static_cast<double>(scaled) + 0.5)), 0, 255);
}

// (1 - ab)·cs + as·ab·b in bytes.
uint8_t composeByte(int32_t b, int32_t cs, int32_t as, int32_t ab) {
  return toByte(div255(255 * cs + (mul255(b, as) - cs) * ab + 128));
}

enum class NonSeparable { kHue, kSaturation, kColor, kLuminosity };

void blendColours(NonSeparable mode, const float* cb, const float* cs, float* out) {
  float tmp[3];
  switch (mode) {
    case NonSeparable::kHue:
      std::copy(cs, cs + 3, tmp);
      setSat(tmp, sat(cb));
      setLum(out, tmp, clamp01(lum(cb)));
      break;
    case NonSeparable::kSaturation:
      std::copy(cb, cb + 3, tmp);
      setSat(tmp, sat(cs));
      setLum(out, tmp, clamp01(lum(cb)));
      break;
    case NonSeparable::kColor:
      setLum(out, cs, clamp01(lum(cb)));
      break;
    case NonSeparable::kLuminosity:
      setLum(out, cb, clamp01(lum(cs)));
      break;
  }
}

// RGB (kCmyk false) or CMYK colour planes of three or four samples.
template <NonSeparable kMode, bool kCmyk>
void nonSeparableKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  Frame f(span, x);
  for (; x < xEnd; ++x, f.advance()) {
    f.shapeAlpha.pixel();
    if (!f.out.present) continue;
    float cb[3];
    float cs[3];
    for (int32_t k = 0; k < 3; ++k) {
      cb[k] = unpremultiplied<FloatWeights>(f.cb[k], f.ab[k]);
      cs[k] = unpremultiplied<FloatWeights>(f.cs[k], f.as[k]);
      if (kCmyk) {
        cb[k] = 1 - cb[k];
        cs[k] = 1 - cs[k];
      }
    }
    float blended[3];
    blendColours(kMode, cb, cs, blended);
    for (int32_t k = 0; k < 3; ++k) {
      float v = kCmyk ? 1 - blended[k] : blended[k];
      f.out[k] = composeByte(blendByte(v), f.cs[k], f.as[k], f.ab[k]);
    }
    if (kCmyk) {
      // Black is not blended: the backdrop's, or the source's for Luminosity.
      float black = kMode == NonSeparable::kLuminosity ? unpremultiplied<FloatWeights>(f.cs[3], f.as[3])
                                                       : unpremultiplied<FloatWeights>(f.cb[3], f.ab[3]);
      f.out[3] = composeByte(blendByte(black), f.cs[3], f.as[3], f.ab[3]);
    }
  }
}

// One gray sample: Hue and Saturation keep the backdrop, Color takes the
// backdrop's luminosity (the backdrop), Luminosity the source.
template <NonSeparable kMode>
void grayKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  Frame f(span, x);
  for (; x < xEnd; ++x, f.advance()) {
    f.shapeAlpha.pixel();
    if (!f.out.present) continue;
    int32_t cs = f.cs[0];
    int32_t as = f.as[0];
    float gb = unpremultiplied<FloatWeights>(f.cb[0], f.ab[0]);
    float gs = unpremultiplied<FloatWeights>(cs, as);
    float v = kMode == NonSeparable::kLuminosity ? gb + (gs - gb)
              : kMode == NonSeparable::kColor    ? gs + (gb - gs)
                                                 : gb;
    int32_t w = v < 0 ? 0 : v > 1 ? as : mul255(blendByte(v), as);
    f.out[0] = toByte(div255(255 * cs + (w - cs) * f.ab[0] + 128));
  }
}

template <NonSeparable kMode>
SpanKernel nonSeparableFor(bool cmyk, int32_t components) {
  if (cmyk) {
    if (components < 4) raiseRuntimeError(kMalformedData);
    return &nonSeparableKernel<kMode, true>;
  }
  if (components == 1) return &grayKernel<kMode>;
  if (components < 3) raiseRuntimeError(kMalformedData);
  return &nonSeparableKernel<kMode, false>;
}

template <typename Plain, typename Paired>
SpanKernel paired(bool cmyk) {
  return cmyk ? &separableKernel<Paired> : &separableKernel<Plain>;
}

template <typename Rule>
SpanKernel withComplement(bool cmyk) {
  return cmyk ? &separableKernel<Complement<Rule>> : &separableKernel<ByT<Rule>>;
}

}  // namespace

SpanKernel chooseBlendKernel(int32_t index, bool cmyk, int32_t components) {
  switch (index) {
    case kBlendMultiply: return paired<Multiply, Screen>(cmyk);
    case kBlendScreen: return paired<Screen, Multiply>(cmyk);
    case kBlendDarken: return paired<ByT<Darken>, ByT<Lighten>>(cmyk);
    case kBlendLighten: return paired<ByT<Lighten>, ByT<Darken>>(cmyk);
    case kBlendColorDodge: return paired<ColorDodge, ColorBurn>(cmyk);
    case kBlendColorBurn: return paired<ColorBurn, ColorDodge>(cmyk);
    case kBlendOverlay: return withComplement<Overlay>(cmyk);
    case kBlendHardLight: return withComplement<HardLight>(cmyk);
    case kBlendSoftLight: return withComplement<SoftLight>(cmyk);
    case kBlendDifference: return withComplement<Difference>(cmyk);
    case kBlendExclusion: return withComplement<Exclusion>(cmyk);
    case kBlendHue: return nonSeparableFor<NonSeparable::kHue>(cmyk, components);
    case kBlendSaturation: return nonSeparableFor<NonSeparable::kSaturation>(cmyk, components);
    case kBlendColor: return nonSeparableFor<NonSeparable::kColor>(cmyk, components);
    case kBlendLuminosity: return nonSeparableFor<NonSeparable::kLuminosity>(cmyk, components);
    default: return nullptr;
  }
}

void setLum(float out[3], const float colour[3], float l) {
  float d = l - clamp01(lum(colour));
  float y[3] = {d + colour[0], d + colour[1], d + colour[2]};
  float lumY = clamp01(lum(y));
  float n = std::min(y[0], std::min(y[1], y[2]));
  float m = std::max(y[0], std::max(y[1], y[2]));
  if (n < 0) {
    for (float& v : y) v = lumY + (lumY * (v - lumY)) / (lumY - n);
  }
  if (m > 1) {
    for (float& v : y) v = lumY + ((v - lumY) * (1 - lumY)) / (m - lumY);
  }
  for (int k = 0; k < 3; ++k) out[k] = clamp01(y[k]);
}

}  // namespace quorrin::imaging
