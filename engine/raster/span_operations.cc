#include "raster/span_operations.h"

#include <cstring>
#include <type_traits>

namespace quorrin::imaging {

namespace {

using bytemath::mapped;

// A packed plane's bytes from x, or a constant byte repeated (step 0).
struct ByteRun {
  const uint8_t* p;
  int32_t step;
};

ByteRun bytesOf(const RowCursor* c, int32_t x) {
  if (c == nullptr) return ByteRun{fullSample(), 0};
  return ByteRun{c->pixel(x), c->view.layout.pixelStep};
}

// Two-group operations: alpha and colour of packed planes.
template <SpanKind K>
void twoGroups(const SpanWorker& w, int32_t x0, int32_t x1) {
  constexpr bool kToFull = K == SpanKind::kLerpConst || K == SpanKind::kLerpToFull ||
                           K == SpanKind::kLerpToFullTable || K == SpanKind::kLerpConstTable;
  constexpr bool kTable = K == SpanKind::kLerpMaskedTable || K == SpanKind::kLerpToFullTable ||
                          K == SpanKind::kLerpConstTable;
  constexpr bool kConstantMask = K == SpanKind::kLerpConst || K == SpanKind::kLerpConstTable;
  ByteRun aAlpha = bytesOf(w.a.alpha, x0);
  ByteRun aColour = bytesOf(w.a.colour, x0);
  ByteRun bAlpha = bytesOf(w.b.alpha, x0);
  ByteRun bColour = bytesOf(w.b.colour, x0);
  ByteRun mask = (kConstantMask || w.mask == nullptr) ? ByteRun{&w.maskByte, 0} : bytesOf(w.mask, x0);
  uint8_t* outAlpha = w.out.alpha != nullptr ? w.out.alpha->pixel(x0) : nullptr;
  uint8_t* outColour = w.out.colour != nullptr ? w.out.colour->pixel(x0) : nullptr;
  const int32_t n = x1 - x0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t m = mask.p[i * mask.step];
    uint32_t a = aAlpha.p[i * aAlpha.step];
    uint32_t ac = aColour.p[i * aColour.step];
    uint32_t targetAlpha = kToFull ? 255u : bAlpha.p[i * bAlpha.step];
    uint32_t targetColour = kToFull ? w.constant : bColour.p[i * bColour.step];
    if (outAlpha != nullptr) outAlpha[i] = towards<ByteWeights>(a, targetAlpha, m);
    if (outColour != nullptr) {
      outColour[i] = kTable ? mapped(ac, targetColour, m, w.table) : towards<ByteWeights>(ac, targetColour, m);
    }
  }
}

// Sample k of group g of a triple at pixel offset i (absent groups read 255).
struct GroupRun {
  const uint8_t* p;
  int32_t pixelStep;
  int32_t sampleStep;
  int32_t samples;
};

GroupRun groupOf(const RowCursor* c, int32_t x) {
  if (c == nullptr) return GroupRun{fullSample(), 0, 0, 1};
  const PixelLayout& l = c->view.layout;
  return GroupRun{c->pixel(x), l.pixelStep, l.sampleStep, l.samples()};
}

// `samples` samples per pixel, contiguous, pixels side by side.
bool isPacked(int32_t pixelStep, int32_t sampleStep, int32_t groupSamples, int32_t samples) {
  return groupSamples == samples && pixelStep == samples && (samples == 1 || sampleStep == 1);
}

uint8_t sampleAt(const GroupRun& g, int32_t i, int32_t k) {
  int32_t s = k < g.samples ? k : g.samples - 1;
  return g.p[i * g.pixelStep + s * g.sampleStep];
}

// 255 a + (b - c)(255 - m) divided by 255 exactly rounded, limited to
// 0..255: the knockout rule with no shape, b over the backdrop c by 255 - m.
uint8_t offsetTowards(uint32_t a, uint32_t b, uint32_t c, uint32_t m) {
  return knockOut<ByteWeights>(int32_t(a), int32_t(c), int32_t(b), 0, 255 - int32_t(m));
}

// out := b over a by b's alpha (premultiplied), for groups of `Samples`
// samples a pixel at any pixel and sample steps (the page's interleaved
// pixels under a layer's packed planes): the steps held in registers, which
// the general loop reads back from the layouts at every sample.
template <int Samples>
void overAtSteps(uint8_t* out, int32_t outPixelStep, int32_t outSampleStep, const GroupRun& a, const GroupRun& b,
                 const GroupRun& bAlpha, int32_t n) {
  const uint8_t* ap = a.p;
  const uint8_t* bp = b.p;
  const uint8_t* alpha = bAlpha.p;
  const int32_t aPixelStep = a.pixelStep, aSampleStep = a.sampleStep;
  const int32_t bPixelStep = b.pixelStep, bSampleStep = b.sampleStep;
  const int32_t alphaStep = bAlpha.pixelStep;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t f = *alpha;
    for (int32_t k = 0; k < Samples; ++k) {
      out[k * outSampleStep] = overPremultiplied<ByteWeights>(bp[k * bSampleStep], ap[k * aSampleStep], f);
    }
    out += outPixelStep, ap += aPixelStep, bp += bPixelStep, alpha += alphaStep;
  }
}

