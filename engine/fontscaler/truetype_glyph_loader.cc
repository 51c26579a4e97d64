// The TrueType glyph walk: reads the selected glyph and its components depth
// first, scales and hints each, places components by offset or anchor
// points, keeps eight phantom points for the metrics, applies the font
// transform and hands the outline to the rendering configuration's path
// callbacks.
#include <cstring>

#include "fontscaler/fixed_point.h"
#include "fontscaler/status.h"
#include "fontscaler/truetype_scaler_internal.h"

namespace mtext::cts {

namespace {

constexpr int32_t kPhantoms = 8;
constexpr int32_t kOne = 0x10000;

int32_t roundPixel(int32_t v) { return int32_t(uint32_t(v + 32) & ~63u); }

int32_t pointCount(const GlyphElement* e) { return e->contourCount > 0 ? e->endPoints[e->contourCount - 1] + 1 : 0; }

void attachTo(GlyphElement* child, const GlyphElement* parent) {
  int32_t n = pointCount(parent), nc = parent->contourCount;
  child->x = parent->x + n;
  child->y = parent->y + n;
  child->ox = parent->ox + n;
  child->oy = parent->oy + n;
  child->oox = parent->oox + n;
  child->ooy = parent->ooy + n;
  child->onCurve = parent->onCurve + n;
  child->touch = parent->touch + n;
  child->startPoints = parent->startPoints + nc;
  child->endPoints = parent->endPoints + nc;
  child->contourFlags = parent->contourFlags + nc;
  child->pointCapacity = parent->pointCapacity > n ? uint16_t(parent->pointCapacity - n) : 0;
  child->contourCount = 0;
}

void placePhantomPoints(GlyphElement* e, int32_t n, const ComponentFrame& f) {
  int32_t x0 = f.box[0] - f.leftBearing;
  int32_t y2 = f.box[3] + f.topBearing;
  const int32_t xs[kPhantoms] = {x0, x0 + f.advanceWidth, 0, 0, x0, f.box[0], 0, 0};
  const int32_t ys[kPhantoms] = {0, 0, y2, y2 - f.advanceHeight, 0, 0, y2, f.box[3]};
  for (int32_t i = 0; i < kPhantoms; ++i) {
    e->oox[n + i] = xs[i];
    e->ooy[n + i] = ys[i];
  }
}

bool isIdentity(const int32_t m[9]) {
  return m[0] == kOne && m[1] == 0 && m[3] == 0 && m[4] == kOne;
}

bool isPlusMinusOne(const int32_t m[9]) {
  return m[1] == 0 && m[3] == 0 && (m[0] == kOne || m[0] == -kOne) && (m[4] == kOne || m[4] == -kOne);
}

int32_t flipDeterminantSign(const int32_t m[9]) {
  int64_t det = int64_t(fixedMul(m[0], m[4])) - int64_t(fixedMul(m[1], m[3]));
  return det < 0;
}

}  // namespace

// The walk's working set: the scaler, its globals and the request.
class GlyphWalk {
 public:
  GlyphWalk(TrueTypeScaler* s, bool hinting, GlyphRequest* request)
      : m_s(s), m_hinting(hinting), m_request(request), m_globals(s->globals()) {
    const WorkPlan& plan = s->workPlan;
    m_elements = reinterpret_cast<GlyphElement*>(s->work + plan.elements);
    m_slots = reinterpret_cast<int32_t*>(s->work + plan.slots);
    m_frames = reinterpret_cast<ComponentFrame*>(s->work + plan.frames);
    m_frameCount = int32_t(plan.frameCount);
    m_levels = int32_t(plan.levels);
  }

  int32_t run();

