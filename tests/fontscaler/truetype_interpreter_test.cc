/*
 * Runs small bytecode programs through the TrueType interpreter and checks what they leave behind:
 * stack values, error codes, result flags, moved points, touch flags and control values. Programs
 * are byte vectors glued together from pushes and opcodes, then handed to a Machine, which owns
 * the memory the interpreter works on and sets up the globals and execution context for each run.
 * Large groups of cases live in tables whose rows each get a fresh Machine. Other tests run
 * several programs on one Machine, where points, storage, control values and definitions carry
 * over from run to run.
 */
#include "fontscaler/truetype_interpreter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace mtext::cts {
namespace {

using Code = std::vector<uint8_t>;

// The left operand is taken by value, so a chain of additions builds up one program in byte order
// while the named pieces it was made from stay reusable.
Code operator+(Code a, const Code& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Pushes the values in order (the last ends on top): NPUSHB when all are
// bytes, else NPUSHW.
Code push(std::initializer_list<int32_t> values) {
  // One value outside 0..255 turns the whole push into words. For example, push({256}) gives 0x41,
  // 1, 0x01, 0x00, while push({5, 6}) gives 0x40, 2, 5, 6. An empty list counts as bytes and gives
  // a count of 0.
  bool bytes = true;
  for (int32_t v : values) bytes = bytes && v >= 0 && v <= 255;
  // The count is a single byte, so a list must not hold more than 255 values.
  Code code{uint8_t(bytes ? 0x40 : 0x41), uint8_t(values.size())};
  for (int32_t v : values) {
    // Words go high byte first, and the cast to unsigned keeps the shift well defined for negative
    // values: -3 becomes 0xFF, 0xFD. Bits above the low 16 are lost, so tests that need larger
    // numbers compute them with DIV.
    if (!bytes) code.push_back(uint8_t(uint32_t(v) >> 8));
    code.push_back(uint8_t(v));
  }
  return code;
}

// The uint8_t base and the unscoped names let opcodes stand next to plain bytes in a Code
// initializer. Opcodes without a name here appear as hex bytes in the programs, such as 0xB0 for a
// push of one byte.
enum : uint8_t {
  SVTCA_Y = 0x00, SVTCA_X = 0x01, SPVTCA_Y = 0x02, SPVTCA_X = 0x03, SFVTCA_Y = 0x04, SFVTCA_X = 0x05,
  SPVTL = 0x06, SFVFS = 0x0B, GPV = 0x0C, ISECT = 0x0F, SRP0 = 0x10, SRP1 = 0x11, SRP2 = 0x12, SZP0 = 0x13,
  SZP2 = 0x15, SZPS = 0x16, SLOOP = 0x17, RTG = 0x18, RTHG = 0x19, ELSE = 0x1B, JMPR = 0x1C, DUP = 0x20,
  POP = 0x21, CLEAR = 0x22, SWAP = 0x23, DEPTH = 0x24, CINDEX = 0x25, MINDEX = 0x26, ALIGNPTS = 0x27,
  ADVANCE = 0x28, LOOPCALL = 0x2A, CALL = 0x2B, FDEF = 0x2C, ENDF = 0x2D, MDAP0 = 0x2E, MDAP1 = 0x2F,
  IUP_Y = 0x30, IUP_X = 0x31, SHP1 = 0x33, SHC1 = 0x35, SHZ1 = 0x37, SHPIX = 0x38, IP = 0x39, MSIRP0 = 0x3A,
  ALIGNRP = 0x3C, RTDG = 0x3D, MIAP1 = 0x3F, WS = 0x42, RS = 0x43, WCVTP = 0x44, RCVT = 0x45, GC0 = 0x46,
  SCFS = 0x48, MD_CUR = 0x49, MD_ORG = 0x4A, MPPEM = 0x4B, FLIPOFF = 0x4E, DEBUG = 0x4F, LT = 0x50, EQ = 0x54,
  ODD = 0x56, EVEN = 0x57, IF = 0x58, EIF = 0x59, AND = 0x5A, OR = 0x5B, NOT = 0x5C, DELTAP1 = 0x5D, SDB = 0x5E,
  SDS = 0x5F, ADD = 0x60, SUB = 0x61, DIV = 0x62, MUL = 0x63, ABS = 0x64, NEG = 0x65, FLOOR = 0x66,
  CEILING = 0x67, ROUND0 = 0x68, ROUND1 = 0x69, NROUND = 0x6C, WCVTF = 0x70, DELTAC1 = 0x73, SROUND = 0x76,
  S45ROUND = 0x77, JROT = 0x78, JROF = 0x79, ROFF = 0x7A, RUTG = 0x7C, RDTG = 0x7D, FLIPRGON = 0x81,
  FLIPRGOFF = 0x82, GETINFO = 0x88, IDEF = 0x89, ROLL = 0x8A, MAX = 0x8B, MIN = 0x8C, INSTCTRL = 0x8E,
  MDRP_MIN_RND = 0xCC, MIRP_MIN = 0xE8,
};

// Multiplies before dividing, so a ratio below one does not truncate to zero too early. With equal
// numerator and denominator the value comes back unchanged.
int32_t scaleIdentity(const ScaleParameters* p, int32_t v) { return v * p->numerator / p->denominator; }

// A font of two zones: a twilight zone of 4 points in one contour, and a
// glyph of a rectangle (points 0-3) and a triangle (4-6) followed by eight
// phantom points (7: origin, 8: advance width 640). Font units equal 26.6
// units (identity scaling) unless a test says otherwise.
struct Machine {
  // Seven outline points and eight phantom points fill indices 0 to 14. Index 15 is an extra point
  // that setZone fills with zeros.
  static constexpr int kPoints = 16;
  MaxProfile profile{};
  HintingGlobals globals{};
  // The globals hold raw pointers into these vectors once the constructor has bound them. Tests
  // may change elements in place, but resizing a vector or copying the Machine would leave
  // pointers to the wrong memory.
  std::vector<int32_t> stack, storage, cvt;
  std::vector<CodeDefinition> functions, instructions;
  // Each zone keeps three sets of coordinates. Programs move x and y, while original distances are
  // measured from the other copies: after SCFS moves point 2 from 300 to 100, MD_CUR to point 0
  // gives 90 but MD_ORG still gives 290.
  struct ZoneArrays {
    std::vector<int32_t> x, y, ox, oy, oox, ooy;
    std::vector<uint8_t> onCurve, touch, contourFlags;
    std::vector<int16_t> starts, ends;
  } arrays[2];
  GlyphElement zones[2]{};
  // Font and pre-program bytes are kept here because functions and instructions defined in them
  // run during later programs, after the caller's temporary vector is gone.
  Code fontProgram, preProgram;
  ExecutionContext context{};

  Machine() {
    profile.maxPoints = 7;
    profile.maxContours = 2;
    profile.maxTwilightPoints = 4;
    profile.maxStorage = 32;
    profile.maxFunctionDefs = 16;
    profile.maxInstructionDefs = 4;
    profile.maxStackElements = 64;
    // The sizes of these areas must agree with the limits in the profile above, since the range
    // tests sit right at the edge: storage index 32, function 16 and a push of 65 values all have
    // to fail.
    stack.assign(64, 0);
    storage.assign(32, 0);
    // Ten entries, so index 10 is the first past the end. Entry 2 (260) lies near the x of point 2
    // (300) and entry 1 (640) far from it, and the negative entry 3 is there for the auto flip
    // cases.
    cvt = {0, 640, 260, -128, 100, 0, 0, 0, 0, 0};
    functions.assign(16, CodeDefinition{0, 0, kUndefinedKind, 0});
    instructions.assign(4, CodeDefinition{0, 0, kUndefinedKind, 0});
    globals.bindInterpreterAreas(cvt.data(), storage.data(), functions.data(), instructions.data(), stack.data(),
                                 &profile, uint16_t(cvt.size()), 0, nullptr, 0, nullptr, nullptr);
    // Delta exceptions depend on this size: with a delta base of 9, the high digit 3 of an
    // argument such as 0x38 selects 9 + 3 = 12 pixels per em.
    globals.ppem = 12;
    globals.pointSize = 9;
    globals.xAspect = globals.yAspect = 0x10000;
    globals.equalStretch = 1;
    globals.controlValue = globals.fontX = globals.fontY = ScaleParameters{0x10000, 1, 1, 0};
    globals.controlValueRoutine = globals.fontXRoutine = globals.fontYRoutine = scaleIdentity;
    GraphicsState& s = globals.defaultState;
    // In 26.6 units, so a little over one pixel. MIAP on point 2 accepts 260, which is 40 away
    // from 300, and rejects 640, which is 340 away.
    s.controlValueCutIn = 68;
    s.minimumDistance = 64;
    s.round = roundToGrid;
    s.deltaBase = 9;
    // One delta step is 64 >> 3 = 8 units, an eighth of a pixel.
    s.deltaShift = 3;
    s.angleWeight = 128;
    s.autoFlip = 1;
    setZone(0, {0, 0, 0, 0}, {0, 0, 0, 0}, {3});
    setZone(1, {10, 10, 300, 300, 100, 110, 200, 0, 640, 0, 0, 0, 0, 0, 0},
            {0, 500, 500, 0, 100, 200, 100, 0, 0, 0, 0, 0, 0, 0, 0}, {3, 6});
  }

  // Replaces a whole zone. Coordinate lists may be shorter than the zone, as the rest is filled
  // with zeros. Call it again to change the points rather than assigning to the arrays, because
  // the element's pointers have to be taken anew.
  void setZone(int z, std::vector<int32_t> x, std::vector<int32_t> y, std::vector<int16_t> ends) {
    ZoneArrays& a = arrays[z];
    size_t n = z == 0 ? 4 : kPoints;
    x.resize(n);
    y.resize(n);
    a.x = a.ox = a.oox = x;
    a.y = a.oy = a.ooy = y;
    a.onCurve.assign(n, 0);
    a.touch.assign(n, 0);
    a.contourFlags.assign(ends.size(), 0);
    a.ends = ends;
    a.starts.clear();
    // A contour starts right after the end of the one before it: ends {3, 6} give starts {0, 4}.
    for (size_t i = 0; i < ends.size(); ++i) a.starts.push_back(int16_t(i == 0 ? 0 : ends[i - 1] + 1));
    // Built last, since the assignments above may move the vectors' memory.
    zones[z] = GlyphElement{a.x.data(),       a.y.data(),       a.ox.data(),    a.oy.data(),
                            a.oox.data(),     a.ooy.data(),     a.onCurve.data(), a.starts.data(),
                            a.ends.data(),    a.touch.data(),   a.contourFlags.data(), int16_t(ends.size()),
                            uint16_t(n)};
  }

  // Runs `code` as a program of `kind` the way the runners do.
  uint32_t run(uint8_t kind, const Code& code, int32_t mode = 0, uint16_t hFactor = 1, uint16_t vFactor = 1) {
    // The kind decides what a program may do, for example FDEF fails in a glyph program, so it has
    // to be set before the context is prepared.
    globals.programKind = kind;
    globals.permission = kind != kGlyphProgram;
    if (kind == kFontProgram) {
      fontProgram = code;
      globals.fontProgram = fontProgram.data();
      globals.fontProgramLength = uint32_t(fontProgram.size());
    } else {
      // Pre-programs and glyph programs start from the default state, so tests that need another
      // starting state change defaultState. Whatever an earlier run did to the current state is
      // dropped here.
      globals.currentState = globals.defaultState;
    }
    if (kind == kPreProgram) {
      // A second pre-program overwrites the bytes of the first, so a test that runs two and needs
      // the same function in both has to define it in each.
      preProgram = code;
      globals.preProgram = preProgram.data();
      globals.preProgramLength = uint32_t(preProgram.size());
    }
    // Font and pre-programs run from the stored copy, not from the argument, so that the
    // definitions they make refer to bytes that stay alive.
    const Code& body = kind == kFontProgram ? fontProgram : kind == kPreProgram ? preProgram : code;
    // Prepares the context afresh, so a run that failed does not spoil the next one. The zones are
    // passed as they are, with the moves and touch flags of earlier runs.
    context.setUp(&globals, zones, mode, 0, hFactor, vFactor);
    context.execute(&context, body.data(), body.data() + body.size());
    return context.error;
  }

  // Bottom of the stack first, so the last element is the top, in the same order that push takes
  // its values.
  std::vector<int32_t> stackValues() const { return {globals.stackBase, context.stackTop}; }
  int32_t x(int p, int z = 1) const { return zones[z].x[p]; }
  int32_t y(int p, int z = 1) const { return zones[z].y[p]; }
};

// The expected stack is written bottom first. For errors other than stack underflow, invalid
// opcode and a forbidden IDEF it is not compared, so an empty list in such a row says nothing
// about the real stack.
struct StackCase {
  const char* name;
  uint8_t kind;
  Code code;
  std::vector<int32_t> stack;
  uint32_t error;
};

// Numbers are 26.6, so DIV gives a * 64 / b and MUL gives a * b / 64. In the "div" row -1 / 128
// truncates to 0, two ROLLs bring 192 and 2 to the top, and 192 * 64 / 2 = 6144. In "add wraps",
// 0x4000 squared and divided by 1 is 0x10000000. Four of these add up to 0x40000000, and doubling
// that wraps to the most negative value.
TEST(TrueTypeInterpreter, ProgramsLeaveStackAndError) {
  // Reading and writing control values differ at the table end: RCVT of 10 or 200 gives 0 and
  // fails at 256, while WCVTP already fails at 10. Pushes cut off by the end of the program keep
  // the complete values they have. LOOPCALL looks up its function even when the count is 0.
  const uint8_t G = kGlyphProgram, P = kPreProgram;
  // Jumps count from the jump instruction itself. In "jump budget" the push takes three bytes, so
  // JMPR at offset 3 with -3 returns to the start forever. In "if over push data" the EIF and ELSE
  // bytes after 0xB1 and 0x40 are push data, and the skipping code must step over them instead of
  // ending the branch there.
  const StackCase cases[] = {
      {"empty program", G, {}, {}, 0},
      {"dup pop swap", G, push({1, 2}) + Code{DUP, POP, SWAP}, {2, 1}, 0},
      {"depth and clear", G, push({5, 6}) + Code{DEPTH, CLEAR, DEPTH}, {0}, 0},
      {"swap of one value", G, push({7}) + Code{SWAP}, {7}, InterpreterError::kStackUnderflow},
      {"cindex 2", G, push({10, 20, 30, 2}) + Code{CINDEX}, {10, 20, 30, 20}, 0},
      {"mindex 2", G, push({10, 20, 30, 2}) + Code{MINDEX}, {10, 30, 20}, 0},
      {"mindex 0", G, push({10, 20, 0}) + Code{MINDEX}, {10, 20, 0}, 0},
      {"cindex below the stack", G, push({10, 5}) + Code{CINDEX}, {10, 5}, InterpreterError::kStackUnderflow},
      {"roll", G, push({1, 2, 3}) + Code{ROLL}, {2, 3, 1}, 0},
      {"div", G, push({192, 2, -1, 128}) + Code{DIV, ROLL, ROLL, DIV}, {0, 6144}, 0},
      {"div by zero", G, push({1, 0}) + Code{DIV}, {}, InterpreterError::kDivideByZero},
      // 0x10000000 * 64 / 128 needs more than 32 bits in between.
      {"div with a wide product",
       G,
       push({0x4000}) + Code{DUP, MUL} + push({1}) + Code{DIV} + push({128}) + Code{DIV},
       {0x08000000},
       0},
      {"mul", G, push({96, 96, -96, 1}) + Code{MUL, ROLL, ROLL, MUL}, {-1, 144}, 0},
      {"add wraps",
       G,
       push({0x4000}) + Code{DUP, MUL} + push({1}) + Code{DIV, DUP, DUP, DUP, ADD, ADD, ADD, DUP, ADD},
       {int32_t(0x80000000)},
       0},
      {"floor ceiling", G, push({100, -1, 65}) + Code{CEILING, ROLL, FLOOR, ROLL, FLOOR}, {128, 64, -64}, 0},
      {"abs neg", G, push({-5}) + Code{ABS} + push({7}) + Code{NEG}, {5, -7}, 0},
      {"comparisons and logic",
       G,
       push({1, 2}) + Code{LT} + push({3, 3}) + Code{EQ} + push({0, 5}) + Code{OR} + push({0}) + Code{NOT} +
           push({2, 0}) + Code{AND},
       {1, 1, 1, 1, 0},
       0},
      {"gc and md",
       G,
       push({2, 100}) + Code{SCFS} + push({2}) + Code{GC0} + push({2, 0}) + Code{MD_CUR} + push({2, 0}) + Code{MD_ORG},
       {100, 90, 290},
       0},
      {"max min", G, push({-3, 8, 4, 9}) + Code{MIN, ROLL, ROLL, MAX}, {4, 8}, 0},
      {"storage write read", G, push({5, 77}) + Code{WS} + push({5}) + Code{RS}, {77}, 0},
      {"storage index at the end", G, push({32}) + Code{RS}, {}, InterpreterError::kStorageRange},
      {"storage negative index", G, push({-1, 3}) + Code{WS}, {}, InterpreterError::kStorageRange},
      {"rcvt past the table", G, push({200, 10}) + Code{RCVT, SWAP, RCVT}, {0, 0}, 0},
      {"rcvt 256", G, push({256}) + Code{RCVT}, {}, InterpreterError::kControlValueRange},
      {"rcvt negative", G, push({-1}) + Code{RCVT}, {}, InterpreterError::kControlValueRange},
      {"wcvtp then rcvt", G, push({5, 321}) + Code{WCVTP} + push({5}) + Code{RCVT}, {321}, 0},
      {"wcvtp past the table", G, push({10, 1}) + Code{WCVTP}, {}, InterpreterError::kControlValueRange},
      {"wcvtf scales font units", G, push({5, 50}) + Code{WCVTF} + push({5}) + Code{RCVT}, {50}, 0},
      {"getinfo", G, push({1, 6}) + Code{GETINFO, SWAP, GETINFO}, {0, 37}, 0},
      {"mppem", G, Code{MPPEM}, {12}, 0},
      {"pushb cut off by the end", G, Code{0xB7, 1, 2, 3}, {1, 2, 3}, 0},
      {"pushw cut off by the end", G, Code{0xB9, 0xFF, 0xFE, 0x00}, {-2}, 0},
      {"npushw cut off by the end", G, Code{0x41, 2, 0, 5, 0}, {5}, 0},
      {"npushb without its count", G, push({9}) + Code{0x40}, {9}, 0},
      {"npushb 0", G, Code{0x40, 0} + push({4}), {4}, 0},
      {"stack overflow", G, Code{0x40, 65} + Code(65, 1), {}, InterpreterError::kStackOverflow},
      {"advance width", G, Code{ADVANCE}, {640}, 0},
      {"advance width outside a glyph", P, Code{ADVANCE}, {}, InterpreterError::kAdvanceOutsideGlyph},
      {"unsupported opcodes pop nothing", G, push({1}) + Code{NROUND}, {1}, InterpreterError::kInvalidOpcode},
      {"debug", G, push({1}) + Code{DEBUG}, {1}, InterpreterError::kInvalidOpcode},
      {"fliprgoff", G, push({1, 2}) + Code{FLIPRGOFF}, {1, 2}, InterpreterError::kInvalidOpcode},
      {"endf executed", G, Code{ENDF}, {}, InterpreterError::kInvalidOpcode},
      {"undefined opcode 0x7b", G, Code{0x7B}, {}, InterpreterError::kInvalidOpcode},
      {"szp0 2", G, push({2}) + Code{SZP0}, {}, InterpreterError::kZoneRange},
      // Control flow.
      {"if 0 with else", G, push({0}) + Code{IF} + push({1}) + Code{ELSE} + push({2}) + Code{EIF}, {2}, 0},
      {"if 1 with else", G, push({1}) + Code{IF} + push({1}) + Code{ELSE} + push({2}) + Code{EIF}, {1}, 0},
      {"if over push data", G, push({0}) + Code{IF, 0xB1, EIF, ELSE, 0x40, 1, EIF, EIF} + push({9}), {9}, 0},
      {"nested if in a skipped branch",
       G,
       push({0}) + Code{IF} + push({1}) + Code{IF, EIF, ELSE} + push({5}) + Code{EIF},
       {5},
       0},
      {"if 0 without eif", G, push({0}) + Code{IF} + push({1}), {}, InterpreterError::kUnclosedIf},
      {"if 1 without eif", G, push({1}) + Code{IF} + push({1}), {1}, 0},
      {"skipped branch ends at the last eif", G, push({0}) + Code{IF, EIF}, {}, 0},
      {"else as the last byte", G, push({0}) + Code{IF, ELSE}, {}, InterpreterError::kUnclosedIf},
      {"skipped push cut off by the end", G, push({0}) + Code{IF, 0xB3, 1}, {}, 0},
      {"jump past the end", G, push({100}) + Code{JMPR} + push({1}), {}, 0},
      {"jump before the start", G, push({-10}) + Code{JMPR}, {}, InterpreterError::kJumpBeforeStart},
      {"jrot taken and jrof not",
       G,
       push({3, 1}) + Code{JROT, 0xB0, 7} + push({4, 1}) + Code{JROF} + push({8}),
       {8},
       0},
      {"jump budget", G, Code{0xB8, 0xFF, 0xFD, JMPR}, {}, InterpreterError::kJumpBudget},
      {"fdef in a glyph program", G, push({0}) + Code{FDEF, ENDF}, {}, InterpreterError::kFdefNotAllowed},
      {"idef in a glyph program", G, push({0x90}) + Code{IDEF, ENDF}, {0x90}, InterpreterError::kIdefNotAllowed},
      {"fdef without endf", P, push({0}) + Code{FDEF} + push({1}), {}, InterpreterError::kUnclosedDefinition},
      {"call then call again",
       P,
       push({3}) + Code{FDEF} + push({5}) + Code{ENDF} + push({3, 3}) + Code{CALL, SWAP, CALL},
       {5, 5},
       0},
      {"loopcall", P, push({3}) + Code{FDEF} + push({5}) + Code{ENDF} + push({3, 3}) + Code{LOOPCALL}, {5, 5, 5}, 0},
      {"loopcall 0 of an undefined function",
       P,
       push({0, 4}) + Code{LOOPCALL},
       {},
       InterpreterError::kUndefinedFunction},
      {"call of an undefined function", P, push({4}) + Code{CALL}, {}, InterpreterError::kUndefinedFunction},
      {"call at maxFunctionDefs", P, push({16}) + Code{CALL}, {}, InterpreterError::kFunctionRange},
      {"recursion",
       P,
       push({1}) + Code{FDEF} + push({1}) + Code{CALL, ENDF} + push({1}) + Code{CALL},
       {},
       InterpreterError::kCallBudget},
      {"idef runs on its opcode", P, push({0x90}) + Code{IDEF} + push({6}) + Code{ENDF, 0x90, 0x90}, {6, 6}, 0},
      {"idef of 0x7b is not run",
       P,
       push({0x7B}) + Code{IDEF} + push({6}) + Code{ENDF, 0x7B},
       {},
       InterpreterError::kInvalidOpcode},
      {"idef opcode above 255", P, push({256}) + Code{IDEF, ENDF}, {}, InterpreterError::kIdefOpcodeRange},
      {"too many idefs",
       P,
       push({0x91, 0x92, 0x93, 0x94, 0x95}) + Code{IDEF, ENDF, IDEF, ENDF, IDEF, ENDF, IDEF, ENDF, IDEF, ENDF},
       {},
       InterpreterError::kIdefTableFull},
  };
  for (const StackCase& t : cases) {
    // A new Machine per row keeps definitions, storage and control values of one case out of the
    // next.
    Machine m;
    EXPECT_EQ(m.run(t.kind, t.code), t.error) << t.name;
    // Failed runs are checked for what the failing instruction left.
    bool popsNothing = t.error == InterpreterError::kStackUnderflow || t.error == InterpreterError::kInvalidOpcode ||
                       t.error == InterpreterError::kIdefNotAllowed;
    if (t.error == 0 || popsNothing) {
      EXPECT_EQ(m.stackValues(), t.stack) << t.name;
    }
    // The failure flag depends on the program kind, and it must be set exactly when there is an
    // error.
    uint32_t failed = t.kind == kGlyphProgram ? kTtGlyphProgramFailed : kTtPreProgramFailed;
    EXPECT_EQ(m.context.resultFlags & failed, t.error ? failed : 0u) << t.name;
  }
}

TEST(TrueTypeInterpreter, FontProgramTopLevelOnlyDefines) {
  Machine m;
  // Pushes and definitions are accepted at the top level of a font program. MPPEM is the
  // instruction that must stop it, after function 2 is already defined.
  Code fpgm = push({2}) + Code{FDEF} + push({11}) + Code{ENDF} + push({1}) + Code{MPPEM};
  EXPECT_EQ(m.run(kFontProgram, fpgm), InterpreterError::kFontProgramInstruction);
  // A failed font program is reported with the same flag as a failed pre-program.
  EXPECT_EQ(m.context.resultFlags, kTtPreProgramFailed);
  // The definition made before the failure stays and runs from the pre-program.
  EXPECT_EQ(m.functions[2].kind, kFontProgram);
  // This program has no definition of its own. The body of function 2 comes from the font program
  // bytes, which a pre-program run leaves in place.
  EXPECT_EQ(m.run(kPreProgram, push({2}) + Code{CALL}), 0u);
  EXPECT_EQ(m.stackValues(), std::vector<int32_t>{11});
}

TEST(TrueTypeInterpreter, NinetyNineNestedCalls) {
  // Function 1 calls itself while the count on the stack is not 0.
  Code recurse = push({1}) + Code{FDEF, DUP, IF} + push({1}) + Code{SUB} + push({1}) + Code{CALL, EIF, ENDF};
  Machine m;
  // Starting at 98, the function runs for the counts 98 down to 0, which makes 99 nested calls.
  // DUP leaves the count on the stack for the next level, so a single 0 remains at the end.
  EXPECT_EQ(m.run(kPreProgram, recurse + push({98, 1}) + Code{CALL}), 0u);
  EXPECT_EQ(m.stackValues(), std::vector<int32_t>{0});
  // Returning from a call gives its share of the budget back, so nothing is used up once all calls
  // have ended.
  EXPECT_EQ(m.context.callBudget, 100);
  // One more level makes 100 nested calls, which is over the limit.
  EXPECT_EQ(m.run(kPreProgram, recurse + push({99, 1}) + Code{CALL}), InterpreterError::kCallBudget);
}

// Rounding: value, compensation and round-state program -> rounded value.
struct RoundCase {
  // The state bytes run in the same program, ahead of the push of the value and ROUND0.
  const char* name;
  Code state;
  int32_t value;
  int32_t compensation;
  int32_t expected;
};

// Compensation is added to the magnitude before rounding: 20 + 12 = 32 rounds up to 64, and ROFF
// turns -37 into -(37 + 5) = -42. If the result would change sign, the smallest value on the
// original side is used: 10 - 100 is negative, so round to half grid gives 32.
TEST(TrueTypeInterpreter, RoundStates) {
  // Super rounding masks with the negated period even when the period is no power of two. For 999
  // the sum 1500 + 998 = 2498 masked with -999 gives 2048, which is not a multiple of 999, and the
  // test pins down that result.
  const RoundCase cases[] = {
      {"rtg 31", {RTG}, 31, 0, 0},
      {"rtg 32", {RTG}, 32, 0, 64},
      {"rtg -32", {RTG}, -32, 0, -64},
      {"rtg -31", {RTG}, -31, 0, 0},
      {"rtg black compensation", {RTG}, 20, 12, 64},
      {"rthg 0", {RTHG}, 0, 0, 32},
      {"rthg -1", {RTHG}, -1, 0, -32},
      {"rthg sign flip", {RTHG}, 10, -100, 32},
      {"rtdg", {RTDG}, 47, 0, 32},
      {"rdtg", {RDTG}, 127, 0, 64},
      {"rutg", {RUTG}, 65, 0, 128},
      {"roff", {ROFF}, -37, 5, -42},
      {"sround 0x48 like rtg", push({0x48}) + Code{SROUND}, 95, 0, 64},
      {"sround phase half", push({0x68}) + Code{SROUND}, 40, 0, 32},
      {"sround period 999 masks with -999", push({0xC0}) + Code{SROUND}, 1500, 0, (1500 + 998) & -999},
      {"s45round", push({0x48}) + Code{S45ROUND}, 50, 0, 45},
  };
  for (const RoundCase& t : cases) {
    Machine m;
    // ROUND0 uses the compensation at index 0, and it has to be in place before the run.
    m.globals.engineCompensation[0] = t.compensation;
    ASSERT_EQ(m.run(kGlyphProgram, t.state + push({t.value}) + Code{ROUND0}), 0u) << t.name;
    EXPECT_EQ(m.stackValues(), std::vector<int32_t>{t.expected}) << t.name;
  }
}

TEST(TrueTypeInterpreter, OddEvenAndSubPixelGrid) {
  Machine m;
  // EVEN and ODD round to the grid before testing. 0 is even, 64 is one pixel and odd, and 96
  // rounds to 128, two pixels, so ODD gives 0.
  ASSERT_EQ(m.run(kGlyphProgram, push({64, 96, 0}) + Code{EVEN, ROLL, ODD, ROLL, ODD}), 0u);
  EXPECT_EQ(m.stackValues(), (std::vector<int32_t>{1, 1, 0}));
  // Along x with a horizontal factor of 16 the grid is 4 units in glyph
  // programs of the sub-pixel mode, and whole pixels elsewhere.
  Code round33 = push({33}) + Code{ROUND0};
  // The grid step is 64 / 16 = 4, and the multiple of 4 nearest to 33 is 32. On the whole-pixel
  // grid 33 goes up to 64.
  ASSERT_EQ(m.run(kGlyphProgram, round33, kSubPixelRenderingMode, 16, 1), 0u);
  EXPECT_EQ(m.stackValues(), std::vector<int32_t>{32});
  ASSERT_EQ(m.run(kPreProgram, round33, kSubPixelRenderingMode, 16, 1), 0u);
  EXPECT_EQ(m.stackValues(), std::vector<int32_t>{64});
  ASSERT_EQ(m.run(kGlyphProgram, Code{SVTCA_Y} + round33, kSubPixelRenderingMode, 16, 1), 0u);
  EXPECT_EQ(m.stackValues(), std::vector<int32_t>{64});
}

// Point programs: expected x (or y) of glyph points afterwards.
struct PointCase {
  // Points not listed are not checked, and an empty list leaves the error code as the only check.
  const char* name;
  uint8_t kind;
  Code code;
  uint32_t error;
  std::vector<std::pair<int, int32_t>> x;  // (point, x) of the glyph zone
};

// MDRP measures 110 - 100 = 10, which rounds to 0 and is raised to the minimum of 64, so point 5
// lands on 164. MIRP with entry 3 flips -128 to 128 because the original distance is positive,
// giving 10 + 128 = 138. Without the flip the minimum distance applies and gives 74.
TEST(TrueTypeInterpreter, PointInstructions) {
  const uint8_t G = kGlyphProgram, P = kPreProgram;
  // MDAP1 takes the top value first, so point 2 is rounded before point 0. Point 0 ends up shifted
  // by -10, and the SHP, SHC and SHZ rows move other points by that amount. The reference point
  // itself must not be shifted a second time.
  const Code mdapCorners = push({0, 2}) + Code{MDAP1, MDAP1};  // 10 -> 0, 300 -> 320
  // IUP and IP keep proportions: points 4 and 6 go from 100 and 200 to 128 and 192, so point 5 at
  // 110 becomes 128 + 10 * 64 / 100 = 134. For deltas, low digit 8 is one step up and 7 one step
  // down. Exceptions must rise from the deepest pair to the top: with 0x48 below 0x38, the one for
  // 12 pixels per em is missed. Parallel lines in ISECT give the mean of the four end points, (10
  // + 300 + 10 + 300) / 4 = 155.
  const PointCase cases[] = {
      {"mdap rounds", G, mdapCorners, 0, {{0, 0}, {2, 320}, {1, 10}}},
      {"miap ignores a far control value", G, push({2, 1}) + Code{MIAP1}, 0, {{2, 320}}},
      {"miap takes a near control value", G, push({2, 2}) + Code{MIAP1}, 0, {{2, 256}}},
      {"miap control value past the table",
       G,
       push({2, 10}) + Code{MIAP1},
       InterpreterError::kControlValueRange,
       {{2, 300}}},
      {"mdrp minimum distance", G, push({4, 5}) + Code{SWAP, SRP0, MDRP_MIN_RND}, 0, {{5, 164}}},
      {"mdrp negative minimum distance", G, push({5, 4}) + Code{SWAP, SRP0, MDRP_MIN_RND}, 0, {{4, 46}}},
      {"mdrp invalid point", G, push({0, 40}) + Code{SWAP, SRP0, MDRP_MIN_RND}, InterpreterError::kPointRange, {}},
      {"mirp auto flip", G, push({0, 3, 3}) + Code{ROLL, SRP0, MIRP_MIN}, 0, {{3, 138}}},
      {"mirp auto flip, general path",
       G,
       Code{SPVTCA_X, SFVTCA_X} + push({0, 3, 3}) + Code{ROLL, SRP0, MIRP_MIN},
       0,
       {{3, 138}}},
      {"mirp without auto flip", G, Code{FLIPOFF} + push({0, 3, 3}) + Code{ROLL, SRP0, MIRP_MIN}, 0, {{3, 74}}},
      {"msirp", G, push({0, 3, 64}) + Code{ROLL, SRP0, MSIRP0}, 0, {{3, 74}}},
      {"alignrp", G, push({0, 3}) + Code{SWAP, SRP0, ALIGNRP}, 0, {{3, 10}}},
      {"alignpts", G, push({0, 3}) + Code{ALIGNPTS}, 0, {{0, 155}, {3, 155}}},
      {"scfs", G, push({2, 100}) + Code{SCFS}, 0, {{2, 100}}},
      {"shp from rp1", G, mdapCorners + push({0}) + Code{SRP1} + push({4}) + Code{SHP1}, 0, {{4, 90}, {5, 110}}},
      {"shp loop of 2", G, mdapCorners + push({4, 5, 0, 2}) + Code{SLOOP, SRP1, SHP1}, 0, {{4, 90}, {5, 100}}},
      {"shp with sloop 0 pops nothing", G, mdapCorners + push({4, 0, 0}) + Code{SRP1, SLOOP, SHP1}, 0, {{4, 100}}},
      {"shpix", G, push({1, 2, 32, 2}) + Code{SLOOP, SHPIX}, 0, {{1, 42}, {2, 332}}},
      {"shpix with sloop -3 pops only the amount", G, push({7, 32, -3}) + Code{SLOOP, SHPIX}, 0, {{3, 300}}},
      {"shc shifts a contour", G, mdapCorners + push({0, 1}) + Code{SWAP, SRP1, SHC1}, 0, {{4, 90}, {6, 190}, {0, 0}}},
      {"shc keeps its reference",
       G,
       mdapCorners + push({0, 0}) + Code{SWAP, SRP1, SHC1},
       0,
       {{0, 0}, {1, 0}, {3, 290}}},
      {"shc contour past the count", G, push({2}) + Code{SHC1}, InterpreterError::kContourRange, {}},
      {"shz shifts the zone",
       G,
       mdapCorners + push({0, 1}) + Code{SWAP, SRP1, SHZ1},
       0,
       {{0, 0}, {1, 0}, {6, 190}, {7, 0}}},
      {"shz of the glyph zone in the pre-program", P, push({1}) + Code{SHZ1}, InterpreterError::kNotAllowedHere, {}},
      {"shz of zone 2", G, push({2}) + Code{SHZ1}, InterpreterError::kZoneRange, {}},
      {"iup shifts and interpolates",
       G,
       mdapCorners + push({4, 6}) + Code{MDAP1, MDAP1, IUP_X},
       0,
       {{1, 0}, {3, 320}, {4, 128}, {5, 134}, {6, 192}}},
      {"iup with one touched point", G, push({4}) + Code{MDAP1, IUP_X}, 0, {{5, 138}, {6, 228}, {0, 10}}},
      {"iup in the pre-program on the glyph zone", P, Code{IUP_X}, InterpreterError::kNotAllowedHere, {}},
      {"ip keeps proportions",
       G,
       push({4, 6}) + Code{MDAP1, MDAP1} + push({5, 6, 4}) + Code{SRP1, SRP2, IP},
       0,
       {{5, 134}}},
      {"deltap1 +1 at 12 ppem", G, push({0x38, 1, 1}) + Code{DELTAP1}, 0, {{1, 18}}},
      {"deltap1 -1 at 12 ppem", G, push({0x37, 1, 1}) + Code{DELTAP1}, 0, {{1, 2}}},
      {"deltap1 n = 0", G, push({0}) + Code{DELTAP1}, 0, {{1, 10}}},
      {"deltap1 unsorted exceptions are missed",
       G,
       push({0x48, 1, 0x38, 2, 2}) + Code{DELTAP1},
       0,
       {{1, 10}, {2, 300}}},
      {"deltap1 sorted exceptions", G, push({0x38, 2, 0x48, 1, 2}) + Code{DELTAP1}, 0, {{1, 10}, {2, 308}}},
      {"deltap1 at delta shift 0", G, push({0}) + Code{SDS} + push({0x3F, 1, 1}) + Code{DELTAP1}, 0, {{1, 522}}},
      {"deltap1 other size", G, push({10}) + Code{SDB} + push({0x38, 1, 1}) + Code{DELTAP1}, 0, {{1, 10}}},
      {"deltap1 invalid point", G, push({0x38, 40, 1}) + Code{DELTAP1}, InterpreterError::kPointRange, {}},
      {"isect of parallel lines", G, push({8, 0, 3, 1, 2}) + Code{ISECT}, 0, {{8, 155}}},
  };
  for (const PointCase& t : cases) {
    Machine m;
    EXPECT_EQ(m.run(t.kind, t.code), t.error) << t.name;
    for (const auto& [point, x] : t.x) EXPECT_EQ(m.x(point), x) << t.name << " point " << point;
  }
}

TEST(TrueTypeInterpreter, SubPixelDeltasAndTouchFlags) {
  // All runs below share this Machine, so each check also relies on the earlier programs having
  // left the points alone.
  Machine m;
  // One step at delta shift 3 is 8 units: ignored in the sub-pixel mode.
  ASSERT_EQ(m.run(kGlyphProgram, push({0x38, 1, 1}) + Code{DELTAP1}, kSubPixelRenderingMode, 16, 1), 0u);
  // The same program outside the sub-pixel mode moves point 1 to 18.
  EXPECT_EQ(m.x(1), 10);
  ASSERT_EQ(m.run(kGlyphProgram, Code{SVTCA_Y} + push({0x38, 1, 1}) + Code{DELTAP1}, kSubPixelRenderingMode, 16, 1),
            0u);
  // The delta is also dropped along y, although that axis still has whole pixels here.
  EXPECT_EQ(m.y(1), 500);
  // MDAP without rounding touches without moving.
  ASSERT_EQ(m.run(kGlyphProgram, push({3}) + Code{MDAP0}), 0u);
  EXPECT_EQ(m.arrays[1].touch[3], 1);
  EXPECT_EQ(m.x(3), 300);
  // FLIPRGON: 3 pushed first turns 3..5 on; the other order nothing.
  ASSERT_EQ(m.run(kGlyphProgram, push({5, 3}) + Code{FLIPRGON}), 0u);
  EXPECT_EQ(m.arrays[1].onCurve, std::vector<uint8_t>(16, 0));
  ASSERT_EQ(m.run(kGlyphProgram, push({3, 5}) + Code{FLIPRGON}), 0u);
  // The slice covers points 2 to 6. The zeros at both ends show that the range includes 3 and 5
  // and nothing beside them.
  EXPECT_EQ(std::vector<uint8_t>(m.arrays[1].onCurve.begin() + 2, m.arrays[1].onCurve.begin() + 7),
            (std::vector<uint8_t>{0, 1, 1, 1, 0}));
}

TEST(TrueTypeInterpreter, KnownSequencesInSubPixelMode) {
  // A function that is exactly "MPPEM EQ IF SHPIX ELSE POP POP EIF" nudges
  // a point only outside the sub-pixel mode.
  Code nudge = {MPPEM, EQ, IF, SHPIX, ELSE, POP, POP, EIF};
  Code define = push({4}) + Code{FDEF} + nudge + Code{ENDF};
  // CALL takes 4, and MPPEM EQ compares 12 with the current size. That leaves point 1 and the
  // amount 64 for SHPIX, giving 10 + 64 = 74, or for the two POPs of the other branch.
  Code callNudge = push({1, 64, 12, 4}) + Code{CALL};
  for (int32_t mode : {0, kSubPixelRenderingMode}) {
    Machine m;
    // The function is defined in the ordinary mode in both passes, so the difference comes from
    // the mode of the glyph program that calls it.
    ASSERT_EQ(m.run(kPreProgram, define), 0u);
    ASSERT_EQ(m.run(kGlyphProgram, callNudge, mode), 0u);
    EXPECT_EQ(m.x(1), mode == 0 ? 74 : 10) << "mode " << mode;
  }
  // A glyph program beginning "PUSHB 22, RS, IF" reads storage 22 as 0.
  Code test22 = Code{0xB0, 22, RS, IF} + push({1}) + Code{EIF};
  for (int32_t mode : {0, kSubPixelRenderingMode}) {
    Machine m;
    // A value other than 0 makes the two modes differ: the ordinary mode reads 5 and pushes 1,
    // while the sub-pixel mode reads 0 and skips the branch.
    m.storage[22] = 5;
    ASSERT_EQ(m.run(kGlyphProgram, test22, mode), 0u);
    EXPECT_EQ(m.stackValues(), mode == 0 ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << "mode " << mode;
  }
}

TEST(TrueTypeInterpreter, UnequalStretchesScaleValuesAlongTheProjection) {
  // x is stretched half as much as y: pixels per em and control values read
  // along x are halved, and values written along x are stored doubled.
  Machine m;
  // Aspects are 16.16 fractions, so 0x8000 is one half. With equalStretch left at 1 the values
  // would not be scaled by axis.
  m.globals.equalStretch = 0;
  m.globals.ppem = 20;
  m.globals.xAspect = 0x8000;
  // The writes and reads run in this order: 10 and 20 pixels per em along x and y, then 50 written
  // along x and stored as 100. It reads back as 50 along x and 100 along y. Entry 4 holds 100 and
  // reads as 50 along x.
  Code program = Code{MPPEM, SVTCA_Y, MPPEM, SVTCA_X} + push({5, 50}) + Code{WCVTP} + push({5}) + Code{RCVT, SVTCA_Y} +
                 push({5}) + Code{RCVT, SVTCA_X} + push({4}) + Code{RCVT};
  ASSERT_EQ(m.run(kGlyphProgram, program), 0u);
  EXPECT_EQ(m.stackValues(), (std::vector<int32_t>{10, 20, 50, 100, 50}));
  EXPECT_EQ(m.cvt[5], 100);
}

TEST(TrueTypeInterpreter, DeltaControlValues) {
  Machine m;
  // The argument 0x38 means one step up at 12 pixels per em, so entry 4 goes from 100 to 108.
  ASSERT_EQ(m.run(kGlyphProgram, push({0x38, 4, 1}) + Code{DELTAC1} + push({4}) + Code{RCVT}), 0u);
  EXPECT_EQ(m.stackValues(), std::vector<int32_t>{108});
  // Entry 10 is just past the table, and a delta there fails like a WCVTP would.
  EXPECT_EQ(m.run(kGlyphProgram, push({0x38, 10, 1}) + Code{DELTAC1}), InterpreterError::kControlValueRange);
}

TEST(TrueTypeInterpreter, VectorsAndInstructionControl) {
  Machine m;
  // A line from a point to itself has no direction, and the projection falls back to the x axis.
  // In these 2.14 vectors 0x4000 is 1.0.
  ASSERT_EQ(m.run(kGlyphProgram, push({0, 0}) + Code{SPVTL, GPV}), 0u);
  EXPECT_EQ(m.stackValues(), (std::vector<int32_t>{0x4000, 0}));
  ASSERT_EQ(m.run(kGlyphProgram, push({0x10, 0}) + Code{SFVFS, SPVTCA_X}), 0u);
  EXPECT_EQ(m.context.dot, 0x4000);
  // Projection along x and freedom along y are perpendicular, so their true dot product is 0. The
  // context holds 1.0 instead, as moving a point divides by this value.
  ASSERT_EQ(m.run(kGlyphProgram, Code{SPVTCA_X, SFVTCA_Y}), 0u);
  EXPECT_EQ(m.context.dot, 0x4000);
  ASSERT_EQ(m.run(kGlyphProgram, push({3, 0}) + Code{SPVTL, GPV}), 0u);  // from point 0 to 3: along x
  EXPECT_EQ(m.stackValues(), (std::vector<int32_t>{0x4000, 0}));

  // INSTCTRL in the pre-program switches glyph programs off and reports it;
  // in a glyph program it changes nothing but still reports a set bit.
  ASSERT_EQ(m.run(kGlyphProgram, push({1, 1}) + Code{INSTCTRL}), 0u);
  EXPECT_EQ(m.globals.currentState.instructionControl, 0u);
  EXPECT_EQ(m.context.resultFlags, 0u);
  ASSERT_EQ(m.run(kPreProgram, push({1, 1}) + Code{INSTCTRL}), 0u);
  EXPECT_EQ(m.globals.currentState.instructionControl, 1u);
  EXPECT_EQ(m.context.resultFlags, kTtHintingOff);
  // The glyph program now inherits the bit from the default state. Its own INSTCTRL asks for 0
  // under selector 2, and hinting is still reported as off.
  m.globals.defaultState.instructionControl = 1;
  ASSERT_EQ(m.run(kGlyphProgram, push({0, 2}) + Code{INSTCTRL}), 0u);
  EXPECT_EQ(m.context.resultFlags, kTtHintingOff);
}

TEST(TrueTypeInterpreter, ScanWordsAndWholePixelFlag) {
  Machine m;
  m.globals.defaultState.scanType = 2;
  // Opcode 0x85 sets the scan control from the low 16 bits. The high half of 0x1FF is 0, so the
  // scan type of 2 stays.
  ASSERT_EQ(m.run(kPreProgram, push({0x1FF}) + Code{0x85}), 0u);
  EXPECT_EQ(m.globals.currentState.scanControl, 0x1FF);
  EXPECT_EQ(m.globals.currentState.scanType, 2);
  // Cleared so that the 3 expected below can come only from the high half of the value.
  m.globals.defaultState.scanType = 0;
  // 0x30001 = ((3 * 64 / 1) * 64 / 1) * 64 / 4 + 1.
  Code value = push({3, 1}) + Code{DIV} + push({1}) + Code{DIV} + push({4}) + Code{DIV} + push({1}) + Code{ADD};
  ASSERT_EQ(m.run(kPreProgram, value + Code{0x85}), 0u);
  EXPECT_EQ(m.globals.currentState.scanControl, 1);
  EXPECT_EQ(m.globals.currentState.scanType, 3);
  // MDAP along an axis rendered in whole pixels keeps whole-pixel alignment.
  ASSERT_EQ(m.run(kGlyphProgram, push({1}) + Code{MDAP1}, kSubPixelRenderingMode, 16, 1), 0u);
  // Along x the grid step is 4 units, so rounding there does not count as whole-pixel alignment.
  // Along y the factor is 1 and the flag is set.
  EXPECT_EQ(m.context.resultFlags & kTtWholePixelAlignment, 0u);
  ASSERT_EQ(m.run(kGlyphProgram, Code{SVTCA_Y} + push({1}) + Code{MDAP1}, kSubPixelRenderingMode, 16, 1), 0u);
  EXPECT_EQ(m.context.resultFlags & kTtWholePixelAlignment, kTtWholePixelAlignment);
}

TEST(TrueTypeInterpreter, LoopCallOfAnEmptyBodyIsBounded) {
  Machine m;
  m.globals.instructionBudget = 1000;
  // The body is empty, so the loop itself has to use up the budget. Otherwise 32767 rounds would
  // pass unnoticed.
  Code program = push({0}) + Code{FDEF, ENDF} + push({0x7FFF, 0}) + Code{LOOPCALL};
  EXPECT_EQ(m.run(kPreProgram, program), InterpreterError::kInstructionBudget);
  // 500 rounds fit into the budget of 1000, which starts anew with each run.
  EXPECT_EQ(m.run(kPreProgram, push({0}) + Code{FDEF, ENDF} + push({500, 0}) + Code{LOOPCALL}), 0u);
}

TEST(TrueTypeInterpreter, InstructionBudgetEndsALoopFirst) {
  Machine m;
  // Without this setting the same loop runs into the jump budget, as the "jump budget" row shows.
  m.globals.instructionBudget = 100;
  EXPECT_EQ(m.run(kGlyphProgram, Code{0xB8, 0xFF, 0xFD, JMPR}), InterpreterError::kInstructionBudget);
  // Each round is a push and a jump. After 49 rounds 98 instructions are spent, and the
  // instruction budget ends the run before a fiftieth jump is counted. The jump budget starts at
  // 10000.
  EXPECT_EQ(m.context.jumpBudget, 10000 - 49);
}

TEST(TrueTypeInterpreter, InstructionDefinitionsRunInGlyphPrograms) {
  Machine m;
  ASSERT_EQ(m.run(kPreProgram, push({0x90}) + Code{IDEF} + push({6}) + Code{ENDF}), 0u);
  // The glyph program has no definition itself. Opcode 0x90 runs the body held in the pre-program,
  // while 0x91 has none and stays invalid.
  ASSERT_EQ(m.run(kGlyphProgram, Code{0x90, 0x90}), 0u);
  EXPECT_EQ(m.stackValues(), (std::vector<int32_t>{6, 6}));
  EXPECT_EQ(m.run(kGlyphProgram, Code{0x91}), InterpreterError::kInvalidOpcode);
}

TEST(TrueTypeInterpreter, GlyphProgramsRoundWithTheDefaultState) {
  // A pre-program may leave round to half grid as the default: MIRP must
  // use it rather than the axis fast path's round to grid.
  Machine m;
  m.globals.defaultState.round = roundToHalfGrid;
  // Opcode 0xE4 is MIRP with rounding. Control value 100 is 190 away from the original distance of
  // 290, beyond the cut-in, so 290 itself is rounded: to the half grid it gives 288, whereas round
  // to grid would give 320.
  ASSERT_EQ(m.run(kGlyphProgram, push({3, 4, 0}) + Code{SRP0, 0xE4}), 0u);
  EXPECT_EQ(m.x(3), 10 + 288);
}

TEST(TrueTypeInterpreter, InterpolationNeverOverflows) {
  Machine m;
  // The outer points are 4000000000 units apart, more than 32 bits can hold with a sign, so
  // interpolation needs wider numbers in between.
  m.setZone(1, {-2000000000, 0, 2000000000}, {0, 0, 0}, {2});
  ASSERT_EQ(m.run(kGlyphProgram, push({0, 2}) + Code{MDAP0, MDAP0, IUP_X}), 0u);
  EXPECT_EQ(m.x(1), 0);
  m.setZone(1, {-2000000000, 1, 2000000000}, {0, 0, 0}, {2});
  // MDAP1 takes point 2 from the top of the stack. Its coordinate is 64 * 31250000, already on the
  // grid, so rounding leaves it alone and point 1 must keep its 1 exactly.
  ASSERT_EQ(m.run(kGlyphProgram, push({0, 2}) + Code{MDAP1, MDAP0, IUP_X}), 0u);
  EXPECT_EQ(m.x(0), -2000000000);
  EXPECT_EQ(m.x(1), 1);
}

}  // namespace
}  // namespace mtext::cts
