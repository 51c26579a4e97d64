#include "fonts/truetype_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::truetype {
namespace {

using Bytes = std::vector<uint8_t>;

// An interpreter over a four-point glyph whose font units equal 26.6 device
// units (12 pixels per em at 768 units per em): points (10,0) (650,5)
// (630,700) (5,610), one contour, then the eight phantom points.
struct Machine {
  AppContext context;
  TransientHeapMark mark{context.transientHeap()};
  std::vector<int32_t> stack = std::vector<int32_t>(64);
  std::vector<int32_t> storage = std::vector<int32_t>(16);
  std::vector<int32_t> cvt = std::vector<int32_t>(256);
  std::vector<FunctionDefinition> functions = std::vector<FunctionDefinition>(8);
  std::vector<InstructionDefinition> idefs = std::vector<InstructionDefinition>(4);
  GlobalState g;
  ScalingRequest request;
  GlyphElement twilight{};
  GlyphElement glyph{};
  Bytes fpgm, prep;

  Machine() {
    g.stackBase = stack.data();
    g.stackEnd = stack.data() + stack.size();
    g.storage = storage.data();
    g.storageCount = static_cast<uint32_t>(storage.size());
    g.cvt = cvt.data();
    g.cvtCount = 10;
    g.cvtCapacity = 256;
    g.functions = functions.data();
    g.functionCount = static_cast<uint32_t>(functions.size());
    g.idefs = idefs.data();
    g.idefCapacity = static_cast<uint32_t>(idefs.size());
    g.ppem = 12;
    g.pointSize = 12;
    g.xScaler = g.yScaler = g.uniformScaler = CoordinateScaler::choose(12 << 16, 768 << 16);
    g.maxTwilightPoints = 4;
    g.pointBound = 8;
    twilight = GlyphElement::allocate(context.transientHeap(), 4, 1);
    glyph = GlyphElement::allocate(context.transientHeap(), 4 + 8, 1);
    // Zeroed before the points are written, as the glyph loader reaches them.
    twilight.reach(4);
    glyph.reach(4 + 8);
    const int32_t xs[4] = {10, 650, 630, 5}, ys[4] = {0, 5, 700, 610};
    for (int i = 0; i < 4; ++i) {
      glyph.unscaledX[i] = xs[i];
      glyph.unscaledY[i] = ys[i];
      glyph.x[i] = glyph.originalX[i] = xs[i];
      glyph.y[i] = glyph.originalY[i] = ys[i];
      glyph.onCurve[i] = 1;
    }
    glyph.originalX[5] = 700;  // advance phantom
    glyph.contourCount = 1;
    glyph.contourEnd[0] = 3;
  }

  // Runs the font program, the control value program, then `program` as a
  // glyph program; answers the first non-zero code.
  int32_t run(const Bytes& program) {
    g.fpgm = fpgm.data();
    g.fpgmLength = static_cast<uint32_t>(fpgm.size());
    g.prep = prep.data();
    g.prepLength = static_cast<uint32_t>(prep.size());
    int32_t code = runFontProgram(twilight, glyph, g, request);
    if (code != 0) return code;
    const std::vector<int32_t> saved(cvt.begin(), cvt.begin() + g.cvtCount);
    code = runControlValueProgram(twilight, glyph, g, request);
    if (code != 0) return code;
    return runGlyphProgram(program.data(), static_cast<uint32_t>(program.size()), twilight,
                           glyph, g, request);
  }
  [[nodiscard]] std::vector<int32_t> stackContents() const {
    return {stack.begin(), stack.begin() + g.stackDepth};
  }
};

struct Case {
  const char* name;
  Bytes fpgm;
  Bytes program;
  int32_t error;
  std::vector<int32_t> stack;
  std::vector<int32_t> cvt = {};  // CVT entries 0.. in font units before the run
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.fpgm = c.fpgm;
    for (size_t i = 0; i < c.cvt.size(); ++i) m.cvt[i] = c.cvt[i];
    EXPECT_EQ(m.run(c.program), c.error);
    if (c.error == 0) {
      EXPECT_EQ(m.stackContents(), c.stack);
    }
  }
}

