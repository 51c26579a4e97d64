#pragma once

#include <cstdint>

#include "fontdata/truetype_errors.h"
#include "fontscaler/truetype_hinting.h"

// The TrueType glyph scaler: loads simple and composite 'glyf' outlines,
// scales them to a size and transform, runs the font's programs through the
// bytecode interpreter and hands the outline to the caller's path callbacks.
// The scaler owns no memory and reads no file: the caller gives it a state
// record and two memory blocks whose sizes openFont computes, and two
// callbacks that lend byte ranges (fragments) of the font's tables. Each
// operation returns 0 or an error number: one below, a GlyphLoadError or an
// InterpreterError.
namespace mtext::cts {

class Font;

using fontdata::truetype::GlyphLoadError;

// Failures of the scaler's own calls (module 0x10); glyph loads answer a
// GlyphLoadError, hinted ones also an InterpreterError.
enum TrueTypeScalerError : int32_t {
  kTtNoState = 0x1001,
  kTtNoMemory = 0x1003,
  kTtOutOfOrder = 0x1005,
  kTtNoGetFragment = 0x1008,
  kTtGlyphIndex = 0x100A,
  kTtNoReleaseFragment = 0x100D,
};

// How the glyph renderer's requests to the TrueType scaler end: done, a soft
// result of the sub-pixel rules (the caller keeps the glyph's metrics and
// asks again), or a failure that the renderer records in its status word.
enum TrueTypeRequestResult : int32_t {
  kTtDone = 0,
  kTtScalerRefused = -1,     // the scaler refused the font or the transform
  kTtNoScalerMemory = -4,    // no memory for the scaler, or table bytes it could not fetch
  kTtLoadFailed = -8,        // any other failure of the glyph load
  kTtSettingsRefused = -13,  // scan settings outside the scaler's ranges
  kTtTooComplex = -19,
  kTtNotAligned = -20,
};

// One outline segment handed to the path callbacks; coordinates 16.16.
struct OutlineSegment {
  int32_t currentX, currentY;
  int32_t x1, y1;  // the end point of a move or line; the control point of a curve
  int32_t x2, y2;  // the end point of a curve
  int32_t kind;    // 1 move, 2 line, 3 quadratic curve
};
using OutlineCallback = void (*)(void* userData, const OutlineSegment* segment);

// The offset one outline edge gets when emboldening (16.16).
struct EdgeOffset {
  int32_t dx = 0, dy = 0;
  bool steep = false;
};

// The font scaler's rendering configuration of the output outline.
struct RenderConfig {
  int32_t outputDivisor = 1;     // divides both output axes
  int32_t horizontalFactor = 1;  // output units per pixel horizontally
  int32_t embolden = 0;
  int32_t sideSwitchA = 0, sideSwitchB = 0, sideSignA = 0, sideSignB = 0;
  int32_t size = 0;  // pixel size, 16.16 (complexity test)
  int32_t xStrength = 0, yStrength = 0;
  int32_t yStrengthGridFit = 0, yStrengthPlain = 0;
  int32_t gridFit = 0;
  OutlineCallback moveTo = nullptr, lineTo = nullptr, quadTo = nullptr;
  void* userData = nullptr;

  EdgeOffset edgeOffset(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool hinting) const;
};

// The font scaler's per-glyph request.
struct GlyphRequest {
  // a, b, u / c, d, v / tx, ty, w: 16.16 except w (2.30); (u, v) is the pen
  // position of the glyph origin.
  int32_t transform[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  int32_t renderingMode = 0;  // 7: sub-pixel rules
  uint16_t horizontalFactor = 1, verticalFactor = 1;
  uint32_t resultFlags = 0;  // see kResult*; low byte: accumulated complexity
  uint32_t options = 0;      // bit 8 complexity test, bit 9 refuse unaligned, low byte threshold
  int32_t instructionFlag = 0;
  uint16_t storageClearCount = 0;
  RenderConfig* config = nullptr;
};

enum GlyphResultFlags : uint32_t {
  kResultHintingOff = 0x400,
  kResultWholePixels = 0x800,
  kResultProgramError = 0x1000,
  kResultGlyphProgramError = 0x2000,
};

using GetFragmentCallback = const uint8_t* (*)(uint32_t tag, uint32_t offset, uint32_t length, void* client);
using ReleaseFragmentCallback = void (*)(const void* pointer, void* client);

// The parameter block the caller fills before every call.
struct ScalerInput {
  uint32_t reserved = 0;
  // 0 the state record (a TrueTypeScaler), 3 the work block, 4 the font block.
  void* memory[5] = {};
  GetFragmentCallback getFragment = nullptr;
  ReleaseFragmentCallback releaseFragment = nullptr;
  void* client = nullptr;
  const Font* font = nullptr;  // the font the fragments come from
  // setTransform:
  int32_t pointSize = 0;  // 16.16
  int16_t xResolution = 72, yResolution = 72;
  int32_t pixelDiameter = 0;  // 16.16
  const int32_t* transform = nullptr;
  // selectGlyph:
  uint16_t glyphIndex = 0;
  uint32_t selectValue = 0;
  uint32_t selectFlag = 0;
};

struct ScalerOutput {
  uint32_t workSize = 0, fontSize = 0;
  uint16_t glyphIndex = 0, glyphIndexHigh = 0;
  int32_t advanceX = 0, advanceY = 0;  // 16.16
  uint16_t outlineFlag = 0;
  int32_t* controlValues = nullptr;
  int32_t verticalAdvanceX = 0, verticalAdvanceY = 0;  // 16.16
  uint16_t selectionWord = 0;
};

struct ScalerTransform {
  uint16_t unitsPerEm;
  int32_t matrix[9];
  int32_t integerPpem;
  int32_t pixelDiameter;
  uint32_t flags;  // kTransformNotDiagonal
};
constexpr uint32_t kTransformNotDiagonal = 0x2000;

struct TableEntry {
  uint32_t length;
  uint32_t tag;
};
enum ScalerTable { kTtLoca, kTtMaxp, kTtCvt, kTtPrep, kTtGlyf, kTtFpgm, kTtHdmx, kTtTableCount };

// Byte layout of the work block (per glyph) and of the font block (per font
// and size); offsets from the block's start.
struct WorkPlan {
  uint32_t elements, onCurve, startPoints, endPoints, contourFlags, coordinates[6], touch, slots, frames, stack,
      end;
  uint32_t points, contours, levels, frameCount;
};
struct FontPlan {
  uint32_t storage, functions, instructions, controlValues, globals, fontProgram, preProgram, twilight,
      twilightOnCurve, twilightStart, twilightEnd, twilightCoordinates[6], twilightTouch, end;
};

// The read window over one glyph's bytes.
struct GlyphData {
  const uint8_t* fragment = nullptr;
  const uint8_t* position = nullptr;
  const uint8_t* end = nullptr;
};

// The scaler state of one font; allocated by the caller, cleared by openFont.
class TrueTypeScaler {
 public:
  static int32_t openFont(ScalerInput* input, ScalerOutput* output);
  static int32_t setTransform(ScalerInput* input, ScalerOutput* output, GlyphRequest* request);
  static int32_t selectGlyph(ScalerInput* input, ScalerOutput* output);
  static int32_t loadGlyph(ScalerInput* input, ScalerOutput* output, GlyphRequest* request);
  static int32_t loadGlyphHinted(ScalerInput* input, ScalerOutput* output, GlyphRequest* request);

