#include "textlayout/font_matching.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "fontscaler/font.h"
#include "foundation/buffer.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "resource_folder.h"
#include "textlayout/builtin_fonts.h"
#include "textlayout/font_core.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"
#include "textlayout/locale.h"
#include "textlayout/text_context.h"

namespace mtext {
namespace {

uft::Value fontBytes() {
  static const std::string bytes =
      testio::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  return uft::Buffer::fromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A face of the given codes over a real font (or over bytes that are no
// font), named by its URL.
uft::Value face(int32_t style, int32_t variant, int32_t weight, bool usable = true) {
  const std::string name = "file:///" + std::to_string(style) + "-" + std::to_string(variant) +
                           "-" + std::to_string(weight) + (usable ? "" : "-broken");
  uft::Value bytes = usable ? fontBytes() : uft::Buffer::fromBytes("not a font", 10);
  return makeFontFaceInfo(style, variant, weight,
                          makeFontDict(bytes, uft::URL::parse(uft::String::fromCString(name.c_str()))));
}

std::string describe(const uft::Value& chosen) {
  const FontFaceInfo* info = FontFaceInfo::fromValue(chosen);
  if (info == nullptr) return "none";
  return std::to_string(info->style) + "/" + std::to_string(info->variant) + "/" +
         std::to_string(info->weight);
}

TEST(FontMatching, MatchesStyleVariantThenWeight) {
  if (fontBytes().isNull() || uft::Buffer::length(fontBytes()) == 0) GTEST_SKIP() << "fonts-dejavu-core missing";
  const std::vector<uft::Value> regularBold = {face(1, 1, 400), face(1, 1, 700)};
  const std::vector<uft::Value> italicOnly = {face(2, 1, 400)};
  const std::vector<uft::Value> obliqueOnly = {face(4, 1, 400)};
  const std::vector<uft::Value> smallCapsOnly = {face(1, 2, 400)};
  const std::vector<uft::Value> light = {face(1, 1, 300), face(1, 1, 900)};
  const std::vector<uft::Value> brokenExact = {face(1, 1, 400, false), face(1, 1, 700)};
  struct Case {
    const char* name;
    const std::vector<uft::Value>* faces;
    FaceRequest request;
    const char* want;
  };
  const Case cases[] = {
      {"600 takes 700", &regularBold, {1, 1, 600, false}, "1/1/700"},
      {"300 takes 400", &regularBold, {1, 1, 300, false}, "1/1/400"},
      {"500 takes 400", &regularBold, {1, 1, 500, false}, "1/1/400"},
      {"800 takes 700", &regularBold, {1, 1, 800, false}, "1/1/700"},
      {"450 as the hundred below", &regularBold, {1, 1, 450, false}, "1/1/400"},
      {"550 as 500", &light, {1, 1, 550, false}, "1/1/300"},
      {"400 takes 300 before 900", &light, {1, 1, 400, false}, "1/1/300"},
      {"700 takes 900", &light, {1, 1, 700, false}, "1/1/900"},
      {"italic only, normal wanted", &italicOnly, {1, 1, 400, false}, "none"},
      {"italic only, normal wanted, East Asian", &italicOnly, {1, 1, 400, true}, "2/1/400"},
      {"italic wanted, oblique present", &obliqueOnly, {2, 1, 400, false}, "4/1/400"},
      {"oblique wanted, italic present", &italicOnly, {4, 1, 400, false}, "none"},
      {"small-caps falls back to normal", &regularBold, {1, 2, 400, false}, "1/1/400"},
      {"normal does not take small-caps", &smallCapsOnly, {1, 1, 400, false}, "none"},
      {"a face that is no font is never chosen", &brokenExact, {1, 1, 400, false}, "1/1/700"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(matchFace(*c.faces, c.request)), c.want);
  }
}

// Every set of weights and every wanted weight against a model of the CSS
// rules (tests/textlayout/css_weight_model.py).
TEST(FontMatching, WeightsFollowTheCssRules) {
  if (uft::Buffer::length(fontBytes()) == 0) GTEST_SKIP() << "fonts-dejavu-core missing";
  const std::string model = testio::commandOutput(
      "/usr/bin/python3 " BOOKENGINE_TEST_DATA "/../textlayout/css_weight_model.py");
  ASSERT_FALSE(model.empty());
  std::vector<uft::Value> faces;
  for (int32_t weight = 100; weight <= 900; weight += 100) faces.push_back(face(1, 1, weight));
  std::istringstream lines(model);
  int mask, wanted, chosen, compared = 0;
  while (lines >> mask >> wanted >> chosen) {
    std::vector<uft::Value> present;
    for (int i = 0; i < 9; ++i) {
      if ((mask >> i & 1) != 0) present.push_back(faces[i]);
    }
    const FontFaceInfo* info = FontFaceInfo::fromValue(matchFace(present, {1, 1, wanted, false}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->weight, chosen) << "mask " << mask << " wanted " << wanted;
    ++compared;
  }
  EXPECT_EQ(compared, 511 * 9);
}

// A face the provider does not deliver is asked of it once, not again for
// every text run, until another provider is installed.
// What needs a face of its own counts wherever it stands among ASCII
// (which the coverage passes over a block at a time); an ill-formed
// sequence counts as nothing, and what follows it still counts.
TEST(FontMatching, TextCoverageSeesPastAsciiStretches) {
  struct Case {
    const char* text;  // UTF-8
    bool wide;
    uint32_t groups;
  } const kCases[] = {
      {"\xCE\xB1", false, scriptFaceGroups(0x03B1)},              // Greek alpha
      {"\xE4\xB8\x80", true, scriptFaceGroups(0x4E00)},          // a CJK ideograph
      {"\xC3\xA9", false, 0},                                   // e acute, Latin-1
      {"\xE4\xB8", false, 0},                                   // a sequence cut short
      {"\xE4\xB8\xCE\xB1", false, scriptFaceGroups(0x03B1)},    // the same, then alpha
  };
  ASSERT_NE(scriptFaceGroups(0x03B1), 0u);
  for (const Case& c : kCases) {
    for (size_t before = 0; before <= 17; ++before) {
      for (size_t after : {size_t(0), size_t(9)}) {
        const std::string text = std::string(before, 'a') + c.text + std::string(after, 'b');
        SCOPED_TRACE(text);
        const TextCoverage coverage = textCoverage(text.data(), text.size());
        EXPECT_EQ(coverage.wide, c.wide);
        EXPECT_EQ(coverage.scriptGroups, c.groups);
      }
    }
  }
  for (size_t length = 0; length <= 17; ++length) {
    const std::string ascii(length, 'x');
    const TextCoverage coverage = textCoverage(ascii.data(), ascii.size());
    EXPECT_FALSE(coverage.wide);
    EXPECT_EQ(coverage.scriptGroups, 0u);
  }
}

TEST(BuiltinFontFace, RemembersAMissingFace) {
  struct CountingResources final : dp::ResourceProvider {
    dpio::Stream* getResourceStream(const dp::String&, int) override {
      ++requests;
      return nullptr;
    }
    int requests = 0;
  };
  static CountingResources provider;  // a provider lives until the process ends
  dp::ResourceProvider* previous = dp::getResourceProvider();
  dp::setResourceProvider(&provider);
  const uft::Value url = uft::URL::parse(uft::String::fromCString("res:///fonts/Absent-Face.otf"));
  for (int round = 0; round < 3; ++round) EXPECT_TRUE(loadBuiltinFontFace(url, kStyleNormal, 400).isNull());
  EXPECT_EQ(provider.requests, 1);
  dp::setResourceProvider(&provider);
  EXPECT_TRUE(loadBuiltinFontFace(url, kStyleNormal, 400).isNull());
  EXPECT_EQ(provider.requests, 2);
  dp::setResourceProvider(previous);
}

class BuiltinFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = textlayout_test::resourceFolder(true);
    if (!s_folder.empty()) textlayout_test::installFolderResources(s_folder);
  }
  void SetUp() override {
    if (s_folder.empty()) GTEST_SKIP() << "font packages or python3-fonttools missing";
  }
  static std::string urls(const std::vector<uft::Value>& faces) {
    std::string text;
    for (const uft::Value& one : faces) {
      const FontFaceInfo* info = FontFaceInfo::fromValue(one);
      uft::Value url = urlCacheText(FontDict::fromValue(info->face)->url);
      const std::string name = uft::String::data(url);
      text += name.substr(name.find_last_of("/:") + 1) + ":" + std::to_string(info->style) + "/" +
              std::to_string(info->weight) + " ";
    }
    return text;
  }
  static uft::Value locale(const char* tag) { return parseLocale(uft::String::fromCString(tag)); }
  static inline std::string s_folder;
};

TEST_F(BuiltinFonts, TableByFamilyAndLanguageGroup) {
  const std::string serif =
      "Quillan-Regular.otf:1/400 Quillan-Bold.otf:1/700 Quillan-It.otf:2/400 "
      "Quillan-BoldIt.otf:2/700 ";
  struct Case {
    int32_t family;
    const char* tag;
    std::string want;
  };
  const Case cases[] = {
      {kCursive, "en", serif},
      {kFantasy, "en", serif},
      {kUaDefault, "xx", serif},
      {kSansSerif, "de", "Veltro-Regular.otf:1/400 Veltro-Bold.otf:1/700 Veltro-It.otf:2/400 "
                         "Veltro-BoldIt.otf:2/700 "},
      {kMonospace, "fr", "Typrell.otf:1/400 Typrell-Bold.otf:1/700 Typrell-Oblique.otf:4/400 "
                         "Typrell-BoldOblique.otf:4/700 "},
      {kMonospace, "ja", "Kaisel-Medium.otf:1/400 "},
      {kSerif, "ja-JP", "Kaisel-Medium.otf:1/400 "},
      {kSerif, "ko", "Korrum-Medium.otf:1/400 "},
      {kSerif, "zh", "Hanvel-Regular.otf:1/400 "},
      {kSerif, "zh-CN", "Hanvel-Regular.otf:1/400 "},
      {kSerif, "zh-TW", "Tainor-Light.otf:1/400 "},
      {kSerif, "zh-HK", "Tainor-Light.otf:1/400 "},
      {kSerif, "zh-SG", "Tainor-Light.otf:1/400 "},
      {kSerif, "he", ""},
      {kSerif, "ar", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.family) + " " + c.tag);
    EXPECT_EQ(urls(builtinFontFaces(c.family, locale(c.tag))), c.want);
  }
  // The serif face by style and weight: italic for style 2 only, bold from 550.
  const std::pair<std::pair<int32_t, int32_t>, const char*> serifFaces[] = {
      {{1, 549}, "Quillan-Regular.otf:1/400 "}, {{1, 550}, "Quillan-Bold.otf:1/700 "},
      {{2, 400}, "Quillan-It.otf:2/400 "},      {{2, 900}, "Quillan-BoldIt.otf:2/700 "},
      {{4, 700}, "Quillan-Bold.otf:1/700 "},
  };
  for (const auto& [request, want] : serifFaces) {
    EXPECT_EQ(urls({defaultSerifFace(request.first, request.second)}), want) << request.second;
  }
  // A URL keeps the face it was first cached with.
  const uft::Value url = uft::URL::parse(uft::String::fromCString("res:///fonts/Quillan-Bold.otf"));
  EXPECT_EQ(loadBuiltinFontFace(url, 2, 100), loadBuiltinFontFace(url, 1, 700));
  EXPECT_TRUE(loadBuiltinFontFace(uft::URL::parse(uft::String::fromCString("res:///fonts/None.otf")),
                                  1, 400).isNull());
  // The engine's own fonts never count as embedded data.
  const int64_t before = embeddedFontBytes();
  EXPECT_FALSE(builtinFontFaces(kSerif, locale("ko")).empty());
  EXPECT_EQ(embeddedFontBytes(), before);
}

// Each script the shaping engines serve, the symbol and mathematical
// blocks, the letters beyond the serif faces' and box drawing have faces
// that load and hold their characters; Latin-1 and CJK are left to the
// family and East Asian faces.
TEST_F(BuiltinFonts, ScriptFacesCoverTheirBlocks) {
  constexpr const char* kSymbolFaces =
      "Symbols-Math.ttf:1/400 Symbols-Pictographs.ttf:1/400 Symbols-Signs.ttf:1/400 Symbols-Phonetic.ttf:1/400 ";
  struct Case {
    int32_t codePoint;
    const char* faces;  // of scriptFaces(scriptFaceGroups(codePoint))
  } const kCases[] = {
      {'A', ""},
      {0x017F, ""},  // long s, the last of Latin Extended-A
      {0x4E00, ""},
      {0x05D0, "Script-Hebrew.ttf:1/400 "},
      {0xFB2A, "Script-Hebrew.ttf:1/400 "},
      {0x0627, "Script-Arabic.ttf:1/400 "},
      {0xFEFB, "Script-Arabic.ttf:1/400 "},
      {0x0915, "Script-Devanagari.ttf:1/400 "},
      {0x0995, "Script-Bengali.ttf:1/400 "},
      {0x0A15, "Script-Gurmukhi.ttf:1/400 "},
      {0x0A95, "Script-Gujarati.ttf:1/400 "},
      {0x0B15, "Script-Oriya.ttf:1/400 "},
      {0x0B95, "Script-Tamil.ttf:1/400 "},
      {0x0C15, "Script-Telugu.ttf:1/400 "},
      {0x0C95, "Script-Kannada.ttf:1/400 "},
      {0x0D15, "Script-Malayalam.ttf:1/400 "},
      {0x0D9A, "Script-Sinhala.ttf:1/400 "},
      {0x0E01, "Script-Thai.ttf:1/400 "},
      {0x0E81, "Script-Lao.ttf:1/400 "},
      {0x0F40, "Script-Tibetan.ttf:1/400 "},
      {0x1780, "Script-Khmer.ttf:1/400 "},
      {0x27F6, kSymbolFaces},
      {0x2102, kSymbolFaces},
      {0x1D400, kSymbolFaces},
      {0x2103, kSymbolFaces},  // degree Celsius
      // Phonetic small capitals and IPA letters.
      {0x1D07, "Symbols-Phonetic.ttf:1/400 "},
      {0x0274, "Symbols-Phonetic.ttf:1/400 "},
      {0x028F, "Symbols-Phonetic.ttf:1/400 "},
      // Latin, Greek and Cyrillic letters, marks and signs beyond the serif
      // faces'.
      {0x0180, "Symbols-Phonetic.ttf:1/400 "},  // b with stroke
      {0x0301, "Symbols-Phonetic.ttf:1/400 "},  // combining acute
      {0x03B1, "Symbols-Phonetic.ttf:1/400 "},  // Greek alpha
      {0x1F00, "Symbols-Phonetic.ttf:1/400 "},  // polytonic alpha
      {0x0462, "Symbols-Phonetic.ttf:1/400 "},  // Cyrillic yat
      {0x051A, "Symbols-Phonetic.ttf:1/400 "},  // Cyrillic qa
      {0x1EA1, "Symbols-Phonetic.ttf:1/400 "},  // a with dot below
      {0x2011, "Symbols-Phonetic.ttf:1/400 "},  // non-breaking hyphen
      {0x2082, "Symbols-Phonetic.ttf:1/400 "},  // subscript two
      {0x20B9, "Symbols-Phonetic.ttf:1/400 "},  // rupee sign
      {0x2C71, "Symbols-Phonetic.ttf:1/400 "},
      {0x2E18, "Symbols-Phonetic.ttf:1/400 "},  // inverted interrobang
      {0xA78C, "Symbols-Phonetic.ttf:1/400 "},
      {0xFB01, "Symbols-Phonetic.ttf:1/400 "},  // fi ligature
      {0x2501, "Kaisel-Medium.otf:1/400 "},     // heavy horizontal box line
      {0x2588, "Kaisel-Medium.otf:1/400 "},     // full block
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.codePoint);
    const std::vector<uft::Value> faces = scriptFaces(scriptFaceGroups(c.codePoint));
    EXPECT_EQ(urls(faces), c.faces);
    if (faces.empty()) continue;
    // The group's faces together hold the character.
    bool held = false;
    for (const uft::Value& face : faces) {
      const cts::FontCore* core = ensureFontCore(FontFaceInfo::fromValue(face)->face);
      int32_t status = 0;
      held = held || (core != nullptr && core->font()->glyphForChar(&status, uint32_t(c.codePoint)) != 0);
    }
    EXPECT_TRUE(held);
  }
}

TEST_F(BuiltinFonts, SelectsDocumentFacesThenBuiltinOnes) {
  uft::Value context = makeTextContext(uft::Value(), 77, uft::Value());
  TextContext::fromValue(context)->fontSet = makeFontSet();
  const uft::Value bookFace = face(1, 1, 400);
  registerFontFace(TextContext::fromValue(context)->fontSet,
                   FaceDescription{{uft::String::fromCString("Book")}, {1}, {}, {400}},
                   FontFaceInfo::fromValue(bookFace)->face);
  auto select = [&](const char* families, const char* tag, bool fallbacks, TextCoverage coverage = {}) {
    uft::Value properties = uft::Dict::create(2);
    *uft::Dict::lookup(properties, uft::predefinedAtom(uft::atoms::k_font_family),
                       uft::kLookupFindOrInsert) = uft::String::atomFromCString(families);
    uft::Value font = createCSSFont(properties, context);
    const FontInfo* entry = FontInfo::fromValue(CSSFontInternal::fromValue(font)->entry);
    FaceSelection selection = selectFaces(*entry, locale(tag), fallbacks, nullptr, coverage);
    std::vector<uft::Value> all = {selection.primary};
    all.insert(all.end(), selection.fallbacks.begin(), selection.fallbacks.end());
    return all;
  };
  // The document's face comes first; without fallbacks nothing follows.
  std::vector<uft::Value> own = select("Book", "en", false);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_TRUE(uft::String::equalsCString(
      urlCacheText(FontDict::fromValue(FontFaceInfo::fromValue(own[0])->face)->url),
      "file:///1-1-400"));
  // A CJK document asking for serif: the language's face, the serif face of
  // the default locale, the -ua-default faces, then the symbol face.
  EXPECT_EQ(urls(select("serif", "ja", true)),
            "Kaisel-Medium.otf:1/400 Quillan-Regular.otf:1/400 Kaisel-Medium.otf:1/400 "
            "Quillan-Regular.otf:1/400 72bab1ef-e2f3-467e-bd81-c7c1b889cf5d:1/400 "
            "Glyphor.otf:1/400 ");
  // Wide characters in a language whose faces hold none fall back on the
  // East Asian face before the zero-width face would draw them blank; a CJK
  // language has that face already.
  const std::string western = "Quillan-Regular.otf:1/400 Quillan-Regular.otf:1/400 ";
  const std::string last = "72bab1ef-e2f3-467e-bd81-c7c1b889cf5d:1/400 Glyphor.otf:1/400 ";
  EXPECT_EQ(urls(select("serif", "en", true, {true, 0})), western + "Kaisel-Medium.otf:1/400 " + last);
  EXPECT_EQ(urls(select("serif", "en", true)), western + last);
  EXPECT_EQ(urls(select("serif", "ja", true, {true, 0})), urls(select("serif", "ja", true)));
  // So do characters of the scripts and symbol blocks the family faces lack,
  // on the faces of their groups.
  const uint32_t arabicAndArrows = scriptFaceGroups(0x0627) | scriptFaceGroups(0x27F6);
  EXPECT_EQ(urls(select("serif", "en", true, {false, arabicAndArrows})),
            western + "Script-Arabic.ttf:1/400 Symbols-Math.ttf:1/400 Symbols-Pictographs.ttf:1/400 "
                      "Symbols-Signs.ttf:1/400 Symbols-Phonetic.ttf:1/400 " + last);
  EXPECT_EQ(urls(select("serif", "en", true, {true, scriptFaceGroups(0x0E01)})),
            western + "Kaisel-Medium.otf:1/400 Script-Thai.ttf:1/400 " + last);
  // An unknown family falls to -ua-default, which is the serif row.
  EXPECT_EQ(urls(select("Nowhere", "en", false)), "Quillan-Regular.otf:1/400 ");
  // A second rule of the family with a file of its own comes first; the
  // earlier file follows it, before the next family of the list.
  registerFontFace(TextContext::fromValue(context)->fontSet,
                   FaceDescription{{uft::String::fromCString("Book")}, {1}, {}, {400}},
                   FontFaceInfo::fromValue(face(1, 1, 700))->face);
  EXPECT_EQ(urls(select("Book", "en", false)), "1-1-700:1/400 ");
  const std::string both = urls(select("Book", "en", true));
  EXPECT_EQ(both.rfind("1-1-700:1/400 1-1-400:1/400 Quillan-Regular.otf:1/400 ", 0), 0u) << both;
}

}  // namespace
}  // namespace mtext