// Stack, arithmetic, logic, storage and control values.
TEST(TrueTypeInterpreterTest, StackArithmeticStorage) {
  runCases({
      {"MINDEX 3 of 1 2 3 4", {}, {0xB3, 1, 2, 3, 4, 0xB0, 3, 0x26}, 0, {1, 3, 4, 2}},
      {"CINDEX 2", {}, {0xB3, 1, 2, 3, 4, 0xB0, 2, 0x25}, 0, {1, 2, 3, 4, 3}},
      {"CINDEX 0 leaves 0", {}, {0xB1, 7, 0, 0x25}, 0, {7, 0}},
      {"CINDEX deeper than the stack", {}, {0xB1, 7, 5, 0x25}, InterpreterError::kStackUnderflow, {}},
      {"ROLL", {}, {0xB2, 1, 2, 3, 0x8A}, 0, {2, 3, 1}},
      {"DUP SWAP DEPTH", {}, {0xB1, 1, 2, 0x20, 0x23, 0x24}, 0, {1, 2, 2, 3}},
      {"CLEAR", {}, {0xB1, 1, 2, 0x22, 0xB0, 9}, 0, {9}},
      {"POP of an empty stack", {}, {0x21}, InterpreterError::kStackUnderflow, {}},
      {"PUSHW sign-extends", {}, {0xB9, 0xFF, 0x9C, 0x01, 0x00}, 0, {-100, 256}},
      {"push cut off by the end", {}, {0xB0, 5, 0xB3, 1, 2}, 0, {5}},
      {"NPUSHB without its count", {}, {0x40}, 0, {}},
      {"DIV 64 by 128", {}, {0xB1, 64, 128, 0x62}, 0, {32}},
      {"DIV by zero", {}, {0xB1, 1, 0, 0x62}, InterpreterError::kDivideByZero, {}},
      // 32767 x 32767 in 26.6 twice doubled, then divided by 1.0: the
      // product a x 64 needs 64 bits.
      {"DIV with a wide product",
       {},
       {0xB9, 0x7F, 0xFF, 0x7F, 0xFF, 0x63, 0x20, 0x60, 0x20, 0x60, 0xB0, 64, 0x62},
       0,
       {67104768}},
      {"MUL rounds", {}, {0xB1, 96, 96, 0x63}, 0, {144}},
      {"ADD SUB NEG ABS", {}, {0xB1, 5, 9, 0x61, 0x20, 0x64, 0x23, 0x65}, 0, {4, 4}},
      {"FLOOR CEILING", {}, {0xB0, 100, 0x66, 0xB0, 100, 0x67, 0xB8, 0xFF, 0x9C, 0x66},
       0, {64, 128, -128}},
      {"comparisons", {}, {0xB1, 1, 2, 0x50, 0xB1, 2, 2, 0x54, 0xB1, 3, 2, 0x51}, 0, {1, 1, 0}},
      {"AND OR NOT", {}, {0xB1, 1, 0, 0x5A, 0xB1, 1, 0, 0x5B, 0xB0, 0, 0x5C}, 0, {0, 1, 1}},
      {"MAX MIN", {}, {0xB1, 3, 9, 0x8B, 0xB1, 3, 9, 0x8C}, 0, {9, 3}},
      {"ODD EVEN round to the grid first", {}, {0xB0, 96, 0x56, 0xB0, 64, 0x56, 0xB0, 95, 0x57},
       0, {0, 1, 0}},
      {"WS RS", {}, {0xB1, 3, 77, 0x42, 0xB0, 3, 0x43}, 0, {77}},
      {"RS past the storage", {}, {0xB0, 16, 0x43}, InterpreterError::kStorageRange, {}},
      {"WS of a negative index", {}, {0xB8, 0xFF, 0xFF, 0xB0, 1, 0x42}, InterpreterError::kStorageRange, {}},
      {"WCVTP RCVT", {}, {0xB1, 5, 100, 0x44, 0xB0, 5, 0x45}, 0, {100}},
      {"RCVT below 256 past the font's entries", {}, {0xB0, 200, 0x45}, 0, {0}},
      {"RCVT 256", {}, {0xB8, 0x01, 0x00, 0x45}, InterpreterError::kControlValueRange, {}},
      {"WCVTP past the font's entries", {}, {0xB1, 20, 1, 0x44}, InterpreterError::kControlValueRange, {}},
      {"WCVTF scales font units", {}, {0xB1, 2, 96, 0x70, 0xB0, 2, 0x45}, 0, {96}},
      {"control values scaled by prep set-up", {}, {0xB0, 1, 0x45}, 0, {70}, {0, 70}},
      {"MPPEM MPS GETINFO", {}, {0x4B, 0x4C, 0xB0, 1, 0x88}, 0, {12, 12, 37}},
  });
}