// out := unite(a, b) for groups of one sample at any pixel steps (shape or
// alpha planes, an absent one the FULL constant), the steps in registers.
void uniteAtSteps(uint8_t* out, int32_t outPixelStep, const GroupRun& a, const GroupRun& b, int32_t n) {
  const uint8_t* ap = a.p;
  const uint8_t* bp = b.p;
  const int32_t aPixelStep = a.pixelStep, bPixelStep = b.pixelStep;
  for (int32_t i = 0; i < n; ++i) {
    *out = unite<ByteWeights>(*ap, *bp);
    out += outPixelStep, ap += aPixelStep, bp += bPixelStep;
  }
}

// Three-group operations, every sample of every group.
template <SpanKind K>
void threeGroups(const SpanWorker& w, int32_t x0, int32_t x1) {
  ByteRun mask = w.mask == nullptr ? ByteRun{&w.maskByte, 0} : bytesOf(w.mask, x0);
  // The united alpha of kCopyUnionClip: read back from the output once it is
  // written there (the output may be one of the inputs), else computed.
  const GroupRun aAlpha = groupOf(w.a.alpha, x0);
  const GroupRun outAlpha = groupOf(w.out.alpha, x0);
  const GroupRun bShape = groupOf(w.b.shape, x0);
  const GroupRun bAlpha = groupOf(w.b.alpha, x0);
  const int32_t n = x1 - x0;
  // One instance per group, so that the group's rule is fixed at compile time.
  auto group = [&](auto groupIndex) {
    constexpr int g = decltype(groupIndex)::value;
    RowCursor* outCursor = w.out.group(g);
    if (outCursor == nullptr) return;
    const PixelLayout& ol = outCursor->view.layout;
    uint8_t* out = outCursor->pixel(x0);
    const GroupRun a = groupOf(w.a.group(g), x0);
    const GroupRun b = groupOf(w.b.group(g), x0);
    const int32_t samples = ol.samples();
    if constexpr (K == SpanKind::kUnionOver) {
      // Packed groups (the usual layer planes): straight loops.
      if (isPacked(ol.pixelStep, ol.sampleStep, samples, samples) &&
          isPacked(a.pixelStep, a.sampleStep, a.samples, samples) &&
          isPacked(b.pixelStep, b.sampleStep, b.samples, samples)) {
        if constexpr (g == 2) {
          for (int32_t i = 0; i < n; ++i) {
            const uint32_t alpha = bAlpha.p[i * bAlpha.pixelStep];
            for (int32_t k = i * samples; k < (i + 1) * samples; ++k)
              out[k] = overPremultiplied<ByteWeights>(b.p[k], a.p[k], alpha);
          }
        } else {
          for (int32_t t = 0; t < n * samples; ++t) out[t] = unite<ByteWeights>(a.p[t], b.p[t]);
        }
        return;
      }
      if constexpr (g == 2) {
        if (a.samples == samples && b.samples == samples && (samples == 1 || samples == 3)) {
          (samples == 3 ? overAtSteps<3> : overAtSteps<1>)(out, ol.pixelStep, ol.sampleStep, a, b, bAlpha, n);
          return;
        }
      }
      // Shape and alpha of one sample each, an absent one the FULL constant.
      if (g != 2 && samples == 1 && a.samples == 1 && b.samples == 1) {
        uniteAtSteps(out, ol.pixelStep, a, b, n);
        return;
      }
    }
    if constexpr (K == SpanKind::kMultiplyByMask) {
      if (samples == 1 && a.samples == 1) {
        for (int32_t i = 0; i < n; ++i) {
          out[i * ol.pixelStep] =
              static_cast<uint8_t>(bytemath::div255(mask.p[i * mask.step] * uint32_t{a.p[i * a.pixelStep]}));
        }
        return;
      }
      if (isPacked(ol.pixelStep, ol.sampleStep, samples, samples) &&
          isPacked(a.pixelStep, a.sampleStep, a.samples, samples)) {
        for (int32_t i = 0; i < n; ++i) {
          const uint32_t m = mask.p[i * mask.step];
          for (int32_t k = i * samples; k < (i + 1) * samples; ++k)
            out[k] = static_cast<uint8_t>(bytemath::div255(m * a.p[k]));
        }
        return;
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      uint32_t m = mask.p[i * mask.step];
      for (int32_t k = 0; k < samples; ++k) {
        uint32_t va = sampleAt(a, i, k);
        uint32_t vb = sampleAt(b, i, k);
        uint8_t v;
        if constexpr (K == SpanKind::kLerpAllTable) {
          v = g == 2 ? mapped(va, vb, m, w.table) : towards<ByteWeights>(va, vb, m);
        } else if constexpr (K == SpanKind::kUnionOver) {
          v = g == 2 ? overPremultiplied<ByteWeights>(vb, va, sampleAt(bAlpha, i, 0)) : unite<ByteWeights>(va, vb);
        } else if constexpr (K == SpanKind::kUnionOverB) {
          v = g == 0   ? unite<ByteWeights>(va, vb)
              : g == 1 ? overPremultiplied<ByteWeights>(vb, va, sampleAt(bShape, i, 0))
                       : offsetTowards(va, vb, w.constant, m);
        } else if constexpr (K == SpanKind::kCopyUnionCopy) {
          v = g == 1 ? unite<ByteWeights>(va, vb) : static_cast<uint8_t>(va);
        } else if constexpr (K == SpanKind::kCopyUnionClip) {
          if (g == 0) {
            v = static_cast<uint8_t>(va);
          } else {
            uint8_t u = (g == 2 && w.out.alpha != nullptr)
                            ? sampleAt(outAlpha, i, 0)
                            : unite<ByteWeights>(sampleAt(aAlpha, i, 0), sampleAt(bAlpha, i, 0));
            v = g == 1 ? u : removeBackdrop(va, vb, u);  // A freed of B by the united alpha
          }
        } else if constexpr (K == SpanKind::kMultiplyByMask) {
          v = static_cast<uint8_t>(bytemath::div255(m * va));
        } else {
          v = towards<ByteWeights>(va, vb, m);
        }
        out[i * ol.pixelStep + k * ol.sampleStep] = v;
      }
    }
  };
  group(std::integral_constant<int, 0>{});
  group(std::integral_constant<int, 1>{});
  group(std::integral_constant<int, 2>{});
}

void pass(const SpanWorker&, int32_t, int32_t) {}

// The output's first group, one sample: the mask scaled by the constant.
void scaleByConstant(const SpanWorker& w, int32_t x0, int32_t x1) {
  RowCursor* outCursor = w.out.shape != nullptr ? w.out.shape : w.out.alpha != nullptr ? w.out.alpha : w.out.colour;
  if (outCursor == nullptr) return;
  const ByteRun mask = w.mask == nullptr ? ByteRun{&w.maskByte, 0} : bytesOf(w.mask, x0);
  uint8_t* out = outCursor->pixel(x0);
  const int32_t step = outCursor->view.layout.pixelStep;
  for (int32_t i = 0; i < x1 - x0; ++i) {
    out[i * step] = static_cast<uint8_t>(bytemath::div255(uint32_t{w.constant} * mask.p[i * mask.step]));
  }
}

}  // namespace

