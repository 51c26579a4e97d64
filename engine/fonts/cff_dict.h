#pragma once

#include <cstddef>
#include <cstdint>

#include "base/matrix.h"
#include "base/rect.h"
#include "fontdata/cff_index.h"

namespace quorrin::fonts {

class FontStream;
using fontdata::CffIndex;

// A counted list of blue or stem-snap values as a DICT stores them.
template <int N>
struct DeltaArray {
  int32_t count = 0;
  float values[N] = {};
};

// The per-font-dictionary record of CFF and Type 1 programs: the Private
// DICT values and what a Font DICT of a CID-keyed font sets.
struct CffPrivateDict {
  uint32_t flags = 0;  // bit 0: BlueValues seen, or an empty DICT parsed
  int64_t privateStart = -1;
  int64_t privateEnd = -1;
  int64_t subrsPosition = -1;
  CffIndex subrs;
  float defaultWidthX = 0;
  float nominalWidthX = 0;
  int32_t fontName = -1;
  int32_t paintType = 0;
  imaging::Matrix fontMatrix{0.001f, 0, 0, 0.001f, 0, 0};
  DeltaArray<14> blueValues;
  DeltaArray<10> otherBlues;
  DeltaArray<14> familyBlues;
  DeltaArray<10> familyOtherBlues;
  DeltaArray<12> stemSnapH;
  DeltaArray<12> stemSnapV;
  float blueScale = 0.039625f;
  float blueShift = 7;
  float blueFuzz = 1;
  float stdHW = -1;
  float stdVW = -1;
  int32_t forceBold = 0;
  int32_t languageGroup = 0;
  float expansionFactor = 0.06f;
  float initialRandomSeed = 0;
};

// Top DICT values (string identifiers unless noted).
struct CffTopDict {
  int32_t version = -1, notice = -1, copyright = -1, fullName = -1, familyName = -1, weight = -1;
  int32_t isFixedPitch = 0;
  float italicAngle = 0;
  float underlinePosition = -100;
  float underlineThickness = 50;
  int32_t paintType = 0;
  int32_t uniqueId = -1;
  FloatRect fontBBox{0, 0, 0, 0};
  float strokeWidth = 0;
  int32_t postScript = 0;
  int32_t baseFontName = 0;
  int32_t registry = -1, ordering = -1, supplement = -1;
  float cidFontVersion = 0;
  int32_t cidCount = 8720;
  int32_t uidBase = -1;
  int32_t languageGroup = 0;
  int32_t forceBold = 0;
  float expansionFactor = 0.06f;
  float initialRandomSeed = 0;
  float stdHW = -1, stdVW = -1;
  uint32_t cidFlags = 0;  // bit 31: CID-keyed (ROS seen)
  // A CID-keyed font's own FontMatrix, and whether its Top DICT gives one.
  imaging::Matrix topMatrix{};
  bool hasTopMatrix = false;
  // Table positions, absolute in the font data.
  int64_t charset = 0;      // 0, 1, 2: the predefined charsets
  int64_t encoding = 0;     // 0, 1: the predefined encodings
  int64_t charStrings = -1;
  int64_t fdSelect = -1;
  int64_t fdArray = -1;
};


// The DICT interpreter of CFF programs: Top DICTs, Font DICTs and Private
// DICTs. Known operators store their operands into the program's Top DICT
// values and the font DICT record being read; every malformed input raises
// runtime code 2.
class CffDict {
 public:
  // Parses the `length` bytes at absolute `start` of the stream into `top`
  // and `current`; offsets in the DICT count from `baseOffset`, the start of
  // the CFF data. `isTopDict` is set for the Top DICT. A DICT of length 0
  // only marks `current` (flag bit 0).
  static void parse(CffTopDict& top, CffPrivateDict& current, int64_t baseOffset,
                    FontStream& stream, int64_t start, int64_t length, bool isTopDict);

  // The nibble-coded number of operator 30 at `cursor`: advances `cursor`
  // past it and answers it as an integer (`isReal` false) or a real.
  static double parseReal(const uint8_t*& cursor, const uint8_t* end, bool& isReal);
};

}  // namespace quorrin::fonts