// Control flow, definitions and the budgets that end runaway programs.
TEST(TrueTypeInterpreterTest, ControlFlowAndDefinitions) {
  const Bytes define0 = {0xB0, 0, 0x2C, 0xB0, 5, 0x2D};  // f0 pushes 5
  runCases({
      {"IF false takes ELSE", {}, {0xB0, 0, 0x58, 0xB0, 1, 0x1B, 0xB0, 2, 0x59}, 0, {2}},
      {"IF true skips ELSE", {}, {0xB0, 1, 0x58, 0xB0, 1, 0x1B, 0xB0, 2, 0x59}, 0, {1}},
      {"nested IF skipped whole", {}, {0xB0, 0, 0x58, 0xB0, 1, 0x58, 0x1B, 0x59, 0x1B, 0xB0, 3, 0x59},
       0, {3}},
      // An EIF byte inside push data is data, not the end of the IF.
      {"IF over push data", {}, {0xB0, 0, 0x58, 0x40, 2, 0x59, 0x1B, 0xB0, 7, 0x59, 0xB0, 9},
       0, {9}},
      {"IF running off the end", {}, {0xB0, 0, 0x58, 0xB0, 1}, InterpreterError::kUnclosedIf, {}},
      {"skipped push data past the end", {}, {0xB0, 0, 0x58, 0x40, 5, 1}, 0, {}},
      {"ELSE running off the end", {}, {0xB0, 1, 0x58, 0xB0, 1, 0x1B}, InterpreterError::kUnclosedIf, {}},
      {"JMPR forward", {}, {0xB0, 3, 0x1C, 0xB0, 1, 0xB0, 2}, 0, {2}},
      {"JROT taken", {}, {0xB1, 3, 1, 0x78, 0xB0, 7, 0xB0, 9}, 0, {9}},
      {"JROF not taken", {}, {0xB1, 3, 1, 0x79, 0xB0, 7, 0xB0, 9}, 0, {7, 9}},
      {"jump past the end ends the range", {}, {0xB0, 50, 0x1C, 0xB0, 1}, 0, {}},
      {"jump before the start", {}, {0xB8, 0xFF, 0xF0, 0x1C}, InterpreterError::kJumpBeforeStart, {}},
      {"tight JMPR loop", {}, {0xB8, 0xFF, 0xFD, 0x1C}, InterpreterError::kJumpBudget, {}},
      {"CALL", define0, {0xB0, 0, 0x2B}, 0, {5}},
      {"LOOPCALL", define0, {0xB1, 3, 0, 0x2A}, 0, {5, 5, 5}},
      {"LOOPCALL of none", define0, {0xB1, 0, 0, 0x2A}, 0, {}},
      {"CALL of an undefined function", define0, {0xB0, 1, 0x2B}, InterpreterError::kUndefinedFunction, {}},
      {"CALL past maxFunctionDefs", define0, {0xB0, 9, 0x2B}, InterpreterError::kFunctionRange, {}},
      {"FDEF in a glyph program", {}, {0xB0, 1, 0x2C, 0x2D}, InterpreterError::kFdefNotAllowed, {}},
      {"IDEF in a glyph program", {}, {0xB0, 0x93, 0x89, 0x2D}, InterpreterError::kIdefNotAllowed, {}},
      {"FDEF without ENDF", {0xB0, 0, 0x2C, 0xB0, 1}, {}, InterpreterError::kUnclosedDefinition, {}},
      {"recursion ends at the call budget", {0xB0, 1, 0x2C, 0xB0, 1, 0x2B, 0x2D}, {0xB0, 1, 0x2B},
       InterpreterError::kCallBudget, {}},
      {"IDEF", {0xB0, 0x93, 0x89, 0xB0, 6, 0x2D}, {0x93}, 0, {6}},
      {"opcode without definition", {}, {0x92}, InterpreterError::kInvalidOpcode, {}},
      {"0x7B keeps no IDEF", {0xB0, 0x7B, 0x89, 0xB0, 6, 0x2D}, {0x7B}, InterpreterError::kInvalidOpcode, {}},
      {"ENDF run directly", {}, {0x2D}, InterpreterError::kInvalidOpcode, {}},
      {"IDEF opcode above 255", {0xB8, 0x01, 0x00, 0x89, 0x2D}, {}, InterpreterError::kIdefOpcodeRange, {}},
      {"0x28 outside a glyph program", {0x28}, {}, InterpreterError::kAdvanceOutsideGlyph, {}},
      {"0x28 in a glyph program", {}, {0x28}, 0, {700 - 0}},
      // 32767 x 32767 calls of an empty body: the instruction budget ends it.
      {"LOOPCALL of an empty body, a billion times",
       {0xB0, 2, 0x2C, 0xB9, 0x7F, 0xFF, 0x00, 3, 0x2A, 0x2D, 0xB0, 3, 0x2C, 0x2D},
       {0xB9, 0x7F, 0xFF, 0x00, 2, 0x2A},
       InterpreterError::kInstructionBudget,
       {}},
      {"empty range", {}, {}, 0, {}},
  });
}