 private:
  int32_t take();
  int32_t fetch(int32_t index);
  int32_t readComponents(int32_t index);
  int32_t simple(int32_t index);
  int32_t assemble(int32_t index);
  void attach(int32_t index);
  // Scaled (plus-or-minus-one scale) or font-unit current points without
  // hinting.
  void placeUnhinted(const ComponentFrame& f, GlyphElement* e, int32_t from, int32_t count);
  // Attaches the frame to its parent and gives its glyph data back.
  void finish(int32_t index);
  void componentOffset(const ComponentFrame& child, int32_t* dx, int32_t* dy);
  void scaleOriginals(GlyphElement* e, int32_t from, int32_t count);
  void copyCurrent(GlyphElement* e, int32_t from, int32_t count);
  void fontUnitsToCurrent(GlyphElement* e, int32_t from, int32_t count);
  void rescaleCurrent(GlyphElement* e, int32_t from, int32_t count, bool component);
  void unscaleCurrent(GlyphElement* e, int32_t from, int32_t count);
  void roundAdvances(GlyphElement* e, int32_t n);
  void useScaling(const ComponentFrame& f);
  int32_t runInstructions(ComponentFrame& f, GlyphElement* e, int32_t n);
  void releaseAll();
  bool hinting() const;

  TrueTypeScaler* m_s;
  bool m_hinting;
  GlyphRequest* m_request;
  HintingGlobals* m_globals;
  GlyphElement* m_elements;
  int32_t* m_slots;
  ComponentFrame* m_frames;
  int32_t m_frameCount;
  int32_t m_levels;
  uint32_t m_pointTotal = 0;
  uint32_t m_contourTotal = 0;
};

bool GlyphWalk::hinting() const { return m_hinting && (m_globals->currentState.instructionControl & 1) == 0; }

int32_t GlyphWalk::take() {
  for (int32_t i = 0; i < m_frameCount; ++i) {
    if (m_slots[i] == 1) {
      m_slots[i] = 0;
      return i;
    }
  }
  return -1;
}

void GlyphWalk::releaseAll() {
  for (int32_t i = 0; i < m_frameCount; ++i) {
    if (m_slots[i] == 0) m_s->releaseGlyphData(&m_frames[i].data);
    m_slots[i] = 1;
  }
}

void GlyphWalk::useScaling(const ComponentFrame& f) {
  if (f.plusMinusOne) {
    m_globals->mainScaling = 1;
  } else {
    setupComponentScaling(m_globals, f.accumulated, m_s->transform.unitsPerEm);
    m_globals->mainScaling = 0;
  }
  m_globals->useScaledOriginals = m_globals->composite ? 1 : !m_globals->mainScaling;
}

void GlyphWalk::scaleOriginals(GlyphElement* e, int32_t from, int32_t count) {
  bool main = m_globals->mainScaling != 0;
  ScaleRoutine rx = main ? m_globals->fontXRoutine : m_globals->componentXRoutine;
  ScaleRoutine ry = main ? m_globals->fontYRoutine : m_globals->componentYRoutine;
  const ScaleParameters* px = main ? &m_globals->fontX : &m_globals->componentX;
  const ScaleParameters* py = main ? &m_globals->fontY : &m_globals->componentY;
  for (int32_t i = from; i < from + count; ++i) {
    e->ox[i] = rx(px, e->oox[i]);
    e->oy[i] = ry(py, e->ooy[i]);
  }
}

void GlyphWalk::copyCurrent(GlyphElement* e, int32_t from, int32_t count) {
  std::memcpy(e->x + from, e->ox + from, sizeof(int32_t) * size_t(count));
  std::memcpy(e->y + from, e->oy + from, sizeof(int32_t) * size_t(count));
}

void GlyphWalk::fontUnitsToCurrent(GlyphElement* e, int32_t from, int32_t count) {
  for (int32_t i = from; i < from + count; ++i) {
    e->x[i] = int32_t(uint32_t(e->oox[i]) << 6);
    e->y[i] = int32_t(uint32_t(e->ooy[i]) << 6);
  }
}

void GlyphWalk::rescaleCurrent(GlyphElement* e, int32_t from, int32_t count, bool component) {
  ScaleRoutine rx = component ? m_globals->componentXRoutine : m_globals->fontXRoutine;
  ScaleRoutine ry = component ? m_globals->componentYRoutine : m_globals->fontYRoutine;
  const ScaleParameters* px = component ? &m_globals->componentX : &m_globals->fontX;
  const ScaleParameters* py = component ? &m_globals->componentY : &m_globals->fontY;
  for (int32_t i = from; i < from + count; ++i) {
    e->x[i] = scaleFrom26Dot6(rx, px, e->x[i]);
    e->y[i] = scaleFrom26Dot6(ry, py, e->y[i]);
  }
}

void GlyphWalk::unscaleCurrent(GlyphElement* e, int32_t from, int32_t count) {
  for (int32_t i = from; i < from + count; ++i) {
    e->x[i] = unscaleTo26Dot6(&m_globals->componentX, e->x[i]);
    e->y[i] = unscaleTo26Dot6(&m_globals->componentY, e->y[i]);
  }
}

void GlyphWalk::roundAdvances(GlyphElement* e, int32_t n) {
  uint16_t em = m_s->transform.unitsPerEm;
  int32_t width = int16_t(uint16_t(e->oox[n + 1] - e->oox[n]));
  int32_t w = fixedMulDiv16(m_globals->xStretch, width, em) + 512;
  int32_t advance;
  if (m_request->renderingMode == 7) {
    int32_t f = m_request->horizontalFactor > 0 ? m_request->horizontalFactor : 1;
    advance = roundPixel((w >> 10) * f) / f;
  } else {
    advance = roundPixel(w >> 10);
  }
  e->x[n + 1] = e->x[n] + advance;
  int32_t h = (fixedMulDiv16(m_globals->yStretch, e->ooy[n + 3] - e->ooy[n + 2], em) + 512) >> 10;
  if (m_request->renderingMode == 7) {
    int32_t g = m_request->verticalFactor > 0 ? m_request->verticalFactor : 1;
    e->y[n + 2] = roundPixel(e->y[n + 2] * g) / g;
    h = roundPixel(h * g) / g;
  } else {
    e->y[n + 2] = roundPixel(e->y[n + 2]);
    h = roundPixel(h);
  }
  e->y[n + 3] = e->y[n + 2] + h;
}

int32_t GlyphWalk::runInstructions(ComponentFrame& f, GlyphElement* e, int32_t n) {
  if (f.instructionLength == 0) return 0;
  std::memset(e->touch, 0, size_t(n + kPhantoms));
  return m_s->runGlyphProgram(m_s->twilight(), e, f.instructions, f.instructions + f.instructionLength,
                              m_request);
}

int32_t GlyphWalk::fetch(int32_t index) {
  ComponentFrame& f = m_frames[index];
  if (f.parent >= 0) {
    attachTo(f.element, m_frames[f.parent].element);
  } else {
    std::memcpy(f.accumulated, m_s->transform.matrix, sizeof f.accumulated);
  }
  int32_t error = m_s->openGlyphData(f.glyph, &f.data, &f.composite, &f.hasData, &f.contours, f.box);
  if (error == 0) {
    error = m_s->glyphMetrics(f.glyph, f.box[3], &f.advanceWidth, &f.advanceHeight, &f.leftBearing,
                              &f.topBearing);
  }
  if (error != 0) return error;
  if (f.hasData) m_s->outlineFlag = 1;
  if (!f.composite) {
    f.state = 0;
    return simple(index);
  }
  return readComponents(index);
}

int32_t GlyphWalk::readComponents(int32_t index) {
  ComponentFrame& f = m_frames[index];
  f.state = 2;
  const MaxProfile& profile = m_s->profile;
  int32_t depthLimit = profile.maxComponentDepth > 1 ? profile.maxComponentDepth : 1;
  int32_t countLimit = profile.maxComponentElements > 3 ? profile.maxComponentElements : 3;
  bool instructions = false;
  int32_t lastChild = -1;
  for (int32_t count = 1;; ++count) {
    if (f.depth + 1 > depthLimit || count > countLimit || f.depth + 1 >= m_levels) return GlyphLoadError::kTooDeep;
    int32_t c = take();
    if (c < 0) return GlyphLoadError::kNoFrame;
    ComponentFrame& child = m_frames[c];
    child = ComponentFrame();
    child.state = 3;
    child.depth = f.depth + 1;
    child.element = &m_elements[child.depth];
    child.element->contourCount = 0;
    std::memcpy(child.accumulated, f.accumulated, sizeof child.accumulated);
    child.plusMinusOne = f.plusMinusOne;
    child.parent = index;
    child.firstChild = -1;
    child.next = index;
    if (lastChild < 0) {
      f.firstChild = c;
    } else {
      m_frames[lastChild].next = c;
    }
    lastChild = c;
    bool hasInstructions = false, hasScale = false, last = false;
    int32_t error = readComponent(&f.data, &child, &hasInstructions, &hasScale, &last);
    if (error != 0) return error;
    instructions |= hasInstructions;
    if (child.parentAnchor >= profile.maxPoints) child.parentAnchor = 0;
    if (child.ownAnchor >= profile.maxPoints) child.ownAnchor = 0;
    if (hasScale) {
      concatMatrix(child.matrix, child.accumulated);
      if (!isPlusMinusOne(child.matrix)) child.plusMinusOne = false;
    }
    if (last) break;
  }
  if (instructions) return readInstructions(&f.data, &f.instructions, &f.instructionLength);
  return 0;
}

int32_t GlyphWalk::simple(int32_t index) {
  ComponentFrame& f = m_frames[index];
  GlyphElement* e = f.element;
  int32_t error = readSimpleGlyph(e, &f.data, m_s->profile, f.hasData, f.contours, &f.instructionLength,
                                  &f.instructions, &m_pointTotal, &m_contourTotal);
  if (error != 0) return error;
  int32_t n = pointCount(e);
  std::memset(e->contourFlags, 0, size_t(e->contourCount));
  placePhantomPoints(e, n, f);
  if (hinting()) {
    m_globals->composite = 0;
    useScaling(f);
    scaleOriginals(e, 0, n + kPhantoms);
    int32_t shift = roundPixel(e->ox[n]) - e->ox[n];
    for (int32_t i = 0; i < n + kPhantoms; ++i) e->ox[i] += shift;
    copyCurrent(e, 0, n + kPhantoms);
    roundAdvances(e, n);
    error = runInstructions(f, e, n);
    if (error != 0) return error;
    if (!f.plusMinusOne) unscaleCurrent(e, 0, n + kPhantoms);
  } else {
    placeUnhinted(f, e, 0, n + kPhantoms);
  }
  if (flipDeterminantSign(f.matrix)) {
    for (int32_t i = 0; i < e->contourCount; ++i) e->contourFlags[i] ^= 1;
  }
  finish(index);
  return 0;
}

void GlyphWalk::placeUnhinted(const ComponentFrame& f, GlyphElement* e, int32_t from, int32_t count) {
  if (f.plusMinusOne) {
    m_globals->mainScaling = 1;
    scaleOriginals(e, from, count);
    copyCurrent(e, from, count);
  } else {
    fontUnitsToCurrent(e, from, count);
  }
}

void GlyphWalk::finish(int32_t index) {
  ComponentFrame& f = m_frames[index];
  if (f.parent >= 0) attach(index);
  m_s->releaseGlyphData(&f.data);
  if (f.instructionLength > 0) m_request->instructionFlag = 1;
}

int32_t GlyphWalk::assemble(int32_t index) {
  ComponentFrame& f = m_frames[index];
  GlyphElement* e = f.element;
  int32_t n = pointCount(e);
  placePhantomPoints(e, n, f);
  std::memcpy(e->ox, e->x, sizeof(int32_t) * size_t(n));
  std::memcpy(e->oy, e->y, sizeof(int32_t) * size_t(n));
  if (hinting()) {
    m_globals->composite = 1;
    useScaling(f);
    if (!f.plusMinusOne) rescaleCurrent(e, 0, n, true);
    scaleOriginals(e, n, kPhantoms);
    int32_t shift = roundPixel(e->ox[n]) - e->ox[n];
    e->ox[n] += shift;
    e->ox[n + 1] += shift;
    copyCurrent(e, n, kPhantoms);
    roundAdvances(e, n);
    int32_t error = runInstructions(f, e, n);
    m_globals->composite = 0;
    if (error != 0) return error;
    if (!f.plusMinusOne) unscaleCurrent(e, 0, n + kPhantoms);
  } else {
    placeUnhinted(f, e, n, kPhantoms);
  }
  if (f.passedMetrics) {
    e->x[n] = f.metricsX[0];
    e->y[n] = f.metricsY[0];
    e->x[n + 1] = f.metricsX[1];
    e->y[n + 1] = f.metricsY[1];
  }
  finish(index);
  return 0;
}

void GlyphWalk::attach(int32_t index) {
  ComponentFrame& child = m_frames[index];
  ComponentFrame& parent = m_frames[child.parent];
  GlyphElement* e = child.element;
  GlyphElement* p = parent.element;
  int32_t n = pointCount(e);
  if (!isIdentity(child.matrix)) {
    transformPoints(n + kPhantoms, e->x, e->y, child.matrix, kOne, kOne, kOne, kOne);
  }
  if (!child.plusMinusOne && parent.plusMinusOne) {
    rescaleCurrent(e, 0, n + kPhantoms, false);
    child.plusMinusOne = true;
  }
  int32_t dx, dy;
  if (child.placement == 1) {
    if (!child.plusMinusOne) setupComponentScaling(m_globals, parent.accumulated, m_s->transform.unitsPerEm);
    componentOffset(child, &dx, &dy);
  } else {
    uint32_t pa = child.parentAnchor < p->pointCapacity ? child.parentAnchor : 0;
    uint32_t ca = child.ownAnchor < e->pointCapacity ? child.ownAnchor : 0;
    dx = wrappingAdd(p->x[pa], -e->x[ca]);
    dy = wrappingAdd(p->y[pa], -e->y[ca]);
  }
  for (int32_t i = 0; i < n; ++i) {
    e->x[i] = wrappingAdd(e->x[i], dx);
    e->y[i] = wrappingAdd(e->y[i], dy);
  }
  if (child.useMyMetrics) {
    parent.passedMetrics = true;
    parent.metricsX[0] = e->x[n];
    parent.metricsY[0] = e->y[n];
    parent.metricsX[1] = e->x[n + 1];
    parent.metricsY[1] = e->y[n + 1];
  }
  if (child.hasData || child.composite) {
    int32_t base = pointCount(p);
    for (int32_t i = 0; i < e->contourCount; ++i) {
      e->startPoints[i] = int16_t(e->startPoints[i] + base);
      e->endPoints[i] = int16_t(e->endPoints[i] + base);
    }
    p->contourCount = int16_t(p->contourCount + e->contourCount);
  }
  e->contourCount = 0;
}

void GlyphWalk::componentOffset(const ComponentFrame& child, int32_t* dx, int32_t* dy) {
  bool main = child.plusMinusOne;
  ScaleRoutine rx = main ? m_globals->fontXRoutine : m_globals->componentXRoutine;
  ScaleRoutine ry = main ? m_globals->fontYRoutine : m_globals->componentYRoutine;
  const ScaleParameters* px = main ? &m_globals->fontX : &m_globals->componentX;
  const ScaleParameters* py = main ? &m_globals->fontY : &m_globals->componentY;
  // Without hinting, a component kept in font units takes its offset in
  // font units directly: the trip through the pixel grid and back would
  // only lose precision, as nothing snaps to that grid.
  bool exact = !main && !hinting();
  int32_t x = exact ? child.argX * 64 : rx(px, child.argX);
  int32_t y = exact ? child.argY * 64 : ry(py, child.argY);
  if (child.scaledOffset) {
    int32_t sx = maxAbs(child.matrix[0], child.matrix[1]);
    int32_t sy = maxAbs(child.matrix[3], child.matrix[4]);
    if (sx != kOne || sy != kOne) {
      x = fixedMul(x, sx);
      y = fixedMul(y, sy);
    }
  }
  // Offsets snap to the grid only when hinting: unhinted outlines keep their
  // exact scaled positions.
  if (child.roundToGrid && hinting()) {
    x = roundPixel(x);
    y = roundPixel(y);
  }
  if (!main && !exact) {
    x = fixedDiv(x, m_globals->componentX.factor >> 6);
    y = fixedDiv(y, m_globals->componentY.factor >> 6);
  }
  *dx = x;
  *dy = y;
}

int32_t GlyphWalk::run() {
  for (int32_t i = 0; i < m_frameCount; ++i) m_slots[i] = 1;
  int32_t root = take();
  ComponentFrame& r = m_frames[root];
  r = ComponentFrame();
  r.state = 3;
  r.glyph = m_s->glyphIndex;
  r.placement = 2;
  r.matrix[0] = r.matrix[4] = kOne;
  r.matrix[8] = 0x40000000;
  r.plusMinusOne = true;
  r.parent = r.firstChild = r.next = -1;
  r.element = &m_elements[0];
  r.element->contourCount = 0;
  int32_t current = root;
  while (current >= 0) {
    ComponentFrame& f = m_frames[current];
    int32_t error = f.state == 3 ? fetch(current) : f.state == 2 && f.firstChild < 0 ? assemble(current) : 0;
    if (error != 0) {
      releaseAll();
      m_request->resultFlags &= ~uint32_t(kResultWholePixels);
      return error;
    }
    if (f.firstChild >= 0) {
      int32_t child = f.firstChild;
      f.firstChild = -1;
      current = child;
      continue;
    }
    m_slots[current] = 1;
    current = f.next;
  }
  return 0;
}

namespace {

int32_t half(int32_t a, int32_t b) {
  int64_t s = int64_t(a) + b;
  int64_t h = s >= -1 ? (s + 1) / 2 : -((-s - 1) / 2);  // halves towards plus infinity
  return int32_t(h);
}

class OutlineEmitter {
 public:
  explicit OutlineEmitter(const RenderConfig& config) : m_config(config) {}
  void move(int32_t x, int32_t y) { send(m_config.moveTo, 1, x, y, 0, 0); }
  void line(int32_t x, int32_t y) { send(m_config.lineTo, 2, x, y, 0, 0); }
  void curve(int32_t cx, int32_t cy, int32_t x, int32_t y) { send(m_config.quadTo, 3, cx, cy, x, y); }

