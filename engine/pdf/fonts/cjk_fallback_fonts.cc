/*
 * Finds the built-in font for a collection-and-style key in a fixed table and passes its address
 * to the shared font resource functions, which test for the file or open it. An unknown key
 * travels on as a null address.
 */
#include "pdf/fonts/cjk_fallback_fonts.h"

#include <array>

#include "fonts/font_program_cache.h"
#include "fonts/font_resources.h"

namespace quorrin::pdf::text {

namespace {

struct FallbackFont {
  std::string_view key;
  const char* url;
};

constexpr std::array<FallbackFont, 8> kFallbackFonts{{
    {"Japan1_Gothic", "res:///fonts/Kaisel-Medium.otf"},
    {"Japan1_Mincho", "res:///fonts/Kaisel-Medium.otf"},
    {"GB1_Gothic", "res:///fonts/Hanvel-Regular.otf"},
    {"GB1_Mincho", "res:///fonts/Hanvel-Regular.otf"},
    {"CNS1_Gothic", "res:///fonts/Tainor-Light.otf"},
    {"CNS1_Mincho", "res:///fonts/Tainor-Light.otf"},
    {"Korea1_Gothic", "res:///fonts/Korrum-Medium.otf"},
    {"Korea1_Mincho", "res:///fonts/Korrum-Medium.otf"},
}};

// The resource of `key`, or null.
const char* urlOf(std::string_view key) {
  // Keys are compared whole and with case, so "Japan1" or "japan1_gothic" matches no entry and
  // ends in null.
  for (const FallbackFont& font : kFallbackFonts) {
    if (font.key == key) return font.url;
  }
  return nullptr;
}

}  // namespace

bool hasCJKFallbackFont(std::string_view key) { return fonts::hasFontResource(urlOf(key)); }

const char* cjkFallbackFontUrl(std::string_view key) { return urlOf(key); }

RCPtr<BlockSource> openCJKFallbackFont(AppContext& context, std::string_view key) {
  return fonts::openFontResource(context, urlOf(key));
}

}  // namespace quorrin::pdf::text
