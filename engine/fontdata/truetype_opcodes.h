#pragma once

#include <cstddef>
#include <cstdint>

// The layout of TrueType instruction streams that every font engine of the
// library reads alike: the opcodes it names outside its dispatch table, the
// inline data behind the push instructions, and the instruction sequences
// of known fonts that the subpixel compatibility rules recognise. What each
// engine does with them stays with the engine.
namespace fontdata::truetype {

enum Opcode : uint8_t {
  kElse = 0x1B,
  kFdef = 0x2C,
  kEndf = 0x2D,
  kNpushb = 0x40,
  kNpushw = 0x41,
  kWcvtp = 0x44,
  kIf = 0x58,
  kEif = 0x59,
  kWcvtf = 0x70,
  kIdef = 0x89,
  kPushb = 0xB0,  // PUSHB[0] to PUSHB[7]: 0xB0 to 0xB7
  kPushw = 0xB8,  // PUSHW[0] to PUSHW[7]: 0xB8 to 0xBF
  kMirp = 0xE0,   // MIRP[00000], the first of 32
};

// NPUSHB and NPUSHW: a count byte follows the opcode.
constexpr bool readsCountByte(uint8_t opcode) { return opcode == kNpushb || opcode == kNpushw; }

// Every form of PUSHB, PUSHW, NPUSHB and NPUSHW.
constexpr bool isPush(uint8_t opcode) { return readsCountByte(opcode) || (opcode >= kPushb && opcode <= kPushw + 7); }

// Bytes of inline data behind `opcode`. `count` is the byte after the
// opcode, read only where readsCountByte(opcode): the data is then that
// byte and `count` bytes or words.
constexpr uint32_t inlineDataLength(uint8_t opcode, uint8_t count) {
  if (opcode == kNpushb) return 1u + count;
  if (opcode == kNpushw) return 1u + 2u * count;
  if (opcode >= kPushb && opcode < kPushw) return opcode - kPushb + 1u;
  if (opcode >= kPushw && opcode <= kPushw + 7) return 2u * (opcode - kPushw + 1u);
  return 0;
}

struct ByteSequence {
  const uint8_t* bytes;
  size_t length;
};

// Instruction sequences of known fonts that only make sense on whole
// pixels, recognised when glyphs are hinted for an oversampled axis.
namespace sequences {
inline constexpr uint8_t kMirpFunctionBytes[] = {0x20, 0x20, 0xb0, 0x01, 0x60, 0x46, 0xb0, 0x40, 0x23, 0x42, 0x2f, 0xb0,
                                                 0x01, 0x60, 0x20, 0xb0, 0x64, 0xe0, 0x00, 0xb0, 0x03, 0xe0, 0x01};
inline constexpr uint8_t kCvtWriteTailBytes[] = {0xb0, 0x00, 0x45, 0xb0, 0x0a, 0x8b, 0x1b, 0xb0, 0x00, 0x59, 0xb1,
                                                 0x21, 0x01, 0x88, 0x52, 0x58, 0xb0, 0x08, 0x63, 0x59, 0x42};
inline constexpr uint8_t kIfFunctionBytes[] = {0x01, 0x20, 0xb0, 0x03, 0x25, 0x23, 0x4a, 0xb0, 0x40,
                                               0x60, 0xb0, 0x20, 0x63, 0x20, 0xb0, 0x00, 0x52, 0x58};
inline constexpr uint8_t kIfBodyBytes[] = {0xbd, 0x00, 0x0c, 0xff, 0xfb, 0x00, 0x08, 0xff, 0xd6,
                                           0x00, 0x02, 0xff, 0xd6, 0x38, 0x38, 0x38, 0x59};
inline constexpr uint8_t kStorage24FunctionBytes[] = {0x01, 0x18, 0xb0, 0x18, 0x43, 0x58};
inline constexpr uint8_t kStorage24ShortFunctionBytes[] = {0x01, 0xb0, 0x18, 0x43, 0x58};
inline constexpr uint8_t kStorage22FunctionBytes[] = {0xb0, 0x16, 0x43, 0x58};
inline constexpr uint8_t kShiftFunctionBytes[] = {0x4b, 0x54, 0x58, 0x38, 0x1b, 0x21, 0x21, 0x59};
inline constexpr uint8_t kVerticalShiftFunctionBytes[] = {0x4b, 0x53, 0x23, 0x4b, 0x51, 0x5a,
                                                          0x58, 0x38, 0x1b, 0x21, 0x21, 0x59};
inline constexpr uint8_t kShiftPixelFunctionBytes[] = {0x23, 0x4b, 0x54, 0x58, 0x20, 0x20, 0x60, 0xb0, 0x01, 0x60, 0x25,
                                                       0x8a, 0x38, 0x1b, 0x23, 0x21, 0x59, 0xb8, 0xff, 0xff, 0x60};
inline constexpr uint8_t kShiftFlagFunctionBytes[] = {0x20, 0x2f, 0xb0, 0x07, 0x2b, 0x5c, 0x58, 0x20, 0x20,
                                                      0x47, 0x23, 0x46, 0x61, 0x6a, 0x20, 0x58, 0x20, 0x64,
                                                      0x62, 0x38, 0x1b, 0x21, 0x21, 0x59, 0x1b, 0x21, 0x59};
}  // namespace sequences

// A function whose MIRP[00000] aligns a stem edge to whole pixels.
inline constexpr ByteSequence kMirpFunction{sequences::kMirpFunctionBytes, sizeof sequences::kMirpFunctionBytes};
// What follows WCVTP of control value 0 in a 'prep' that turns hinting off.
inline constexpr ByteSequence kCvtWriteTail{sequences::kCvtWriteTailBytes, sizeof sequences::kCvtWriteTailBytes};
// The start of a function whose IF picks a whole-pixel path.
inline constexpr ByteSequence kIfFunction{sequences::kIfFunctionBytes, sizeof sequences::kIfFunctionBytes};
// What follows an IF that picks a whole-pixel path.
inline constexpr ByteSequence kIfBody{sequences::kIfBodyBytes, sizeof sequences::kIfBodyBytes};
// The starts of functions that read storage 24 or 22 to pick a whole-pixel path.
inline constexpr ByteSequence kStorage24Function{sequences::kStorage24FunctionBytes,
                                                 sizeof sequences::kStorage24FunctionBytes};
inline constexpr ByteSequence kStorage24ShortFunction{sequences::kStorage24ShortFunctionBytes,
                                                      sizeof sequences::kStorage24ShortFunctionBytes};
inline constexpr ByteSequence kStorage22Function{sequences::kStorage22FunctionBytes,
                                                 sizeof sequences::kStorage22FunctionBytes};
// Functions whose SHPIX nudges stems for whole pixels: the first, third and
// fourth in both directions, the second vertically.
inline constexpr ByteSequence kShiftFunction{sequences::kShiftFunctionBytes, sizeof sequences::kShiftFunctionBytes};
inline constexpr ByteSequence kVerticalShiftFunction{sequences::kVerticalShiftFunctionBytes,
                                                     sizeof sequences::kVerticalShiftFunctionBytes};
inline constexpr ByteSequence kShiftPixelFunction{sequences::kShiftPixelFunctionBytes,
                                                  sizeof sequences::kShiftPixelFunctionBytes};
inline constexpr ByteSequence kShiftFlagFunction{sequences::kShiftFlagFunctionBytes,
                                                 sizeof sequences::kShiftFlagFunctionBytes};

}  // namespace fontdata::truetype
