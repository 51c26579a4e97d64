#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_test_support.h"
#include "program_tables.h"
#include "fonts/type1_font_program.h"
#include "raster/path.h"

namespace quorrin::fonts {
namespace {

using testing::compareOutlines;
using testing::FontTest;
using testing::oracleOutlines;
using testing::pathOutline;
using testing::raisedCode;
using testing::readFile;
using testing::scaled;

// The eexec or charstring encryption of `plain` with key `r`, `prefix`
// bytes first (the inverse of the program's decryption, for fixtures).
std::vector<uint8_t> encrypt(const std::vector<uint8_t>& plain, uint16_t r, int prefix) {
  std::vector<uint8_t> input(static_cast<size_t>(prefix), 0x5a);
  input.insert(input.end(), plain.begin(), plain.end());
  std::vector<uint8_t> out;
  for (uint8_t p : input) {
    const auto c = static_cast<uint8_t>(p ^ (r >> 8));
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);  // unsigned: the product passes INT_MAX
    out.push_back(c);
  }
  return out;
}

std::vector<uint8_t> text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// A Subrs or CharStrings entry: `head`, the length, RD, the charstring
// encrypted with `lenIV` random bytes (none below 0), `end`.
std::vector<uint8_t> entry(const std::string& head, const std::vector<uint8_t>& plain,
                           const std::string& end, int lenIV = 4) {
  const std::vector<uint8_t> cipher = lenIV < 0 ? plain : encrypt(plain, 4330, lenIV);
  std::vector<uint8_t> out = text(head + " " + std::to_string(cipher.size()) + " RD ");
  append(out, cipher);
  append(out, text(" " + end + "\n"));
  return out;
}

// A clear-text part and an eexec part, binary or hexadecimal.
std::vector<uint8_t> typeOneFont(const std::string& clear, const std::vector<uint8_t>& secret,
                                 bool hex) {
  const std::vector<uint8_t> cipher = encrypt(secret, 55665, 4);
  std::vector<uint8_t> font = text(clear + "currentfile eexec\n");
  if (!hex) {
    append(font, cipher);
    return font;
  }
  for (size_t i = 0; i < cipher.size(); ++i) {
    if (i == 1) font.push_back('\n');  // a line break among the first digits
    for (int nibble : {cipher[i] >> 4, cipher[i] & 15}) font.push_back("0123456789abcdef"[nibble]);
  }
  return font;
}

// Type 1 charstrings (hsbw, closepath, flex and hint replacement through
// othersubrs, seac accents, nested subroutines) of real fonts, PFA and PFB,
// against FreeType's unhinted outlines.
class Type1FontProgramTest : public FontTest {};

TEST_F(Type1FontProgramTest, FontsMatchFreeType) {
  std::vector<std::string> fonts = {"/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1",
                                    "/usr/share/fonts/type1/urw-base35/P052-Italic.t1"};
#ifdef BOOKENGINE_CORPUS_DIR
  fonts.push_back(std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/C059-Roman.pfb");
  // The same font without PFB segments: cleartext, binary eexec, zeros.
  fonts.push_back(std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/C059-Roman.t1");
#endif
  constexpr float kEmScale = 64000;
  for (const std::string& font : fonts) {
    SCOPED_TRACE(font);
    std::vector<uint8_t> bytes = readFile(font);
    if (bytes.empty()) continue;
    auto source = memorySource(bytes);
    auto program = RCPtr<Type1FontProgram>::adopt(
        context, constructInBlock<Type1FontProgram>(context, context, *source));
    ASSERT_GT(program->getGlyphCount(), 100u);
    EXPECT_EQ(testing::compareProgramTables(*program, font), "") << "charstrings against t1disasm";
    auto glyphs = oracleOutlines(font, 0, 0, 100000);
    ASSERT_EQ(glyphs.size(), program->getGlyphCount());
    int failures = 0;
    for (const auto& [glyph, want] : glyphs) {
      std::string difference = compareOutlines(
          scaled(want, kEmScale), engineOutline(*program, static_cast<uint32_t>(glyph), kEmScale), 0.3, 1.3);
      EXPECT_EQ(difference, "") << "glyph " << glyph;
      if (!difference.empty() && ++failures > 5) break;
    }
  }
}

// A small Type 1 font (two subroutines, two glyphs) cut at every length, as
// hexadecimal and binary eexec text and as PFB segments that declare the
// whole length: the program never reads past the bytes it was given (the
// sanitizer build reports any such read); a cut font is refused.
TEST_F(Type1FontProgramTest, TruncatedFontsAreReadWithinTheirBytes) {
  std::vector<uint8_t> secret = text("dup /Private 8 dict dup begin /lenIV 4 def /Subrs 2 array\n");
  for (const auto& part : {entry("dup 0", {11}, "NP"), entry("dup 1", {11}, "NP"),
                           text("/CharStrings 2 dict dup begin\n"),
                           entry("/.notdef", {139, 248, 136, 13, 14}, "ND"),
                           entry("/a", {139, 248, 136, 13, 239, 139, 21, 239, 139, 5, 9, 14}, "ND"),
                           text("end\n")}) {
    secret.insert(secret.end(), part.begin(), part.end());
  }
  const std::vector<uint8_t> cipher = encrypt(secret, 55665, 4);
  const std::vector<uint8_t> clear = text("%!FontType1-1.0: Cut\n/FontName /Cut def\ncurrentfile eexec\n");
  std::vector<uint8_t> binary = clear, hex = clear;
  binary.insert(binary.end(), cipher.begin(), cipher.end());
  for (uint8_t c : cipher) {
    for (uint8_t nibble : {c >> 4, c & 15}) hex.push_back(static_cast<uint8_t>("0123456789abcdef"[nibble]));
  }
  std::vector<uint8_t> pfb = {0x80, 1};
  const size_t length = binary.size();
  for (int shift : {0, 8, 16, 24}) pfb.push_back(static_cast<uint8_t>(length >> shift));
  pfb.insert(pfb.end(), binary.begin(), binary.end());
  pfb.insert(pfb.end(), {0x80, 3});
  for (const auto* whole : {&hex, &binary, &pfb}) {
    auto glyphsOf = [&](size_t n) -> int64_t {
      const std::vector<uint8_t> cut(whole->begin(), whole->begin() + static_cast<long>(n));
      auto source = memorySource(cut);
      int64_t count = -1;
      const int code = raisedCode([&] {
        auto program = RCPtr<Type1FontProgram>::adopt(
            context, constructInBlock<Type1FontProgram>(context, context, *source));
        count = program->getGlyphCount();
      });
      return code == -1 ? count : -1;
    };
    SCOPED_TRACE(whole == &hex ? "hexadecimal" : whole == &binary ? "binary" : "PFB");
    EXPECT_EQ(glyphsOf(whole->size()), 2);
    for (size_t n = 0; n < whole->size(); ++n) EXPECT_LE(glyphsOf(n), 2) << n;
  }
}

// What the parser makes of small programs: each case is a font of one
// .notdef glyph whose private part carries `secret` before its CharStrings.
TEST_F(Type1FontProgramTest, ParserCases) {
  const std::vector<uint8_t> notdef = {139, 248, 136, 13, 14};  // 0 500 hsbw endchar
  struct Case {
    const char* name;
    std::string clear;
    std::string secret;
    std::vector<uint8_t> charstring;
    int lenIV;          // of the fixture's charstrings
    std::string after;  // the operators after the charstring
    int code;           // raised, -1 none
    bool usable;
  };
  const Case cases[] = {
      {"plain", "/FontType 1 def /FontMatrix [0.002 0 0 0.002 0 0] def\n", "", notdef, 4, "ND", -1,
       true},
      {"lenIV -1 copies", "", "/lenIV -1 def ", notdef, -1, "ND", -1, true},
      {"lenIV -2", "", "/lenIV -2 def ", notdef, 4, "ND", 2, true},
      {"shorter than lenIV", "", "/lenIV 8 def ", notdef, 2, "ND", 2, true},
      {"ends with return", "", "", {139, 248, 136, 13, 10}, 4, "ND", -1, true},
      {"ends with seac", "", "", {139, 248, 136, 13, 12, 6}, 4, "ND", -1, true},
      {"ends with 6 alone", "", "", {139, 248, 136, 13, 6}, 4, "ND", -1, false},
      {"FontType 3", "/FontType 3 def\n", "", notdef, 4, "ND", -1, false},
      {"Chameleon", "", "/Chameleon true def ", notdef, 4, "ND", -1, false},
      {"Encoding code 300", "/Encoding 256 array dup 300 /a put readonly def\n", "", notdef, 4,
       "ND", 2, true},
      {"noaccess def", "", "", notdef, 4, "noaccess def", -1, true},
      {"stray bracket", "] ", "", notdef, 4, "ND", 2, true},
  };
  for (const Case& c : cases) {
    for (bool hex : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (hex ? " hex" : " binary"));
      std::vector<uint8_t> secret =
          text("dup /Private 8 dict dup begin " + c.secret + "/CharStrings 1 dict dup begin\n");
      append(secret, entry("/.notdef", c.charstring, c.after, c.lenIV));
      append(secret, text("end\n"));
      const std::vector<uint8_t> font = typeOneFont("%!FontType1-1.0: T\n" + c.clear, secret, hex);
      auto source = memorySource(font);
      bool usable = false;
      uint32_t glyphs = 0;
      imaging::Matrix matrix;
      const int code = raisedCode([&] {
        auto program = RCPtr<Type1FontProgram>::adopt(
            context, constructInBlock<Type1FontProgram>(context, context, *source));
        usable = program->isUsable();
        glyphs = program->getGlyphCount();
        matrix = program->getFontMatrix();
      });
      EXPECT_EQ(code, c.code);
      if (code != -1) continue;
      EXPECT_EQ(usable, c.usable);
      EXPECT_EQ(glyphs, 1u);
      if (std::string(c.name) == "plain") {
        EXPECT_FLOAT_EQ(matrix.a, 0.002f);
      }
    }
  }
}

// The glyph box: FontBBox through the font matrix (divided by 1000 for the
// standard matrix), widened to at least [-0.25 -0.25 0.75 0.75].
TEST_F(Type1FontProgramTest, GlyphBoxFromFontBBoxAndMatrix) {
  struct Case {
    const char* clear;
    FloatRect box;
  };
  const Case cases[] = {
      {"", {-0.25f, -0.25f, 0.75f, 0.75f}},
      {"/FontBBox {0 0 0 0} readonly def\n", {-0.25f, -0.25f, 0.75f, 0.75f}},
      {"/FontMatrix [0.002 0 0 0.002 0 0] readonly def /FontBBox {0 0 500 500} readonly def\n",
       {-0.25f, -0.25f, 1, 1}},
      {"/FontBBox [-100 -300 1200 900] readonly def\n", {-0.25f, -0.3f, 1.2f, 0.9f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clear);
    std::vector<uint8_t> secret = text("dup /Private 8 dict dup begin /CharStrings 1 dict dup begin\n");
    append(secret, entry("/.notdef", {139, 248, 136, 13, 14}, "ND"));
    append(secret, text("end\n"));
    const std::vector<uint8_t> font = typeOneFont(std::string("%!PS-AdobeFont-1.0: B\n") + c.clear, secret, false);
    auto source = memorySource(font);
    auto program = RCPtr<Type1FontProgram>::adopt(context, constructInBlock<Type1FontProgram>(context, context, *source));
    const FloatRect& box = program->getFontBBox();
    EXPECT_FLOAT_EQ(box.x0, c.box.x0);
    EXPECT_FLOAT_EQ(box.y0, c.box.y0);
    EXPECT_FLOAT_EQ(box.x1, c.box.x1);
    EXPECT_FLOAT_EQ(box.y1, c.box.y1);
  }
}

}  // namespace
}  // namespace quorrin::fonts