TEST(TrueTypeInterpreterTest, StackOverflowChecksBeforePushing) {
  Machine m;
  Bytes program = {0x40, 65};
  for (int i = 0; i < 65; ++i) program.push_back(1);
  EXPECT_EQ(m.run(program), InterpreterError::kStackOverflow);
  EXPECT_EQ(m.g.stackDepth, 0);
}

// What 'prep' sets becomes the glyph programs' starting state unless
// instruct control bit 1 keeps the defaults; bit 0 turns glyph programs off.
TEST(TrueTypeInterpreterTest, ControlValueProgramSetsDefaults) {
  struct StateCase {
    const char* name;
    Bytes prep;
    bool glyphRuns;
    int32_t minimumDistance;
    bool gridFittingOff;
  };
  const StateCase cases[] = {
      {"SMD 96", {0xB0, 96, 0x1A}, true, 96, false},
      {"SMD 96 with bit 1", {0xB0, 96, 0x1A, 0xB1, 2, 2, 0x8E}, true, 64, false},
      {"INSTCTRL 1", {0xB1, 1, 1, 0x8E}, false, 64, true},
      {"INSTCTRL 1 and 2", {0xB1, 1, 1, 0x8E, 0xB1, 2, 2, 0x8E}, true, 64, true},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.prep = c.prep;
    // The glyph program pushes 1, so a run leaves a depth of 1.
    EXPECT_EQ(m.run({0xB0, 1}), 0);
    EXPECT_EQ(m.g.stackDepth, c.glyphRuns ? 1 : 0);
    EXPECT_EQ(m.g.current.minimumDistance, c.minimumDistance);
    EXPECT_EQ((m.request.flags & kGridFittingOff) != 0, c.gridFittingOff);
  }
}

