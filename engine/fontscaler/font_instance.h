#pragma once

#include <cstdint>

#include "fontscaler/blue_zones.h"
#include "fontscaler/cff_font.h"
#include "fontscaler/glyph_rasterizer.h"
#include "fontscaler/hinted_glyph_path.h"
#include "fontscaler/outline_recorder.h"
#include "fontscaler/status.h"
#include "fontscaler/truetype_scaler.h"
#include "fontscaler/type2_interpreter.h"

namespace mtext::cts {

class Font;

// Six 16.16 values: the linear part maps one em to device pixels, (tx, ty)
// is the glyph origin in device pixels.
struct DeviceTransform {
  int32_t a, b, c, d, tx, ty;
};

// The settings a pixel mode gives the TrueType loader: value 1 and value 2
// are the horizontal and vertical sub-pixel factors of its hinting, value 3
// its rendering mode (7: the sub-pixel rules); values 4 to 8 and the
// oversampling describe the mode's scan sampling.
struct TrueTypeScanSettings {
  int16_t value1, value2;
  int32_t value3;
  int16_t value4, value5, value6, value7, value8;
  int16_t oversampling;  // the larger of 1 and value 5
};
// The settings of mode 0 (monochrome), 1 (gray) or 2 (LCD).
TrueTypeScanSettings trueTypeScanSettings(int32_t mode);
// kTtDone, or kTtSettingsRefused when the loader refuses them: a pixel
// diameter outside -2.0 to 8.0, a value 1 other than 1, 2, 3, 4, 6, 8, 9, 10
// or 16, a value 3 other than 0 or 7, a value 2 or 4 that is 0 or exceeds
// value 1.
TrueTypeRequestResult checkTrueTypeScanSettings(const TrueTypeScanSettings& settings, int32_t pixelDiameter);

// Stem darkening and synthetic bold of a TrueType renderer for one device
// transform: the amounts per 1000 em (16.16, dx after the x oversampling),
// the multiplier of the y amounts on a quarter turn, their device-pixel
// copies that offset the outline's edges (16.16, signed for the expected
// orientation), the expected orientation and the monochrome threshold.
struct TrueTypeDarkening {
  int32_t dx, hy, dy;
  int32_t quarterTurn;
  int32_t pixelDx, pixelHy, pixelDy;
  int32_t expectedOrientation;
  int32_t threshold;
  bool active;  // pixelDx is not 0: an outline drawn the other way runs again
};

// A glyph renderer of one font: glyph indexes to grayscale, monochrome or
// LCD bitmaps, or to outlines, under a per-request device transform. Created
// in mode 1 with flags 1 by the text layout; used by one thread at a time;
// destroyed before its font is closed.
class FontInstance {
 public:
  enum Mode : int32_t { kMonochrome = 0, kGray = 1, kLcd = 2 };
  enum Flags : int32_t { kHinting = 1, kStemDarkening = 2, kLcdUnfiltered = 4, kLcdBoxFilter = 8 };

  // None on failure, with the code in *status (0x007A3101 out of memory,
  // 0x03463103 mode above 2, 0x03683103 flags above 15, or a code of the
  // CFF program or `maxp`).
  static FontInstance* create(ClientMemory* memory, int32_t* status, const Font* font, ClientMemory* resultAllocator,
                              int32_t mode, int32_t flags);
  static void destroy(FontInstance* renderer);

  // On failure the code goes to *status and the record is cleared with the
  // pen at (tx, ty).
  void renderGlyphBitmap(int32_t* status, uint32_t glyph, const DeviceTransform& transform, GlyphBitmap* bitmap);
  void renderGlyphOutline(int32_t* status, uint32_t glyph, const DeviceTransform& transform, GlyphOutline* outline);
  uint32_t glyphCount() const;
  void setMode(int32_t* status, int32_t mode);
  void setFlags(int32_t* status, int32_t flags);
  void setCurveForm(int32_t* status, int32_t form);
  void setTrueTypeControl(int32_t* status, int32_t control, int32_t retryScale);
  int32_t trueTypeRetryCount() const { return m_retryCount; }
  // The TrueType transform analysis alone (glyph check, scaler set-up,
  // darkening); returns the status.
  int32_t setTrueTypeTransform(const DeviceTransform& transform, int32_t oversampling, uint32_t glyph);
  const TrueTypeDarkening& trueTypeDarkening() const { return m_ttDarkening; }
  // The glyph's advance vector (16.16 device pixels) under the transform, as
  // a bitmap request would give it, without rendering; returns the status.
  int32_t trueTypeGlyphMetrics(uint32_t glyph, const DeviceTransform& transform, int32_t advance[2]);
  int32_t trueTypeStemWidth() const { return m_ttStemWidth; }
  int32_t kind() const { return m_kind; }

