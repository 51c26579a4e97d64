/*
 * Dispatches TrueType bytecode through a 256-entry table in which each opcode selects one routine.
 * bindInterpreterAreas() stores a font's memory areas, programs and budgets in the globals;
 * setUp() then points a context at those globals and resets its per-run state. run() fetches an
 * opcode, charges the instruction budget and continues at whatever address the routine returns,
 * until the code ends or an error is stored. The globals' program kind must be set before setUp(),
 * because it affects both the choice of value routines and the checks made while running.
 */
#include "fontscaler/truetype_interpreter.h"

#include <array>

#include "fontscaler/truetype_interpreter_internal.h"

namespace mtext::cts {
namespace tt {

namespace {

// Both ends are inclusive, so a single opcode is written with first equal to last.
struct RoutineRange {
  int first, last;
  Routine routine;
};

// Every opcode not listed is an unsupported or unassigned instruction.
constexpr RoutineRange kRoutineRanges[] = {
    {0x00, 0x05, opAxisVectors},     {0x06, 0x09, opVectorToLine},     {0x0A, 0x0B, opVectorFromStack},
    {0x0C, 0x0D, opGetVector},       {0x0E, 0x0E, opFreedomToProjection}, {0x0F, 0x0F, opIsect},
    {0x10, 0x12, opSetReference},    {0x13, 0x16, opSetZone},          {0x17, 0x17, opSetState},
    {0x18, 0x19, opRoundState},      {0x1A, 0x1A, opSetState},         {0x1B, 0x1B, opElse},
    {0x1C, 0x1C, opJump},            {0x1D, 0x1F, opSetState},         {0x20, 0x24, opStack},
    {0x25, 0x26, opIndexStack},      {0x27, 0x27, opAlignpts},         {0x28, 0x28, opAdvanceWidth},
    {0x29, 0x29, opUtp},             {0x2A, 0x2A, opLoopCall},         {0x2B, 0x2B, opCall},
    {0x2C, 0x2C, opFdef},            {0x2E, 0x2F, opMdap},             {0x30, 0x31, opIup},
    {0x32, 0x33, opShp},             {0x34, 0x35, opShc},              {0x36, 0x37, opShz},
    {0x38, 0x38, opShpix},           {0x39, 0x39, opIp},               {0x3A, 0x3B, opMsirp},
    {0x3C, 0x3C, opAlignrp},         {0x3D, 0x3D, opRoundState},       {0x3E, 0x3F, opMiap},
    {0x40, 0x40, opPushBytes},       {0x41, 0x41, opPushWords},        {0x42, 0x42, opWriteStorage},
    {0x43, 0x43, opReadStorage},     {0x44, 0x44, opWriteControlValue}, {0x45, 0x45, opReadControlValue},
    {0x46, 0x47, opGetCoordinate},   {0x48, 0x48, opSetCoordinate},    {0x49, 0x4A, opMeasureDistance},
    {0x4B, 0x4C, opSizeQuery},       {0x4D, 0x4E, opSetState},         {0x50, 0x55, opBinary},
    {0x56, 0x57, opOddEven},         {0x58, 0x58, opIf},               {0x59, 0x59, opEif},
    {0x5A, 0x5B, opBinary},          {0x5C, 0x5C, opUnary},            {0x5D, 0x5D, opDelta},
    {0x5E, 0x5F, opSetState},        {0x60, 0x63, opBinary},           {0x64, 0x67, opUnary},
    {0x68, 0x6B, opRound},           {0x70, 0x70, opWriteControlValue}, {0x71, 0x75, opDelta},
    {0x76, 0x77, opSuperRound},      {0x78, 0x79, opJump},             {0x7A, 0x7A, opRoundState},
    {0x7C, 0x7D, opRoundState},      {0x80, 0x80, opFlipPoint},        {0x81, 0x81, opFlipRangeOn},
    {0x83, 0x84, opUserInstruction}, {0x85, 0x85, opSetState},         {0x86, 0x87, opVectorToLine},
    {0x88, 0x88, opGetInfo},         {0x89, 0x89, opIdef},             {0x8A, 0x8A, opRoll},
    {0x8B, 0x8C, opBinary},          {0x8D, 0x8D, opSetState},         {0x8E, 0x8E, opInstructionControl},
    {0x8F, 0xAF, opUserInstruction}, {0xB0, 0xB7, opPushBytes},        {0xB8, 0xBF, opPushWords},
    {0xC0, 0xDF, opMdrp},            {0xE0, 0xFF, opMirp},
};

// The fill comes first so that gaps between the ranges, such as 0x2D, 0x4F and 0x7B, hold a
// callable routine that reports an error instead of an uninitialized pointer.
std::array<Routine, 256> makeRoutineTable() {
  std::array<Routine, 256> table;
  table.fill(opUnsupported);
  for (const RoutineRange& range : kRoutineRanges)
    for (int op = range.first; op <= range.last; ++op) table[size_t(op)] = range.routine;
  return table;
}

// The table is built on the first call and shared afterwards; C++ makes the initialization of a
// local static thread-safe.
const std::array<Routine, 256>& routineTable() {
  static const std::array<Routine, 256> table = makeRoutineTable();
  return table;
}

}  // namespace

// Requires offset < length, since the opcode is read unchecked. A three-byte push, 0xB2, at offset
// 10 gives 14: one opcode byte plus three data bytes.
size_t skipInstruction(const uint8_t* code, size_t length, size_t offset) {
  const uint8_t op = code[offset];
  const size_t next = offset + 1;
  // The count byte would lie past the end. Returning length + 1 avoids reading it and stays
  // distinct from length, which means the last instruction ended exactly at the end.
  if (fontdata::truetype::readsCountByte(op) && next >= length) return length + 1;
  return next + fontdata::truetype::inlineDataLength(op, fontdata::truetype::readsCountByte(op) ? code[next] : 0);
}

bool codeMatches(const uint8_t* code, const uint8_t* end, const fontdata::truetype::ByteSequence& sequence,
                 bool exact) {
  // end must not lie before code: a negative difference would turn into a huge unsigned size and
  // pass the length test that keeps memcmp within the code.
  size_t available = size_t(end - code);
  if (exact ? available != sequence.length : available < sequence.length) return false;
  return std::memcmp(code, sequence.bytes, sequence.length) == 0;
}

// Contour end points are inclusive, so with a last end point of 41 the first phantom point is 42.
int32_t firstPhantomPoint(const GlyphElement* zone) {
  if (zone->contourCount <= 0) return 0;
  return int32_t(zone->endPoints[zone->contourCount - 1]) + 1;
}

int32_t granularity(const ExecutionContext* c) {
  if (!subPixelGlyphRun(c)) return 1;
  // A diagonal projection is fine whatever the factors are. An axis projection depends on its own
  // factor alone: along x, a horizontal factor of 3 gives 16 and a factor of 1 gives 1.
  bool fine = (c->projX != 0 && c->projY != 0) || (c->projY == 0 && c->horizontalFactor != 1) ||
              (c->projX == 0 && c->verticalFactor != 1);
  return fine ? 16 : 1;
}

const uint8_t* opUnsupported(ExecutionContext* c, const uint8_t*, uint8_t) {
  return fail(c, InterpreterError::kInvalidOpcode);
}

}  // namespace tt

void ExecutionContext::run(ExecutionContext* c, const uint8_t* start, const uint8_t* end) {
  // Must be set before the first routine runs, because fail() returns codeEnd to leave the loop.
  c->codeEnd = end;
  c->codeStart = start;
  const std::array<tt::Routine, 256>& table = tt::routineTable();
  HintingGlobals* g = c->globals;
  const uint8_t* ip = start;
  while (ip < end && c->error == InterpreterError::kNone) {
    // The decrement precedes the test, so a budget of N lets N - 1 instructions execute. The
    // counter belongs to the context and is not refilled here, so repeated runs on one context
    // without a new setUp() share it.
    if (--c->instructionBudget <= 0) {
      c->error = InterpreterError::kInstructionBudget;
      break;
    }
    uint8_t op = *ip;
    // The font program's top level only defines functions and pushes.
    if (g->programKind == kFontProgram && op != fontdata::truetype::kFdef && op != fontdata::truetype::kIdef &&
        !fontdata::truetype::isPush(op)) {
      c->error = InterpreterError::kFontProgramInstruction;
      break;
    }
    // The routine receives the address after the opcode and consumes any inline data itself, so
    // its return value alone decides where execution continues.
    ip = table[op](c, ip + 1, op);
  }
  if (c->error != InterpreterError::kNone)
    c->resultFlags |= g->programKind == kGlyphProgram ? kTtGlyphProgramFailed : kTtPreProgramFailed;
}

// Besides filling the context, this may write to the globals' current state: a missing round
// routine and the scaled single width.
void ExecutionContext::setUp(HintingGlobals* hintingGlobals, GlyphElement* zonePair, int32_t requestRenderingMode,
                             uint32_t requestResultFlags, uint16_t requestHorizontalFactor,
                             uint16_t requestVerticalFactor) {
  HintingGlobals* g = hintingGlobals;
  zones = zonePair;
  zp0 = zp1 = zp2 = &zonePair[1];
  // 0x4000 is 1.0 in 2.14, so all three vectors start on the x axis and their dot product is 1.0
  // too. The move and project routines installed below must agree with these vectors.
  projX = freeX = dualX = 0x4000;
  projY = freeY = dualY = 0;
  dot = 0x4000;
  globals = g;
  stackTop = g->stackBase;
  rp0 = rp1 = rp2 = 0;
  // Stored minus one, so 0 means that one point is processed.
  loop = 0;
  move = tt::moveX;
  project = dualProject = tt::projectX;
  execute = run;
  projectionAspect = 0;
  error = InterpreterError::kNone;
  codeStart = codeEnd = nullptr;
  // The budgets are copied, so every setUp() starts with full counters and running leaves the
  // globals' values untouched.
  jumpBudget = g->jumpBudget;
  instructionBudget = g->instructionBudget;
  callBudget = g->callBudget;
  renderingMode = requestRenderingMode;
  resultFlags = requestResultFlags;
  horizontalFactor = requestHorizontalFactor;
  verticalFactor = requestVerticalFactor;

  // The font program gets the equal-stretch routines even when the stretches differ.
  bool equal = g->equalStretch != 0 || g->programKind == kFontProgram;
  readControlValue = equal ? tt::controlValueEqual : tt::controlValueAspect;
  singleWidth = equal ? tt::singleWidthEqual : tt::singleWidthAspect;
  addToControlValue = equal ? tt::addControlValueEqual : tt::addControlValueAspect;
  // Ensures there is a round routine to call when the current state carries none.
  if (g->currentState.round == nullptr) g->currentState.round = roundToGrid;
  // The fast path assumes round to grid and no single width: a graphics
  // state left by the pre-program may hold other values.
  const GraphicsState& state = g->currentState;
  // The result 1 means both vectors lie on x, which matches the vectors set above.
  axisFastPath = g->engineCompensation[1] == 0 && equal && state.round == roundToGrid && state.singleWidthCutIn == 0;
  // The width is kept in font units and rescaled here for the current scale. Without a scaling
  // routine the earlier pixel value stays, but the fast path is turned off either way.
  if (g->programKind != kFontProgram && g->currentState.singleWidthUnits != 0) {
    axisFastPath = 0;
    if (g->controlValueRoutine != nullptr)
      g->currentState.singleWidthValue = g->controlValueRoutine(&g->controlValue, g->currentState.singleWidthUnits);
  }
}

void HintingGlobals::bindInterpreterAreas(int32_t* controlValueArea, int32_t* storageArea, CodeDefinition* functions,
                                          CodeDefinition* instructions, int32_t* stack, const MaxProfile* profile,
                                          uint16_t controlValueEntries, uint32_t fontProgramBytes,
                                          const uint8_t* fontProgramCode, uint32_t preProgramBytes,
                                          const uint8_t* preProgramCode, void* ownerRecord) {
  controlValues = controlValueArea;
  storage = storageArea;
  functionDefs = functions;
  instructionDefs = instructions;
  stackBase = stack;
  // One past the last usable slot; room() measures free space against it.
  stackEnd = stack + (profile->maxStackElements == 0 ? 1 : profile->maxStackElements);
  // Kept by pointer, so the profile must outlive its use through these globals.
  maxProfile = profile;
  controlValueCount = controlValueEntries;
  fontProgramLength = fontProgramBytes;
  fontProgram = fontProgramBytes != 0 ? fontProgramCode : nullptr;
  preProgramLength = preProgramBytes;
  preProgram = preProgramBytes != 0 ? preProgramCode : nullptr;
  // Takes the larger of the simple and composite limits and adds four for the phantom points: 120
  // and 200 give 204. The 32-bit type keeps 65535 + 4 from wrapping.
  uint32_t points = profile->maxPoints > profile->maxCompositePoints ? profile->maxPoints : profile->maxCompositePoints;
  pointLimit = points + 4;
  // Starting values that setUp() copies into each context; changing them affects later set-ups,
  // not a context already filled.
  jumpBudget = 10000;
  callBudget = 100;
  instructionBudget = 10000000;
  useScaledOriginals = 0;
  composite = 0;
  mainScaling = 1;
  owner = ownerRecord;
}

}  // namespace mtext::cts
