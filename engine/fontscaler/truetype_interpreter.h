#pragma once

#include <cstdint>

#include "fontdata/truetype_errors.h"
#include "fontscaler/truetype_hinting.h"

// The TrueType bytecode interpreter. One ExecutionContext per program run:
// the runner fills it with setUp() and calls execute() over the program; the
// outcome is the context's error (kNone when the program ran to its end) and
// its result flags, which the runner ORs back into the glyph request. Nothing
// here allocates or throws.
namespace mtext::cts {

using fontdata::truetype::InterpreterError;

// Result flags ORed into the glyph request.
enum InterpreterResultFlag : uint32_t {
  kTtHintingOff = 0x400,
  kTtWholePixelAlignment = 0x800,
  kTtPreProgramFailed = 0x1000,
  kTtGlyphProgramFailed = 0x2000,
};

constexpr int32_t kSubPixelRenderingMode = 7;

struct ExecutionContext {
  GlyphElement* zp0;
  GlyphElement* zp1;
  GlyphElement* zp2;
  int16_t projX, projY;
  int16_t freeX, freeY;
  int16_t dualX, dualY;
  int32_t* stackTop;
  GlyphElement* zones;  // zone 0 (twilight), zone 1 (glyph) follows
  HintingGlobals* globals;
  int32_t rp0, rp1, rp2;
  int32_t loop;  // the loop variable minus one
  int16_t dot;   // projection · freedom, 2.14

  // Moves point p of `zone` by d measured along the projection vector, along
  // the freedom vector, and touches it; false (0x1112 stored) for an invalid
  // point.
  bool (*move)(ExecutionContext* context, GlyphElement* zone, int32_t p, int32_t d);
  int32_t (*project)(const ExecutionContext* context, int32_t dx, int32_t dy);
  int32_t (*dualProject)(const ExecutionContext* context, int32_t dx, int32_t dy);
  void (*execute)(ExecutionContext* context, const uint8_t* codeStart, const uint8_t* codeEnd);
  int32_t (*readControlValue)(ExecutionContext* context, int32_t index);
  int32_t (*singleWidth)(ExecutionContext* context);
  // Adds a pixel delta to control value `index` (index already checked).
  int32_t (*addToControlValue)(ExecutionContext* context, int32_t index, int32_t delta);

  int32_t projectionAspect;  // 16.16, 0 = not computed yet
  int16_t axisFastPath;      // 0 none, 1 both vectors x, 2 both y
  InterpreterError error;
  const uint8_t* codeEnd;
  const uint8_t* codeStart;
  int32_t jumpBudget;
  int32_t instructionBudget;
  int32_t callBudget;
  int32_t renderingMode;
  uint32_t resultFlags;
  uint16_t horizontalFactor;
  uint16_t verticalFactor;

  // Fills a fresh context for one run over `zonePair` (twilight zone, then
  // the glyph zone) with the globals' program kind already set: axis
  // vectors, reference points 0, empty stack, budgets from the globals, the
  // value routines for the stretches, and the request's rendering mode,
  // result flags and sub-pixel factors.
  void setUp(HintingGlobals* hintingGlobals, GlyphElement* zonePair, int32_t requestRenderingMode,
             uint32_t requestResultFlags, uint16_t requestHorizontalFactor, uint16_t requestVerticalFactor);

  // Runs [start, end) (the loop installed in `execute`); stops at the first
  // error, which stays in `error`; a non-zero error ORs 0x2000 (glyph
  // program) or 0x1000 (other programs) into the result flags.
  static void run(ExecutionContext* context, const uint8_t* start, const uint8_t* end);
};

// The round states (current graphics state's `round`).
int32_t roundToGrid(const ExecutionContext* context, int32_t value, int32_t compensation);
int32_t roundToHalfGrid(const ExecutionContext* context, int32_t value, int32_t compensation);
int32_t roundToDoubleGrid(const ExecutionContext* context, int32_t value, int32_t compensation);
int32_t roundDownToGrid(const ExecutionContext* context, int32_t value, int32_t compensation);
int32_t roundUpToGrid(const ExecutionContext* context, int32_t value, int32_t compensation);
int32_t roundOff(const ExecutionContext* context, int32_t value, int32_t compensation);
int32_t superRound(const ExecutionContext* context, int32_t value, int32_t compensation);
int32_t superRound45(const ExecutionContext* context, int32_t value, int32_t compensation);

}  // namespace mtext::cts
