#pragma once

#include <cstddef>
#include <cstdint>

namespace quorrin::fonts {

class CffFontProgram;
class FontStream;

// The DICT interpreter of CFF programs: Top DICTs, Font DICTs and Private
// DICTs. Known operators store their operands into the program's Top DICT
// values and its current font DICT record; every malformed input raises
// runtime code 2.
class CffDict {
 public:
  // Parses the `length` bytes at absolute `start` of the stream into
  // `program`. `isTopDict` is set for the Top DICT. A DICT of length 0 only
  // marks the current record (flag bit 0).
  static void parse(CffFontProgram& program, FontStream& stream, int64_t start, int64_t length,
                    bool isTopDict);

  // The nibble-coded number of operator 30 at `cursor`: advances `cursor`
  // past it and answers it as an integer (`isReal` false) or a real.
  static double parseReal(const uint8_t*& cursor, const uint8_t* end, bool& isReal);
};

}  // namespace quorrin::fonts