  // The CFF preparation alone; returns the monochrome threshold.
  int32_t prepareCffGlyph(uint32_t glyph, const DeviceTransform& transform, int32_t oversampling);
  // Runs the glyph into `sink`; the advance vector comes back in 16.16.
  void runCffGlyph(uint32_t glyph, const DeviceTransform& transform, PathSink* sink, int32_t* advanceX,
                   int32_t* advanceY);

  // The table-fragment callbacks the TrueType glyph loader is given, with
  // the renderer as client: `length` bytes of a TrueType table from
  // `offset`, or none (the code goes to the renderer's status word).
  static const uint8_t* getTableFragment(uint32_t tag, uint32_t offset, uint32_t length, void* client);
  static void releaseTableFragment(const void* pointer, void* client);
  int32_t status() const { return m_status; }

 private:
  int32_t renderCffGlyphBitmap(uint32_t glyph, const DeviceTransform& transform, GlyphBitmap* bitmap);
  int32_t renderCffGlyphOutline(uint32_t glyph, const DeviceTransform& transform, GlyphOutline* outline);
  // Rasterises what the rasteriser holds into `bitmap` and places it and the
  // pen after an advance of (advanceX, advanceY), 16.16 device pixels;
  // `growFailure` is recorded when the buffer cannot be enlarged.
  int32_t finishBitmap(const DeviceTransform& transform, int32_t advanceX, int32_t advanceY, GlyphBitmap* bitmap,
                       int32_t growFailure);
  // TrueType glyphs through the TrueType scaler.
  int32_t renderTrueTypeGlyphBitmap(uint32_t glyph, const DeviceTransform& transform, GlyphBitmap* bitmap);
  int32_t renderTrueTypeGlyphOutline(uint32_t glyph, const DeviceTransform& transform, GlyphOutline* outline);
  TrueTypeRequestResult setUpTrueTypeScaler();
  int32_t beginTrueTypeRequest(uint32_t glyph);
  void analyseTrueTypeTransform(const DeviceTransform& transform, int32_t oversampling, int32_t u, int32_t v);
  // `restart` empties the sink before each attempt.
  TrueTypeRequestResult requestTrueTypeGlyph(uint32_t glyph, PathSink* sink, void (*restart)(FontInstance*));
  int32_t runTrueTypeGlyph(uint32_t glyph, PathSink* sink, void (*restart)(FontInstance*), int32_t* advanceX,
                           int32_t* advanceY);
  // Runs the glyph with the darkening and, when darkening meets an outline
  // drawn the other way (`tracker`), once more with the offsets negated.
  int32_t runTrueTypePasses(uint32_t glyph, PathSink* sink, void (*restart)(FontInstance*),
                            const BoundsTracker& tracker, int32_t* advanceX, int32_t* advanceY);
  void computeTrueTypeDarkening(const DeviceTransform& transform, int32_t oversampling);
  void loadTrueTypeDarkening(int32_t sign);
  void tearDownTrueTypeScaler();
  // The preparation of the CFF requests: glyph check, font DICT, transform
  // analysis with whole-pixel snap steps.
  void prepareCffRequest(uint32_t glyph, const DeviceTransform& transform, int32_t oversampling);
  void setUpCff();
  void setUpTrueType();
  void analyseTransform(const DeviceTransform& transform, int32_t oversampling, bool force);
  void computeDarkening();
  struct FragmentNode {
    FragmentNode* next;
    TableSpan span;
    TableWindow* window;
    uint32_t tag;  // 1 when free
  };
  void tearDownTrueType();
  void snapTranslation(const DeviceTransform& transform, bool wholeTranslation, int32_t oversampling,
                       int32_t* tx, int32_t* ty) const;

