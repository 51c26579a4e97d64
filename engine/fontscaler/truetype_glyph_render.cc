// The TrueType kind of glyph renderer: configures the TrueType scaler for
// the renderer's device transform, requests glyphs with a bounded retry
// protocol and finishes them in the rasteriser or the outline recorder.
#include <cstdlib>

#include "fontscaler/font.h"
#include "fontscaler/font_instance.h"

namespace mtext::cts {

namespace {

// Soft results that ask for another attempt: at most this many per glyph.
constexpr int32_t kMaxRetries = 2;

void forward(void* user, const OutlineSegment* s) {
  auto* sink = static_cast<PathSink*>(user);
  if (sink == nullptr) return;  // a metrics request
  PathSegment p{};
  p.x0 = s->currentX;
  p.y0 = s->currentY;
  p.x1 = s->x1;
  p.y1 = s->y1;
  p.x2 = s->x2;
  p.y2 = s->y2;
  p.kind = s->kind;
  if (s->kind == 1) {
    sink->moveTo(p);
  } else if (s->kind == 2) {
    sink->lineTo(p);
  } else {
    sink->quadTo(p);
  }
}

}  // namespace

TrueTypeScanSettings trueTypeScanSettings(int32_t mode) {
  switch (mode) {
    case FontInstance::kMonochrome:
      return {1, 1, 0, 1, 1, 1, 1, 1, 1};
    case FontInstance::kLcd:
      return {6, 1, 7, 3, 6, 2, 6, 1, 6};
    default:
      return {8, 1, 7, 4, 8, 2, 8, 1, 8};
  }
}

TrueTypeRequestResult checkTrueTypeScanSettings(const TrueTypeScanSettings& s, int32_t pixelDiameter) {
  if (pixelDiameter < -0x20000 || pixelDiameter > 0x80000) return kTtSettingsRefused;
  bool factor = false;
  for (int32_t v : {1, 2, 3, 4, 6, 8, 9, 10, 16}) factor = factor || s.value1 == v;
  if (!factor || (s.value3 != 0 && s.value3 != 7)) return kTtSettingsRefused;
  if (s.value2 == 0 || s.value2 > s.value1 || s.value4 == 0 || s.value4 > s.value1) return kTtSettingsRefused;
  return kTtDone;
}

// Opens the scaler for the font once, then gives it the settings of the
// renderer's mode: kTtDone, kTtSettingsRefused, kTtNoScalerMemory or
// kTtScalerRefused (the scaler refused the font).
TrueTypeRequestResult FontInstance::setUpTrueTypeScaler() {
  const TrueTypeScanSettings settings = trueTypeScanSettings(m_mode);
  if (checkTrueTypeScanSettings(settings, 92682) != kTtDone) return kTtSettingsRefused;
  m_ttRequest.horizontalFactor = uint16_t(settings.value1);
  m_ttRequest.verticalFactor = uint16_t(settings.value2);
  m_ttRequest.renderingMode = settings.value3;
  if (m_ttState != nullptr) return kTtDone;
  m_ttState = static_cast<TrueTypeScaler*>(allocZeroed(m_memory, sizeof(TrueTypeScaler)));
  if (m_ttState == nullptr) return kTtNoScalerMemory;
  m_ttInput.memory[0] = m_ttState;
  m_ttInput.getFragment = getTableFragment;
  m_ttInput.releaseFragment = releaseTableFragment;
  m_ttInput.client = this;
  m_ttInput.font = m_font;
  m_ttInput.pixelDiameter = 92682;  // the square root of two
  if (TrueTypeScaler::openFont(&m_ttInput, &m_ttOutput) != 0) return kTtScalerRefused;
  m_ttFontBlock = allocZeroed(m_memory, m_ttOutput.fontSize);
  m_ttWork = allocZeroed(m_memory, m_ttOutput.workSize);
  if (m_ttFontBlock == nullptr || m_ttWork == nullptr) return kTtNoScalerMemory;
  m_ttInput.memory[3] = m_ttWork;
  m_ttInput.memory[4] = m_ttFontBlock;
  m_ttConfig.moveTo = m_ttConfig.lineTo = m_ttConfig.quadTo = forward;
  m_ttRequest.config = &m_ttConfig;
  return kTtDone;
}

void FontInstance::tearDownTrueTypeScaler() {
  if (m_ttFontBlock != nullptr) m_memory->free(m_memory, m_ttFontBlock);
  if (m_ttWork != nullptr) m_memory->free(m_memory, m_ttWork);
  if (m_ttState != nullptr) m_memory->free(m_memory, m_ttState);
  m_ttFontBlock = m_ttWork = nullptr;
  m_ttState = nullptr;
}

// The scaler's transform is the device transform's linear part, set again
// only when it, the oversampling or the renderer's settings change; the
// scaler multiplies x by the oversampling on output. (u, v) is the pen
// position of the glyph origin, 16.16 pixels.
void FontInstance::analyseTrueTypeTransform(const DeviceTransform& t, int32_t oversampling, int32_t u, int32_t v) {
  const int32_t linear[4] = {t.a, t.b, t.c, t.d};
  bool same = !m_ttStale && oversampling == m_ttOversampling;
  for (int32_t i = 0; same && i < 4; ++i) same = linear[i] == m_ttLinear[i];
  bool darken = false;
  if (!same) {
    m_ttSize = 0;
    for (int32_t i = 0; i < 4; ++i) {
      m_ttLinear[i] = linear[i];
      const int64_t magnitude = std::llabs(int64_t(linear[i]));
      m_ttSize = magnitude > m_ttSize ? int32_t(magnitude > 0x7FFFFFFF ? 0x7FFFFFFF : magnitude) : m_ttSize;
    }
    m_ttOversampling = oversampling;
    if (setUpTrueTypeScaler() != kTtDone) {
      m_ttStale = true;
      setError(&m_status, kStatusTrueTypeTransform);
      return;
    }
    int32_t* m = m_ttRequest.transform;
    m[0] = t.a;
    m[1] = t.b;
    m[3] = t.c;
    m[4] = t.d;
    m[2] = m[5] = m[6] = m[7] = 0;
    m[8] = 0x40000000;
    m_ttConfig.horizontalFactor = oversampling;
    m_ttConfig.outputDivisor = 1;
    m_ttConfig.size = m_ttSize;
    m_ttInput.transform = m;
    m_ttInput.pointSize = 0x10000;  // one pixel per unit of the matrix at 72 dpi
    m_ttInput.xResolution = m_ttInput.yResolution = 72;
    m_ttRequest.resultFlags = 0;
    if (TrueTypeScaler::setTransform(&m_ttInput, &m_ttOutput, &m_ttRequest) != 0) {
      m_ttStale = true;
      setError(&m_status, kStatusTrueTypeTransform);
      return;
    }
    m_ttStale = false;
    darken = true;
  }
  const int32_t setting = m_flags & kStemDarkening;
  if (setting != m_ttDarkeningSetting) {
    m_ttDarkeningSetting = setting;
    darken = true;
  }
  if (darken) computeTrueTypeDarkening(t, oversampling);
  m_ttState->setPenPosition(u * oversampling, v);
}

namespace {

// v × size ÷ 1000: an amount per 1000 em in device pixels (16.16).
int32_t toPixels(int32_t v, int32_t size) { return int32_t(int64_t(fixedMul(v, size)) / 1000); }

int32_t sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

// Stem darkening and synthetic bold in font units per 1000 em, then in
// device pixels; the monochrome threshold follows the darkened stem width.
void FontInstance::computeTrueTypeDarkening(const DeviceTransform& t, int32_t oversampling) {
  TrueTypeDarkening& d = m_ttDarkening;
  const int32_t unitsPerEm = Font::unitsPerEm(m_font) != 0 ? int32_t(Font::unitsPerEm(m_font)) : 1000;
  const int32_t ppem = m_ttSize > (4 << 16) ? m_ttSize : (4 << 16);
  const int32_t stem = m_ttStemWidth << 16;
  const int32_t perThousand = fixedDiv(1000 << 16, unitsPerEm << 16);
  const bool on = (m_flags & kStemDarkening) != 0;
  int32_t boldX = m_emboldenX, boldY = m_emboldenY;
  if (boldX > 0) {
    const int32_t pixel = fixedDiv(unitsPerEm << 16, ppem);  // one pixel in font units
    boldX = pixel > boldX ? pixel : boldX;
  }
  d.dx = on && boldX == 0 ? trueTypeDarkeningAmount(ppem, stem) : 0;
  d.dx = saturatingAdd(d.dx, fixedMul(boldX, perThousand)) / 2;
  d.hy = fixedMul(boldY, perThousand) / 2;
  d.dy = on && boldY == 0 ? trueTypeDarkeningAmount(ppem, 110 << 16) / 2 : d.hy;
  // On a quarter turn the y amounts offset device x, which is oversampled.
  const bool quarterTurn = t.a == 0 && t.b != 0 && t.c != 0;
  d.quarterTurn = 1;
  if (quarterTurn) {
    d.quarterTurn *= oversampling;
  } else {
    d.dx = saturatingAdd(0, int32_t(int64_t(d.dx) * oversampling));
  }
  d.active = d.dx != 0;
  // 255 × half the darkened stem width in pixels, rounded, at most 128.
  const int64_t width = int64_t(fixedMul(saturatingAdd(stem, d.dx), m_ttSize)) / 1000;
  const int64_t threshold = (255 * width + 0x10000) >> 17;
  d.threshold = int32_t(threshold > 127 ? 128 : threshold < 0 ? 0 : threshold);
  m_threshold = d.threshold;
  d.pixelDx = -toPixels(d.dx, m_ttSize);
  d.pixelHy = toPixels(d.hy, m_ttSize);
  d.pixelDy = toPixels(d.dy, m_ttSize);
  d.expectedOrientation = -1;
  if (isMirroring(m_ttLinear)) {
    d.pixelDx = -d.pixelDx;
    d.pixelHy = -d.pixelHy;
    d.pixelDy = -d.pixelDy;
    d.expectedOrientation = 1;
  }
  // Vertical offsets keep the side of the glyph's baseline in place: glyph
  // up is device (c, d); on a quarter turn the scaler swaps the strengths'
  // axes. Grid-fitted y offsets stay whole pixels.
  RenderConfig& c = m_ttConfig;
  c.sideSwitchA = quarterTurn ? 0 : 1;
  c.sideSwitchB = quarterTurn ? 1 : 0;
  c.sideSignA = quarterTurn ? sign(t.c) : 0;
  c.sideSignB = quarterTurn ? 0 : sign(t.d);
  c.gridFit = 1;
}

// The computed offsets into the scaler's configuration, negated for a pass
// that met an outline drawn the other way (sign -1).
void FontInstance::loadTrueTypeDarkening(int32_t sign) {
  const TrueTypeDarkening& d = m_ttDarkening;
  RenderConfig& c = m_ttConfig;
  c.embolden = d.pixelDx != 0 || d.pixelHy != 0 || d.pixelDy != 0 ? 1 : 0;
  c.xStrength = sign * d.pixelDx;
  c.yStrengthPlain = saturatingAdd(0, int32_t(int64_t(sign) * d.pixelDy * d.quarterTurn));
  c.yStrengthGridFit = saturatingAdd(0, int32_t(int64_t(sign) * d.pixelHy * d.quarterTurn));
}

// kTtDone, kTtNoScalerMemory (the scaler could not fetch table bytes),
// kTtLoadFailed (any other failure), or a soft result of the sub-pixel rules.
TrueTypeRequestResult FontInstance::requestTrueTypeGlyph(uint32_t glyph, PathSink* sink,
                                                         void (*restart)(FontInstance*)) {
  m_ttConfig.userData = sink;
  m_ttInput.glyphIndex = uint16_t(glyph);
  int32_t error = TrueTypeScaler::selectGlyph(&m_ttInput, &m_ttOutput);
  if (error == 0) {
    bool hinted = (m_flags & kHinting) != 0;
    error = hinted ? TrueTypeScaler::loadGlyphHinted(&m_ttInput, &m_ttOutput, &m_ttRequest)
                   : TrueTypeScaler::loadGlyph(&m_ttInput, &m_ttOutput, &m_ttRequest);
    // A failed hinted load is repeated once without the glyph's programs.
    if (hinted && error != 0 && error != kTtTooComplex && error != kTtNotAligned) {
      restart(this);
      error = TrueTypeScaler::loadGlyph(&m_ttInput, &m_ttOutput, &m_ttRequest);
    }
  }
  if (error == 0 || error == kTtTooComplex || error == kTtNotAligned) return TrueTypeRequestResult(error);
  return error == GlyphLoadError::kFetchFailed ? kTtNoScalerMemory : kTtLoadFailed;
}

// Requests the glyph into `sink` under the retry protocol; the advance comes
// back in 16.16 device pixels.
int32_t FontInstance::runTrueTypeGlyph(uint32_t glyph, PathSink* sink, void (*restart)(FontInstance*),
                                       int32_t* advanceX, int32_t* advanceY) {
  m_ttRequest.options = uint32_t(m_trueTypeControl);
  bool scaled = false;
  TrueTypeRequestResult result = kTtDone;
  for (int32_t attempt = 0;; ++attempt) {
    restart(this);
    result = requestTrueTypeGlyph(glyph, sink, restart);
    if ((result != kTtTooComplex && result != kTtNotAligned) || attempt == kMaxRetries) break;
    if (result == kTtNotAligned) {
      m_ttRequest.options &= ~0x200u;
      continue;
    }
    // Too complex: the glyph is drawn at a larger scale, without the test.
    int32_t* m = m_ttRequest.transform;
    for (int32_t i : {0, 1, 3, 4}) m[i] = saturatingAdd(0, int32_t(int64_t(m[i]) * m_retryScale));
    ++m_retryCount;
    m_ttRequest.options = 0;
    int32_t u = m_ttState->transform.matrix[2], v = m_ttState->transform.matrix[5];
    if (TrueTypeScaler::setTransform(&m_ttInput, &m_ttOutput, &m_ttRequest) != 0) {
      result = kTtScalerRefused;
      break;
    }
    m_ttState->setPenPosition(u, v);
    scaled = true;
  }
  if (scaled) m_ttStale = true;
  if (result == kTtDone) {
    *advanceX = m_ttOutput.advanceX;
    *advanceY = -m_ttOutput.advanceY;
    return 0;
  }
  setError(&m_status, result == kTtLoadFailed       ? kStatusTrueTypeLoaderFailed
                      : result == kTtNoScalerMemory ? kStatusTrueTypeLoaderNoMemory
                      : result == kTtScalerRefused  ? kStatusTrueTypeLoaderSetUp
                                                    : kStatusTrueTypeLoaderOther);
  return m_status;
}

int32_t FontInstance::runTrueTypePasses(uint32_t glyph, PathSink* sink, void (*restart)(FontInstance*),
                                        const BoundsTracker& tracker, int32_t* advanceX, int32_t* advanceY) {
  loadTrueTypeDarkening(1);
  if (runTrueTypeGlyph(glyph, sink, restart, advanceX, advanceY) != 0) return m_status;
  if (m_ttDarkening.active) {
    const int32_t orientation = tracker.orientation();
    if (orientation != 0 && orientation != m_ttDarkening.expectedOrientation) {
      loadTrueTypeDarkening(-1);
      runTrueTypeGlyph(glyph, sink, restart, advanceX, advanceY);
    }
  }
  return m_status;
}

// Clears the status and checks the glyph index.
int32_t FontInstance::beginTrueTypeRequest(uint32_t glyph) {
  m_status = 0;
  if (glyph >= m_maxp[0]) setError(&m_status, kStatusTrueTypeGlyphIndex);
  return m_status;
}

int32_t FontInstance::setTrueTypeTransform(const DeviceTransform& t, int32_t oversampling, uint32_t glyph) {
  if (beginTrueTypeRequest(glyph) != 0) return m_status;
  analyseTrueTypeTransform(t, oversampling, t.tx & 0xFFFF, t.ty & 0xFFFF);
  return m_status;
}

int32_t FontInstance::trueTypeGlyphMetrics(uint32_t glyph, const DeviceTransform& t, int32_t advance[2]) {
  if (setTrueTypeTransform(t, 1, glyph) != 0) return m_status;
  loadTrueTypeDarkening(1);
  int32_t advanceX = 0, advanceY = 0;
  if (runTrueTypeGlyph(glyph, nullptr, [](FontInstance*) {}, &advanceX, &advanceY) == 0) {
    advance[0] = advanceX;
    advance[1] = advanceY;
  }
  return m_status;
}

int32_t FontInstance::renderTrueTypeGlyphBitmap(uint32_t glyph, const DeviceTransform& t, GlyphBitmap* bitmap) {
  if (setTrueTypeTransform(t, m_mode == kLcd ? 3 : 1, glyph) != 0) return m_status;
  int32_t advanceX = 0, advanceY = 0;
  auto restart = [](FontInstance* r) { r->m_rasterizer.reset(r->m_ttDarkening.active); };
  if (runTrueTypePasses(glyph, &m_rasterizer, restart, m_rasterizer.tracker(), &advanceX, &advanceY) != 0) {
    return m_status;
  }
  return finishBitmap(t, advanceX, advanceY, bitmap, kStatusTrueTypeBitmapGrow);
}

int32_t FontInstance::renderTrueTypeGlyphOutline(uint32_t glyph, const DeviceTransform& t, GlyphOutline* outline) {
  if (beginTrueTypeRequest(glyph) != 0) return m_status;
  analyseTrueTypeTransform(t, 1, t.tx, t.ty);
  if (m_status != 0) return m_status;
  m_ttOutline = outline;
  auto restart = [](FontInstance* r) {
    r->m_recorder.begin(r->m_ttOutline, r->m_curveForm == 0 ? OutlineRecorder::kQuadratic : r->m_curveForm,
                        r->m_ttDarkening.active);
  };
  int32_t advanceX = 0, advanceY = 0;
  int32_t result = runTrueTypePasses(glyph, &m_recorder, restart, m_recorder.tracker(), &advanceX, &advanceY);
  m_ttOutline = nullptr;
  if (result != 0) return m_status;
  m_recorder.end(m_resultAllocator, outline);
  outline->penX = saturatingAdd(t.tx, advanceX);
  outline->penY = saturatingAdd(t.ty, advanceY);
  return m_status;
}

}  // namespace mtext::cts