// Point instructions over the four-point glyph, read back with GC.
TEST(TrueTypeInterpreterTest, PointInstructions) {
  runCases({
      {"MDAP[1] rounds 10 to 0", {}, {0xB0, 0, 0x2F, 0xB0, 0, 0x46}, 0, {0}},
      {"MDAP[0] keeps the point", {}, {0xB0, 0, 0x2E, 0xB0, 0, 0x46}, 0, {10}},
      {"MIAP[1] within the cut-in takes the CVT", {}, {0xB1, 1, 1, 0x3F, 0xB0, 1, 0x46}, 0, {704},
       {0, 700}},
      {"MIAP[1] beyond the cut-in keeps the point", {}, {0xB1, 1, 1, 0x3F, 0xB0, 1, 0x46}, 0,
       {640}, {0, 800}},
      {"MIAP[0] takes the CVT unrounded", {}, {0xB1, 1, 1, 0x3E, 0xB0, 1, 0x46}, 0, {700},
       {0, 700}},
      {"MDRP rounds the original distance", {}, {0xB0, 0, 0x2F, 0xB0, 1, 0xCC, 0xB0, 1, 0x46}, 0,
       {640}},
      {"MDRP keeps the minimum distance", {}, {0xB0, 1, 0x2F, 0xB0, 2, 0xC8, 0xB0, 2, 0x46}, 0,
       {640 - 64}},
      {"MIRP within the cut-in", {}, {0xB0, 0, 0x2F, 0xB1, 1, 1, 0xE4, 0xB0, 1, 0x46}, 0, {704},
       {0, 700}},
      {"MIRP beyond the cut-in", {}, {0xB0, 0, 0x2F, 0xB1, 1, 1, 0xE4, 0xB0, 1, 0x46}, 0, {640},
       {0, 800}},
      {"MIRP auto-flips a negative CVT", {}, {0xB0, 0, 0x2F, 0xB1, 1, 1, 0xE4, 0xB0, 1, 0x46}, 0,
       {704}, {0, static_cast<int32_t>(-700)}},
      {"MSIRP", {}, {0xB0, 0, 0x2F, 0xB1, 1, 100, 0x3A, 0xB0, 1, 0x46}, 0, {100}},
      {"ALIGNRP", {}, {0xB0, 0, 0x2F, 0xB0, 3, 0x3C, 0xB0, 3, 0x46}, 0, {0}},
      {"SHP by rp1's move", {}, {0xB0, 0, 0x2F, 0xB0, 3, 0x33, 0xB0, 3, 0x46}, 0, {-5}},
      {"SHC moves the contour but the reference",
       {},
       {0xB0, 0, 0x2F, 0xB0, 0, 0x35, 0xB0, 0, 0x46, 0xB0, 1, 0x46, 0xB0, 2, 0x46},
       0,
       {0, 640, 620}},
      {"IUP with one touched point shifts the contour",
       {},
       {0xB0, 0, 0x2F, 0x31, 0xB0, 1, 0x46, 0xB0, 3, 0x46},
       0,
       {640, -5}},
      {"IP between two references",
       {},
       {0xB0, 0, 0x2F, 0xB0, 1, 0xCC, 0xB0, 0, 0x11, 0xB0, 1, 0x12, 0xB0, 2, 0x39, 0xB0, 2, 0x46},
       0,
       {620}},
      {"SHPIX", {}, {0xB1, 2, 64, 0x38, 0xB0, 2, 0x46}, 0, {694}},
      {"DELTAP1 at 12 ppem, nibble 15", {}, {0xB2, 0x3F, 1, 1, 0x5D, 0xB0, 1, 0x46}, 0, {714}},
      {"DELTAP1 at 12 ppem, nibble 0", {}, {0xB2, 0x30, 1, 1, 0x5D, 0xB0, 1, 0x46}, 0, {586}},
      {"DELTAP1 of another size", {}, {0xB2, 0x2F, 1, 1, 0x5D, 0xB0, 1, 0x46}, 0, {650}},
      {"DELTAC1", {}, {0xB2, 0x3F, 1, 1, 0x73, 0xB0, 1, 0x45}, 0, {64}},
      {"SVTCA y then GC", {}, {0x00, 0xB0, 2, 0x46}, 0, {700}},
      {"GC[1] reads the original", {}, {0xB0, 0, 0x2F, 0xB0, 0, 0x47}, 0, {10}},
      {"MD[0] measures the current outline", {}, {0xB0, 0, 0x2F, 0xB1, 1, 0, 0x49}, 0, {650}},
      {"MD[1] measures the original outline", {}, {0xB0, 0, 0x2F, 0xB1, 1, 0, 0x4A}, 0, {640}},
      {"ROUND with half grid", {}, {0x19, 0xB0, 0, 0x68}, 0, {32}},
      {"SROUND 0x48 rounds like RTG", {}, {0xB0, 0x48, 0x76, 0xB0, 96, 0x68}, 0, {128}},
      {"RDTG of -1", {}, {0x7D, 0xB8, 0xFF, 0xFF, 0x68}, 0, {0}},
      // From point 0 to point 1 is (640, 5); turned, (-5, 640).
      {"SPVTL[1] turns the vector", {}, {0xB1, 1, 0, 0x07, 0x0C}, 0, {-128, 16384}},
      // pv . fv = 0 counts as 0x4000: the y move is the whole x distance.
      {"SFVFS perpendicular dot",
       {},
       {0xB9, 0x00, 0x00, 0x40, 0x00, 0x0B, 0xB0, 0, 0x2F, 0x00, 0xB0, 0, 0x46},
       0,
       {-10}},
      // Line A from point 0 to point 1 and line B back: the mean of the
      // midpoints.
      {"ISECT of parallel lines", {}, {0xB4, 3, 0, 1, 1, 0, 0x0F, 0xB0, 3, 0x46}, 0, {330}},
      {"FLIPPT", {}, {0xB0, 2, 0x80}, 0, {}},
      {"MDAP of a point past the zone", {}, {0xB0, 99, 0x2F}, InterpreterError::kPointRange, {}},
      {"SZP0 2", {}, {0xB0, 2, 0x13}, InterpreterError::kZoneRange, {}},
      {"SHC of a missing contour", {}, {0xB0, 5, 0x34}, InterpreterError::kContourRange, {}},
      {"IUP in the font program", {0x30}, {}, InterpreterError::kNotAllowedHere, {}},
      {"ALIGNRP with too few points", {}, {0xB1, 1, 3, 0x17, 0x3C}, InterpreterError::kStackUnderflow, {}},
      {"DELTAP1 with too few pairs", {}, {0xB1, 1, 2, 0x5D}, InterpreterError::kStackUnderflow, {}},
      {"DELTAP1 of a negative count", {}, {0xB8, 0xFF, 0xFF, 0x5D}, InterpreterError::kStackUnderflow, {}},
      {"DELTAP1 of a bad point", {}, {0xB2, 0x3F, 40, 1, 0x5D}, InterpreterError::kPointRange, {}},
      {"MIRP of a bad CVT", {}, {0xB0, 1, 0xB8, 0x01, 0x00, 0xE4}, InterpreterError::kControlValueRange, {}},
  });
}