 private:
  void send(OutlineCallback callback, int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    OutlineSegment segment{m_x, m_y, x1, y1, x2, y2, kind};
    if (callback != nullptr) callback(m_config.userData, &segment);
    m_x = kind == 3 ? x2 : x1;
    m_y = kind == 3 ? y2 : y1;
  }
  const RenderConfig& m_config;
  int32_t m_x = 0, m_y = 0;
};

void emitContour(OutlineEmitter& out, const GlyphElement* e, int32_t s, int32_t t) {
  const int32_t* x = e->x;
  const int32_t* y = e->y;
  const uint8_t* on = e->onCurve;
  int32_t startX, startY;
  if (on[s]) {
    startX = x[s], startY = y[s];
  } else if (on[t]) {
    startX = x[t], startY = y[t];
  } else {
    startX = half(x[t], x[s]), startY = half(y[t], y[s]);
  }
  out.move(startX, startY);
  for (int32_t i = on[s] ? s + 1 : s; i <= t; ++i) {
    if (on[i]) {
      out.line(x[i], y[i]);
      continue;
    }
    int32_t next = i == t ? s : i + 1;
    if (i == t) {
      if (on[s]) {
        out.curve(x[i], y[i], x[s], y[s]);
      } else {
        out.curve(x[i], y[i], startX, startY);
      }
    } else if (on[next]) {
      out.curve(x[i], y[i], x[next], y[next]);
      ++i;
    } else {
      out.curve(x[i], y[i], half(x[i], x[next]), half(y[i], y[next]));
    }
  }
  if (on[s] && on[t]) out.line(x[s], y[s]);
}

}  // namespace

int32_t TrueTypeScaler::loadAndHintGlyph(bool hinting, GlyphRequest* request) {
  GlyphElement* tw = twilight();
  tw->contourCount = 1;
  tw->startPoints[0] = 0;
  tw->endPoints[0] = int16_t(profile.maxTwilightPoints - 1);
  request->instructionFlag = 0;
  outlineFlag = 0;
  GlyphWalk walk(this, hinting, request);
  int32_t error = walk.run();
  if (error != 0) return error;
  GlyphElement* e = reinterpret_cast<GlyphElement*>(work + workPlan.elements);
  HintingGlobals* g = globals();
  int32_t n = pointCount(e);
  RenderConfig plain;
  const RenderConfig& config = request->config != nullptr ? *request->config : plain;
  const int32_t* m = transform.matrix;
  bool subPixel = request->renderingMode == 7;
  if (subPixel) {
    error = subPixelAdjust(e, n, request, g->ppem, e->ox, e->oy);
    if (error != 0) return error;
  }
  if (subPixel || (transform.flags & kTransformNotDiagonal) != 0) {
    int32_t divisor = config.outputDivisor != 0 ? config.outputDivisor : 1;
    int32_t xFactor = fixedDiv(config.horizontalFactor * kOne, divisor * kOne);
    int32_t yFactor = fixedDiv(kOne, divisor * kOne);
    transformPoints(n + kPhantoms, e->x, e->y, m, g->xStretchUnrounded, g->yStretchUnrounded, xFactor, yFactor);
  }
  // The glyph origin (phantom point 0) goes to the pen position.
  int32_t dx = wrappingAdd(int32_t((int64_t(m[2]) + 512) >> 10), -e->x[n]);
  int32_t dy = wrappingAdd(int32_t((int64_t(m[5]) + 512) >> 10), -e->y[n]);
  if (hinting && !subPixel) {
    if (m[1] == 0) dx = roundPixel(dx);
    if (m[0] == 0) dy = roundPixel(dy);
  }
  if (hinting) {
    if (m[1] == 0) dy = roundPixel(dy);
    if (m[0] == 0) dx = roundPixel(dx);
  }
  for (int32_t i = 0; i < n + kPhantoms; ++i) {
    e->x[i] = wrappingAdd(e->x[i], dx);
    e->y[i] = wrappingAdd(e->y[i], dy);
  }
  for (int32_t i = 0; i < n; ++i) {
    e->x[i] = int32_t(uint32_t(e->x[i]) << 10);
    e->y[i] = int32_t(uint32_t(e->y[i]) << 10);
  }
  if (config.embolden) emboldenOutline(e, config, hinting);
  if (n == 0) return 0;
  OutlineEmitter out(config);
  for (int32_t c = 0; c < e->contourCount; ++c) {
    int32_t s = e->startPoints[c], t = e->endPoints[c];
    if (t <= s || t >= n) continue;  // single points draw nothing
    emitContour(out, e, s, t);
  }
  return 0;
}

}  // namespace mtext::cts
