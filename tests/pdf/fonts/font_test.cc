// Font objects from font dictionaries: kinds, glyph selection, advances,
// fallbacks and the font cache.
#include "pdf/fonts/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../../textlayout/resource_folder.h"
#include "../store/pdf_test_support.h"
#include "pdf/fonts/font_cache.h"
#include "fonts/font_program_loader.h"
#include "pdf/fonts/predefined_cmaps.h"
#include "platform/data_string.h"
#include "platform/memory_stream.h"
#include "platform/provider_slots.h"

namespace quorrin::pdf::text {
namespace {

using store::Dictionary;
using store::testing::PdfBuilder;
using store::testing::raisedCode;

// Opens a document whose object 1 is the font under test; more objects may
// follow as `extra` (object 2 on).
class FontTest : public store::testing::StoreTestBase {
 protected:
  Dictionary font(const std::string& body, const std::vector<std::string>& extra = {}) {
    PdfBuilder builder;
    builder.object(1, body);
    for (size_t i = 0; i < extra.size(); ++i) builder.object(static_cast<int>(i + 2), extra[i]);
    open(builder.classic(""));
    return Dictionary(get(1));
  }
  RCPtr<Font> load(const std::string& body, const std::vector<std::string>& extra = {}) {
    cache = std::make_unique<FontCache>(context);
    return cache->get(font(body, extra));
  }
  // The glyph and advance of each byte of `codes`.
  static std::vector<GlyphInfo> decode(const Font& font, const std::string& codes) {
    std::vector<GlyphInfo> glyphs;
    const auto* cursor = reinterpret_cast<const uint8_t*>(codes.data());
    const uint8_t* end = cursor + codes.size();
    while (cursor < end) {
      glyphs.emplace_back();
      font.decoder()->decodeNext(cursor, end, glyphs.back());
    }
    return glyphs;
  }
  void TearDown() override {
    cache.reset();
    StoreTestBase::TearDown();
  }