// SHZ moves a zone without touching it; the reference keeps its place.
TEST(TrueTypeInterpreterTest, ShiftZoneKeepsTouchFlags) {
  Machine m;
  // MDAP[1] point 0 (moves it by -10, rp1 = 0), then SHZ[1] zone 1.
  EXPECT_EQ(m.run({0xB0, 0, 0x2F, 0xB0, 1, 0x37}), 0);
  EXPECT_EQ(m.glyph.x[0], 0);
  EXPECT_EQ(m.glyph.x[1], 640);
  EXPECT_EQ(m.glyph.x[3], -5);
  EXPECT_EQ(m.glyph.touched[0], 1);
  EXPECT_EQ(m.glyph.touched[1], 0);
  EXPECT_EQ(m.glyph.touched[3], 0);
}

// Twilight points made by MIAP and MIRP from control values.
TEST(TrueTypeInterpreterTest, TwilightPoints) {
  Machine m;
  m.cvt[1] = 300;
  m.cvt[2] = 200;
  // SZP0 0, SZP1 0; MIAP[0] twilight 0 from CVT 1; MIRP[10000] twilight 1
  // at CVT 2 from it (no rounding).
  EXPECT_EQ(m.run({0xB0, 0, 0x13, 0xB0, 0, 0x14, 0xB1, 0, 1, 0x3E, 0xB1, 1, 2, 0xF0}), 0);
  EXPECT_EQ(m.twilight.x[0], 300);
  EXPECT_EQ(m.twilight.originalX[0], 300);
  EXPECT_EQ(m.twilight.x[1], 500);
  EXPECT_EQ(m.twilight.originalX[1], 500);
  // A twilight point past maxTwilightPoints.
  Machine bad;
  EXPECT_EQ(bad.run({0xB0, 0, 0x13, 0xB0, 4, 0x2F}), InterpreterError::kPointRange);
}

