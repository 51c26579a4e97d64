#pragma once

#include <cstdint>

#include "fontdata/truetype_errors.h"
#include "fonts/glyph_element.h"
#include "fonts/truetype_math.h"
#include "fonts/truetype_rounding.h"

// The TrueType bytecode interpreter of the font engine: the per-font state
// that lives between runs, the graphics state, and the three program
// runners. A run never allocates and never raises: it ends with an
// InterpreterError (kNone when the program ran to its end) and hands back
// result flags.
namespace quorrin::truetype {

using fontdata::truetype::InterpreterError;

// Result flags ORed into the scaling request.
constexpr int32_t kGridFittingOff = 0x400;
constexpr int32_t kWholePixelAlignment = 0x800;

// The subpixel compatibility mode.
constexpr int32_t kCompatibilityMode = 7;

// Program ranges.
constexpr uint8_t kRangeControlValue = 0;
constexpr uint8_t kRangeFont = 1;
constexpr uint8_t kRangeGlyph = 2;

struct FunctionDefinition {
  int32_t start;    // from the base of the program that holds the body
  uint16_t length;  // without the closing ENDF
  uint16_t range;   // 0 control value program, 1 font program, 2 undefined
};

struct InstructionDefinition {
  int32_t start;
  uint16_t length;
  uint8_t range;
  uint8_t opcode;
};

struct GraphicsStateBlock {
  int32_t controlValueCutIn = 68;
  int32_t singleWidthCutIn = 0;
  int32_t scaledSingleWidth = 0;
  uint16_t scanControl = 0;
  int16_t scanType = 0;
  int32_t instructControl = 0;  // bit 0 no grid fitting, bit 1 keep defaults
  int32_t minimumDistance = 64;
  Rounding rounding;
  int16_t deltaBase = 9;
  int16_t deltaShift = 3;
  int16_t angleWeight = 128;
  int16_t singleWidthValue = 0;
  uint8_t autoFlip = 1;
};

// What the caller asks of a run and gets back from it.
struct ScalingRequest {
  int32_t compatibilityMode = 0;
  int16_t xOversampling = 1;
  int16_t yOversampling = 1;
  int32_t flags = 0;
  int32_t compensationReference = 92682;  // the square root of 2, 16.16
};

// The interpreter's state of one font program; every array is the caller's.
struct GlobalState {
  int32_t* stackBase = nullptr;
  int32_t* stackEnd = nullptr;
  int32_t* storage = nullptr;
  uint32_t storageCount = 0;
  int32_t* cvt = nullptr;
  uint32_t cvtCount = 0;     // entries of 'cvt '
  uint32_t cvtCapacity = 0;  // max(cvtCount, 256)
  uint16_t ppem = 0;
  uint16_t pointSize = 0;
  int32_t compensation[4] = {};
  GraphicsStateBlock defaults;
  GraphicsStateBlock current;
  FunctionDefinition* functions = nullptr;
  uint32_t functionCount = 0;
  InstructionDefinition* idefs = nullptr;
  uint32_t idefCapacity = 0;
  uint32_t idefCount = 0;
  // Font units to 26.6 device units per axis, and the scaler of the larger
  // axis for control values and widths.
  CoordinateScaler xScaler, yScaler, uniformScaler;
  const uint8_t* prep = nullptr;
  uint32_t prepLength = 0;
  const uint8_t* fpgm = nullptr;
  uint32_t fpgmLength = 0;
  int32_t xFactor = 0x10000;  // each axis' scale over the larger one (16.16)
  int32_t yFactor = 0x10000;
  uint8_t transformBits = 0;  // bit 0 rotated, bit 1 stretched
  bool grayscale = false;
  bool inSetUp = false;
  uint8_t range = kRangeGlyph;
  bool squareScaling = true;
  uint32_t maxTwilightPoints = 0;
  int32_t xScale = 0, yScale = 0;                // 16.16 pixels per em
  int32_t xScaleRounded = 0, yScaleRounded = 0;  // whole pixels per em with integer scaling
  bool useOriginal = false;
  int32_t jumpBudget = 10000;
  int32_t callBudget = 100;
  int32_t pointBound = 0;  // glyph-zone point indices lie below it
  int32_t stackDepth = 0;  // what the last run left on the stack
};

// Runs 'fpgm': range 1, definitions reset. Answers how the run ended.
InterpreterError runFontProgram(GlyphElement& twilight, GlyphElement& glyph, GlobalState& global,
                                ScalingRequest& request);
// Scales the CVT, clears the twilight zone and runs 'prep'; what 'prep' sets
// becomes the glyph programs' starting state unless instruct control bit 1
// is set. Answers how the run ended.
InterpreterError runControlValueProgram(GlyphElement& twilight, GlyphElement& glyph, GlobalState& global,
                                        ScalingRequest& request);

struct GlyphRunResult {
  uint16_t scanControl = 0;
  int16_t scanType = 0;
  bool scanChanged = false;
};
// Runs a glyph's instructions over `glyph`. Answers how the run ended.
InterpreterError runGlyphProgram(const uint8_t* instructions, uint32_t length, GlyphElement& twilight,
                                 GlyphElement& glyph, GlobalState& global, ScalingRequest& request,
                                 GlyphRunResult* result = nullptr);

// The number of points of a zone: its last contour end plus one.
[[nodiscard]] inline uint32_t zonePointCount(const GlyphElement& zone) {
  return zone.contourCount > 0 ? static_cast<uint16_t>(zone.contourEnd[zone.contourCount - 1] + 1u)
                               : 0;
}

}  // namespace quorrin::truetype