  std::unique_ptr<FontCache> cache;
};

TEST_F(FontTest, MalformedDictionariesRaise) {
  struct Case {
    const char* body;
    int code;
  };
  const Case cases[] = {
      {"<< /Type /Font >>", 2},                                  // no Subtype
      {"<< /Subtype /CIDFontType2 /BaseFont /A >>", 5},           // a CID font used directly
      {"<< /Subtype /Type1 /BaseFont /A /FontDescriptor 7 >>", 2},  // descriptor not a dictionary
      {"<< /Subtype /Type1 /BaseFont /A /FontDescriptor << >> >>", 2},  // no Flags
      {"<< /Subtype /Type3 /FontMatrix [1 0 0 1 0 0] /Encoding /WinAnsiEncoding >>", 2},
      {"<< /Subtype /Type3 /CharProcs << >> /Encoding /WinAnsiEncoding >>", 2},
      {"<< /Subtype /Type3 /CharProcs << >> /FontMatrix [1 0 0 1 0 0] "
       "/FirstChar 0 /LastChar 0 /Widths [1] >>", 2},  // Type 3 needs an Encoding
      {"<< /Subtype /Type0 /BaseFont /A /DescendantFonts [] /Encoding /Identity-H >>", 2},
      {"<< /Subtype /Type0 /BaseFont /A /Encoding /Identity-H /DescendantFonts [<< /Subtype "
       "/CIDFontType0 /FontDescriptor << /Flags 4 >> >>] >>", 2},  // no CIDSystemInfo
      {"<< /Subtype /Type0 /BaseFont /A /Encoding /Identity-H /DescendantFonts [<< /Subtype "
       "/CIDFontType0 /FontDescriptor 1 >>] >>", 2},  // a descriptor that is no dictionary
      {"<< /Subtype /Type0 /BaseFont /A /DescendantFonts [<< /Subtype /CIDFontType0 "
       "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
       "/FontDescriptor << /Flags 4 >> >>] >>", 2},  // no Encoding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(raisedCode([&] { (void)load(c.body); }), c.code);
  }
}

// A font dictionary's BaseFont, as the standard fonts and the stand-in
// faces are chosen by it: a string is read as the name it spells.
TEST_F(FontTest, BaseFontIsANameOrTheStringItSpells) {
  const struct {
    const char* body;
    const char* name;
  } cases[] = {
      {"<< /Subtype /Type1 /BaseFont /Helvetica-Bold >>", "Helvetica-Bold"},
      {"<< /Subtype /Type1 /BaseFont (Helvetica) >>", "Helvetica"},
      {"<< /Subtype /TrueType >>", ""},
      {"<< /Subtype /TrueType /BaseFont 12 >>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(baseFontName(font(c.body)), c.name);
    // Each loads: no BaseFont is no reason to refuse a font.
    EXPECT_TRUE(load(c.body));
  }
}

TEST_F(FontTest, ProgramFormatsAreToldByTheirFirstBytes) {
  auto sfnt = [](const char* version, const char* tag) {
    std::string bytes(version, 4);
    bytes += std::string("\0\1", 2) + std::string(6, '\0') + std::string(tag, 4) + std::string(12, '\0');
    return bytes;
  };
  struct Case {
    std::string bytes;
    fonts::ProgramFormat format;
  };
  const Case cases[] = {
      {"true" + std::string(20, '\0'), fonts::ProgramFormat::kTrueType},
      {sfnt("OTTO", "CFF "), fonts::ProgramFormat::kCff},
      {sfnt("OTTO", "glyf"), fonts::ProgramFormat::kTrueType},
      {sfnt("\0\1\0\0", "CFF "), fonts::ProgramFormat::kCff},
      {std::string("\1\0\4\2", 4), fonts::ProgramFormat::kCff},
      {"%!PS-AdobeFont-1.0: A", fonts::ProgramFormat::kType1},
      {"%!FontType1-1.0: A", fonts::ProgramFormat::kType1},
      {std::string("\x80\x01\x10\0\0\0%!", 8), fonts::ProgramFormat::kType1},
      {"%!PS-Adobe-3.0 Resource-CIDFont", fonts::ProgramFormat::kUnknown},
      {"", fonts::ProgramFormat::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 8));
    auto source = store::testing::memorySource(context, c.bytes);
    EXPECT_EQ(fonts::sniffProgramFormat(*source), c.format);
  }
}

// A broken FontFile2 is rejected and the FontFile3 after it is used; an
// embedded program does not stand in for missing Widths.
TEST_F(FontTest, EmbeddedProgramsAreSearchedInOrder) {
  const std::string otf = testio::readFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  if (otf.empty()) GTEST_SKIP() << "no font file";
  const std::string descriptor = "<< /Type /FontDescriptor /Flags 32 /FontFile2 3 0 R /FontFile3 4 0 R >>";
  const std::vector<std::string> objects = {
      descriptor, "<< /Length 8 >>\nstream\ntrue....\nendstream",
      "<< /Subtype /OpenType /Length " + std::to_string(otf.size()) + " >>\nstream\n" + otf + "\nendstream"};
  RCPtr<Font> font = load("<< /Subtype /Type1 /BaseFont /ABCDEF+Nimbus /FontDescriptor 2 0 R "
                          "/Encoding /WinAnsiEncoding /FirstChar 65 /LastChar 65 /Widths [640] >>",
                          objects);
  ASSERT_TRUE(font->usable());
  EXPECT_TRUE(font->embedded());
  EXPECT_EQ(font->embeddedKey(), 3);
  EXPECT_EQ(font->embeddedFormat(), fonts::ProgramFormat::kCff);
  EXPECT_TRUE(font->programRejected());
  std::vector<GlyphInfo> glyphs = decode(*font, "A");
  EXPECT_FLOAT_EQ(glyphs[0].advance, 0.64f);
  EXPECT_NE(glyphs[0].glyph, 0u);
  EXPECT_EQ(raisedCode([&] {
              (void)load("<< /Subtype /Type1 /BaseFont /ABCDEF+Nimbus /FontDescriptor 2 0 R >>", objects);
            }),
            2);
}

TEST_F(FontTest, Type3GlyphsByCharProcsAndWidthsByFontMatrix) {
  RCPtr<Font> font = load(
      "<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /CharProcs << /a 2 0 R /b 3 0 R >> "
      "/Encoding << /Differences [97 /a /b /c] >> /FirstChar 97 /LastChar 99 "
      "/Widths [50 278.9 10] >>",
      {"<< /Length 24 >>\nstream\n500 0 0 0 450 600 d1\n  \nendstream",
       "<< /Length 28 >>\nstream\n% box\n500 0 450 600 0 0 d1\nendstream"});
  ASSERT_TRUE(font->usable());
  EXPECT_TRUE(font->isType3());
  std::vector<GlyphInfo> glyphs = decode(*font, "abc ");
  EXPECT_EQ(glyphs[0].glyph, 1u);
  EXPECT_EQ(glyphs[1].glyph, 2u);
  EXPECT_EQ(glyphs[2].glyph, 0u);  // no CharProcs entry
  EXPECT_FLOAT_EQ(glyphs[0].advance, 0.5f);
  EXPECT_FLOAT_EQ(glyphs[1].advance, 2.789f);  // no rounding at this scale
  EXPECT_TRUE(glyphs[3].space);
  const auto& type3 = static_cast<const Type3Font&>(*font);
  EXPECT_FALSE(type3.type3Uncached());
  const FloatRect& box = type3.glyphBox();  // corners normalised
  EXPECT_EQ((std::vector<float>{box.x0, box.y0, box.x1, box.y1}),
            (std::vector<float>{0, 0, 450, 600}));
  EXPECT_FLOAT_EQ(type3.fontBox().x1, 4.5f);
  EXPECT_TRUE(type3.glyphProcedure(2).has_value());
  EXPECT_FALSE(type3.glyphProcedure(3).has_value());
}

TEST_F(FontTest, Type3GlyphWithoutBoxMakesTheFontUncached) {
  RCPtr<Font> font = load(
      "<< /Subtype /Type3 /FontMatrix [0.002 0 0 0.001 0 0] /CharProcs << /a 2 0 R /b 3 0 R >> "
      "/Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 /Widths [1 1] >>",
      {"<< /Length 22 >>\nstream\n500 0 0 0 450 600 d1\nendstream",
       "<< /Length 9 >>\nstream\n500 0 d0\nendstream"});
  const auto& type3 = static_cast<const Type3Font&>(*font);
  EXPECT_TRUE(type3.type3Uncached());
  EXPECT_NEAR(type3.glyphBox().x1, 707.1f, 0.1f);
}

// Type 0 fonts read by a decoder of their own: Identity codes, CMaps,
// widths and the substitute CID.
TEST_F(FontTest, Type0DecoderWidthsAndVerticalExtent) {
  const std::string descendant =
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /NoSuchFont "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> "
      "/FontDescriptor << /Flags 4 >> /DW 900 /W [1 [500 600] 10 20 700 60000 4000000 800] "
      "/DW2 [880 -1000] >>";
  Dictionary dictionary = font("<< /Subtype /Type0 /BaseFont /A /Encoding /Identity-V "
                               "/DescendantFonts [2 0 R] >>",
                               {descendant});
  CIDGlyphDecoder decoder(context, nullptr, true, Dictionary(get(2)));
  decoder.setSubstituteCid(substituteCidOf(kCollectionJapan1));
  struct Case {
    std::string codes;
    uint32_t glyph;
    float advance;
  };
  const Case cases[] = {
      {std::string("\x00\x01", 2), 1, 0.5f},
      {std::string("\x00\x02", 2), 2, 0.6f},
      {std::string("\x00\x0b", 2), 11, 0.7f},
      {std::string("\xff\xff", 2), 65535, 0.8f},  // the W range is clamped to the collection
      {std::string("\x00\x00", 2), 633, 0.9f},    // CID 0 draws the ideographic space
      {std::string("\x05", 1), 633, 0.9f},        // a lone last byte reads CID 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.glyph);
    GlyphInfo info;
    const auto* cursor = reinterpret_cast<const uint8_t*>(c.codes.data());
    decoder.decodeNext(cursor, cursor + c.codes.size(), info);
    EXPECT_EQ(cursor, reinterpret_cast<const uint8_t*>(c.codes.data()) + c.codes.size());
    EXPECT_EQ(info.glyph, c.glyph);
    EXPECT_FLOAT_EQ(info.advance, c.advance);
    EXPECT_FLOAT_EQ(info.verticalAdvance, -1.0f);
  }
  EXPECT_LT(decoder.widths().widthRangeCount(), 5u);

  // Without a program and without a fallback font the font cannot be drawn.
  cache = std::make_unique<FontCache>(context);
  RCPtr<Font> loaded = cache->get(dictionary);
  EXPECT_FALSE(loaded->usable());
  ASSERT_NE(loaded->decoder(), nullptr);
  EXPECT_TRUE(loaded->decoder()->isVertical());
  imaging::FloatPoint top{}, bottom{};
  loaded->textExtent({2, 0, 0, 2}, top, bottom);
  EXPECT_EQ(top, (imaging::FloatPoint{1, 0}));
  EXPECT_EQ(bottom, (imaging::FloatPoint{-1, 0}));
}

TEST_F(FontTest, CidToGidMapIsReadUpToItsEnd) {
  Dictionary descendant(parse("<< /DW 1000 >>"));
  CIDGlyphDecoder decoder(context, nullptr, false, descendant);
  const uint8_t map[] = {0, 7, 1, 2, 0};  // CID 0 -> 7, CID 1 -> 258, CID 2 cut short
  RCPtr<BufferBlock> bytes = newCounted<BufferBlock>(context, context, sizeof map);
  std::memcpy(bytes->buffer(), map, sizeof map);
  bytes->setLength(sizeof map);
  decoder.setCidToGidMap(bytes);
  const uint8_t codes[] = {0, 0, 0, 1, 0, 2, 0, 9};
  const uint8_t* cursor = codes;
  std::vector<uint32_t> glyphs;
  while (cursor < codes + sizeof codes) {
    GlyphInfo info;
    decoder.decodeNext(cursor, codes + sizeof codes, info);
    glyphs.push_back(info.glyph);
  }
  EXPECT_EQ(glyphs, (std::vector<uint32_t>{7, 258, 0, 0}));
  EXPECT_EQ(decoder.memoryCost(), 296u + sizeof map);
}

TEST_F(FontTest, PredefinedCMapSelectsCidsAndWritingMode) {
  RCPtr<Font> font = load(
      "<< /Subtype /Type0 /BaseFont /A /Encoding /90ms-RKSJ-V /DescendantFonts [<< /Subtype "
      "/CIDFontType0 /BaseFont /B /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
      "/Supplement 2 >> /FontDescriptor << /Flags 4 >> /W [231 [250]] >>] >>");
  ASSERT_NE(font->decoder(), nullptr);
  EXPECT_TRUE(font->decoder()->isVertical());
  std::vector<GlyphInfo> glyphs = decode(*font, "A\x82\xa0");
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].glyph, 264u);  // 'A' of the half-width range
  EXPECT_EQ(glyphs[1].glyph, 843u);  // hiragana a
  // An unknown CMap name leaves the font undrawable.
  EXPECT_FALSE(load("<< /Subtype /Type0 /BaseFont /A /Encoding /No-Such-CMap /DescendantFonts "
                    "[<< /Subtype /CIDFontType0 /BaseFont /B /CIDSystemInfo << /Registry (Adobe) "
                    "/Ordering (Japan1) /Supplement 2 >> /FontDescriptor << /Flags 4 >> >>] >>")
                   ->usable());
}

