// The CFF kind of glyph renderer: transform analysis, stem darkening,
// position snapping, and the bitmap and outline requests.
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "fontscaler/font.h"
#include "fontscaler/font_instance.h"
#include "fontscaler/fraction.h"

namespace mtext::cts {

namespace {

int32_t signOf(int32_t v) { return v <= 0 ? -0x10000 : 0x10000; }
// Negates in 64 bits because the lowest int32_t has no positive counterpart; that one value
// saturates to 0x7FFFFFFF.
int32_t absFixed(int32_t v) { return v < 0 ? int32_t(-int64_t(v) > 0x7FFFFFFF ? 0x7FFFFFFF : -int64_t(v)) : v; }


}  // namespace

void concatFontMatrix(const int32_t* fm, const DeviceTransform& t, int32_t out[4]) {
  out[0] = saturatingAdd(fracMul(fm[0], t.a), fracMul(fm[1], t.c));
  out[1] = saturatingAdd(fracMul(fm[0], t.b), fracMul(fm[1], t.d));
  out[2] = saturatingAdd(fracMul(fm[2], t.a), fracMul(fm[3], t.c));
  out[3] = saturatingAdd(fracMul(fm[2], t.b), fracMul(fm[3], t.d));
}

// A negative determinant means a flip, which reverses contour direction. A determinant of 0 counts
// as not mirrored.
bool isMirroring(const int32_t m[4]) { return int64_t(m[0]) * m[3] - int64_t(m[1]) * m[2] < 0; }

// Piecewise linear over t, the stem width times the size: flat below 500, falling to 1000, flat to
// 1667, then falling to about 0 at 2333. The pieces meet at their ends (525 - 0.25 * 500 is the
// 400 of the first piece), so changing one constant means changing its neighbour. With stemWidth
// 75, emRatio 1.0 and ppem 10, t is 750, d is 52.5 - 18.75 = 33.75 and the result is 16.875.
int32_t cffDarkeningCurve(int32_t stemWidth, int32_t emRatio, int32_t ppem) {
  int32_t s = fixedMul(stemWidth, emRatio);
  int32_t t = fixedMul(s, ppem);
  int32_t d;
  if (t < (500 << 16)) d = fixedDiv(400 << 16, ppem);
  else if (t < (1000 << 16)) d = fixedDiv(525 << 16, ppem) - fixedMul(s, 0x4000);
  else if (t < (1667 << 16)) d = fixedDiv(275 << 16, ppem);
  else if (t <= (2333 << 16) + 0xFFFF) d = fixedDiv(963 << 16, ppem) - fixedMul(s, 27066);
  else d = 0;
  // Dividing by twice emRatio undoes the scaling of s and halves the amount. Callers come here
  // only with emRatio above 654, so the divisor is not 0.
  return fixedDiv(d, saturatingAdd(emRatio, emRatio));
}

// The result is in *amount; the return value is just emRatio. Half of bold is added to the curve,
// which is already halved and is read at the emboldened stem width.
int32_t cffDarkeningAmount(int32_t emRatio, int32_t ppem, int32_t stemWidth, int32_t bold, bool darkening,
                           int32_t* amount) {
  *amount = 0;
  if ((bold == 0 && !darkening) || emRatio <= 654) return emRatio;
  *amount = bold / 2;
  if (darkening) *amount = saturatingAdd(*amount, cffDarkeningCurve(saturatingAdd(stemWidth, bold), emRatio, ppem));
  return emRatio;
}

// Recomputes the derived state only when an input differs from the cached one. Translation is not
// part of the key because nothing here depends on it; force covers a change of font dict, whose
// private values may differ under an equal matrix.
void FontInstance::analyseTransform(const DeviceTransform& t, int32_t oversampling, bool force) {
  const int32_t* fm = m_cff->fontMatrix();
  const int32_t linear[4] = {t.a, t.b, t.c, t.d};
  bool changed = force || !m_analysed || std::memcmp(linear, m_cachedLinear, sizeof linear) != 0 ||
                 std::memcmp(fm, m_cachedMatrix, sizeof m_cachedMatrix) != 0 || oversampling != m_cachedOversampling ||
                 m_flags != m_cachedFlags;
  if (!changed) return;
  m_analysed = true;
  std::memcpy(m_cachedLinear, linear, sizeof linear);
  std::memcpy(m_cachedMatrix, fm, sizeof m_cachedMatrix);
  m_cachedOversampling = oversampling;
  m_cachedFlags = m_flags;
  int32_t m[4];
  concatFontMatrix(fm, t, m);
  // Oversampling stretches the x outputs only; m_size below comes from the plain transform, so LCD
  // mode does not change it.
  m[0] = int32_t(int64_t(m[0]) * oversampling);
  m[2] = int32_t(int64_t(m[2]) * oversampling);
  m_size = 0;
  for (int32_t v : linear) m_size = std::max(m_size, absFixed(v));
  // Starts with whole-pixel steps on both axes, then frees the axis the baseline runs along, so
  // glyphs keep fractional spacing along the line. Without hinting both steps are 0 and positions
  // pass unchanged.
  m_snapX = m_snapY = 0x10000;
  if (t.b == 0) m_snapX = 0;
  else if (t.a == 0) m_snapY = 0;
  if ((m_flags & kHinting) == 0) m_snapX = m_snapY = 0;
  // The order matters: computeDarkening reads m_geometry.sy and m_size, and the threshold below
  // reads the stems and darkening it leaves behind.
  decomposeGlyphMatrix(m, &m_geometry);
  computeDarkening();
  m_expectedOrientation = isMirroring(m) ? -1 : 1;
  // Monochrome threshold from the darkened stem widths in pixels.
  int32_t wx = fracMul(fixedMul(saturatingAdd(m_geometry.darkenX, m_stemX), m_size), fm[0]);
  int32_t wy = fracMul(fixedMul(saturatingAdd(m_geometry.darkenY, m_stemY), m_size), fm[3]);
  int32_t w = std::min(wx / 2, wy);
  // Rounds 255 * w and clamps it to 0..128: a w of 0.25 gives 64, and from 0.5 upwards the result
  // is 128.
  int64_t threshold = (int64_t(255) * w + 0x8000) >> 16;
  m_threshold = int32_t(threshold > 127 ? 128 : threshold < 0 ? 0 : threshold);
}

void FontInstance::computeDarkening() {
  const int32_t* fm = m_cff->fontMatrix();
  const bool darkening = (m_flags & kStemDarkening) != 0;
  const int32_t emRatioX = fracMul(1000 << 16, fm[0]), emRatioY = fracMul(1000 << 16, fm[3]);
  // ppem is a divisor below. The floor of 4 avoids a division by 0 for an all-zero transform and
  // bounds darkening at tiny sizes.
  const int32_t ppem = std::max(m_size, 4 << 16);
  m_stemX = m_cff->stdVW() > 0 ? m_cff->stdVW() : fixedDiv(75 << 16, emRatioX);
  int32_t darkenX = 0;
  if (m_emboldenX == 0) {
    if (darkening && emRatioX > 654) darkenX = cffDarkeningCurve(m_stemX, emRatioX, ppem);
  } else if (emRatioX > 654) {
    uint32_t upem = Font::unitsPerEm(m_font);
    int32_t pixel = fixedDiv(int32_t((upem == 0 ? 1000 : upem) << 16), ppem);
    // Takes half of the larger of m_emboldenX and one pixel in font units. With 1000 units at 20
    // ppem a pixel is 50 units, so 80 gives 40 and 30 gives 25.
    darkenX = pixel < m_emboldenX ? m_emboldenX / 2 : pixel / 2;
  }
  m_stemY = fixedDiv((m_cff->hasThinHorizontalStems() ? 75 : 110) << 16, emRatioY);
  int32_t darkenY = 0;
  if ((darkening || m_emboldenY != 0) && emRatioY >= 655) {
    cffDarkeningAmount(emRatioY, ppem, m_stemY, m_emboldenY, darkening, &darkenY);
  }
  m_geometry.darkenX = darkenX;
  m_geometry.darkenY = darkenY;
  m_geometry.darken = darkenX != 0 || darkenY != 0;
  m_geometry.reverse = false;
  int32_t ascender, descender, lineGap;
  m_font->verticalMetrics(&ascender, &descender, &lineGap);
  BlueZoneInputs in{&m_cff->privateValues(), m_geometry.sy, darkenY, darkening, Font::unitsPerEm(m_font),
                    ascender, descender};
  m_blueZones.init(in);
  m_hintContext = HintContext{&m_blueZones, darkenY, (m_flags & kHinting) != 0};
}

void FontInstance::snapTranslation(const DeviceTransform& t, bool wholeTranslation, int32_t oversampling,
                                   int32_t* tx, int32_t* ty) const {
  // The mask leaves only the fraction; finishBitmap adds the whole pixels back with >> 16.
  // Negative values split the same way: -0.25 becomes 0.75 and -1.
  snapPosition(wholeTranslation ? t.tx : (t.tx & 0xFFFF), wholeTranslation ? t.ty : (t.ty & 0xFFFF), oversampling,
               tx, ty);
}

namespace {

// The fraction of v rounded to the nearest multiple of 1 / step (16.16
// step, whole numbers only); a step of 0 keeps v.
int32_t snapToStep(int32_t v, int32_t step) {
  int32_t s = step >> 16;
  if (s <= 0) return v;
  int64_t whole = int64_t(v) & ~int64_t(0xFFFF);
  int64_t fraction = v & 0xFFFF;
  // With 4 steps, 2.30 holds 1.2 steps, which rounds to 1 and gives 2.25; 2.90 rounds to 4 steps
  // and carries over to 3.0.
  int64_t steps = (fraction * s + 0x8000) >> 16;
  return int32_t(whole + steps * 0x10000 / s);
}

}  // namespace

// x is scaled after snapping, so its steps divide real pixels and not LCD samples.
void FontInstance::snapPosition(int32_t tx, int32_t ty, int32_t oversampling, int32_t* x, int32_t* y) const {
  *x = int32_t(int64_t(snapToStep(tx, m_snapX)) * oversampling);
  *y = snapToStep(ty, m_snapY);
}

// Splits m into scales sx and sy, a slant k and a matrix r that multiply back to m. Unless the
// general case below applies, r holds only signs: {-2, 0, 1, 3} gives sx 2, k -1, sy 3 and r {-1,
// 0, 0, 1}, where k * r[0] restores the 1.
void decomposeGlyphMatrix(const int32_t m[4], GlyphGeometry* g) {
  if (m[1] == 0) {
    g->sx = absFixed(m[0]);
    g->k = fixedMul(m[2], signOf(m[0]));
    g->sy = absFixed(m[3]);
    g->r[0] = signOf(m[0]);
    g->r[1] = 0;
    g->r[2] = 0;
    g->r[3] = signOf(m[3]);
  } else if (m[0] != 0) {
    // A general rotation cannot be reduced to signs, so all of m goes into r and the scales become
    // 1.
    g->sx = g->sy = 0x10000;
    g->k = 0;
    std::memcpy(g->r, m, sizeof g->r);
  } else {
    g->sx = absFixed(m[1]);
    g->k = fixedMul(m[3], signOf(m[1]));
    g->sy = absFixed(m[2]);
    g->r[0] = 0;
    g->r[1] = signOf(m[1]);
    g->r[2] = signOf(m[2]);
    g->r[3] = 0;
  }
}

void FontInstance::prepareCffRequest(uint32_t glyph, const DeviceTransform& transform, int32_t oversampling) {
  m_status = 0;
  if (glyph >= m_cff->glyphCount()) setError(&m_status, kStatusCffGlyphIndex);
  // The font dict is selected before the analysis, which reads its matrix and private values. A
  // bad glyph index only sets m_status, which is tested before a charstring runs.
  bool fdChanged = m_cff->selectFontDictForGlyph(glyph);
  analyseTransform(transform, oversampling, fdChanged);
}

int32_t FontInstance::prepareCffGlyph(uint32_t glyph, const DeviceTransform& transform, int32_t oversampling) {
  prepareCffRequest(glyph, transform, oversampling);
  // Positions snap to quarter or half pixels at small sizes here; the next
  // request sets up its own (whole-pixel) steps again.
  int32_t step = m_size < (24 << 16) ? 0x40000 : m_size < (32 << 16) ? 0x20000 : 0;
  m_snapX = transform.b == 0 ? step : 0;
  m_snapY = transform.a == 0 ? step : 0;
  // Without this, a following request with equal inputs would return early from analyseTransform
  // and keep the steps just set.
  m_analysed = false;
  return m_threshold;
}

void FontInstance::runCffGlyph(uint32_t glyph, const DeviceTransform& transform, PathSink* sink, int32_t* advanceX,
                               int32_t* advanceY) {
  CffRange charstring = m_cff->charString(glyph);
  int32_t advanceWidth = 0;
  CharstringRun run{m_cff, &m_type2, &m_geometry, &m_hintContext, sink, transform.tx, transform.ty};
  if (m_status == 0) runCharstring(run, charstring, &advanceWidth);
  // sx with the first row of r gives the advance in all three forms of decomposeGlyphMatrix.
  int32_t scaled = fixedMul(advanceWidth, m_geometry.sx);
  *advanceX = fixedMul(scaled, m_geometry.r[0]);
  *advanceY = fixedMul(scaled, m_geometry.r[1]);
}

int32_t FontInstance::renderCffGlyphBitmap(uint32_t glyph, const DeviceTransform& t, GlyphBitmap* bitmap) {
  const int32_t oversampling = m_mode == kLcd ? 3 : 1;
  prepareCffRequest(glyph, t, oversampling);
  if (m_status != 0) return m_status;
  DeviceTransform adjusted = t;
  snapTranslation(t, false, oversampling, &adjusted.tx, &adjusted.ty);
  int32_t advanceX = 0, advanceY = 0;
  m_rasterizer.reset(m_geometry.darken);
  runCffGlyph(glyph, adjusted, &m_rasterizer, &advanceX, &advanceY);
  int32_t orientation = m_rasterizer.tracker().orientation();
  // The first run assumes a contour direction for darkening. When the tracker reports the opposite
  // one, the glyph is drawn again with reverse set; an orientation of 0 keeps the first result.
  if (m_status == 0 && m_geometry.darken && orientation != 0 && orientation != m_expectedOrientation) {
    m_geometry.reverse = true;
    m_rasterizer.reset(true);
    runCffGlyph(glyph, adjusted, &m_rasterizer, &advanceX, &advanceY);
    // m_geometry outlives this call through the analysis cache, so a reverse left on would carry
    // over to the next glyph at the same transform.
    m_geometry.reverse = false;
  }
  if (m_status != 0) return m_status;
  return finishBitmap(t, advanceX, advanceY, bitmap, kStatusCffBitmapGrow);
}

int32_t FontInstance::finishBitmap(const DeviceTransform& t, int32_t advanceX, int32_t advanceY, GlyphBitmap* bitmap,
                                   int32_t growFailure) {
  m_rasterizer.finish();
  int32_t x0, y0, x1, y1;
  m_rasterizer.bitmapBounds(m_mode, m_flags, &x0, &y0, &x1, &y1);
  int64_t size = m_rasterizer.bitmapSize();
  if (size > 0x7FFFFFFF) {
    setError(&m_status, growFailure);
    return m_status;
  }
  if (bitmap->capacity < size) {
    auto* grown = static_cast<uint8_t*>(m_resultAllocator->realloc(m_resultAllocator, bitmap->buffer, size_t(size)));
    if (grown == nullptr) {
      setError(&m_status, growFailure);
      return m_status;
    }
    bitmap->buffer = grown;
    bitmap->capacity = int32_t(size);
  }
  m_rasterizer.render(bitmap);
  if (m_status != 0) return m_status;
  bitmap->width = x1 - x0;
  bitmap->height = y1 - y0;
  bitmap->left = x0;
  bitmap->top = y0;
  // Taken before the division by 3: an LCD row keeps three bytes per pixel while width ends up in
  // pixels.
  bitmap->bytesPerRow = bitmap->width;
  if (m_mode == kLcd) {
    if ((m_flags & kLcdUnfiltered) == 0) {
      if (m_flags & kLcdBoxFilter) GlyphRasterizer::filterLcd3(bitmap);
      else GlyphRasterizer::filterLcd5(bitmap);
    }
    advanceX = (advanceX + 2) / 3;
    bitmap->width /= 3;
    bitmap->left /= 3;
  }
  bitmap->left += t.tx >> 16;
  bitmap->top += t.ty >> 16;
  // The pen starts from the unsnapped translation, so snapping errors do not add up along a line.
  bitmap->penX = saturatingAdd(advanceX, t.tx);
  bitmap->penY = saturatingAdd(advanceY, t.ty);
  if (m_mode == kMonochrome) toMonochrome(m_threshold, bitmap);
  return 0;
}

int32_t FontInstance::renderCffGlyphOutline(uint32_t glyph, const DeviceTransform& t, GlyphOutline* outline) {
  prepareCffRequest(glyph, t, 1);
  if (m_status != 0) return m_status;
  DeviceTransform adjusted = t;
  // The whole translation is snapped and drawn into the points, as no later step adds whole pixels
  // to an outline.
  snapTranslation(t, true, 1, &adjusted.tx, &adjusted.ty);
  const int32_t form = m_curveForm == 0 ? OutlineRecorder::kCubic : m_curveForm;
  int32_t advanceX = 0, advanceY = 0;
  m_recorder.begin(outline, form, m_geometry.darken);
  runCffGlyph(glyph, adjusted, &m_recorder, &advanceX, &advanceY);
  int32_t orientation = m_recorder.tracker().orientation();
  if (m_status == 0 && m_geometry.darken && orientation != 0 && orientation != m_expectedOrientation) {
    m_geometry.reverse = true;
    m_recorder.begin(outline, form, true);
    runCffGlyph(glyph, adjusted, &m_recorder, &advanceX, &advanceY);
    m_geometry.reverse = false;
  }
  if (m_status != 0) return m_status;
  m_recorder.end(m_resultAllocator, outline);
  outline->penX = saturatingAdd(t.tx, advanceX);
  outline->penY = saturatingAdd(t.ty, advanceY);
  return m_status;
}

}  // namespace mtext::cts
