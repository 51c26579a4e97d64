#include "pdf/fonts/standard_font_widths.h"

#include <array>
#include <cstddef>

namespace quorrin::pdf::text {

namespace {

// Published advance widths of the standard 14 fonts. The Latin tables follow
// the standard Latin glyph set; ".notdef" has no published width and is 0
// except in the fixed-pitch table, where every glyph is 600 wide.

constexpr std::array<uint16_t, kStandardLatinGlyphCount> fixedPitchWidths() {
  std::array<uint16_t, kStandardLatinGlyphCount> widths{};
  for (uint16_t& width : widths) width = 600;
  return widths;
}

// Fixed-pitch faces (indices 0 to 3).
constexpr std::array<uint16_t, kStandardLatinGlyphCount> kFixedPitchWidths = fixedPitchWidths();

// Sans-serif regular and oblique (indices 4 and 6).
constexpr std::array<uint16_t, 230> kSansWidths{{
    0, 278, 278, 355, 556, 556, 889, 667, 222, 333,  // .notdef .. parenleft
    333, 389, 584, 278, 333, 278, 278, 556, 556, 556,  // parenright .. two
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584,  // three .. less
    584, 584, 556, 1015, 667, 667, 722, 722, 667, 611,  // equal .. F
    778, 722, 278, 500, 667, 556, 833, 722, 778, 667,  // G .. P
    778, 722, 667, 611, 722, 667, 944, 667, 667, 611,  // Q .. Z
    278, 278, 278, 469, 556, 222, 556, 556, 500, 556,  // bracketleft .. d
    556, 278, 556, 556, 222, 222, 500, 222, 833, 556,  // e .. n
    556, 556, 556, 333, 500, 278, 556, 500, 722, 500,  // o .. x
    500, 500, 334, 260, 334, 584, 333, 556, 556, 167,  // y .. fraction
    556, 556, 556, 556, 191, 333, 556, 333, 333, 500,  // yen .. fi
    500, 556, 556, 556, 278, 537, 350, 222, 333, 333,  // fl .. quotedblright
    556, 1000, 1000, 611, 333, 333, 333, 333, 333, 333,  // guillemotright .. breve
    333, 333, 333, 333, 333, 333, 333, 1000, 1000, 370,  // dotaccent .. ordfeminine
    556, 778, 1000, 365, 889, 278, 222, 611, 944, 611,  // Lslash .. germandbls
    333, 584, 556, 1000, 722, 834, 584, 667, 834, 584,  // onesuperior .. divide
    260, 400, 556, 834, 333, 737, 584, 556, 584, 333,  // brokenbar .. threesuperior
    737, 667, 667, 667, 667, 667, 667, 722, 667, 667,  // copyright .. Ecircumflex
    667, 667, 278, 278, 278, 278, 722, 778, 778, 778,  // Edieresis .. Odieresis
    778, 778, 667, 722, 722, 722, 722, 667, 667, 611,  // Ograve .. Zcaron
    556, 556, 556, 556, 556, 556, 500, 556, 556, 556,  // aacute .. edieresis
    556, 278, 278, 278, 278, 556, 556, 556, 556, 556,  // egrave .. ograve
    556, 500, 556, 556, 556, 556, 500, 500, 500, 556,  // otilde .. Euro
}};

// Sans-serif bold and bold oblique (indices 5 and 7).
constexpr std::array<uint16_t, 230> kSansBoldWidths{{
    0, 278, 333, 474, 556, 556, 889, 722, 278, 333,  // .notdef .. parenleft
    333, 389, 584, 278, 333, 278, 278, 556, 556, 556,  // parenright .. two
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584,  // three .. less
    584, 584, 611, 975, 722, 722, 722, 722, 667, 611,  // equal .. F
    778, 722, 278, 556, 722, 611, 833, 722, 778, 667,  // G .. P
    778, 722, 667, 611, 722, 667, 944, 667, 667, 611,  // Q .. Z
    333, 278, 333, 584, 556, 278, 556, 611, 556, 611,  // bracketleft .. d
    556, 333, 611, 611, 278, 278, 556, 278, 889, 611,  // e .. n
    611, 611, 611, 389, 556, 333, 611, 556, 778, 556,  // o .. x
    556, 500, 389, 280, 389, 584, 333, 556, 556, 167,  // y .. fraction
    556, 556, 556, 556, 238, 500, 556, 333, 333, 611,  // yen .. fi
    611, 556, 556, 556, 278, 556, 350, 278, 500, 500,  // fl .. quotedblright
    556, 1000, 1000, 611, 333, 333, 333, 333, 333, 333,  // guillemotright .. breve
    333, 333, 333, 333, 333, 333, 333, 1000, 1000, 370,  // dotaccent .. ordfeminine
    611, 778, 1000, 365, 889, 278, 278, 611, 944, 611,  // Lslash .. germandbls
    333, 584, 611, 1000, 722, 834, 584, 667, 834, 584,  // onesuperior .. divide
    280, 400, 611, 834, 333, 737, 584, 611, 584, 333,  // brokenbar .. threesuperior
    737, 722, 722, 722, 722, 722, 722, 722, 667, 667,  // copyright .. Ecircumflex
    667, 667, 278, 278, 278, 278, 722, 778, 778, 778,  // Edieresis .. Odieresis
    778, 778, 667, 722, 722, 722, 722, 667, 667, 611,  // Ograve .. Zcaron
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556,  // aacute .. edieresis
    556, 278, 278, 278, 278, 611, 611, 611, 611, 611,  // egrave .. ograve
    611, 556, 611, 611, 611, 611, 556, 556, 500, 556,  // otilde .. Euro
}};

// Serif regular (index 8).
constexpr std::array<uint16_t, 230> kSerifWidths{{
    0, 250, 333, 408, 500, 500, 833, 778, 333, 333,  // .notdef .. parenleft
    333, 500, 564, 250, 333, 250, 278, 500, 500, 500,  // parenright .. two
    500, 500, 500, 500, 500, 500, 500, 278, 278, 564,  // three .. less
    564, 564, 444, 921, 722, 667, 667, 722, 611, 556,  // equal .. F
    722, 722, 333, 389, 722, 611, 889, 722, 722, 556,  // G .. P
    722, 667, 556, 611, 722, 722, 944, 722, 722, 611,  // Q .. Z
    333, 278, 333, 469, 500, 333, 444, 500, 444, 500,  // bracketleft .. d
    444, 333, 500, 500, 278, 278, 500, 278, 778, 500,  // e .. n
    500, 500, 500, 333, 389, 278, 500, 500, 722, 500,  // o .. x
    500, 444, 480, 200, 480, 541, 333, 500, 500, 167,  // y .. fraction
    500, 500, 500, 500, 180, 444, 500, 333, 333, 556,  // yen .. fi
    556, 500, 500, 500, 250, 453, 350, 333, 444, 444,  // fl .. quotedblright
    500, 1000, 1000, 444, 333, 333, 333, 333, 333, 333,  // guillemotright .. breve
    333, 333, 333, 333, 333, 333, 333, 1000, 889, 276,  // dotaccent .. ordfeminine
    611, 722, 889, 310, 667, 278, 278, 500, 722, 500,  // Lslash .. germandbls
    300, 564, 500, 980, 722, 750, 564, 556, 750, 564,  // onesuperior .. divide
    200, 400, 500, 750, 300, 760, 564, 500, 564, 300,  // brokenbar .. threesuperior
    760, 722, 722, 722, 722, 722, 722, 667, 611, 611,  // copyright .. Ecircumflex
    611, 611, 333, 333, 333, 333, 722, 722, 722, 722,  // Edieresis .. Odieresis
    722, 722, 556, 722, 722, 722, 722, 722, 722, 611,  // Ograve .. Zcaron
    444, 444, 444, 444, 444, 444, 444, 444, 444, 444,  // aacute .. edieresis
    444, 278, 278, 278, 278, 500, 500, 500, 500, 500,  // egrave .. ograve
    500, 389, 500, 500, 500, 500, 500, 500, 444, 500,  // otilde .. Euro
}};

// Serif bold (index 9).
constexpr std::array<uint16_t, 230> kSerifBoldWidths{{
    0, 250, 333, 555, 500, 500, 1000, 833, 333, 333,  // .notdef .. parenleft
    333, 500, 570, 250, 333, 250, 278, 500, 500, 500,  // parenright .. two
    500, 500, 500, 500, 500, 500, 500, 333, 333, 570,  // three .. less
    570, 570, 500, 930, 722, 667, 722, 722, 667, 611,  // equal .. F
    778, 778, 389, 500, 778, 667, 944, 722, 778, 611,  // G .. P
    778, 722, 556, 667, 722, 722, 1000, 722, 722, 667,  // Q .. Z
    333, 278, 333, 581, 500, 333, 500, 556, 444, 556,  // bracketleft .. d
    444, 333, 500, 556, 278, 333, 556, 278, 833, 556,  // e .. n
    500, 556, 556, 444, 389, 333, 556, 500, 722, 500,  // o .. x
    500, 444, 394, 220, 394, 520, 333, 500, 500, 167,  // y .. fraction
    500, 500, 500, 500, 278, 500, 500, 333, 333, 556,  // yen .. fi
    556, 500, 500, 500, 250, 540, 350, 333, 500, 500,  // fl .. quotedblright
    500, 1000, 1000, 500, 333, 333, 333, 333, 333, 333,  // guillemotright .. breve
    333, 333, 333, 333, 333, 333, 333, 1000, 1000, 300,  // dotaccent .. ordfeminine
    667, 778, 1000, 330, 722, 278, 278, 500, 722, 556,  // Lslash .. germandbls
    300, 570, 556, 1000, 722, 750, 570, 611, 750, 570,  // onesuperior .. divide
    220, 400, 556, 750, 300, 747, 570, 500, 570, 300,  // brokenbar .. threesuperior
    747, 722, 722, 722, 722, 722, 722, 722, 667, 667,  // copyright .. Ecircumflex
    667, 667, 389, 389, 389, 389, 722, 778, 778, 778,  // Edieresis .. Odieresis
    778, 778, 556, 722, 722, 722, 722, 722, 722, 667,  // Ograve .. Zcaron
    500, 500, 500, 500, 500, 500, 444, 444, 444, 444,  // aacute .. edieresis
    444, 278, 278, 278, 278, 556, 500, 500, 500, 500,  // egrave .. ograve
    500, 389, 556, 556, 556, 556, 500, 500, 444, 500,  // otilde .. Euro
}};

// Serif italic (index 10).
constexpr std::array<uint16_t, 230> kSerifItalicWidths{{
    0, 250, 333, 420, 500, 500, 833, 778, 333, 333,  // .notdef .. parenleft
    333, 500, 675, 250, 333, 250, 278, 500, 500, 500,  // parenright .. two
    500, 500, 500, 500, 500, 500, 500, 333, 333, 675,  // three .. less
    675, 675, 500, 920, 611, 611, 667, 722, 611, 611,  // equal .. F
    722, 722, 333, 444, 667, 556, 833, 667, 722, 611,  // G .. P
    722, 611, 500, 556, 722, 611, 833, 611, 556, 556,  // Q .. Z
    389, 278, 389, 422, 500, 333, 500, 500, 444, 500,  // bracketleft .. d
    444, 278, 500, 500, 278, 278, 444, 278, 722, 500,  // e .. n
    500, 500, 500, 389, 389, 278, 500, 444, 667, 444,  // o .. x
    444, 389, 400, 275, 400, 541, 389, 500, 500, 167,  // y .. fraction
    500, 500, 500, 500, 214, 556, 500, 333, 333, 500,  // yen .. fi
    500, 500, 500, 500, 250, 523, 350, 333, 556, 556,  // fl .. quotedblright
    500, 889, 1000, 500, 333, 333, 333, 333, 333, 333,  // guillemotright .. breve
    333, 333, 333, 333, 333, 333, 333, 889, 889, 276,  // dotaccent .. ordfeminine
    556, 722, 944, 310, 667, 278, 278, 500, 667, 500,  // Lslash .. germandbls
    300, 675, 500, 980, 722, 750, 675, 611, 750, 675,  // onesuperior .. divide
    275, 400, 500, 750, 300, 760, 675, 500, 675, 300,  // brokenbar .. threesuperior
    760, 611, 611, 611, 611, 611, 611, 667, 611, 611,  // copyright .. Ecircumflex
    611, 611, 333, 333, 333, 333, 667, 722, 722, 722,  // Edieresis .. Odieresis
    722, 722, 500, 722, 722, 722, 722, 556, 556, 556,  // Ograve .. Zcaron
    500, 500, 500, 500, 500, 500, 444, 444, 444, 444,  // aacute .. edieresis
    444, 278, 278, 278, 278, 500, 500, 500, 500, 500,  // egrave .. ograve
    500, 389, 500, 500, 500, 500, 444, 444, 389, 500,  // otilde .. Euro
}};

// Serif bold italic (index 11).
constexpr std::array<uint16_t, 230> kSerifBoldItalicWidths{{
    0, 250, 389, 555, 500, 500, 833, 778, 333, 333,  // .notdef .. parenleft
    333, 500, 570, 250, 333, 250, 278, 500, 500, 500,  // parenright .. two
    500, 500, 500, 500, 500, 500, 500, 333, 333, 570,  // three .. less
    570, 570, 500, 832, 667, 667, 667, 722, 667, 667,  // equal .. F
    722, 778, 389, 500, 667, 611, 889, 722, 722, 611,  // G .. P
    722, 667, 556, 611, 722, 667, 889, 667, 611, 611,  // Q .. Z
    333, 278, 333, 570, 500, 333, 500, 500, 444, 500,  // bracketleft .. d
    444, 333, 500, 556, 278, 278, 500, 278, 778, 556,  // e .. n
    500, 500, 500, 389, 389, 278, 556, 444, 667, 500,  // o .. x
    444, 389, 348, 220, 348, 570, 389, 500, 500, 167,  // y .. fraction
    500, 500, 500, 500, 278, 500, 500, 333, 333, 556,  // yen .. fi
    556, 500, 500, 500, 250, 500, 350, 333, 500, 500,  // fl .. quotedblright
    500, 1000, 1000, 500, 333, 333, 333, 333, 333, 333,  // guillemotright .. breve
    333, 333, 333, 333, 333, 333, 333, 1000, 944, 266,  // dotaccent .. ordfeminine
    611, 722, 944, 300, 722, 278, 278, 500, 722, 500,  // Lslash .. germandbls
    300, 606, 576, 1000, 722, 750, 570, 611, 750, 570,  // onesuperior .. divide
    220, 400, 500, 750, 300, 747, 606, 500, 570, 300,  // brokenbar .. threesuperior
    747, 667, 667, 667, 667, 667, 667, 667, 667, 667,  // copyright .. Ecircumflex
    667, 667, 389, 389, 389, 389, 722, 722, 722, 722,  // Edieresis .. Odieresis
    722, 722, 556, 722, 722, 722, 722, 611, 611, 611,  // Ograve .. Zcaron
    500, 500, 500, 500, 500, 500, 444, 444, 444, 444,  // aacute .. edieresis
    444, 278, 278, 278, 278, 556, 500, 500, 500, 500,  // egrave .. ograve
    500, 389, 556, 556, 556, 556, 444, 444, 389, 500,  // otilde .. Euro
}};

// Symbol font (index 12), in the order of its glyph list.
constexpr std::array<uint16_t, 191> kSymbolWidths{{
    0, 250, 333, 713, 500, 549, 833, 778, 439, 333,  // .notdef .. parenleft
    333, 500, 549, 250, 549, 250, 278, 500, 500, 500,  // parenright .. two
    500, 500, 500, 500, 500, 500, 500, 278, 278, 549,  // three .. less
    549, 549, 444, 549, 722, 667, 722, 612, 611, 763,  // equal .. Phi
    603, 722, 333, 631, 722, 686, 889, 722, 722, 768,  // Gamma .. Pi
    741, 556, 592, 611, 690, 439, 768, 645, 795, 611,  // Theta .. Zeta
    333, 863, 333, 658, 500, 500, 631, 549, 549, 494,  // bracketleft .. delta
    439, 521, 411, 603, 329, 603, 549, 549, 576, 521,  // epsilon .. nu
    549, 549, 521, 549, 603, 439, 576, 713, 686, 493,  // omicron .. xi
    686, 494, 480, 200, 480, 549, 750, 620, 247, 549,  // psi .. lessequal
    167, 713, 500, 753, 753, 753, 753, 1042, 987, 603,  // fraction .. arrowup
    987, 603, 400, 549, 411, 549, 549, 713, 494, 460,  // arrowright .. bullet
    549, 549, 549, 549, 1000, 603, 1000, 658, 823, 686,  // divide .. Ifraktur
    795, 987, 768, 768, 823, 768, 768, 713, 713, 713,  // Rfraktur .. notsubset
    713, 713, 713, 713, 768, 713, 790, 790, 890, 823,  // propersubset .. product
    549, 250, 713, 603, 603, 1042, 987, 603, 987, 603,  // radical .. arrowdbldown
    494, 329, 790, 790, 786, 713, 384, 384, 384, 384,  // lozenge .. bracketlefttp
    384, 384, 494, 494, 494, 494, 329, 274, 686, 686,  // bracketleftex .. integralex
    686, 384, 384, 384, 384, 384, 384, 494, 494, 494,  // integralbt .. bracerightbt
    790,  // apple .. apple
}};

// Dingbats font (index 13), in the order of its glyph list.
constexpr std::array<uint16_t, 203> kDingbatsWidths{{
    0, 278, 974, 961, 974, 980, 719, 789, 790, 791,  // .notdef .. a118
    690, 960, 939, 549, 855, 911, 933, 911, 945, 974,  // a117 .. a18
    755, 846, 762, 761, 571, 677, 763, 760, 759, 754,  // a19 .. a28
    494, 552, 537, 577, 692, 786, 788, 788, 790, 793,  // a6 .. a33
    794, 816, 823, 789, 841, 823, 833, 816, 831, 923,  // a34 .. a43
    744, 723, 749, 790, 792, 695, 776, 768, 792, 759,  // a44 .. a53
    707, 708, 682, 701, 826, 815, 789, 789, 707, 687,  // a54 .. a63
    696, 689, 786, 787, 713, 791, 785, 791, 873, 761,  // a64 .. a73
    762, 762, 759, 759, 892, 892, 788, 784, 438, 138,  // a74 .. a82
    277, 415, 392, 392, 668, 668, 390, 390, 317, 317,  // a83 .. a94
    276, 276, 509, 509, 410, 410, 234, 234, 334, 334,  // a91 .. a96
    732, 544, 544, 910, 667, 760, 760, 776, 595, 694,  // a101 .. a110
    626, 788, 788, 788, 788, 788, 788, 788, 788, 788,  // a109 .. a128
    788, 788, 788, 788, 788, 788, 788, 788, 788, 788,  // a129 .. a138
    788, 788, 788, 788, 788, 788, 788, 788, 788, 788,  // a139 .. a148
    788, 788, 788, 788, 788, 788, 788, 788, 788, 788,  // a149 .. a158
    788, 894, 838, 1016, 458, 748, 924, 748, 918, 927,  // a159 .. a167
    928, 928, 834, 873, 828, 924, 924, 917, 930, 931,  // a168 .. a176
    463, 883, 836, 836, 867, 867, 696, 696, 874, 874,  // a177 .. a201
    760, 946, 771, 865, 771, 888, 967, 888, 831, 873,  // a183 .. a188
    927, 970, 918,  // a189 .. a191
}};


constexpr std::array<const uint16_t*, 12> kLatinTables{{
    kFixedPitchWidths.data(), kFixedPitchWidths.data(), kFixedPitchWidths.data(),
    kFixedPitchWidths.data(), kSansWidths.data(), kSansBoldWidths.data(),
    kSansWidths.data(), kSansBoldWidths.data(), kSerifWidths.data(),
    kSerifBoldWidths.data(), kSerifItalicWidths.data(), kSerifBoldItalicWidths.data(),
}};

}  // namespace

const uint16_t* standardFontWidths(int fontIndex) {
  StandardFontWidths table = standardFontWidthsCounted(fontIndex);
  return table.widths != nullptr ? table.widths : kSansWidths.data();
}

StandardFontWidths standardFontWidthsCounted(int fontIndex) {
  if (fontIndex >= 0 && fontIndex < static_cast<int>(kLatinTables.size())) {
    return {kLatinTables[static_cast<size_t>(fontIndex)], kStandardLatinGlyphCount};
  }
  if (fontIndex == 12) return {kSymbolWidths.data(), kSymbolWidths.size()};
  if (fontIndex == 13) return {kDingbatsWidths.data(), kDingbatsWidths.size()};
  return {nullptr, 0};
}

}  // namespace quorrin::pdf::text
