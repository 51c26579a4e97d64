#include "textlayout/builtin_fonts.h"

#include <array>
#include <map>
#include <string>

#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/provider_slots.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"
#include "textlayout/locale.h"
#include "textlayout/resource_bytes.h"

namespace mtext {
namespace {

// Font files are far below this; a larger resource is taken for no font.
constexpr uint32_t kMaxFontBytes = 64u << 20;

struct BuiltinFace {
  const char* url;
  int32_t style;
  int32_t weight;
};
using FamilyRow = std::array<BuiltinFace, 4>;

constexpr FamilyRow kSansRow = {{{"res:///fonts/Veltro-Regular.otf", kStyleNormal, 400},
                                   {"res:///fonts/Veltro-Bold.otf", kStyleNormal, 700},
                                   {"res:///fonts/Veltro-It.otf", kStyleItalic, 400},
                                   {"res:///fonts/Veltro-BoldIt.otf", kStyleItalic, 700}}};
constexpr FamilyRow kMonospaceRow = {{{"res:///fonts/Typrell.otf", kStyleNormal, 400},
                                      {"res:///fonts/Typrell-Bold.otf", kStyleNormal, 700},
                                      {"res:///fonts/Typrell-Oblique.otf", kStyleOblique, 400},
                                      {"res:///fonts/Typrell-BoldOblique.otf", kStyleOblique, 700}}};
constexpr FamilyRow kSerifRow = {{{"res:///fonts/Quillan-Regular.otf", kStyleNormal, 400},
                                  {"res:///fonts/Quillan-Bold.otf", kStyleNormal, 700},
                                  {"res:///fonts/Quillan-It.otf", kStyleItalic, 400},
                                  {"res:///fonts/Quillan-BoldIt.otf", kStyleItalic, 700}}};
// Groups 2 to 5, in group order.
constexpr std::array<BuiltinFace, 4> kEastAsian = {{{"res:///fonts/Kaisel-Medium.otf", kStyleNormal, 400},
                                                    {"res:///fonts/Korrum-Medium.otf", kStyleNormal, 400},
                                                    {"res:///fonts/Hanvel-Regular.otf", kStyleNormal, 400},
                                                    {"res:///fonts/Tainor-Light.otf", kStyleNormal, 400}}};
constexpr BuiltinFace kSymbol = {"res:///fonts/Glyphor.otf", kStyleNormal, 400};

// The script faces, one group of faces a bit of a coverage mask: the
// scripts the shaping engines serve beyond Latin, Greek, Cyrillic and CJK,
// then the symbol and mathematical blocks, the letters the serif faces
// lack and the box drawing characters.
constexpr std::array<std::array<const char*, 4>, 19> kScriptFaces = {{
    {"res:///fonts/Script-Hebrew.ttf"},
    {"res:///fonts/Script-Arabic.ttf"},
    {"res:///fonts/Script-Devanagari.ttf"},
    {"res:///fonts/Script-Bengali.ttf"},
    {"res:///fonts/Script-Gurmukhi.ttf"},
    {"res:///fonts/Script-Gujarati.ttf"},
    {"res:///fonts/Script-Oriya.ttf"},
    {"res:///fonts/Script-Tamil.ttf"},
    {"res:///fonts/Script-Telugu.ttf"},
    {"res:///fonts/Script-Kannada.ttf"},
    {"res:///fonts/Script-Malayalam.ttf"},
    {"res:///fonts/Script-Sinhala.ttf"},
    {"res:///fonts/Script-Thai.ttf"},
    {"res:///fonts/Script-Lao.ttf"},
    {"res:///fonts/Script-Tibetan.ttf"},
    {"res:///fonts/Script-Khmer.ttf"},
    // Letterlike symbols and number forms the symbol faces lack are letters
    // of the last face.
    {"res:///fonts/Symbols-Math.ttf", "res:///fonts/Symbols-Pictographs.ttf", "res:///fonts/Symbols-Signs.ttf",
     "res:///fonts/Symbols-Phonetic.ttf"},
    // Letters, marks and punctuation of Latin, Greek and Cyrillic text that
    // the serif faces lack: extended and phonetic Latin (small capitals),
    // combining marks, polytonic Greek, Cyrillic beyond Russian, dashes,
    // super- and subscripts, currency signs.
    {"res:///fonts/Symbols-Phonetic.ttf"},
    // Box drawing and block elements: only the East Asian faces have them.
    {"res:///fonts/Kaisel-Medium.otf"},
}};

struct ScriptBlock {
  int32_t first;
  int32_t last;
  uint32_t group;  // index into kScriptFaces
};

// Code point blocks by their first code point; each names its group.
constexpr std::array<ScriptBlock, 36> kScriptBlocks = {{
    {kFirstScriptCodePoint, 0x052F, 17}, {0x0590, 0x05FF, 0}, {0x0600, 0x06FF, 1}, {0x0750, 0x077F, 1},
    {0x08A0, 0x08FF, 1},   {0x0900, 0x097F, 2},   {0x0980, 0x09FF, 3},   {0x0A00, 0x0A7F, 4},   {0x0A80, 0x0AFF, 5},
    {0x0B00, 0x0B7F, 6},   {0x0B80, 0x0BFF, 7},   {0x0C00, 0x0C7F, 8},   {0x0C80, 0x0CFF, 9},
    {0x0D00, 0x0D7F, 10},  {0x0D80, 0x0DFF, 11},  {0x0E00, 0x0E7F, 12},  {0x0E80, 0x0EFF, 13},
    {0x0F00, 0x0FFF, 14},  {0x1780, 0x17FF, 15},  {0x1D00, 0x1FFF, 17},  {0x2000, 0x20CF, 17},
    {0x2100, 0x24FF, 16},  {0x2500, 0x259F, 18},  {0x25A0, 0x2BFF, 16},  {0x2C60, 0x2C7F, 17},
    {0x2E00, 0x2E7F, 17},  {0xA720, 0xA7FF, 17},  {0xFB00, 0xFB06, 17},  {0xFB1D, 0xFB4F, 0},
    {0xFB50, 0xFDFF, 1},   {0xFE70, 0xFEFF, 1},   {0x1D400, 0x1D7FF, 16}, {0x1EE00, 0x1EEFF, 16},
    {0x1F000, 0x1F0FF, 16}, {0x1F300, 0x1F5FF, 16}, {0x1F680, 0x1F6FF, 16},
}};
static_assert(kScriptFaces.size() <= 32, "a group is a bit of the mask");

constexpr bool blocksInOrder() {
  for (size_t i = 1; i < kScriptBlocks.size(); ++i) {
    if (kScriptBlocks[i].first <= kScriptBlocks[i - 1].last) return false;
  }
  for (const ScriptBlock& block : kScriptBlocks) {
    if (block.group >= kScriptFaces.size()) return false;
  }
  return true;
}
static_assert(blocksInOrder(), "blocks ascend without overlapping and name a group");

uft::Value load(const BuiltinFace& face) {
  // Every text run asks for its faces: each URL is parsed once.
  static std::map<const char*, uft::Value> parsed;
  auto [entry, fresh] = parsed.try_emplace(face.url);
  if (fresh) entry->second = uft::URL::parse(uft::String::fromCString(face.url));
  return loadBuiltinFontFace(entry->second, face.style, face.weight);
}

// The faces the resource provider did not deliver, by URL text, with the
// provider generation that was asked: every text run asks for its faces,
// and a missing one is asked of the provider again only once another
// provider is installed.
std::map<std::string, uint32_t>& missingFaces() {
  static std::map<std::string, uint32_t> missing;
  return missing;
}

}  // namespace

uft::Value loadBuiltinFontFace(const uft::Value& url, int32_t style, int32_t weight) {
  uft::Value cached = findCachedFace(url);
  if (!cached.isNull()) return cached;
  const uft::Value text = urlCacheText(url);
  const std::string key(uft::String::data(text), uft::String::length(text));
  const uint32_t generation = dp::resourceProviderGeneration();
  const auto missing = missingFaces().find(key);
  if (missing != missingFaces().end() && missing->second == generation) return uft::Value();
  uft::Value bytes = loadResourceBytes(url, kMaxFontBytes);
  if (bytes.isNull()) {
    missingFaces()[key] = generation;
    return uft::Value();
  }
  uft::Value face = makeFontFaceInfo(style, kVariantNormal, weight, makeFontDict(bytes, url));
  cacheFace(url, face);
  return face;
}

std::vector<uft::Value> builtinFontFaces(int32_t family, const uft::Value& locale) {
  std::vector<uft::Value> faces;
  const uint32_t group = localeLanguageGroup(locale);
  if (group == kGroupOther || group == kGroupWestern) {
    const FamilyRow& row = family == kSansSerif ? kSansRow : family == kMonospace ? kMonospaceRow
                                                                                    : kSerifRow;
    for (const BuiltinFace& entry : row) {
      uft::Value face = load(entry);
      if (!face.isNull()) faces.push_back(face);
    }
  } else if (isEastAsianGroup(group)) {
    uft::Value face = load(kEastAsian[group - kGroupJapanese]);
    if (!face.isNull()) faces.push_back(face);
  }
  return faces;
}

uft::Value defaultSerifFace(int32_t style, int32_t weight) {
  return load(kSerifRow[(style == kStyleItalic ? 2 : 0) + (weight > 549 ? 1 : 0)]);
}

uft::Value builtinEastAsianFace() { return load(kEastAsian[0]); }

uft::Value builtinSymbolFace() { return load(kSymbol); }

uint32_t scriptFaceGroups(int32_t codePoint) {
  if (codePoint < kScriptBlocks.front().first) return 0;
  for (const ScriptBlock& block : kScriptBlocks) {
    if (codePoint < block.first) return 0;
    if (codePoint <= block.last) return 1u << block.group;
  }
  return 0;
}

std::vector<uft::Value> scriptFaces(uint32_t groups) {
  std::vector<uft::Value> faces;
  for (size_t group = 0; group < kScriptFaces.size(); ++group) {
    if ((groups & (1u << group)) == 0) continue;
    for (const char* url : kScriptFaces[group]) {
      if (url == nullptr) continue;
      uft::Value face = load(BuiltinFace{url, kStyleNormal, 400});
      if (!face.isNull()) faces.push_back(face);
    }
  }
  return faces;
}

}  // namespace mtext