  // Places the glyph origin of the following loads at (u, v), 16.16 device
  // pixels, without setting the transform again.
  void setPenPosition(int32_t u, int32_t v) {
    transform.matrix[2] = u;
    transform.matrix[5] = v;
  }
  // Whether the profile's point and contour counts fit the scaler's 16-bit
  // indexes (8 phantom points after the last point).
  static bool profileWithinLimits(const MaxProfile& profile);
  // Block layouts for a profile and table lengths (cvt, fpgm, prep lengths
  // may be cut to 0 when they cannot fit).
  static void planWorkMemory(const MaxProfile& profile, WorkPlan* plan);
  void planFontMemory(FontPlan* plan);

  // Font data access.
  void locateTables();
  int32_t readFontHeader();
  int32_t copyPrograms(uint8_t* fontProgram, uint8_t* preProgram);
  int32_t readControlValues(int32_t* destination);
  int32_t openGlyphData(uint32_t glyph, GlyphData* data, bool* composite, bool* hasData, int16_t* contours,
                        int16_t box[4]);
  void releaseGlyphData(GlyphData* data);
  // `yMax` is the glyph box's top (0 for a glyph without bytes), used when
  // the font has no vertical metrics.
  int32_t glyphMetrics(uint32_t glyph, int16_t yMax, uint16_t* advanceWidth, uint16_t* advanceHeight,
                       int16_t* leftBearing, int16_t* topBearing);

  // The glyph walk with scaling, hinting, placement, transform and output.
  int32_t loadAndHintGlyph(bool hinting, GlyphRequest* request);

  // Program runs: 0, or the InterpreterError that stopped the run (the
  // pre-program also answers the codes of reading the control values).
  int32_t runFontProgram(GlyphRequest* request);
  int32_t runPreProgram(GlyphRequest* request);
  int32_t runGlyphProgram(GlyphElement* twilight, GlyphElement* glyph, const uint8_t* start, const uint8_t* end,
                          GlyphRequest* request);

  HintingGlobals* globals() const;
  GlyphElement* twilight() const;

  // State (plain data: the caller allocates the record).
  void* client;
  GetFragmentCallback getFragment;
  ReleaseFragmentCallback releaseFragment;
  const Font* font;
  int32_t indexToLocFormat;
  TableEntry tables[kTtTableCount];
  uint16_t glyphIndex;
  int32_t ascender, descender;
  void** memory;
  void* boundMemory[5];
  ScalerTransform transform;
  MaxProfile profile;
  uint32_t stateBits;
  bool preProgramPending, fontProgramPending, hintingEnabled;
  WorkPlan workPlan;
  FontPlan fontPlan;
  uint8_t* work;      // bound work block
  uint8_t* fontBlock; // bound font block
  uint16_t outlineFlag;

 private:
  const uint8_t* fetch(ScalerTable table, uint32_t offset, uint32_t length);
  void give(const uint8_t* fragment);
  void bindWorkMemory();
  void bindZoneArrays();
  void bindFontMemory();
  static int32_t checkCall(ScalerInput* input, uint32_t requiredBits);
  static int32_t load(ScalerInput* input, ScalerOutput* output, GlyphRequest* request, bool hinted);
};

}  // namespace mtext::cts
