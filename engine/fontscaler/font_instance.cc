/*
 * Creates a glyph renderer over an open font, validates its settings and sends each bitmap or
 * outline request to the CFF or TrueType code. The choice is made once, in create, and kept in
 * m_kind, which the requests and glyphCount test afterwards. Set-up errors collect in the
 * renderer's own status word and reach the caller's word at the end of create, while the setters
 * report straight to the caller. Setters that change how TrueType glyphs are scaled only mark the
 * scaler stale; they do not rebuild it themselves.
 */
#include "fontscaler/font_instance.h"

#include <cstdlib>
#include <initializer_list>
#include <new>

#include "fontscaler/font.h"

namespace mtext::cts {

int32_t checkGlyphTransform(const DeviceTransform& t) {
  // Each value is widened to 64 bits first because the magnitude of the smallest int32_t does not
  // fit in 32 bits. The limit itself is accepted: 0x07D00000 is exactly 2000.0 in 16.16.
  for (int32_t v : {t.a, t.b, t.c, t.d}) {
    if (std::llabs(int64_t(v)) > 0x07D00000) return kStatusRendererTransform;
  }
  for (int32_t v : {t.tx, t.ty}) {
    if (std::llabs(int64_t(v)) > 0x5DC00000) return kStatusRendererTransform;
  }
  return 0;
}

FontInstance* FontInstance::create(ClientMemory* memory, int32_t* status, const Font* font,
                                   ClientMemory* resultAllocator, int32_t mode, int32_t flags) {
  auto* r = static_cast<FontInstance*>(allocZeroed(memory, sizeof(FontInstance)));
  if (r == nullptr) {
    setError(status, kStatusRendererNoMemory);
    return nullptr;
  }
  // The constructor runs over the zeroed block because some members start at values other than
  // zero, such as m_ttStale at true and the cached settings at -1.
  new (r) FontInstance();
  r->m_kind = font->outlineKind() == 1 ? 0 : 1;
  r->m_memory = memory;
  r->m_resultAllocator = resultAllocator;
  r->m_font = font;
  // A bad mode or flag word is recorded without returning, so the recorder and rasteriser below
  // are still initialised before destroy can run on them. The font set-up is then skipped, and one
  // exit handles every failure.
  if (mode > 2 || mode < 0) setError(&r->m_status, kStatusRendererMode);
  else r->m_mode = mode;
  if (flags > 15 || flags < 0) setError(&r->m_status, kStatusRendererFlags);
  else r->m_flags = flags;
  r->m_recorder.init(memory, &r->m_status);
  r->m_rasterizer.init(memory, &r->m_status);
  if (r->m_status == 0) {
    if (r->m_kind == 0) r->setUpCff();
    else r->setUpTrueType();
  }
  if (r->m_status != 0) {
    setError(status, r->m_status);
    destroy(r);
    return nullptr;
  }
  r->m_trueTypeControl = 0;
  r->m_retryScale = 2;
  // Whole font units become 16.16, so 20 become 20 << 16. The shift is done unsigned so that a
  // negative amount keeps its bit pattern without shifting a signed value.
  r->m_emboldenX = int32_t(uint32_t(font->emboldenX()) << 16);
  r->m_emboldenY = int32_t(uint32_t(font->emboldenY()) << 16);
  return r;
}

void FontInstance::destroy(FontInstance* r) {
  if (r == nullptr) return;
  CffFont::destroy(r->m_cff);
  r->tearDownTrueTypeScaler();
  r->tearDownTrueType();
  r->m_rasterizer.destroy();
  r->m_recorder.destroy();
  // The allocator is copied out first, since the member holding it may not be read once the
  // destructor has run.
  ClientMemory* memory = r->m_memory;
  r->~FontInstance();
  memory->free(memory, r);
}

void FontInstance::setUpCff() {
  m_cffWindow = m_font->tableWindow(kTableCFF);
  m_reader.init(m_cffWindow, &m_status, 0);
  m_cff = CffFont::open(m_memory, &m_status, &m_reader);
}

void FontInstance::setUpTrueType() {
  const int32_t weight = m_font->weightClass();
  // Light weights 50 to 350 get a stem of 50, bold weights 650 to 950 get 110, and everything else
  // gets 75. Weight 700 thus gives 110, while 400, or a font's initial -1, gives 75.
  m_ttStemWidth = weight >= 50 && weight <= 350 ? 50 : weight >= 650 && weight <= 950 ? 110 : 75;
  m_ttStale = true;
  TableWindow* maxp = m_font->tableWindow(kTableMaxp);
  if (maxp == nullptr) {
    setError(&m_status, kStatusTrueTypeMaxpMissing);
    return;
  }
  // Version 1.0 of the table is a 4-byte version followed by 14 16-bit fields, 32 bytes in all.
  // Checking the length here keeps the loop below inside the table. Its first field, at offset 4,
  // is the count that glyphCount returns.
  if (maxp->length() != 32 || maxp->readU32(&m_status, 0) != 0x00010000) {
    setError(&m_status, kStatusTrueTypeMaxpVersion);
    return;
  }
  for (uint32_t i = 0; i < 14; ++i) m_maxp[i] = uint16_t(maxp->readU16(&m_status, 4 + 2 * i));
}

uint32_t FontInstance::glyphCount() const {
  if (m_kind == 0) return m_cff != nullptr ? m_cff->glyphCount() : 0;
  if (m_kind == 1) return m_maxp[0];
  return 0;
}

void FontInstance::setMode(int32_t* status, int32_t mode) {
  if (mode > 2 || mode < 0) {
    setError(status, kStatusRendererMode);
    return;
  }
  // The comparison must come before the store; setting the mode already in force leaves the scaler
  // usable.
  if (mode != m_mode) m_ttStale = true;
  m_mode = mode;
}

void FontInstance::setFlags(int32_t* status, int32_t flags) {
  if (flags > 15 || flags < 0) {
    setError(status, kStatusRendererFlags);
    return;
  }
  // The darkening setting (bit 1) is compared on every request; other
  // changes set the TrueType scaler up again.
  if ((flags ^ m_flags) & ~kStemDarkening) m_ttStale = true;
  m_flags = flags;
}

void FontInstance::setCurveForm(int32_t* status, int32_t form) {
  if (form > 3 || form < 0) {
    setError(status, kStatusRendererCurveForm);
    return;
  }
  m_curveForm = form;
}

// Both arguments are checked before either is stored, so a refused call leaves the control, the
// retry scale and the retry count as they were.
void FontInstance::setTrueTypeControl(int32_t* status, int32_t control, int32_t retryScale) {
  if (control >= 512 || control < 0) {
    setError(status, kStatusRendererControl);
    return;
  }
  if (retryScale < 2 || retryScale > 16) {
    setError(status, kStatusRendererRetryScale);
    return;
  }
  m_trueTypeControl = control;
  m_retryScale = retryScale;
  m_retryCount = 0;
}

void FontInstance::renderGlyphBitmap(int32_t* status, uint32_t glyph, const DeviceTransform& transform,
                                     GlyphBitmap* bitmap) {
  int32_t result = checkGlyphTransform(transform);
  if (result == 0) {
    // Glyph indexes are cut to 16 bits, so 0x10005 draws glyph 5.
    result = m_kind == 0 ? renderCffGlyphBitmap(glyph & 0xFFFF, transform, bitmap)
                         : renderTrueTypeGlyphBitmap(glyph & 0xFFFF, transform, bitmap);
  }
  if (result != 0) {
    setError(status, result);
    bitmap->width = bitmap->height = bitmap->left = bitmap->top = bitmap->bytesPerRow = 0;
    // The pen stays at the glyph origin, so a failed glyph advances nothing.
    bitmap->penX = transform.tx;
    bitmap->penY = transform.ty;
  }
}

void FontInstance::renderGlyphOutline(int32_t* status, uint32_t glyph, const DeviceTransform& transform,
                                      GlyphOutline* outline) {
  int32_t result = checkGlyphTransform(transform);
  if (result == 0) {
    result = m_kind == 0 ? renderCffGlyphOutline(glyph & 0xFFFF, transform, outline)
                         : renderTrueTypeGlyphOutline(glyph & 0xFFFF, transform, outline);
  }
  if (result == 0) {
    const BoundsTracker& t = m_recorder.tracker();
    // A glyph that draws nothing, such as a space, never starts the tracker; it succeeds with an
    // empty box at zero instead of taking unset bounds.
    if (t.started() && t.maxX() >= t.minX() && t.maxY() >= t.minY()) {
      outline->x0 = t.minX();
      outline->y0 = t.minY();
      outline->x1 = t.maxX();
      outline->y1 = t.maxY();
    } else {
      outline->x0 = outline->y0 = outline->x1 = outline->y1 = 0;
    }
    return;
  }
  setError(status, result);
  outline->x0 = outline->y0 = outline->x1 = outline->y1 = 0;
  outline->moves = outline->lines = outline->quadratics = outline->cubics = 0;
  outline->wordCount = 0;
  outline->penX = transform.tx;
  outline->penY = transform.ty;
}

// The product t is the stem width times ppem, both 16.16, and picks one of five bands whose
// formulas nearly meet at their borders. A stem of 75 at 20 ppem gives t = 1500 and an amount of
// 250 / 20 = 12.5. In the second band 6554 is about 0.1, so the amount slides from 300 / ppem down
// to 250 / ppem. In the fourth 0x6000 is 0.375, which brings it to about zero near t = 2333.
int32_t trueTypeDarkeningAmount(int32_t ppem, int32_t s) {
  int32_t t = fixedMul(s, ppem);
  if (t < (500 << 16)) return fixedDiv(300 << 16, ppem);
  if (t < (1000 << 16)) return fixedDiv(350 << 16, ppem) - fixedMul(s, 6554);
  if (t < (1667 << 16)) return fixedDiv(250 << 16, ppem);
  if (t <= (2333 << 16) + 0xFFFF) return fixedDiv(875 << 16, ppem) - fixedMul(s, 0x6000);
  return 0;
}

}  // namespace mtext::cts
