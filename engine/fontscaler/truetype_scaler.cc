// The TrueType scaler's five operations, its state bits and the layout of the
// two memory blocks the caller allocates for it.
#include "fontscaler/truetype_scaler.h"

#include <cstring>

#include "fontscaler/truetype_scaler_internal.h"

namespace mtext::cts {

namespace {

constexpr uint32_t kBitOpened = 2, kBitTransform = 4, kBitSelected = 8, kBitLoaded = 16;
constexpr uint32_t kWorkLimit = 512000;
constexpr uint32_t kStamp = 0x73666E74;  // "sfnt"

// Appends `size` bytes at `*offset` aligned to `alignment`; returns the start.
uint64_t place(uint64_t* offset, uint64_t size, uint64_t alignment = 1) {
  *offset = (*offset + alignment - 1) & ~(alignment - 1);
  uint64_t start = *offset;
  *offset += size;
  return start;
}

int32_t pointCountOf(const GlyphElement* e) {
  return e->contourCount > 0 ? e->endPoints[e->contourCount - 1] + 1 : 0;
}

TrueTypeScaler* stateOf(const ScalerInput* input) { return static_cast<TrueTypeScaler*>(input->memory[0]); }

void takeCallbacks(TrueTypeScaler* s, ScalerInput* input) {
  s->client = input->client;
  s->getFragment = input->getFragment;
  s->releaseFragment = input->releaseFragment;
  s->font = input->font;
  s->memory = input->memory;
}

}  // namespace

bool TrueTypeScaler::profileWithinLimits(const MaxProfile& p) {
  return uint32_t(p.maxPoints) + 8 <= 0xFFFF && uint32_t(p.maxCompositePoints) + 8 <= 0xFFFF &&
         p.maxContours < 0x8000 && p.maxCompositeContours < 0x8000;
}

void TrueTypeScaler::planWorkMemory(const MaxProfile& p, WorkPlan* plan) {
  uint32_t n = uint32_t(p.maxPoints > p.maxCompositePoints ? p.maxPoints : p.maxCompositePoints) + 8;
  uint32_t c = uint32_t(p.maxContours > p.maxCompositeContours ? p.maxContours : p.maxCompositeContours) + 1;
  uint32_t levels = p.maxComponentDepth > 1 ? uint32_t(p.maxComponentDepth) + 1 : 2;
  uint32_t frames = levels + (p.maxComponentElements > 3 ? p.maxComponentElements : 3);
  // One point more than the capacity: an empty component at the very end
  // still writes its single point before its phantom points.
  uint32_t slots = n + 1;
  uint64_t at = 0;
  plan->elements = uint32_t(place(&at, uint64_t(levels) * sizeof(GlyphElement), 8));
  plan->onCurve = uint32_t(place(&at, slots));
  plan->startPoints = uint32_t(place(&at, uint64_t(c) * 2, 2));
  plan->endPoints = uint32_t(place(&at, uint64_t(c) * 2, 2));
  plan->contourFlags = uint32_t(place(&at, c));
  for (uint32_t& array : plan->coordinates) array = uint32_t(place(&at, uint64_t(slots) * 4, 4));
  plan->touch = uint32_t(place(&at, slots));
  plan->slots = uint32_t(place(&at, uint64_t(frames) * 4, 4));
  plan->frames = uint32_t(place(&at, uint64_t(frames) * sizeof(ComponentFrame), 8));
  plan->stack = uint32_t(place(&at, uint64_t(p.maxStackElements > 0 ? p.maxStackElements : 1) * 4, 4));
  plan->end = uint32_t(at);
  plan->points = n;
  plan->contours = c;
  plan->levels = levels;
  plan->frameCount = frames;
}

void TrueTypeScaler::planFontMemory(FontPlan* plan) {
  const MaxProfile& p = profile;
  uint64_t at = 0;
  plan->storage = uint32_t(place(&at, uint64_t(p.maxStorage) * 4, 8));
  plan->functions = uint32_t(place(&at, uint64_t(p.maxFunctionDefs) * sizeof(CodeDefinition), 8));
  plan->instructions = uint32_t(place(&at, uint64_t(p.maxInstructionDefs) * sizeof(CodeDefinition), 8));
  if (tables[kTtCvt].length > 0x7FFFFFF) tables[kTtCvt].length = 0;
  plan->controlValues = uint32_t(place(&at, uint64_t(tables[kTtCvt].length / 2) * 4, 4));
  uint64_t controlStart = plan->controlValues;
  plan->globals = uint32_t(place(&at, sizeof(HintingGlobals), 8));
  // Programs that would take the block past 32 bits are given up.
  if (at + tables[kTtFpgm].length > 0xFFFF0000u) tables[kTtFpgm].length = 0;
  plan->fontProgram = uint32_t(place(&at, tables[kTtFpgm].length));
  if (at + tables[kTtPrep].length > 0xFFFF0000u) tables[kTtPrep].length = 0;
  plan->preProgram = uint32_t(place(&at, tables[kTtPrep].length));
  plan->twilight = uint32_t(place(&at, sizeof(GlyphElement), 8));
  uint32_t m = p.maxTwilightPoints;
  plan->twilightOnCurve = uint32_t(place(&at, m));
  plan->twilightStart = uint32_t(place(&at, 2, 2));
  plan->twilightEnd = uint32_t(place(&at, 2, 2));
  for (uint32_t& array : plan->twilightCoordinates) array = uint32_t(place(&at, uint64_t(m) * 4, 4));
  plan->twilightTouch = uint32_t(place(&at, m));
  if (at - controlStart < 1024) at = controlStart + 1024;
  plan->end = uint32_t(at);
}

HintingGlobals* TrueTypeScaler::globals() const {
  return reinterpret_cast<HintingGlobals*>(fontBlock + fontPlan.globals);
}

GlyphElement* TrueTypeScaler::twilight() const {
  return reinterpret_cast<GlyphElement*>(fontBlock + fontPlan.twilight);
}

void TrueTypeScaler::bindWorkMemory() { work = static_cast<uint8_t*>(memory[3]); }

void TrueTypeScaler::bindZoneArrays() {
  GlyphElement* e = reinterpret_cast<GlyphElement*>(work + workPlan.elements);
  const WorkPlan& w = workPlan;
  int32_t** arrays[6] = {&e->x, &e->y, &e->ox, &e->oy, &e->oox, &e->ooy};
  for (int32_t i = 0; i < 6; ++i) *arrays[i] = reinterpret_cast<int32_t*>(work + w.coordinates[i]);
  e->onCurve = work + w.onCurve;
  e->startPoints = reinterpret_cast<int16_t*>(work + w.startPoints);
  e->endPoints = reinterpret_cast<int16_t*>(work + w.endPoints);
  e->contourFlags = work + w.contourFlags;
  e->touch = work + w.touch;
  e->pointCapacity = uint16_t(w.points);
}

void TrueTypeScaler::bindFontMemory() {
  fontBlock = static_cast<uint8_t*>(memory[4]);
  const FontPlan& f = fontPlan;
  HintingGlobals* g = globals();
  g->bindInterpreterAreas(
      reinterpret_cast<int32_t*>(fontBlock + f.controlValues), reinterpret_cast<int32_t*>(fontBlock + f.storage),
      reinterpret_cast<CodeDefinition*>(fontBlock + f.functions),
      reinterpret_cast<CodeDefinition*>(fontBlock + f.instructions), reinterpret_cast<int32_t*>(work + workPlan.stack),
      &profile, uint16_t(tables[kTtCvt].length / 2), tables[kTtFpgm].length, fontBlock + f.fontProgram,
      tables[kTtPrep].length, fontBlock + f.preProgram, this);
  GlyphElement* t = twilight();
  int32_t** arrays[6] = {&t->x, &t->y, &t->ox, &t->oy, &t->oox, &t->ooy};
  for (int32_t i = 0; i < 6; ++i) *arrays[i] = reinterpret_cast<int32_t*>(fontBlock + f.twilightCoordinates[i]);
  t->onCurve = fontBlock + f.twilightOnCurve;
  t->startPoints = reinterpret_cast<int16_t*>(fontBlock + f.twilightStart);
  t->endPoints = reinterpret_cast<int16_t*>(fontBlock + f.twilightEnd);
  t->touch = fontBlock + f.twilightTouch;
  t->contourFlags = nullptr;
  t->pointCapacity = profile.maxTwilightPoints;
  std::memcpy(boundMemory, memory, sizeof boundMemory);
}

int32_t TrueTypeScaler::checkCall(ScalerInput* input, uint32_t requiredBits) {
  if (input->memory[3] == nullptr || input->memory[4] == nullptr) return kTtNoMemory;
  TrueTypeScaler* s = stateOf(input);
  if (s == nullptr) return kTtNoState;
  if (input->getFragment == nullptr) return kTtNoGetFragment;
  if (input->releaseFragment == nullptr) return kTtNoReleaseFragment;
  takeCallbacks(s, input);
  if ((s->stateBits & requiredBits) != requiredBits) return kTtOutOfOrder;
  return 0;
}

int32_t TrueTypeScaler::openFont(ScalerInput* input, ScalerOutput* output) {
  TrueTypeScaler* s = stateOf(input);
  if (s == nullptr) return kTtNoState;
  if (input->getFragment == nullptr) return kTtNoGetFragment;
  if (input->releaseFragment == nullptr) return kTtNoReleaseFragment;
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  takeCallbacks(s, input);
  if (s->font == nullptr) return GlyphLoadError::kTableMissing;
  int32_t* m = s->transform.matrix;
  m[0] = m[4] = 0x10000;
  m[8] = 0x40000000;
  s->locateTables();
  int32_t error = s->readFontHeader();
  if (error != 0) return error;
  const MaxProfile& p = s->profile;
  if (!profileWithinLimits(p)) return GlyphLoadError::kOutsideLimits;
  planWorkMemory(p, &s->workPlan);
  s->planFontMemory(&s->fontPlan);
  output->fontSize = s->fontPlan.end + 4;
  output->workSize = s->workPlan.end + 4;
  if (uint64_t(s->workPlan.end) + 4 > kWorkLimit) return GlyphLoadError::kOutsideLimits;
  s->stateBits = kBitOpened;
  s->fontProgramPending = true;
  return 0;
}

int32_t TrueTypeScaler::setTransform(ScalerInput* input, ScalerOutput* output, GlyphRequest* request) {
  int32_t error = checkCall(input, kBitOpened);
  if (error != 0) return error;
  TrueTypeScaler* s = stateOf(input);
  if (output->workSize >= 4) std::memcpy(static_cast<uint8_t*>(input->memory[3]) + output->workSize - 4, &kStamp, 4);
  if (output->fontSize >= 4) std::memcpy(static_cast<uint8_t*>(input->memory[4]) + output->fontSize - 4, &kStamp, 4);
  s->hintingEnabled = true;
  s->bindWorkMemory();
  s->fontBlock = static_cast<uint8_t*>(input->memory[4]);
  if (s->fontProgramPending) {
    std::memset(s->fontBlock, 0, s->fontPlan.end);
    s->copyPrograms(s->fontBlock + s->fontPlan.fontProgram, s->fontBlock + s->fontPlan.preProgram);
  }
  s->bindFontMemory();
  s->preProgramPending = true;
  HintingGlobals* g = s->globals();
  int32_t* m = s->transform.matrix;
  if (input->transform != nullptr) {
    std::memcpy(m, input->transform, sizeof s->transform.matrix);
  }
  s->transform.pixelDiameter = input->pixelDiameter;
  g->grayscale = 0;
  uint16_t ppem = 0;
  error = setupScaling(g, s->transform.integerPpem, m, s->transform.unitsPerEm, input->pointSize,
                       input->xResolution, input->yResolution, &ppem);
  if (error != 0) return error;
  bool diagonal = m[1] == 0 && m[3] == 0 && m[0] >= 0 && m[4] >= 0;
  s->transform.flags = diagonal ? s->transform.flags & ~kTransformNotDiagonal
                                : s->transform.flags | kTransformNotDiagonal;
  if (s->fontProgramPending) {
    if (s->runFontProgram(request) != 0) {
      s->hintingEnabled = false;
      s->preProgramPending = false;
      request->resultFlags = (request->resultFlags | kResultHintingOff) & ~uint32_t(kResultWholePixels);
    }
    s->fontProgramPending = false;
  }
  output->controlValues = g->controlValues;
  s->stateBits = kBitOpened | kBitTransform;
  return 0;
}

int32_t TrueTypeScaler::selectGlyph(ScalerInput* input, ScalerOutput* output) {
  int32_t error = checkCall(input, kBitOpened | kBitTransform);
  if (error != 0) return error;
  TrueTypeScaler* s = stateOf(input);
  s->glyphIndex = input->glyphIndex;
  output->glyphIndex = input->glyphIndex;
  output->glyphIndexHigh = 0;
  if (input->glyphIndex >= s->profile.numGlyphs) return kTtGlyphIndex;
  if (input->selectFlag != 0) output->selectionWord = 0;
  s->stateBits = kBitOpened | kBitTransform | kBitSelected;
  return 0;
}

int32_t TrueTypeScaler::loadGlyph(ScalerInput* input, ScalerOutput* output, GlyphRequest* request) {
  return load(input, output, request, false);
}

int32_t TrueTypeScaler::loadGlyphHinted(ScalerInput* input, ScalerOutput* output, GlyphRequest* request) {
  return load(input, output, request, true);
}

int32_t TrueTypeScaler::load(ScalerInput* input, ScalerOutput* output, GlyphRequest* request, bool hinted) {
  int32_t error = checkCall(input, kBitOpened | kBitTransform | kBitSelected);
  if (error != 0) return error;
  TrueTypeScaler* s = stateOf(input);
  if (std::memcmp(s->boundMemory, input->memory, sizeof s->boundMemory) != 0) {
    s->bindWorkMemory();
    s->bindFontMemory();
  }
  s->bindZoneArrays();
  if (!s->hintingEnabled) {
    s->preProgramPending = false;
  } else if (s->preProgramPending) {
    s->preProgramPending = false;
    error = s->runPreProgram(request);
    if (error != 0) {
      s->hintingEnabled = false;
      request->resultFlags = (request->resultFlags | kResultHintingOff) & ~uint32_t(kResultWholePixels);
      return error;
    }
    request->resultFlags &= ~uint32_t(kResultWholePixels);
  }
  error = s->loadAndHintGlyph(hinted && s->hintingEnabled, request);
  if (error != 0) return error;
  const GlyphElement* e = reinterpret_cast<const GlyphElement*>(s->work + s->workPlan.elements);
  int32_t n = pointCountOf(e);
  auto scaled = [](int32_t a, int32_t b) { return int32_t((uint32_t(a) - uint32_t(b)) << 10); };
  output->advanceX = scaled(e->x[n + 1], e->x[n]);
  output->advanceY = scaled(e->y[n], e->y[n + 1]);
  output->verticalAdvanceX = scaled(e->x[n + 2], e->x[n + 3]);
  output->verticalAdvanceY = scaled(e->y[n + 2], e->y[n + 3]);
  output->outlineFlag = s->outlineFlag;
  output->controlValues = s->globals()->controlValues;
  s->stateBits = kBitOpened | kBitTransform | kBitSelected | kBitLoaded;
  return 0;
}

}  // namespace mtext::cts
