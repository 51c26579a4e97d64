// Page text of right-to-left lines with numbers and brackets, and of
// accents drawn as glyphs of their own over the letters they belong to,
// against pdftotext on the same small PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../../test_io.h"
#include "../../test_pdf_file.h"
#include "../store/pdf_test_support.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/program_cache.h"
#include "pdf/text/page_text_consumer.h"
#include "text/text_encoding.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::PdfBuilder;
using testpdf::streamObject;

// The glyph names of the fixture font's codes: the digits, the space, the
// percent sign, the full stop, the brackets and the Latin letters at their
// ASCII codes, the Hebrew letters at 0xE0 to 0xFA (alef to tav, as in ISO
// 8859-8) and accents at 0x80 on: U+02C6 (circumflex), U+00B4 (acute), U+00A8
// (dieresis), U+02DC (tilde), U+00B8 (cedilla), U+0060 (grave), U+02C7
// (caron), U+0301 (combining acute), U+05B7 (the Hebrew point patah) and
// U+00AF (macron).
std::string glyphNames() {
  std::string names = "32 /space 37 /percent 40 /parenleft /parenright 46 /period 48";
  for (const char* digit : {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"}) {
    names += std::string(" /") + digit;
  }
  names += " 65";
  for (char c = 'A'; c <= 'Z'; ++c) names += std::string(" /") + c;
  names += " 97";
  for (char c = 'a'; c <= 'z'; ++c) names += std::string(" /") + c;
  names += " 128 /circumflex /acute /dieresis /tilde /cedilla /grave /caron /uni0301 /uni05B7 /macron 224";
  char name[16];
  for (int letter = 0x5D0; letter <= 0x5EA; ++letter) {
    std::snprintf(name, sizeof name, " /uni%04X", letter);
    names += name;
  }
  return names;
}

struct Texts {
  std::string ours;
  std::string pdftotext;
};

class PageTextMarksTest : public store::testing::StoreTestBase {
 protected:
  void SetUp() override {
    if (testio::commandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  }

  // What the page text and pdftotext make of a 600 x 800 page that shows
  // `content` in the fixture font /F: every glyph 500 units wide, except
  // the accents at 0x80 to 0x86 and 0x89 (300 units) and the marks at 0x87
  // and 0x88 (0 units).
  Texts texts(const std::string& content) {
    std::string widths;
    for (int code = 0; code < 256; ++code) {
      widths += (code >= 0x80 && code <= 0x86) || code == 0x89 ? " 300" : code == 0x87 || code == 0x88 ? " 0" : " 500";
    }
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3,
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R /Resources << /Font << "
               "/F 5 0 R >> >> >>");
    pdf.object(4, streamObject("", content));
    pdf.object(5,
               "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
               "/CharProcs << >> /Encoding << /Differences [" +
                   glyphNames() + "] >> /FirstChar 0 /LastChar 255 /Widths [" + widths + "] >>");
    const std::string bytes = pdf.classic("/Root 1 0 R");
    const std::string path = testio::scratchPath("page_text_marks.pdf");
    testio::writeFile(path, bytes);
    Texts out;
    // pdftotext writes accents as combining marks after their letters:
    // composed (NFC) they compare with the page text.
    out.pdftotext = testio::commandOutput("pdftotext -nopgbrk -enc UTF-8 '" + path +
                                          "' - 2>/dev/null | python3 -c 'import sys, unicodedata; "
                                          "sys.stdout.write(unicodedata.normalize(\"NFC\", sys.stdin.read()))'");
    while (!out.pdftotext.empty() && (out.pdftotext.back() == '\n' || out.pdftotext.back() == '\f')) {
      out.pdftotext.pop_back();
    }
    open(bytes);
    FontCache fonts(context);
    render::ProgramCache programs(context);
    out.ours = extractPageLines(*m_store, m_store->pages().pageDictionary(0), fonts, programs).utf8();
    if (!out.ours.empty() && out.ours.back() == '\n') out.ours.pop_back();
    return out;
  }
};

// The letters and digits of `text` in their order, to compare with
// pdftotext's text, which writes directional formatting characters around
// embedded runs, spaces them otherwise, neither mirrors brackets nor keeps
// them with the text they enclose, and puts the points of Hebrew letters
// before them.
std::string lettersAndDigits(const std::string& text) {
  std::string out;
  int32_t at = 0;
  for (;;) {
    const int32_t start = at;
    const int32_t c = mtext::cts::nextUtf8(text.data(), &at, static_cast<int32_t>(text.size()));
    if (c < 0) break;
    const bool skipped =
        c == ' ' || c == '(' || c == ')' || (c >= 0x202A && c <= 0x202E) || (c >= 0x0591 && c <= 0x05C7);
    if (!skipped) out.append(text, static_cast<size_t>(start), static_cast<size_t>(at - start));
  }
  return out;
}

struct Case {
  const char* label;
  std::string content;
  std::string want;
};

// Hebrew shown in visual order as producers show it: the whole line left
// to right in one string, or each directional run of the line left to
// right at its place, the runs in reading order. The text reads in
// logical order, numbers left to right, the brackets that read right to
// left mirrored: the text that the bidirectional algorithm shows as drawn
// (fribidi shows each expected text as its content draws it).
TEST_F(PageTextMarksTest, RightToLeftLinesWithNumbersAndBrackets) {
  // "לפי סעיף 15(ב)(4) לחוק" shown left to right as it appears:
  // "קוחל (4)(ב)15 ףיעס יפל", the glyph of each bracket that reads right to
  // left being its mirror.
  const std::string want =
      "\xD7\x9C\xD7\xA4\xD7\x99 \xD7\xA1\xD7\xA2\xD7\x99\xD7\xA3 15(\xD7\x91)(4) \xD7\x9C\xD7\x97\xD7\x95\xD7\xA7";
  const Case cases[] = {
      {"one string",
       "BT /F 20 Tf 100 700 Td (\\367\\345\\347\\354 \\(4\\)\\(\\341\\)15 \\363\\351\\362\\361 \\351\\364\\354) Tj ET",
       want},
      {"runs in reading order",
       "BT /F 20 Tf 1 0 0 1 230 700 Tm ( \\363\\351\\362\\361 \\351\\364\\354) Tj 1 0 0 1 210 700 Tm (15) Tj "
       "1 0 0 1 170 700 Tm (\\)\\(\\341\\)) Tj 1 0 0 1 160 700 Tm (4) Tj "
       "1 0 0 1 100 700 Tm (\\367\\345\\347\\354 \\() Tj ET",
       want},
      // A Latin function name with its brackets keeps its order: "אבג f(x) דה".
      {"Latin with brackets", "BT /F 20 Tf 100 700 Td (\\344\\343 f\\(x\\) \\342\\341\\340) Tj ET",
       "\xD7\x90\xD7\x91\xD7\x92 f(x) \xD7\x93\xD7\x94"},
      // A number keeps its sign and its decimal point: "אבג 3.5% דה".
      {"signs of numbers", "BT /F 20 Tf 100 700 Td (\\344\\343 3.5% \\342\\341\\340) Tj ET",
       "\xD7\x90\xD7\x91\xD7\x92 3.5% \xD7\x93\xD7\x94"},
      // A point drawn after its letter (over it) stays after it: "אַב גד".
      {"point over a letter", "BT /F 20 Tf 100 700 Td (\\343\\342 \\341\\340\\210) Tj ET",
       "\xD7\x90\xD6\xB7\xD7\x91 \xD7\x92\xD7\x93"},
      // Brackets of a Hebrew word in a Latin line read left to right.
      {"Hebrew in brackets", "BT /F 20 Tf 100 700 Td (see \\(\\342\\341\\340\\) now) Tj ET",
       "see (\xD7\x90\xD7\x91\xD7\x92) now"},
  };
  for (const Case& c : cases) {
    const Texts got = texts(c.content);
    EXPECT_EQ(got.ours, c.want) << c.label;
    // pdftotext too reads one line, its letters and digits in this order.
    EXPECT_EQ(got.pdftotext.find('\n'), std::string::npos) << c.label;
    EXPECT_EQ(lettersAndDigits(got.ours), lettersAndDigits(got.pdftotext)) << c.label;
  }
}

// An accent drawn as a glyph of its own over the letter before it
// composes with the letter; one that stands apart stays a character of
// its own.
TEST_F(PageTextMarksTest, AccentsOverTheLetterBeforeCompose) {
  // Kerned back by 400 units, a 300-unit accent lies over the middle of
  // the 500-unit letter before it and ends 100 units before its end.
  const Case cases[] = {
      {"circumflex", "BT /F 20 Tf 100 700 Td [(Age) 400 (\\200) -100 (ncia)] TJ ET", "Ag\xC3\xAAncia"},
      {"acute", "BT /F 20 Tf 100 700 Td [(cafe) 400 (\\201) -100] TJ ET", "caf\xC3\xA9"},
      {"dieresis", "BT /F 20 Tf 100 700 Td [(u) 400 (\\202) -100 (ber)] TJ ET",
       "\xC3\xBC"
       "ber"},
      {"tilde", "BT /F 20 Tf 100 700 Td [(Sa) 400 (\\203) -100 (o)] TJ ET", "S\xC3\xA3o"},
      {"cedilla", "BT /F 20 Tf 100 700 Td [(c) 400 (\\204) -100 (a)] TJ ET",
       "\xC3\xA7"
       "a"},
      {"grave", "BT /F 20 Tf 100 700 Td [(a) 400 (\\205) -100] TJ ET", "\xC3\xA0"},
      {"caron", "BT /F 20 Tf 100 700 Td [(s) 400 (\\206) -100 (ak)] TJ ET",
       "\xC5\xA1"
       "ak"},
      {"combining acute", "BT /F 20 Tf 100 700 Td (e\\207t) Tj ET", "\xC3\xA9t"},
      {"on a capital", "BT /F 20 Tf 100 700 Td [(E) 400 (\\201) -100 (cole)] TJ ET",
       "\xC3\x89"
       "cole"},
      // Without a precomposed form the accent becomes its combining mark.
      {"no precomposed form", "BT /F 20 Tf 100 700 Td [(q) 400 (\\200) -100] TJ ET", "q\xCC\x82"},
      {"after a space", "BT /F 20 Tf 100 700 Td (a \\200 b) Tj ET", "a \xCB\x86 b"},
      {"beside the letter", "BT /F 20 Tf 100 700 Td (e\\200) Tj ET", "e\xCB\x86"},
      // Drawn first, the accent lies over the letter kerned back under it.
      {"before its letter", "BT /F 20 Tf 100 700 Td [(Ag) -100 (\\200) 400 (encia)] TJ ET", "Ag\xC3\xAAncia"},
  };
  for (const Case& c : cases) {
    const Texts got = texts(c.content);
    EXPECT_EQ(got.ours, c.want) << c.label;
    EXPECT_EQ(got.ours, got.pdftotext) << c.label;
  }
  // Drawn twice, each glyph over itself (a bold made so), the accented
  // letter is one letter (pdftotext keeps the second letter and accent).
  EXPECT_EQ(texts("BT /F 20 Tf 100 700 Td [(e) 500 (e) 400 (\\201) 300 (\\201) -100 (t)] TJ ET").ours, "\xC3\xA9t");
  // Two accents over one letter compose with it together (pdftotext
  // leaves the second apart), drawn after the letter or on both sides.
  EXPECT_EQ(texts("BT /F 20 Tf 100 700 Td [(u) 400 (\\202) 300 (\\211) -100 (s)] TJ ET").ours, "\xC7\x96s");
  EXPECT_EQ(texts("BT /F 20 Tf 100 700 Td [-100 (\\202) 400 (u) 400 (\\211) -100 (s)] TJ ET").ours, "\xC7\x96s");
}

}  // namespace
}  // namespace quorrin::pdf::text