SpanOperation::SpanOperation(SpanKind kind, const SpanWorker& worker, int32_t outputKind)
    : m_kind(kind), m_worker(worker), m_outputKind(outputKind) {
  switch (kind) {
    case SpanKind::kPass:
      m_body = &pass;
      break;
    case SpanKind::kLerpMasked:
      m_body = &twoGroups<SpanKind::kLerpMasked>;
      break;
    case SpanKind::kLerpConst:
      m_body = &twoGroups<SpanKind::kLerpConst>;
      break;
    case SpanKind::kLerpMaskedTable:
      m_body = &twoGroups<SpanKind::kLerpMaskedTable>;
      break;
    case SpanKind::kLerpToFull:
      m_body = &twoGroups<SpanKind::kLerpToFull>;
      break;
    case SpanKind::kLerpToFullTable:
      m_body = &twoGroups<SpanKind::kLerpToFullTable>;
      break;
    case SpanKind::kLerpConstTable:
      m_body = &twoGroups<SpanKind::kLerpConstTable>;
      break;
    case SpanKind::kLerpAll:
    case SpanKind::kLerpAllB:
      m_body = &threeGroups<SpanKind::kLerpAll>;
      break;
    case SpanKind::kLerpAllTable:
      m_body = &threeGroups<SpanKind::kLerpAllTable>;
      break;
    case SpanKind::kUnionOver:
      m_body = &threeGroups<SpanKind::kUnionOver>;
      break;
    case SpanKind::kUnionOverB:
      m_body = &threeGroups<SpanKind::kUnionOverB>;
      break;
    case SpanKind::kCopyUnionCopy:
      m_body = &threeGroups<SpanKind::kCopyUnionCopy>;
      break;
    case SpanKind::kCopyUnionClip:
      m_body = &threeGroups<SpanKind::kCopyUnionClip>;
      break;
    case SpanKind::kMultiplyByMask:
      m_body = &threeGroups<SpanKind::kMultiplyByMask>;
      break;
    case SpanKind::kScaleByConstant:
      m_body = &scaleByConstant;
      break;
  }
}

}  // namespace quorrin::imaging
