/*
 * Checks which text map makeTextMap builds for a font dictionary, judged by the values it yields
 * and by whether it claims to hold Unicode. Each case is written into a small PDF in memory,
 * opened, and its font turned into a map that then reads a byte string to the end. The cases cover
 * simple fonts, whose maps may depend on facts about the font program, and Type0 fonts, whose maps
 * depend on the encoding and the character collection. Malformed dictionaries must raise
 * kMalformedData.
 */
#include "pdf/fonts/text_map_factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../store/pdf_test_support.h"
#include "pdf/fonts/cmap_cache.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::raisedCode;

// A stream object's text with its length.
std::string stream(const std::string& dictionary, const std::string& data) {
  // /Length counts the data alone, not the line break in front of endstream.
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Only code 41 is mapped. Code 42 is inside the code space but has no entry, so the text "AB"
// shows where the map turns for codes that ToUnicode leaves out.
const char kToUnicode[] =
    "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <41> <263A> endbfchar";
const char kJapan1[] =
    "/DescendantFonts [<< /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) >> >>]";

class MakeTextMapTest : public store::testing::StoreTestBase {
 protected:
  // The values `font` (object 1; object 2 is a stream for it) maps `bytes` to.
  std::vector<uint32_t> text(const std::string& font, const std::string& bytes,
                             SimpleFontFacts facts = {}, bool* hasUnicode = nullptr) {
    store::testing::PdfBuilder pdf;
    // The fonts refer to these objects by number: 2 is the ToUnicode stream, 3 an encoding CMap
    // that sends code 41 to CID 633. /Size 4 is one more than the highest number.
    pdf.object(1, font).object(2, stream("", kToUnicode)).object(3, stream("", "1 begincidchar <41> 633 endcidchar"));
    open(pdf.classic("<< /Size 4 >>"));
    CMapCache cmaps(context);
    // The facts are handed over as a callable, so makeTextMap itself decides whether to ask for
    // them.
    RCPtr<TextMap> map = makeTextMap(store::Dictionary(get(1)), cmaps, [&] { return facts; });
    if (hasUnicode != nullptr) *hasUnicode = map->hasUnicode();
    // The bytes are read as unsigned, so "\x80" is code 128 and not a negative value.
    const auto* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint8_t* end = cursor + bytes.size();
    std::vector<uint32_t> out;
    while (cursor < end) out.push_back(map->nextUnicode(cursor, end, nullptr).value);
    return out;
  }
};

TEST_F(MakeTextMapTest, ChoosesTheMapOfEachKindOfFont) {
  const char* builtin[256] = {};
  // This name differs from the letter at 0x41, so a result of 0x20AC for "A" proves that the
  // program's own names were read.
  builtin[0x41] = "Euro";
  struct Case {
    const char* name;
    std::string font;
    std::string bytes;
    SimpleFontFacts facts;
    std::vector<uint32_t> want;
    bool hasUnicode;
  };
  // Identity-H takes two bytes per code: 00 22 is CID 34 and 02 79 is CID 633, which Japan1 maps
  // to "A" and U+3000. The embedded CMap reaches the same CID 633 from the single byte 41. In
  // 90ms-RKSJ-H "A" is one byte and 81 40 is two, so three bytes give two values. Where encoding
  // and collection do not fit together, the codes come back unchanged and hasUnicode is false.
  const Case cases[] = {
      {"ToUnicode wins over Encoding, which gives the codes it leaves out",
       "<< /Subtype /Type1 /Encoding /WinAnsiEncoding /ToUnicode 2 0 R >>", "AB", {}, {0x263A, 'B'},
       true},
      {"a named encoding", "<< /Subtype /Type1 /Encoding /MacRomanEncoding >>", "A\x80", {},
       {0x41, 0xC4}, true},
      {"Differences start from WinAnsiEncoding",
       "<< /Subtype /Type1 /Encoding << /Differences [65 /fi] >> >>", "A\x80", {}, {0xFB01, 0x20AC},
       true},
      {"Differences over a BaseEncoding",
       "<< /Subtype /Type1 /Encoding << /BaseEncoding /MacRomanEncoding /Differences [66 /A] >> >>",
       "B\x80", {}, {0x41, 0xC4}, true},
      {"PDFDocEncoding reads the program's own names",
       "<< /Subtype /Type1 /Encoding /PDFDocEncoding >>", "AB", {true, 0, false, builtin},
       {0x20AC, 0}, true},
      {"a symbolic TrueType font reads its codes as Unicode", "<< /Subtype /TrueType >>", "A",
       {true, 1, true, nullptr}, {0x41}, true},
      {"an unusable font reads its codes", "<< /Subtype /TrueType >>", "A", {false, 1, true, nullptr},
       {0x41}, false},
      {"Identity-H of Japan1 through the collection's Unicode CMap",
       "<< /Subtype /Type0 /Encoding /Identity-H " + std::string(kJapan1) + " >>",
       std::string("\x00\x22\x02\x79", 4), {}, {0x41, 0x3000}, true},
      {"a predefined encoding of Japan1",
       "<< /Subtype /Type0 /Encoding /90ms-RKSJ-H " + std::string(kJapan1) + " >>", "A\x81\x40", {},
       {0x41, 0x3000}, true},
      {"an embedded encoding CMap", "<< /Subtype /Type0 /Encoding 3 0 R " + std::string(kJapan1) + " >>",
       "A", {}, {0x3000}, true},
      {"a predefined encoding of another collection",
       "<< /Subtype /Type0 /Encoding /GBK-EUC-H " + std::string(kJapan1) + " >>", "A", {}, {0x41},
       false},
      {"an unknown registry",
       "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /CIDSystemInfo "
       "<< /Registry (Other) /Ordering (Japan1) >> >>] >>",
       "AB", {}, {0x41, 0x42}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Preset to the opposite of the expected answer, so the check fails if text() never writes it.
    bool hasUnicode = !c.hasUnicode;
    EXPECT_EQ(text(c.font, c.bytes, c.facts, &hasUnicode), c.want);
    EXPECT_EQ(hasUnicode, c.hasUnicode);
  }
}

TEST_F(MakeTextMapTest, RefusesMalformedFonts) {
  // In turn: no /Subtype, a /Subtype that is a string, an /Encoding that is a number, a Type0 font
  // with nothing else, and a Type0 font whose collection is fine but whose /Encoding is a number.
  for (const char* bad : {"<< /Encoding /WinAnsiEncoding >>", "<< /Subtype (Type1) >>",
                          "<< /Subtype /Type1 /Encoding 5 >>", "<< /Subtype /Type0 >>",
                          "<< /Subtype /Type0 /Encoding 5 /DescendantFonts [<< /CIDSystemInfo "
                          "<< /Registry (Adobe) /Ordering (GB1) >> >>] >>"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(raisedCode([&] { (void)text(bad, "A"); }), kMalformedData);
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
