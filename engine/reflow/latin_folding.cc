// Latin letters with diacritics folded to plain ASCII letters for search:
// the letter of the canonical decomposition (U+00C0 A, U+1EF9 y), else the
// letter the character's name is built on (U+00D8 O WITH STROKE is O, U+0131
// DOTLESS I is i), two letters for the ligatures and digraphs (U+00C6 AE,
// U+01C5 Dz), and no change for letters without a Latin base (U+00FE THORN).

#include <array>

#include "reflow/string_folding_internal.h"

namespace unicode {

namespace {

constexpr uint32_t kFirstBlockStart = 0x00C0;  // U+00C0..U+024F: entries 0 to 399
constexpr uint32_t kFirstBlockEnd = 0x0250;
constexpr uint32_t kSecondBlockStart = 0x1E00;  // U+1E00..U+1EFF: entries 400 to 655
constexpr uint32_t kSecondBlockEnd = 0x1F00;

// One byte per code point: an ASCII letter, kUnchanged, or kPair + k for the
// two letters of kPairs[k].
constexpr uint8_t kUnchanged = 0x80;
constexpr uint8_t kPair = 0x81;
constexpr char kTable[] =
    "AAAAAA\x81"
    "CEEEEIIII"  // U+00C0
    "\x80"
    "NOOOOO\x80"
    "OUUUUY\x80"
    "\x82"  // U+00D0
    "aaaaaa\x83"
    "ceeeeiiii"  // U+00E0
    "\x80"
    "nooooo\x80"
    "ouuuuy\x80"
    "y"                 // U+00F0
    "AaAaAaCcCcCcCcDd"  // U+0100
    "DdEeEeEeEeEeGgGg"  // U+0110
    "GgGgHhHhIiIiIiIi"  // U+0120
    "Ii\x80"
    "\x80"
    "JjKk\x80"
    "LlLlLlL"  // U+0130
    "lLlNnNnNnn\x80"
    "\x80"
    "OoOo"  // U+0140
    "Oo\x84"
    "\x85"
    "RrRrRrSsSsSs"      // U+0150
    "SsTtTtTtUuUuUuUu"  // U+0160
    "UuUuWwYyYZzZzZzs"  // U+0170
    "bBBb\x80"
    "\x80"
    "OCcDDDd\x80"
    "E\x80"  // U+0180
    "EFfG\x80"
    "\x80"
    "\x80"
    "IKkl\x80"
    "MNnO"  // U+0190
    "Oo\x86"
    "\x87"
    "Pp\x80"
    "\x80"
    "\x80"
    "\x80"
    "\x80"
    "tTtTU"  // U+01A0
    "u\x80"
    "VYyZz\x80"
    "\x80"
    "\x80"
    "\x80"
    "\x80"
    "\x80"
    "\x80"
    "\x80"
    "\x80"  // U+01B0
    "\x80"
    "\x80"
    "\x80"
    "\x80"
    "\x88"
    "\x89"
    "\x8a"
    "\x8b"
    "\x8c"
    "\x8d"
    "\x8e"
    "\x8f"
    "\x90"
    "AaI"               // U+01C0
    "iOoUuUuUuUuUueAa"  // U+01D0
    "Aa\x81"
    "\x83"
    "GgGgKkOoOo\x80"
    "\x80"  // U+01E0
    "j\x88"
    "\x89"
    "\x8a"
    "Gg\x80"
    "\x80"
    "NnAa\x81"
    "\x83"
    "Oo"                // U+01F0
    "AaAaEeEeIiIiOoOo"  // U+0200
    "RrRrUuUuSsTt\x80"
    "\x80"
    "Hh"  // U+0210
    "Nd\x80"
    "\x80"
    "ZzAaEeOoOoOo"  // U+0220
    "OoYylntj\x80"
    "\x80"
    "ACcLTs"  // U+0230
    "z\x80"
    "\x80"
    "BUVEeJjQqRrYy"     // U+0240
    "AaBbBbBbCcDdDdDd"  // U+1E00
    "DdDdEeEeEeEeEeFf"  // U+1E10
    "GgHhHhHhHhHhIiIi"  // U+1E20
    "KkKkKkLlLlLlLlMm"  // U+1E30
    "MmMmNnNnNnNnOoOo"  // U+1E40
    "OoOoPpPpRrRrRrRr"  // U+1E50
    "SsSsSsSsSsTtTtTt"  // U+1E60
    "TtUuUuUuUuUuVvVv"  // U+1E70
    "WwWwWwWwWwXxXxYy"  // U+1E80
    "ZzZzZzhtwyasss\x91"
    "\x80"              // U+1E90
    "AaAaAaAaAaAaAaAa"  // U+1EA0
    "AaAaAaAaEeEeEeEe"  // U+1EB0
    "EeEeEeEeIiIiOoOo"  // U+1EC0
    "OoOoOoOoOoOoOoOo"  // U+1ED0
    "OoOoUuUuUuUuUuUu"  // U+1EE0
    "UuYyYyYyYy\x80"
    "\x80"
    "\x80"
    "\x80"
    "Yy"  // U+1EF0
    ;
static_assert(sizeof(kTable) - 1 == 656, "one entry per code point of the two blocks");

constexpr std::array<const char*, 17> kPairs = {"AE", "ss", "ae", "OE", "oe", "OI", "oi", "DZ", "Dz",
                                                "dz", "LJ", "Lj", "lj", "NJ", "Nj", "nj", "SS"};

}  // namespace

FoldedCodePoints foldLatinToAscii(uint32_t codePoint) {
  size_t index = 0;
  if (codePoint >= kFirstBlockStart && codePoint < kFirstBlockEnd) {
    index = codePoint - kFirstBlockStart;
  } else if (codePoint >= kSecondBlockStart && codePoint < kSecondBlockEnd) {
    index = (kFirstBlockEnd - kFirstBlockStart) + (codePoint - kSecondBlockStart);
  } else {
    return FoldedCodePoints{codePoint};
  }
  const auto entry = static_cast<uint8_t>(kTable[index]);
  if (entry < kUnchanged) return FoldedCodePoints{entry};
  if (entry == kUnchanged) return FoldedCodePoints{codePoint};
  const char* pair = kPairs[entry - kPair];
  return FoldedCodePoints{static_cast<uint32_t>(pair[0]), static_cast<uint32_t>(pair[1])};
}

uft::Value foldLatinString(const uft::Value& text) {
  return detail::foldString(text, foldLatinToAscii, detail::FastPath::kPureAscii);
}

int32_t foldLatinOffset(const uft::Value& text, int32_t offset) {
  return detail::foldOffset(text, offset, foldLatinToAscii);
}

int32_t unfoldLatinOffset(const uft::Value& text, int32_t offset) {
  return detail::unfoldOffset(text, offset, foldLatinToAscii);
}

}  // namespace unicode
