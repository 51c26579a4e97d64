#pragma once

#include <cstdint>

// How a run of TrueType instructions ends, alike in every font engine of the
// library: module 0x11 of the font status codes. A run stops at the first
// fault and answers its code; kNone when the program ran to its end. The
// codes are named through the type (InterpreterError::kStackUnderflow) and
// read as the integers of the status codes they are.
namespace fontdata::truetype {

enum InterpreterError : int32_t {
  kNone = 0,
  kInvalidOpcode = 0x1101,
  kDivideByZero = 0x1103,
  kUnclosedDefinition = 0x1104,  // FDEF or IDEF without ENDF
  kUnclosedIf = 0x1105,          // IF or ELSE without EIF
  kCallBudget = 0x1106,          // calls nested too deep
  kJumpBudget = 0x1107,          // too many backward jumps
  kFdefNotAllowed = 0x1108,      // FDEF in a glyph program
  kIdefNotAllowed = 0x1109,      // IDEF in a glyph program
  kJumpBeforeStart = 0x110B,
  kFontProgramInstruction = 0x110C,  // 'fpgm' at top level does more than define and push
  kAdvanceOutsideGlyph = 0x110D,     // the advance width asked outside a glyph program
  kStackUnderflow = 0x1110,
  kStackOverflow = 0x1111,
  kPointRange = 0x1112,
  kStackElementRange = 0x1113,  // CINDEX or MINDEX below the stack
  kFunctionRange = 0x1114,
  kUndefinedFunction = 0x1115,
  kZoneRange = 0x1116,
  kIdefOpcodeRange = 0x1117,
  kIdefTableFull = 0x1118,
  kStorageRange = 0x1119,
  kContourRange = 0x111A,
  kControlValueRange = 0x111B,
  kNotAllowedHere = 0x111C,  // contours of the twilight zone
  // Every run may execute a bounded number of instructions (a program whose
  // calls nest and repeat could otherwise run for ages).
  kInstructionBudget = 0x111D,
};

// How a TrueType glyph load ends, alike in every font engine of the
// library: module 0x14 of the font status codes (a load whose instructions
// fail answers the InterpreterError instead).
enum GlyphLoadError : int32_t {
  kLoaded = 0,
  kOutsideLimits = 0x1400,    // a glyph box turned inside out, or a profile beyond the loader's limits
  kBadPoints = 0x1401,        // contour end points out of order or past the profile
  kTooManyContours = 0x1403,  // more contours than the profile allows
  kBadContourCount = 0x1407,  // a contour count below -1
  kFetchFailed = 0x1408,      // the client could not hand over the glyph's bytes
  kTableMissing = 0x1409,
  kTooDeep = 0x140B,  // composite glyphs nested or built of too many components
  kNoFrame = 0x140C,
  kShortData = 0x140D,  // a glyph's data ends before its outline does
  kUnitsPerEm = 0x140E,
};

}  // namespace fontdata::truetype
