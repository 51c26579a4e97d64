/*
 * Runs Type 1 font programs through the engine in two ways. Installed and corpus fonts have their
 * glyph outlines compared with FreeType's, glyph by glyph. A tiny font built in memory, in three
 * container forms, is cut at each possible length to see that loading either raises an error or
 * yields a plausible number of glyphs. Both tests create the program from a memory source together
 * with the same bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_test_support.h"
#include "raster/path.h"
#include "type1_test_program.h"

namespace quorrin::fonts {
namespace {

using testing::compareOutlines;
using testing::FontTest;
using testing::oracleOutlines;
using testing::pathOutline;
using testing::raisedCode;
using testing::readFile;
using testing::scaled;
using testing::Type1TestProgram;

// Type 1 charstrings (hsbw, closepath, flex and hint replacement through
// othersubrs, seac accents, nested subroutines) of real fonts, PFA and PFB,
// against FreeType's unhinted outlines.
class Type1OutlineTest : public FontTest {};

TEST_F(Type1OutlineTest, FontsMatchFreeType) {
  std::vector<std::string> fonts = {"/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1",
                                    "/usr/share/fonts/type1/urw-base35/P052-Italic.t1"};
#ifdef BOOKENGINE_CORPUS_DIR
  fonts.push_back(std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/C059-Roman.pfb");
  // The same font without PFB segments: cleartext, binary eexec, zeros.
  fonts.push_back(std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/C059-Roman.t1");
#endif
  // In a font of 1000 units per em one unit becomes 64 at this scale, so the tolerances of 0.3 and
  // 1.3 below are small fractions of a font unit.
  constexpr float kEmScale = 64000;
  for (const std::string& font : fonts) {
    SCOPED_TRACE(font);
    std::vector<uint8_t> bytes = readFile(font);
    // A font that is not installed is passed over, so the test does not depend on the machine's
    // packages.
    if (bytes.empty()) continue;
    auto source = memorySource(bytes);
    auto program = RCPtr<Type1TestProgram>::adopt(
        context, constructInBlock<Type1TestProgram>(context, context, *source, bytes));
    ASSERT_GT(program->getGlyphCount(), 100u);
    auto glyphs = oracleOutlines(font, 0, 0, 100000);
    // The same index selects a glyph on both sides, so differing counts would make the comparison
    // meaningless. The 100000 asked for above is just an upper limit.
    ASSERT_EQ(glyphs.size(), program->getGlyphCount());
    int failures = 0;
    for (const auto& [glyph, want] : glyphs) {
      std::string difference = compareOutlines(
          scaled(want, kEmScale), engineOutline(*program, static_cast<uint32_t>(glyph), kEmScale), 0.3, 1.3);
      EXPECT_EQ(difference, "") << "glyph " << glyph << " " << program->glyphName(glyph);
      // The sixth differing glyph ends the work on this font; the next font is still checked.
      if (!difference.empty() && ++failures > 5) break;
    }
  }
}

// A small Type 1 font (two subroutines, two glyphs) cut at every length, as
// hexadecimal and binary eexec text and as PFB segments that declare the
// whole length: the test program never reads past the bytes it was given
// (the sanitizer build reports any such read) and keeps the entries it read
// in full.
TEST_F(Type1OutlineTest, TruncatedFontsAreReadWithinTheirBytes) {
  auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // The 4 here has to agree with the /lenIV 4 written into the Private dictionary below.
  auto charstring = [](std::vector<uint8_t> plain) { return Type1TestProgram::encrypt(plain, 4330, 4); };
  // Builds one subroutine or glyph entry. The number in front of RD is the length of the encrypted
  // bytes, not of the plain ones, because a reader uses it to find the end of the binary data.
  auto entry = [&](const std::string& head, std::vector<uint8_t> plain, const std::string& end) {
    const std::vector<uint8_t> cipher = charstring(std::move(plain));
    std::vector<uint8_t> out = text(head + " " + std::to_string(cipher.size()) + " RD ");
    out.insert(out.end(), cipher.begin(), cipher.end());
    const std::vector<uint8_t> tail = text(" " + end + "\n");
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  // The counts declared for Subrs and CharStrings match the two entries written for each. The two
  // glyphs are the 2 that the checks below expect.
  std::vector<uint8_t> secret = text("dup /Private 8 dict dup begin /lenIV 4 def /Subrs 2 array\n");
  for (const auto& part : {entry("dup 0", {11}, "NP"), entry("dup 1", {11}, "NP"),
                           text("/CharStrings 2 dict dup begin\n"),
                           entry("/.notdef", {139, 248, 136, 13, 14}, "ND"),
                           entry("/a", {139, 248, 136, 13, 239, 139, 21, 239, 139, 5, 9, 14}, "ND"),
                           text("end\n")}) {
    secret.insert(secret.end(), part.begin(), part.end());
  }
  // A second layer of encryption: the charstrings inside are already encrypted with their own key,
  // and now the whole private part is encrypted for eexec.
  const std::vector<uint8_t> cipher = Type1TestProgram::encrypt(secret, 55665, 4);
  const std::vector<uint8_t> clear = text("%!FontType1-1.0: Cut\n/FontName /Cut def\ncurrentfile eexec\n");
  std::vector<uint8_t> binary = clear, hex = clear;
  binary.insert(binary.end(), cipher.begin(), cipher.end());
  for (uint8_t c : cipher) {
    // The high half of each byte comes first, so 0xD9 is written as "d9".
    for (uint8_t nibble : {c >> 4, c & 15}) hex.push_back(static_cast<uint8_t>("0123456789abcdef"[nibble]));
  }
  // A PFB segment starts with 0x80, its type and a length of four bytes, lowest first: 300 would
  // be 2C 01 00 00. One segment holds the whole font here, and 80 03 marks the end.
  std::vector<uint8_t> pfb = {0x80, 1};
  const size_t length = binary.size();
  for (int shift : {0, 8, 16, 24}) pfb.push_back(static_cast<uint8_t>(length >> shift));
  pfb.insert(pfb.end(), binary.begin(), binary.end());
  pfb.insert(pfb.end(), {0x80, 3});
  for (const auto* whole : {&hex, &binary, &pfb}) {
    auto glyphsOf = [&](size_t n) -> int64_t {
      // The cut is copied into a vector of its own with exactly n bytes, so that a read beyond
      // them leaves the allocation and the sanitizer can notice it.
      const std::vector<uint8_t> cut(whole->begin(), whole->begin() + static_cast<long>(n));
      auto source = memorySource(cut);
      int64_t count = -1;
      const int code = raisedCode([&] {
        auto program = RCPtr<Type1TestProgram>::adopt(
            context, constructInBlock<Type1TestProgram>(context, context, *source, cut));
        count = program->getGlyphCount();
      });
      // raisedCode gives -1 if nothing was raised. The result is then the glyph count, which may
      // be 0; a font that was refused gives -1 instead.
      return code == -1 ? count : -1;
    };
    SCOPED_TRACE(whole == &hex ? "hexadecimal" : whole == &binary ? "binary" : "PFB");
    EXPECT_EQ(glyphsOf(whole->size()), 2);
    int64_t previous = 0;
    // Refused lengths are passed over. Among the others the count may not fall as more bytes
    // arrive: -1, 0, 1, 2 is fine, but 1 after 2 would mean that a longer cut lost an entry a
    // shorter one had.
    for (size_t n = 0; n < whole->size(); ++n) {
      const int64_t glyphs = glyphsOf(n);
      EXPECT_LE(glyphs, 2) << n;
      if (glyphs >= 0) {
        EXPECT_GE(glyphs, previous) << n;
        previous = glyphs;
      }
    }
  }
}

}  // namespace
}  // namespace quorrin::fonts