// The compatibility mode: finer rounding on oversampled axes, suppressed
// DELTAP steps and neutralised sequences.
TEST(TrueTypeInterpreterTest, CompatibilityMode) {
  auto runMode = [](const Bytes& program, int16_t xOversampling, const Bytes& fpgm = {}) {
    Machine m;
    m.request.compatibilityMode = kCompatibilityMode;
    m.request.xOversampling = xOversampling;
    m.fpgm = fpgm;
    m.storage[8] = 5;
    EXPECT_EQ(m.run(program), 0);
    return m.stackContents();
  };
  // ROUND[00] (RTG) of 37 and 38 on an oversampled x axis, then whole pixels.
  EXPECT_EQ(runMode({0xB1, 37, 38, 0x68, 0x23, 0x68}, 3), (std::vector<int32_t>{40, 36}));
  EXPECT_EQ(runMode({0xB1, 37, 38, 0x68, 0x23, 0x68}, 1), (std::vector<int32_t>{64, 64}));
  // A diagonal projection skips every DELTAP pair even without oversampling.
  EXPECT_EQ(runMode({0xB1, 0x40, 0x40, 0x0A, 0xB2, 0x3F, 1, 1, 0x5D, 0x01, 0xB0, 1, 0x46}, 1),
            (std::vector<int32_t>{650}));
  // A one-pixel step applies on a whole-pixel axis; smaller ones never.
  EXPECT_EQ(runMode({0xB2, 0x3F, 1, 1, 0x5D, 0xB0, 1, 0x46}, 1), (std::vector<int32_t>{714}));
  EXPECT_EQ(runMode({0xB0, 4, 0x5F, 0xB2, 0x3F, 1, 1, 0x5D, 0xB0, 1, 0x46}, 1),
            (std::vector<int32_t>{650}));
  // RS 8 is 0 in glyph programs, the stored value in the font program.
  EXPECT_EQ(runMode({0xB0, 8, 0x43}, 1), (std::vector<int32_t>{0}));
  EXPECT_EQ(runMode({0xB0, 9, 0x43}, 1, {0xB0, 8, 0x43, 0xB0, 9, 0x23, 0x42}),
            (std::vector<int32_t>{5}));
  // A function body that is exactly the SHPIX sequence P7 touches but does
  // not move: MPPEM EQ IF SHPIX ELSE POP POP EIF, called with point 2,
  // 64 and the size 12.
  const Bytes p7 = {0xB0, 0, 0x2C, 0x4B, 0x54, 0x58, 0x38, 0x1B, 0x21, 0x21, 0x59, 0x2D};
  EXPECT_EQ(runMode({0xB3, 2, 64, 12, 0, 0x2B, 0xB0, 2, 0x46}, 1, p7),
            (std::vector<int32_t>{630}));
  // A body that begins with the sequence P1 and is longer: its IF takes the
  // false branch in the compatibility mode only.
  const Bytes p1 = {0xB0, 0, 0x2C, 0x01, 0x20, 0xB0, 0x03, 0x25, 0x23, 0x4A, 0xB0, 0x40, 0x60,
                    0xB0, 0x20, 0x63, 0x20, 0xB0, 0x00, 0x52, 0x58, 0xB0, 7, 0x59, 0x2D};
  EXPECT_EQ(runMode({0xB2, 1, 0, 0, 0x2B}, 1, p1), (std::vector<int32_t>{1, 0, 352}));
  Machine classic;
  classic.fpgm = p1;
  EXPECT_EQ(classic.run({0xB2, 1, 0, 0, 0x2B}), 0);
  EXPECT_EQ(classic.stackContents(), (std::vector<int32_t>{1, 0, 352, 7}));
  Machine plain;
  plain.fpgm = p7;
  EXPECT_EQ(plain.run({0xB3, 2, 64, 12, 0, 0x2B, 0xB0, 2, 0x46}), 0);
  EXPECT_EQ(plain.stackContents(), (std::vector<int32_t>{694}));
}

}  // namespace
}  // namespace quorrin::truetype
