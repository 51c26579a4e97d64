#pragma once

#include <cstdint>

#include "fonts/font_program.h"
#include "runtime/block.h"

namespace quorrin::fonts {

class FontStream;

// The formats of font programs, told by their first bytes.
enum class ProgramFormat : int32_t { kCff = 0, kType1 = 1, kTrueType = 2, kUnknown = 3 };

// The format of the program in `source`: an sfnt wrapper (0x00010000,
// "OTTO", "typ1") with a 'CFF ' table, or a bare CFF font (first byte 1):
// CFF; an sfnt without one, or "true": TrueType; a Type 1 text header or a
// segment header 0x80 0x01: Type 1; anything else, or no data: unknown.
// Raises what reading the source raises.
[[nodiscard]] ProgramFormat sniffProgramFormat(BlockSource& source);

// The offset of table `tag` (four characters) in the sfnt directory at the
// start of `stream`, or -1 when the directory lists none. Raises runtime
// code 2 when the directory runs past the data.
[[nodiscard]] int64_t findSfntTable(FontStream& stream, const char* tag);

// A program of `format` over `source`, or null when the data do not make
// one (malformed data is absorbed: the caller falls back) or the format is
// unknown. Other errors propagate.
[[nodiscard]] RCPtr<FontProgram> createFontProgram(AppContext& context, ProgramFormat format,
                                                   BlockSource& source);

}  // namespace quorrin::fonts
