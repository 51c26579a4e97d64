// The three kinds of TrueType program runs: the font program once per font,
// the pre-program once per size and transform, and each glyph's own
// instructions; and the reset of the graphics state before the pre-program.
#include <cstring>
#include <initializer_list>

#include "fontscaler/truetype_interpreter.h"
#include "fontscaler/truetype_scaler_internal.h"

namespace mtext::cts {

namespace {

// A fresh context over copies of the two zones; returns the run's error
// word after ORing its result flags into the request.
InterpreterError runProgram(HintingGlobals* g, GlyphElement* twilight, GlyphElement* glyph, const uint8_t* start,
                            const uint8_t* end, GlyphRequest* request) {
  GlyphElement zones[2] = {*twilight, *glyph};
  ExecutionContext context;
  context.setUp(g, zones, request->renderingMode, request->resultFlags, request->horizontalFactor,
                request->verticalFactor);
  context.execute(&context, start, end);
  request->resultFlags |= context.resultFlags;
  return context.error;
}

GlyphElement* glyphZone(TrueTypeScaler* s) { return reinterpret_cast<GlyphElement*>(s->work + s->workPlan.elements); }

}  // namespace

void resetGraphicsState(HintingGlobals* g, int32_t pixelDiameter) {
  GraphicsState& d = g->defaultState;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.round = roundToGrid;
  d.minimumDistance = 64;
  d.controlValueCutIn = 68;
  d.autoFlip = 1;
  d.deltaBase = 9;
  d.deltaShift = 3;
  d.angleWeight = 128;
  int32_t c = (93194 - pixelDiameter) >> 10;
  g->engineCompensation[0] = 0;
  g->engineCompensation[1] = c;
  g->engineCompensation[2] = -c;
  g->engineCompensation[3] = 0;
}

int32_t TrueTypeScaler::runFontProgram(GlyphRequest* request) {
  HintingGlobals* g = globals();
  g->instructionDefCount = 0;
  g->permission = 1;
  g->programKind = kFontProgram;
  for (int32_t& c : g->engineCompensation) c = 0;
  for (uint32_t i = 0; i < profile.maxFunctionDefs; ++i) g->functionDefs[i].kind = kUndefinedKind;
  if (g->fontProgram == nullptr) return 0;
  return int32_t(
      runProgram(g, twilight(), glyphZone(this), g->fontProgram, g->fontProgram + g->fontProgramLength, request));
}

int32_t TrueTypeScaler::runPreProgram(GlyphRequest* request) {
  HintingGlobals* g = globals();
  resetGraphicsState(g, transform.pixelDiameter);
  int32_t error = readControlValues(g->controlValues);
  if (error != 0) return error;
  for (uint32_t i = 0; i < g->controlValueCount; ++i) {
    g->controlValues[i] = g->controlValueRoutine(&g->controlValue, g->controlValues[i]);
  }
  GlyphElement* t = twilight();
  uint32_t m = profile.maxTwilightPoints;
  for (int32_t* array : {t->x, t->y, t->ox, t->oy, t->oox, t->ooy}) std::memset(array, 0, m * sizeof(int32_t));
  std::memset(t->onCurve, 0, m);
  std::memset(t->touch, 0, m);
  t->contourCount = 1;
  t->startPoints[0] = 0;
  t->endPoints[0] = int16_t(m - 1);
  g->permission = 1;
  g->currentState = g->defaultState;
  g->programKind = kPreProgram;
  // The count comes from the request: never more words than the area has.
  uint32_t clear = request->storageClearCount < profile.maxStorage ? request->storageClearCount : profile.maxStorage;
  std::memset(g->storage, 0, clear * sizeof(int32_t));
  error = 0;
  if (g->preProgram != nullptr && g->ppem >= 2) {
    error = int32_t(runProgram(g, t, glyphZone(this), g->preProgram, g->preProgram + g->preProgramLength, request));
  }
  if ((g->currentState.instructionControl & 2) == 0) g->defaultState = g->currentState;
  return error;
}

int32_t TrueTypeScaler::runGlyphProgram(GlyphElement* twilightZone, GlyphElement* glyph, const uint8_t* start,
                                        const uint8_t* end, GlyphRequest* request) {
  HintingGlobals* g = globals();
  g->permission = 0;
  g->programKind = kGlyphProgram;
  g->currentState = g->defaultState;
  if (g->currentState.instructionControl & 1) return 0;
  if (request->renderingMode == kSubPixelRenderingMode && profile.maxStorage >= 9) g->storage[8] = 0;
  if (g->ppem < 2) return 0;
  return int32_t(runProgram(g, twilightZone, glyph, start, end, request));
}

}  // namespace mtext::cts