TEST_F(FontTest, CacheSharesOneFontPerDictionary) {
  Dictionary dictionary =
      font("<< /Subtype /Type1 /BaseFont /Helvetica >>", {"<< /Font << /F1 1 0 R >> >>"});
  cache = std::make_unique<FontCache>(context);
  RCPtr<Font> first = cache->get(dictionary);
  RCPtr<Font> second = cache->get(Dictionary(get(1)));
  EXPECT_EQ(first.get(), second.get());
  // Charged by the table: a font without program and decoder.
  EXPECT_EQ(first->memoryCost(), 104u);
  Dictionary resources(get(2));
  EXPECT_EQ(cache->getResource(resources, "F1").get(), first.get());
  EXPECT_EQ(raisedCode([&] { (void)cache->getResource(resources, "F2"); }), 2);
  EXPECT_EQ(raisedCode([&] { (void)cache->getResource(std::nullopt, "F1"); }), 2);
}

// A font reads its widths and its ToUnicode map through references: each
// edited in place (as form filling does) shows in the font and text map the
// same cache answers next, while without an edit the cache answers what it
// loaded.
TEST_F(FontTest, CacheLoadsAFontAgainAfterAnEditOfWhatItRead) {
  const auto cmap = [](const char* unicode) {
    const std::string body = std::string(
                                 "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
                                 "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <61> <") +
                             unicode + "> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    return body;
  };
  const std::string program = cmap("0041");
  Dictionary dictionary = font(
      "<< /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 2 0 R >> "
      "/Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths 3 0 R /ToUnicode 4 0 R >>",
      {"<< /Length 22 >>\nstream\n500 0 0 0 450 600 d1\nendstream", "[500]",
       "<< /Length " + std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream"});
  cache = std::make_unique<FontCache>(context);
  const auto advance = [&] { return decode(*cache->get(dictionary), "a")[0].advance; };
  const auto unicode = [&] {
    const auto* code = reinterpret_cast<const uint8_t*>("a");
    return cache->textMap(dictionary)->nextUnicode(code, code + 1, nullptr).value;
  };
  const Font* loaded = cache->get(dictionary).get();
  const TextMap* map = cache->textMap(dictionary).get();
  EXPECT_EQ(cache->get(dictionary).get(), loaded);
  EXPECT_EQ(cache->textMap(dictionary).get(), map);
  EXPECT_FLOAT_EQ(advance(), 0.5f);
  EXPECT_EQ(unicode(), 0x41u);
  // An object created and edited that the font did not read leaves both.
  Dictionary(m_store->createObject(store::ObjectType::kDictionary)).setInteger("N", 1);
  EXPECT_EQ(cache->get(dictionary).get(), loaded);
  EXPECT_EQ(cache->textMap(dictionary).get(), map);

  store::Array(get(3)).setReal(0, 250.0f);
  EXPECT_FLOAT_EQ(advance(), 0.25f);
  const std::string edited = cmap("0042");
  Dictionary(get(4)).setStreamData(edited.data(), edited.size());
  EXPECT_EQ(unicode(), 0x42u);
  // The dictionary itself edited: its one width moved to the code before
  // "a".
  dictionary.setInteger("FirstChar", 96);
  EXPECT_FLOAT_EQ(advance(), 0.0f);
}

// The descriptor is read through a reference: its Flags edited, the cache
// loads the font again.
TEST_F(FontTest, AnEditOfTheDescriptorLoadsTheFontAgain) {
  Dictionary dictionary = font("<< /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 2 0 R >>",
                               {"<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 >>"});
  cache = std::make_unique<FontCache>(context);
  EXPECT_FALSE(cache->get(dictionary)->symbolic());
  Dictionary(get(2)).setInteger("Flags", 4);
  EXPECT_TRUE(cache->get(dictionary)->symbolic());
}

// A font purged from the cache lets go of what it read: here the resources
// object that holds its dictionary directly.
TEST_F(FontTest, APurgedFontHoldsNothingItRead) {
  font("<< /Subtype /Type1 /BaseFont /Helvetica >>",
       {"<< /Font << /F1 << /Subtype /Type1 /BaseFont /Courier >> >> >>"});
  cache = std::make_unique<FontCache>(context);
  const Dictionary resources(get(2));
  const uint32_t held = resources.heap()->refCount();
  EXPECT_NE(cache->getResource(resources, "F1").get(), nullptr);
  EXPECT_GT(resources.heap()->refCount(), held);
  (void)context.purgeCaches(0, false);
  EXPECT_EQ(resources.heap()->refCount(), held);
}

// Serves one font file as the Japan1 fallback face.
class FallbackResources final : public dp::ResourceProvider {
 public:
  explicit FallbackResources(std::string bytes) : m_bytes(std::move(bytes)) {}
  dpio::Stream* getResourceStream(const dp::String& url, int) override {
    size_t length = 0;
    const char* text = url.data(&length);
    if (std::string(text, length).find("res:///fonts/Kaisel-Medium.otf") != 0) return nullptr;
    return dpio::createMemoryStream(dp::String("font/otf"), dp::Data(m_bytes.data(), m_bytes.size()),
                                    nullptr, nullptr);
  }
 private:
  std::string m_bytes;
};

TEST_F(FontTest, FallbackFontsShareOneProgramAndChargeByTheTable) {
  FallbackResources provider(testio::readFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"));
  dpio::Stream* probe = provider.getResourceStream(dp::String("res:///fonts/Kaisel-Medium.otf"), 0);
  if (probe == nullptr) GTEST_SKIP() << "no font file";
  probe->release();
  dp::ResourceProvider* previous = dp::getResourceProvider();
  dp::setResourceProvider(&provider);
  const std::string cidFont =
      "<< /Subtype /CIDFontType0 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Japan1) /Supplement 2 >> /FontDescriptor << /Flags 6 >> >>";
  auto type0 = [&](const char* name) {
    std::string font = cidFont;
    font.replace(font.find("%s"), 2, name);
    return "<< /Subtype /Type0 /BaseFont /A /Encoding /Identity-H /DescendantFonts [" + font + "] >>";
  };
  Dictionary first = font(type0("Gothic"), {type0("Mincho"),
                                            "<< /Subtype /Type3 /FontMatrix [1 0 0 1 0 0] "
                                            "/CharProcs << >> /Encoding << >> /FirstChar 0 "
                                            "/LastChar 0 /Widths [0] >>"});
  cache = std::make_unique<FontCache>(context);
  RCPtr<Font> gothic = cache->get(first);
  RCPtr<Font> mincho = cache->get(Dictionary(get(2)));
  RCPtr<Font> type3 = cache->get(Dictionary(get(3)));
  dp::setResourceProvider(previous);
  ASSERT_TRUE(gothic->usable());
  ASSERT_TRUE(mincho->usable());
  EXPECT_EQ(gothic->program(), mincho->program());
  EXPECT_TRUE(gothic->substituted());
  // The memory table: fonts with a host program 108 with a decoder, Type 3
  // fonts 200 with a decoder (the painter keeps their glyphs), each with
  // its decoder's cost (a CID decoder 296 and its CIDToGIDMap, a simple
  // one 2052).
  EXPECT_EQ(gothic->memoryCost(), 108u + 296u);
  EXPECT_EQ(type3->memoryCost(), 200u + 2052u);
}

// With the host's faces: the standard fonts and substitutes draw.
class HostFacesTest : public FontTest {
 protected:
  void SetUp() override {
    const std::string folder = textlayout_test::resourceFolder(true);
    if (folder.empty()) GTEST_SKIP() << "the text resources could not be laid out";
    textlayout_test::installFolderResources(folder);
  }
};

TEST_F(HostFacesTest, StandardFontUsesItsFaceAndStandardWidths) {
  // Without a descriptor the standard widths win over Widths.
  RCPtr<Font> font = load("<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                          "/FirstChar 65 /LastChar 65 /Widths [999] >>");
  ASSERT_TRUE(font->usable());
  ASSERT_NE(font->program(), nullptr);
  EXPECT_TRUE(font->substituted());
  std::vector<GlyphInfo> glyphs = decode(*font, "A \x80");
  EXPECT_FLOAT_EQ(glyphs[0].advance, 0.667f);
  EXPECT_FLOAT_EQ(glyphs[1].advance, 0.278f);
  EXPECT_FLOAT_EQ(glyphs[2].advance, 0.556f);  // Euro
  EXPECT_NE(glyphs[0].glyph, glyphs[1].glyph);
  EXPECT_NE(glyphs[0].glyph, 0u);

  // With a descriptor (and no program of its own) Widths win.
  RCPtr<Font> described = load("<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                               "/FirstChar 65 /LastChar 65 /Widths [999] /FontDescriptor << /Flags 32 "
                               "/MissingWidth 250 >> >>");
  std::vector<GlyphInfo> own = decode(*described, "AB");
  EXPECT_FLOAT_EQ(own[0].advance, 0.999f);
  EXPECT_FLOAT_EQ(own[1].advance, 0.25f);

  RCPtr<Font> symbol = load("<< /Subtype /Type1 /BaseFont /Symbol >>");
  std::vector<GlyphInfo> greek = decode(*symbol, "a\xe5");  // alpha, summation
  EXPECT_FLOAT_EQ(greek[0].advance, 0.631f);
  EXPECT_FLOAT_EQ(greek[1].advance, 0.713f);
  EXPECT_NE(greek[0].glyph, 0u);
  EXPECT_NE(greek[1].glyph, 0u);

  RCPtr<Font> dingbats = load("<< /Subtype /Type1 /BaseFont /ZapfDingbats >>");
  std::vector<GlyphInfo> pictographs = decode(*dingbats, "!\x80");  // a1, a89
  EXPECT_FLOAT_EQ(pictographs[0].advance, 0.974f);
  EXPECT_FLOAT_EQ(pictographs[1].advance, 0.39f);
  EXPECT_NE(pictographs[0].glyph, 0u);
  EXPECT_NE(pictographs[1].glyph, pictographs[0].glyph);
}

// Fonts drawn by the host's standard faces decode the same in the default
// context, where documents share the faces' tables, as in a context of
// their own: whatever was shared before them (each case after all the
// others), under each encoding and flag that changes the table.
TEST_F(HostFacesTest, StandardFacesDecodeAlikeWhereDocumentsShareTheirTables) {
  const char* const fonts[] = {
      "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>",
      "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /PDFDocEncoding >>",
      "<< /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /StandardEncoding >>",
      "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /B /C] >> >>",
      "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FontDescriptor << /Flags 4 >> >>",
      "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 65 /LastChar 66 "
      "/Widths [999 111] /FontDescriptor << /Flags 32 >> >>",
      "<< /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >>",
      "<< /Subtype /Type1 /BaseFont /Symbol >>",
  };
  std::string codes(256, '\0');
  for (int code = 0; code < 256; ++code) codes[static_cast<size_t>(code)] = static_cast<char>(code);
  std::vector<std::vector<GlyphInfo>> own;
  std::vector<Dictionary> dictionaries;
  for (const char* body : fonts) {
    RCPtr<Font> font = load(body);
    ASSERT_TRUE(font->usable()) << body;
    own.push_back(decode(*font, codes));
  }
  cache.reset();
  PdfBuilder builder;
  for (size_t i = 0; i < std::size(fonts); ++i) builder.object(static_cast<int>(i + 1), fonts[i]);
  open(builder.classic(""));
  for (int round = 0; round < 2; ++round) {
    FontCache shared(defaultAppContext());
    for (size_t i = 0; i < std::size(fonts); ++i) {
      SCOPED_TRACE(fonts[i]);
      RCPtr<Font> font = shared.get(Dictionary(get(static_cast<int>(i + 1))));
      ASSERT_TRUE(font->usable());
      const std::vector<GlyphInfo> glyphs = decode(*font, codes);
      for (size_t code = 0; code < glyphs.size(); ++code) {
        EXPECT_EQ(glyphs[code].glyph, own[i][code].glyph) << code;
        EXPECT_EQ(glyphs[code].advance, own[i][code].advance) << code;
      }
    }
  }
}

// The fallback faces select glyphs by Unicode: a Japan1 CID reaches the
// face's glyph of its character.
TEST_F(HostFacesTest, FallbackFaceDrawsCollectionCidsByTheirCharacters) {
  const std::string folder = textlayout_test::resourceFolder(true);
  const std::string oracle = testio::runCommand(
      "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; f = TTFont('" + folder +
      "/fonts/Kaisel-Medium.otf'); print(f.getGlyphID(f.getBestCmap()[0x3042]))\" 2>/dev/null").output;
  ASSERT_FALSE(oracle.empty());
  RCPtr<Font> font = load(
      "<< /Subtype /Type0 /BaseFont /A /Encoding /90ms-RKSJ-H /DescendantFonts [<< /Subtype "
      "/CIDFontType0 /BaseFont /Ryumin-Light /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
      "/Supplement 2 >> /FontDescriptor << /Flags 6 >> >>] >>");
  ASSERT_TRUE(font->usable());
  EXPECT_TRUE(font->substituted());
  std::vector<GlyphInfo> glyphs = decode(*font, "\x82\xa0");  // CID 843, U+3042
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0].glyph, static_cast<uint32_t>(std::stoul(oracle)));
}

// A CID font without a program that no CJK face serves is drawn in a
// stand-in face by the characters its ToUnicode gives its codes: under
// Identity-H its codes are its CIDs; under an embedded CMap each CID takes
// the character of the first code that encodes it.
TEST_F(HostFacesTest, StandInFaceDrawsCidsByTheCharactersOfTheirCodes) {
  const auto stream = [](const std::string& body) {
    return "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream";
  };
  const auto cmap = [](const std::string& space, const std::string& mappings) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
           "1 begincodespacerange " + space + " endcodespacerange " + mappings +
           " endcmap CMapName currentdict /CMap defineresource pop end end";
  };
  const auto type0 = [](const std::string& encoding, int toUnicode) {
    return "<< /Subtype /Type0 /BaseFont /A /Encoding " + encoding + " /ToUnicode " + std::to_string(toUnicode) +
           " 0 R /DescendantFonts [<< /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << /Registry "
           "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor << /Flags 32 >> >>] >>";
  };
  font(type0("/Identity-H", 4),
       {type0("3 0 R", 5),
        // Codes A and B encode CIDs 10 and 11, C CID 10 again, D CID 20,
        // E CID 0.
        stream(cmap("<00> <FF>", "1 begincidrange <41> <42> 10 endcidrange 3 begincidchar <43> 10 <44> 20 "
                                 "<45> 0 endcidchar")),
        stream(cmap("<0000> <FFFF>", "2 beginbfchar <0001> <0041> <0002> <0042> endbfchar")),
        // D has no character; C's is not the one of CID 10's first code;
        // CID 0 (.notdef) takes none.
        stream(cmap("<00> <FF>", "4 beginbfchar <41> <0041> <42> <0042> <43> <0042> <45> <0041> endbfchar"))});
  cache = std::make_unique<FontCache>(context);
  RCPtr<Font> identity = cache->get(Dictionary(get(1)));
  RCPtr<Font> embedded = cache->get(Dictionary(get(2)));
  ASSERT_TRUE(identity->usable());
  ASSERT_TRUE(embedded->usable());
  EXPECT_TRUE(embedded->substituted());
  const std::vector<GlyphInfo> letters = decode(*identity, std::string("\x00\x01\x00\x02", 4));
  ASSERT_EQ(letters.size(), 2u);
  EXPECT_NE(letters[0].glyph, 0u);
  EXPECT_NE(letters[1].glyph, 0u);
  EXPECT_NE(letters[0].glyph, letters[1].glyph);
  std::vector<uint32_t> glyphs;
  for (const GlyphInfo& glyph : decode(*embedded, "ABCDE")) glyphs.push_back(glyph.glyph);
  EXPECT_EQ(glyphs, (std::vector<uint32_t>{letters[0].glyph, letters[1].glyph, letters[0].glyph, 0, 0}));
}

TEST_F(HostFacesTest, SubstituteGlyphsFitTheFontsWidths) {
  RCPtr<Font> font = load(
      "<< /Subtype /TrueType /BaseFont /Verdana /Encoding /WinAnsiEncoding /FirstChar 65 "
      "/LastChar 67 /Widths [500 800 722] /FontDescriptor << /Flags 32 /StemV 80 >> >>");
  ASSERT_TRUE(font->usable());
  std::vector<GlyphInfo> glyphs = decode(*font, "ABC");
  EXPECT_FLOAT_EQ(glyphs[0].advance, 0.5f);
  EXPECT_FLOAT_EQ(glyphs[0].scaleX, 0.5f / 0.667f);  // the sans face's A is wider
  EXPECT_FLOAT_EQ(glyphs[1].scaleX, 1.0f);
  EXPECT_FLOAT_EQ(glyphs[1].shiftX, (0.8f - 0.667f) / 2);
  EXPECT_FLOAT_EQ(glyphs[2].scaleX, 1.0f);
  EXPECT_FLOAT_EQ(glyphs[2].shiftX, 0.0f);
  // A symbolic font whose Differences name private glyphs has no stand-in.
  EXPECT_FALSE(load("<< /Subtype /TrueType /BaseFont /Wingdings /Encoding << /Differences "
                    "[65 /g1] >> /FirstChar 65 /LastChar 65 /Widths [500] /FontDescriptor << "
                    "/Flags 4 >> >>")
                   ->usable());
}

}  // namespace
}  // namespace quorrin::pdf::text
