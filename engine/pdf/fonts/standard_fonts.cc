/*
 * Maps standard font indices to face resources, and descriptor facts to one of those indices. The
 * order of the URL table matters to both: each family of four runs regular, bold, italic, bold
 * italic, which the substitution arithmetic relies on.
 */
#include "pdf/fonts/standard_fonts.h"

#include <array>

namespace quorrin::pdf::text {

namespace {

constexpr std::array<const char*, 14> kStandardFontUrls{{
    "res:///fonts/Typrell.otf",
    "res:///fonts/Typrell-Bold.otf",
    "res:///fonts/Typrell-Oblique.otf",
    "res:///fonts/Typrell-BoldOblique.otf",
    "res:///fonts/Veltro-Regular.otf",
    "res:///fonts/Veltro-Bold.otf",
    "res:///fonts/Veltro-It.otf",
    "res:///fonts/Veltro-BoldIt.otf",
    "res:///fonts/Sertane-Regular.otf",
    "res:///fonts/Sertane-Bold.otf",
    "res:///fonts/Sertane-It.otf",
    "res:///fonts/Sertane-BoldIt.otf",
    "res:///fonts/Glyphor.otf",
    "res:///fonts/Dingrel.otf",
}};

constexpr uint32_t kSerifFlag = 2;
constexpr uint32_t kForceBoldFlag = 0x40000;
constexpr int32_t kBoldStem = 112;

}  // namespace

const char* standardFontUrl(int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(kStandardFontUrls.size())
             ? kStandardFontUrls[static_cast<size_t>(index)]
             : nullptr;
}

RCPtr<fonts::FontProgram> makeStandardFont(fonts::FontProgramCache& programs, int32_t index) {
  // An index outside 0 to 13 reaches acquire as a null URL.
  return programs.acquire(standardFontUrl(index));
}

// Serif flag, StemV 120 and ItalicAngle -12 give 8 + 1 + 2 = 11, the bold italic serif face.
int32_t substituteFontIndex(const SubstituteParameters& parameters) {
  const int32_t family = (parameters.flags & kSerifFlag) != 0 ? 8 : 4;
  // The comparison is strict: a StemV of exactly 112 stays regular.
  const bool bold = (parameters.flags & kForceBoldFlag) != 0 || parameters.stemV > kBoldStem;
  const bool italic = parameters.italicAngle < 0;
  return family + (bold ? 1 : 0) + (italic ? 2 : 0);
}

}  // namespace quorrin::pdf::text
