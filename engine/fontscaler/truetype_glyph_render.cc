// The TrueType kind of glyph renderer: configures the TrueType scaler for
// the renderer's device transform, requests glyphs with a bounded retry
// protocol and finishes them in the rasteriser or the outline recorder.
#include "fontscaler/font.h"
#include "fontscaler/font_instance.h"

namespace mtext::cts {

namespace {

// Soft results that ask for another attempt: at most this many per glyph.
constexpr int32_t kMaxRetries = 2;

void forward(void* user, const OutlineSegment* s) {
  auto* sink = static_cast<PathSink*>(user);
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

int32_t FontInstance::setUpTrueTypeScaler() {
  if (m_ttState != nullptr) return 0;
  m_ttState = static_cast<TrueTypeScaler*>(allocZeroed(m_memory, sizeof(TrueTypeScaler)));
  if (m_ttState == nullptr) return -4;
  m_ttInput.memory[0] = m_ttState;
  m_ttInput.getFragment = getTableFragment;
  m_ttInput.releaseFragment = releaseTableFragment;
  m_ttInput.client = this;
  m_ttInput.font = m_font;
  m_ttInput.pixelDiameter = 92682;  // the square root of two
  if (TrueTypeScaler::openFont(&m_ttInput, &m_ttOutput) != 0) return -1;
  m_ttFontBlock = allocZeroed(m_memory, m_ttOutput.fontSize);
  m_ttWork = allocZeroed(m_memory, m_ttOutput.workSize);
  if (m_ttFontBlock == nullptr || m_ttWork == nullptr) return -4;
  m_ttInput.memory[3] = m_ttWork;
  m_ttInput.memory[4] = m_ttFontBlock;
  m_ttConfig.moveTo = m_ttConfig.lineTo = m_ttConfig.quadTo = forward;
  m_ttRequest.config = &m_ttConfig;
  m_ttStale = true;
  return 0;
}

void FontInstance::tearDownTrueTypeScaler() {
  if (m_ttFontBlock != nullptr) m_memory->free(m_memory, m_ttFontBlock);
  if (m_ttWork != nullptr) m_memory->free(m_memory, m_ttWork);
  if (m_ttState != nullptr) m_memory->free(m_memory, m_ttState);
  m_ttFontBlock = m_ttWork = nullptr;
  m_ttState = nullptr;
}

// The scaler's transform follows the device transform's linear part (x
// oversampled), set again only when it changes; (u, v) is the pen position
// of the glyph origin, 16.16.
void FontInstance::analyseTrueTypeTransform(const DeviceTransform& t, int32_t oversampling, int32_t u, int32_t v) {
  const int32_t linear[4] = {t.a, t.b, t.c, t.d};
  bool same = !m_ttStale && oversampling == m_ttOversampling;
  for (int32_t i = 0; same && i < 4; ++i) same = linear[i] == m_ttLinear[i];
  if (!same) {
    for (int32_t i = 0; i < 4; ++i) m_ttLinear[i] = linear[i];
    m_ttOversampling = oversampling;
    int32_t* m = m_ttRequest.transform;
    m[0] = t.a * oversampling;
    m[1] = t.b;
    m[3] = t.c * oversampling;
    m[4] = t.d;
    m[2] = m[5] = m[6] = m[7] = 0;
    m[8] = 0x40000000;
    m_ttInput.transform = m;
    m_ttInput.pointSize = 0x10000;  // one pixel per unit of the matrix at 72 dpi
    m_ttInput.xResolution = m_ttInput.yResolution = 72;
    m_ttRequest.resultFlags = 0;
    if (TrueTypeScaler::setTransform(&m_ttInput, &m_ttOutput, &m_ttRequest) != 0) {
      setError(&m_status, 0x00BE3407);
      return;
    }
    m_ttStale = false;
  }
  m_ttState->setPenPosition(u * oversampling, v);
}

// 0, or -4 (the scaler could not fetch table bytes), -8 (any other failure),
// -19 / -20 (soft results of the sub-pixel rules).
int32_t FontInstance::requestTrueTypeGlyph(uint32_t glyph, PathSink* sink, void (*restart)(FontInstance*)) {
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
  if (error == 0 || error == kTtTooComplex || error == kTtNotAligned) return error;
  return error == kTtFetchFailed ? -4 : -8;
}

// Requests the glyph into `sink` under the retry protocol; the advance comes
// back in 16.16 device pixels.
int32_t FontInstance::runTrueTypeGlyph(uint32_t glyph, PathSink* sink, void (*restart)(FontInstance*),
                                       int32_t* advanceX, int32_t* advanceY) {
  m_ttRequest.options = uint32_t(m_trueTypeControl);
  bool scaled = false;
  int32_t result = 0;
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
      result = -1;
      break;
    }
    m_ttState->setPenPosition(u, v);
    scaled = true;
  }
  if (scaled) m_ttStale = true;
  if (result == 0) {
    *advanceX = m_ttOutput.advanceX;
    *advanceY = -m_ttOutput.advanceY;
    return 0;
  }
  int32_t code = result == -8 ? 0x01E4340F : result == -4 ? 0x01EA3401 : result == -1 ? 0x01E73407 : 0x02043403;
  setError(&m_status, code);
  return m_status;
}

// Clears the status, checks the glyph index and sets the scaler up once.
int32_t FontInstance::beginTrueTypeRequest(uint32_t glyph) {
  m_status = 0;
  if (glyph >= m_maxp[0]) {
    setError(&m_status, 0x008A3403);
    return m_status;
  }
  int32_t error = setUpTrueTypeScaler();
  if (error != 0) setError(&m_status, error == -4 ? 0x01EA3401 : 0x01E73407);
  return m_status;
}

int32_t FontInstance::renderTrueTypeGlyphBitmap(uint32_t glyph, const DeviceTransform& t, GlyphBitmap* bitmap) {
  if (beginTrueTypeRequest(glyph) != 0) return m_status;
  const int32_t oversampling = m_mode == kLcd ? 3 : 1;
  analyseTrueTypeTransform(t, oversampling, t.tx & 0xFFFF, t.ty & 0xFFFF);
  if (m_status != 0) return m_status;
  int32_t advanceX = 0, advanceY = 0;
  auto restart = [](FontInstance* r) { r->m_rasterizer.reset(false); };
  if (runTrueTypeGlyph(glyph, &m_rasterizer, restart, &advanceX, &advanceY) != 0) return m_status;
  return finishBitmap(t, advanceX, advanceY, bitmap, 0x026E340E);
}

int32_t FontInstance::renderTrueTypeGlyphOutline(uint32_t glyph, const DeviceTransform& t, GlyphOutline* outline) {
  if (beginTrueTypeRequest(glyph) != 0) return m_status;
  analyseTrueTypeTransform(t, 1, t.tx, t.ty);
  if (m_status != 0) return m_status;
  m_ttOutline = outline;
  auto restart = [](FontInstance* r) {
    r->m_recorder.begin(r->m_ttOutline, r->m_curveForm == 0 ? OutlineRecorder::kQuadratic : r->m_curveForm, false);
  };
  int32_t advanceX = 0, advanceY = 0;
  int32_t result = runTrueTypeGlyph(glyph, &m_recorder, restart, &advanceX, &advanceY);
  m_ttOutline = nullptr;
  if (result != 0) return m_status;
  m_recorder.end(m_resultAllocator, outline);
  outline->penX = saturatingAdd(t.tx, advanceX);
  outline->penY = saturatingAdd(t.ty, advanceY);
  return m_status;
}

}  // namespace mtext::cts
