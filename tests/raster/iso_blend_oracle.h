/*
 * Computes reference blend results on doubles, free of byte rounding. isoBlend is the entry point:
 * it sends each component through isoSeparable, or the whole colour through isoNonSeparable, which
 * builds its result from the saturation and luminosity setters. Inputs are taken to lie in 0..1
 * and are not clamped.
 */
#pragma once

#include <algorithm>
#include <cmath>

#include "raster/blend_mode.h"

namespace quorrin::imaging {

// The blend functions of ISO 32000-1 section 11.3.5 in double precision,
// written from the standard's formulas.
inline double isoSeparable(int mode, double cb, double cs) {
  auto multiply = [](double b, double s) { return b * s; };
  auto screen = [](double b, double s) { return b + s - b * s; };
  // Both branches give b at s = 0.5. Overlay swaps the arguments, so there the backdrop picks the
  // branch.
  auto hardLight = [&](double b, double s) { return s <= 0.5 ? multiply(b, 2 * s) : screen(b, 2 * s - 1); };
  switch (mode) {
    case kBlendMultiply: return multiply(cb, cs);
    case kBlendScreen: return screen(cb, cs);
    case kBlendOverlay: return hardLight(cs, cb);
    case kBlendDarken: return std::min(cb, cs);
    case kBlendLighten: return std::max(cb, cs);
    // The tests on cs here and in ColorBurn keep the divisor above zero; a full source dodges even
    // a black backdrop to 1.
    case kBlendColorDodge: return cs < 1 ? std::min(1.0, cb / (1 - cs)) : 1;
    case kBlendColorBurn: return cs > 0 ? 1 - std::min(1.0, (1 - cb) / cs) : 0;
    case kBlendHardLight: return hardLight(cb, cs);
    case kBlendSoftLight: {
      if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
      // The two curves meet at cb = 0.25, where both give 0.5.
      double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
      return cb + (2 * cs - 1) * (d - cb);
    }
    case kBlendDifference: return std::abs(cb - cs);
    case kBlendExclusion: return cb + cs - 2 * cb * cs;
  }
  return 0;
}

inline double isoLum(const double* c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

// The weights sum to 1, so adding d to every component moves the luminosity to exactly l.
// Components pushed out of 0..1 are then pulled towards that gray, which keeps it: (1, 0, 0) at l
// = 0.8 shifts to (1.5, 0.5, 0.5) and ends near (1, 0.714, 0.714).
inline void isoSetLum(double* c, double l) {
  double d = l - isoLum(c);
  for (int k = 0; k < 3; ++k) c[k] += d;
  double lum = isoLum(c);
  double n = std::min({c[0], c[1], c[2]});
  double x = std::max({c[0], c[1], c[2]});
  for (int k = 0; k < 3; ++k) {
    if (n < 0) c[k] = lum + (c[k] - lum) * lum / (lum - n);
  }
  for (int k = 0; k < 3; ++k) {
    if (x > 1) c[k] = lum + (c[k] - lum) * (1 - lum) / (x - lum);
  }
}

// Sorts indices, not values, so each component keeps its place: (0.2, 0.6, 1) at s = 0.4 becomes
// (0, 0.2, 0.4). A gray input has no spread to divide by and becomes black.
inline void isoSetSat(double* c, double s) {
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int i, int j) { return c[i] < c[j]; });
  double mn = c[order[0]], mid = c[order[1]], mx = c[order[2]];
  if (mx > mn) {
    c[order[1]] = (mid - mn) * s / (mx - mn);
    c[order[2]] = s;
  } else {
    c[order[1]] = c[order[2]] = 0;
  }
  c[order[0]] = 0;
}

inline void isoNonSeparable(int mode, const double* cb, const double* cs, double* out) {
  auto sat = [](const double* c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); };
  double t[3];
  switch (mode) {
    case kBlendHue:
      std::copy(cs, cs + 3, t);
      // Saturation goes first because setting it changes the luminosity, which the last step must
      // fix.
      isoSetSat(t, sat(cb));
      isoSetLum(t, isoLum(cb));
      break;
    case kBlendSaturation:
      std::copy(cb, cb + 3, t);
      isoSetSat(t, sat(cs));
      isoSetLum(t, isoLum(cb));
      break;
    case kBlendColor:
      std::copy(cs, cs + 3, t);
      isoSetLum(t, isoLum(cb));
      break;
    default:
      std::copy(cb, cb + 3, t);
      isoSetLum(t, isoLum(cs));
      break;
  }
  std::copy(t, t + 3, out);
}

// Either kind of blend in double precision, colours of three components in
// 0..1 (Normal: the source).
inline void isoBlend(int mode, const double* cb, const double* cs, double* out) {
  // Relies on the non-separable modes being numbered from kBlendHue upwards.
  if (mode >= kBlendHue) {
    isoNonSeparable(mode, cb, cs, out);
    return;
  }
  for (int k = 0; k < 3; ++k) out[k] = mode == kBlendNormal ? cs[k] : isoSeparable(mode, cb[k], cs[k]);
}

}  // namespace quorrin::imaging
