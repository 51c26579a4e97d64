// Latin letters with diacritics folded to plain ASCII letters for search:
// the letter of the canonical decomposition (U+00C0 A, U+1EF9 y), else the
// letter the character's name is built on (U+00D8 O WITH STROKE is O, U+0131
// DOTLESS I is i, U+0192 F WITH HOOK is f), two letters for the ligatures and
// digraphs (U+00C6 AE, U+01C5 Dz), and no change for letters without a Latin
// base (U+00FE THORN) and for U+0132..U+0133 IJ, which the compatibility fold
// of search spells out.

#include "text/latin_folding.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace quorrin::unicode {

namespace {

constexpr uint32_t kFirstBlockStart = 0x00C0;  // U+00C0..U+024F: entries 0 to 399
constexpr uint32_t kFirstBlockEnd = 0x0250;
constexpr uint32_t kSecondBlockStart = 0x1E00;  // U+1E00..U+1EFF: entries 400 to 655
constexpr uint32_t kSecondBlockEnd = 0x1F00;

// One character per code point: the ASCII letter, '.' for no change, or
// the mark of a pair of letters (kPairMarks[k] stands for kPairs[k]).
constexpr char kUnchanged = '.';
constexpr char kPairMarks[] = "0123456789!#$%&*+";
constexpr char kTable[] =
    "AAAAAA0CEEEEIIII"  // U+00C0
    ".NOOOOO.OUUUUY.1"  // U+00D0
    "aaaaaa2ceeeeiiii"  // U+00E0
    ".nooooo.ouuuuy.y"  // U+00F0
    "AaAaAaCcCcCcCcDd"  // U+0100
    "DdEeEeEeEeEeGgGg"  // U+0110
    "GgGgHhHhIiIiIiIi"  // U+0120
    "Ii..JjKk.LlLlLlL"  // U+0130
    "lLlNnNnNnn..OoOo"  // U+0140
    "Oo34RrRrRrSsSsSs"  // U+0150
    "SsTtTtTtUuUuUuUu"  // U+0160
    "UuUuWwYyYZzZzZzs"  // U+0170
    "bBBb..OCcDDDd.E."  // U+0180
    "EFfG...IKkl.MNnO"  // U+0190
    "Oo56Pp.....tTtTU"  // U+01A0
    "u.VYyZz........."  // U+01B0
    "....789!#$%&*AaI"  // U+01C0
    "iOoUuUuUuUuUueAa"  // U+01D0
    "Aa02GgGgKkOoOo.."  // U+01E0
    "j789Gg..NnAa02Oo"  // U+01F0
    "AaAaEeEeIiIiOoOo"  // U+0200
    "RrRrUuUuSsTt..Hh"  // U+0210
    "Nd..ZzAaEeOoOoOo"  // U+0220
    "OoYylntj..ACcLTs"  // U+0230
    "z..BUVEeJjQqRrYy"  // U+0240
    "AaBbBbBbCcDdDdDd"  // U+1E00
    "DdDdEeEeEeEeEeFf"  // U+1E10
    "GgHhHhHhHhHhIiIi"  // U+1E20
    "KkKkKkLlLlLlLlMm"  // U+1E30
    "MmMmNnNnNnNnOoOo"  // U+1E40
    "OoOoPpPpRrRrRrRr"  // U+1E50
    "SsSsSsSsSsTtTtTt"  // U+1E60
    "TtUuUuUuUuUuVvVv"  // U+1E70
    "WwWwWwWwWwXxXxYy"  // U+1E80
    "ZzZzZzhtwyasss+."  // U+1E90
    "AaAaAaAaAaAaAaAa"  // U+1EA0
    "AaAaAaAaEeEeEeEe"  // U+1EB0
    "EeEeEeEeIiIiOoOo"  // U+1EC0
    "OoOoOoOoOoOoOoOo"  // U+1ED0
    "OoOoUuUuUuUuUuUu"  // U+1EE0
    "UuYyYyYyYy....Yy"  // U+1EF0
    ;
static_assert(sizeof(kTable) - 1 == 656, "one entry per code point of the two blocks");
static_assert(sizeof(kPairMarks) - 1 == 17, "one mark per pair");

constexpr std::array<const char*, 17> kPairs = {"AE", "ss", "ae", "OE", "oe", "OI", "oi", "DZ", "Dz",
                                                "dz", "LJ", "Lj", "lj", "NJ", "Nj", "nj", "SS"};

}  // namespace

LatinFold foldLatinToAscii(uint32_t codePoint) {
  size_t index = 0;
  if (codePoint >= kFirstBlockStart && codePoint < kFirstBlockEnd) {
    index = codePoint - kFirstBlockStart;
  } else if (codePoint >= kSecondBlockStart && codePoint < kSecondBlockEnd) {
    index = (kFirstBlockEnd - kFirstBlockStart) + (codePoint - kSecondBlockStart);
  } else {
    return LatinFold{codePoint, 0};
  }
  const char entry = kTable[index];
  if (entry == kUnchanged) return LatinFold{codePoint, 0};
  if ((entry >= 'A' && entry <= 'Z') || (entry >= 'a' && entry <= 'z')) {
    return LatinFold{static_cast<uint32_t>(entry), 0};
  }
  const char* pair = kPairs[std::strchr(kPairMarks, entry) - kPairMarks];
  return LatinFold{static_cast<uint32_t>(pair[0]), static_cast<uint32_t>(pair[1])};
}

}  // namespace quorrin::unicode