 public:
  // The translation (16.16) snapped by the renderer's snap steps: the
  // fraction of each axis rounded to a multiple of 1 / step (no change for a
  // step of 0), then x multiplied by the oversampling factor.
  void snapPosition(int32_t tx, int32_t ty, int32_t oversampling, int32_t* x, int32_t* y) const;

 private:

  int32_t m_kind = 0;  // 0 CFF, 1 TrueType
  ClientMemory* m_memory = nullptr;
  ClientMemory* m_resultAllocator = nullptr;
  int32_t m_status = 0;
  const Font* m_font = nullptr;
  int32_t m_mode = kGray;
  int32_t m_flags = kHinting;
  int32_t m_curveForm = 0;
  int32_t m_emboldenX = 0, m_emboldenY = 0;
  OutlineRecorder m_recorder;
  GlyphRasterizer m_rasterizer;
  int32_t m_trueTypeControl = 0;
  int32_t m_retryScale = 2;
  int32_t m_retryCount = 0;
  // CFF state.
  TableWindow* m_cffWindow = nullptr;
  CffReader m_reader;
  CffFont* m_cff = nullptr;
  bool m_analysed = false;
  int32_t m_cachedLinear[4] = {};
  int32_t m_cachedMatrix[6] = {};
  int32_t m_cachedOversampling = 0;
  int32_t m_cachedFlags = -1;
  int32_t m_size = 0;
  int32_t m_snapX = 0, m_snapY = 0;
  int32_t m_stemX = 0, m_stemY = 0;
  GlyphGeometry m_geometry{};
  int32_t m_expectedOrientation = 1;
  int32_t m_threshold = 128;
  BlueZones m_blueZones;
  HintContext m_hintContext{};
  Type2State m_type2;
  // TrueType state.
  uint16_t m_maxp[14] = {};
  FragmentNode* m_fragments = nullptr;
  TrueTypeScaler* m_ttState = nullptr;
  void* m_ttWork = nullptr;
  void* m_ttFontBlock = nullptr;
  ScalerInput m_ttInput;
  ScalerOutput m_ttOutput;
  GlyphRequest m_ttRequest;
  RenderConfig m_ttConfig;
  bool m_ttStale = true;
  int32_t m_ttLinear[4] = {};
  int32_t m_ttOversampling = 0;
  int32_t m_ttSize = 0;  // the largest of |a|, |b|, |c|, |d|
  int32_t m_ttStemWidth = 75;  // per 1000 em, from the weight class
  int32_t m_ttDarkeningSetting = -1;
  TrueTypeDarkening m_ttDarkening{};
  GlyphOutline* m_ttOutline = nullptr;  // the outline being recorded
};

// Each of a, b, c, d at most 2000.0 in magnitude and tx, ty at most 24000.0;
// 0 or 0x01153111.
int32_t checkGlyphTransform(const DeviceTransform& transform);
// FontMatrix (2.30) × transform (16.16): the combined 16.16 linear part.
void concatFontMatrix(const int32_t* fontMatrix, const DeviceTransform& transform, int32_t out[4]);
bool isMirroring(const int32_t m[4]);
// The scale (sx, k, sy) and unit directions (r) of a combined 16.16 glyph
// matrix, as the CFF stem hinting works with them.
void decomposeGlyphMatrix(const int32_t m[4], GlyphGeometry* geometry);
// The CFF stem darkening amount (see the renderer's darkening).
int32_t cffDarkeningCurve(int32_t stemWidth, int32_t emRatio, int32_t ppem);
int32_t trueTypeDarkeningAmount(int32_t ppem, int32_t stemWidth);
// The darkening amount for a stem width with synthetic bold (font units,
// 16.16) into *amount; returns emRatio. Nothing without bold and darkening
// or at an emRatio of 654/65536 or less.
int32_t cffDarkeningAmount(int32_t emRatio, int32_t ppem, int32_t stemWidth, int32_t bold, bool darkening,
                           int32_t* amount);

}  // namespace mtext::cts
