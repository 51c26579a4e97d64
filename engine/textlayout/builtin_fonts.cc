#include "textlayout/builtin_fonts.h"

#include <array>
#include <map>

#include "foundation/string.h"
#include "foundation/url.h"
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

uft::Value load(const BuiltinFace& face) {
  // Every text run asks for its faces: each URL is parsed once.
  static std::map<const char*, uft::Value> parsed;
  auto [entry, fresh] = parsed.try_emplace(face.url);
  if (fresh) entry->second = uft::URL::parse(uft::String::fromCString(face.url));
  return loadBuiltinFontFace(entry->second, face.style, face.weight);
}

}  // namespace

uft::Value loadBuiltinFontFace(const uft::Value& url, int32_t style, int32_t weight) {
  uft::Value cached = findCachedFace(url);
  if (!cached.isNull()) return cached;
  uft::Value bytes = loadResourceBytes(url, kMaxFontBytes);
  if (bytes.isNull()) return uft::Value();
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

}  // namespace mtext
