/*
 * Checks NFKC normalisation against a table of inputs and expected results. Each input is copied
 * into a SecretCodePoints, normalizeNfkc rewrites that container in place, and the result is
 * copied back to a plain string for comparison.
 */
#include "pdf/store/compatibility_normalizer.h"

#include <gtest/gtest.h>

#include <string>

namespace quorrin::pdf::security {
namespace {

std::u32string normalized(const std::u32string& text) {
  SecretCodePoints points(text.begin(), text.end());
  normalizeNfkc(points);
  return std::u32string(points.begin(), points.end());
}

TEST(CompatibilityNormalizerTest, FormKC) {
  struct Case {
    const char* what;
    std::u32string input;
    std::u32string want;
  };
  // In the reordering case U+0323 has combining class 220 and U+0302 has 230, so the marks swap
  // before composing: a with U+0323 gives U+1EA1, and that with U+0302 gives U+1EAD. U+0305 and
  // U+0301 share class 230, so the first blocks the second from reaching the a. U+11A8 is the
  // first trailing consonant, hence U+AC00 becomes U+AC01.
  const Case kCases[] = {
      {"ASCII unchanged", U"SaSLprep", U"SaSLprep"},
      {"empty", U"", U""},
      {"compatibility letter", U"S\u00AASL", U"SaSL"},
      {"ligature", U"\uFB01n", U"fin"},
      {"circled digit and roman numeral", U"\u2460\u2163", U"1IV"},
      {"singleton", U"\u212B", U"\u00C5"},
      {"composes", U"e\u0301", U"\u00E9"},
      {"reorders marks then composes", U"a\u0302\u0323", U"\u1EAD"},
      {"UAX #15 long s example", U"\u1E9B\u0323", U"\u1E69"},
      {"excluded composite stays apart", U"\u0958", U"\u0915\u093C"},
      {"blocked by a mark of the same class", U"a\u0305\u0301", U"a\u0305\u0301"},
      {"leading mark has no starter", U"\u0301a", U"\u0301a"},
      {"Hangul jamo compose", U"\u1100\u1161\u11A8", U"\uAC01"},
      {"Hangul syllable round trip", U"\uAC00\uD7A3", U"\uAC00\uD7A3"},
      {"Hangul LV plus T", U"\uAC00\u11A8", U"\uAC01"},
      {"mathematical letter", U"\U0001D400", U"A"},
      {"CJK compatibility supplement", U"\U0002F800", U"\u4E3D"},
      {"long expansion", U"\uFDFA",
       U"\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 \u0639\u0644\u064A\u0647 \u0648\u0633\u0644\u0645"},
      {"beyond Unicode passes", U"x\U0010FFFF", U"x\U0010FFFF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(normalized(c.input), c.want);
  }
}

}  // namespace
}  // namespace quorrin::pdf::security
