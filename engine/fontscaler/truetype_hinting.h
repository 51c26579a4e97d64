#pragma once

#include <cstdint>

// Records shared by the TrueType glyph loader, its hinting set-up and the
// bytecode interpreter: point zones, the maximum profile, the graphics state,
// function and instruction definitions, and the per-font hinting globals.
// Plain records: the memory they point into belongs to the scaler's font and
// work blocks.
namespace mtext::cts {

struct ExecutionContext;

// The font's 'maxp' values (version 1.0 layout, every field 16 bits).
struct MaxProfile {
  uint16_t numGlyphs;
  uint16_t maxPoints;
  uint16_t maxContours;
  uint16_t maxCompositePoints;
  uint16_t maxCompositeContours;
  uint16_t maxZones;
  uint16_t maxTwilightPoints;
  uint16_t maxStorage;
  uint16_t maxFunctionDefs;
  uint16_t maxInstructionDefs;
  uint16_t maxStackElements;
  uint16_t maxSizeOfInstructions;
  uint16_t maxComponentElements;
  uint16_t maxComponentDepth;
};

// A zone of points: the glyph zone (with its phantom points after the last
// contour end point) or the twilight zone. Coordinates x, y, ox, oy are 26.6,
// oox, ooy font units. Touch bit 0 = touched in x, bit 1 = touched in y.
struct GlyphElement {
  int32_t* x;
  int32_t* y;
  int32_t* ox;
  int32_t* oy;
  int32_t* oox;
  int32_t* ooy;
  uint8_t* onCurve;
  int16_t* startPoints;
  int16_t* endPoints;
  uint8_t* touch;
  uint8_t* contourFlags;
  int16_t contourCount;
  uint16_t pointCapacity;
};

// Scale from font units to 26.6 pixels (numerator already times 64).
struct ScaleParameters {
  int32_t factor;       // 16.16
  int32_t denominator;
  int32_t numerator;
  int32_t shift;        // log2 of the denominator when it is a power of two
};
using ScaleRoutine = int32_t (*)(const ScaleParameters* parameters, int32_t value);

// Rounds the 26.6 distance `value` with the engine compensation; the round
// states are the routines declared in truetype_interpreter.h.
using RoundRoutine = int32_t (*)(const ExecutionContext* context, int32_t value, int32_t compensation);

struct GraphicsState {
  int32_t controlValueCutIn;
  int32_t singleWidthCutIn;
  int32_t singleWidthValue;    // pixels, 26.6
  uint16_t scanControl;
  uint16_t scanType;
  uint32_t instructionControl; // bit 0: glyph programs off; bit 1: keep the default state
  int32_t minimumDistance;
  RoundRoutine round;
  int32_t periodMask;
  int16_t period45;
  int16_t period;
  int16_t phase;
  int16_t threshold;
  uint16_t deltaBase;
  uint16_t deltaShift;
  uint16_t angleWeight;
  int16_t singleWidthUnits;    // font units
  uint8_t autoFlip;
};

// A function or instruction definition: the body is
// [program + offset, program + offset + length) of the program of `kind`.
struct CodeDefinition {
  int32_t offset;
  uint16_t length;
  uint8_t kind;    // 0 pre-program, 1 font program, 2 not defined
  uint8_t opcode;  // instruction definitions only
};

enum ProgramKind : uint8_t { kPreProgram = 0, kFontProgram = 1, kGlyphProgram = 2 };
constexpr uint8_t kUndefinedKind = 2;

struct HintingGlobals {
  // Interpreter areas.
  int32_t* stackBase;
  int32_t* storage;
  int32_t* controlValues;  // 26.6 pixels
  uint16_t ppem;
  int16_t pointSize;
  int32_t engineCompensation[4];  // gray, black, white, reserved
  GraphicsState defaultState;
  GraphicsState currentState;
  CodeDefinition* functionDefs;
  CodeDefinition* instructionDefs;
  // Scaling (font units to 26.6 pixels).
  ScaleRoutine componentXRoutine, componentYRoutine, fontXRoutine, fontYRoutine, controlValueRoutine;
  const uint8_t* preProgram;
  uint32_t preProgramLength;
  const uint8_t* fontProgram;
  uint32_t fontProgramLength;
  ScaleParameters componentX, componentY, fontX, fontY, controlValue;
  int32_t xAspect, yAspect;   // 16.16, the larger stretch's axis is 1.0
  uint32_t getInfoFlags;      // bit 0 rotated, bit 1 stretched
  uint8_t permission;         // 1 while the font program or pre-program runs
  uint8_t programKind;        // ProgramKind
  uint16_t instructionDefCount;
  uint8_t equalStretch;
  uint8_t composite;
  const MaxProfile* maxProfile;
  uint16_t controlValueCount;
  int32_t xStretch, yStretch, xStretchUnrounded, yStretchUnrounded;  // 16.16
  uint8_t grayscale;
  uint8_t mainScaling;
  uint8_t useScaledOriginals;
  int32_t jumpBudget;
  int32_t callBudget;
  int32_t instructionBudget;
  int32_t* stackEnd;
  uint32_t pointLimit;
  void* owner;

  // Stores the interpreter areas (once per font): stack end = base +
  // maxStackElements slots (one when 0); a program is kept only when its
  // length is non-zero; sets the budgets and the scaling flags.
  void bindInterpreterAreas(int32_t* controlValueArea, int32_t* storageArea, CodeDefinition* functions,
                            CodeDefinition* instructions, int32_t* stack, const MaxProfile* profile,
                            uint16_t controlValueEntries, uint32_t fontProgramBytes, const uint8_t* fontProgramCode,
                            uint32_t preProgramBytes, const uint8_t* preProgramCode, void* ownerRecord);
};

}  // namespace mtext::cts
