/*
 * Checks that language tags are parsed into a normalised tag, a primary language and a numeric
 * group. A table of tags goes through parseLocale, and each result is read back through the
 * accessors and toString. A second test covers the default locale, a copied locale and values that
 * hold no locale.
 */
#include "textlayout/locale.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/string.h"

namespace mtext {
namespace {

// Takes the stored length, so a stray NUL or extra byte in an atom makes the comparison fail.
std::string text(const uft::Value& atom) {
  return std::string(uft::String::data(atom), uft::String::length(atom));
}

TEST(Locale, ParsesTags) {
  struct Case {
    const char* tag;
    const char* language;  // "" for the default locale
    const char* primary;
    uint32_t group;
  };
  // The group can depend on the region: zh-CN gives 4, zh-TW 5 and zh-MO 0. A one-letter region is
  // dropped, so "en-U" reads as "en".
  const Case cases[] = {
      {"EN-us", "en-US", "en", 1},   {"en", "en", "en", 1},
      {"en-", "en", "en", 1},        {"en-U", "en", "en", 1},
      {"de-AT", "de-AT", "de", 1},   {"fr", "fr", "fr", 1},
      {"zh", "zh", "zh", 4},         {"zh-cn", "zh-CN", "zh", 4},
      {"zh-tw", "zh-TW", "zh", 5},   {"zh-SG", "zh-SG", "zh", 5},
      {"zh-HK", "zh-HK", "zh", 5},   {"zh-MO", "zh-MO", "zh", 0},
      {"zh-Hant-TW", "zh-HA", "zh", 0},
      {"eng", "eng", "eng", 0},      {"fra-FR", "fra-FR", "fra", 0},
      {"srp-Latn-RS", "srp-RS", "srp", 0},
      {"he-IL", "he-IL", "he", 6},   {"ar-EG", "ar-EG", "ar", 7},
      {"ja-JP", "ja-JP", "ja", 2},   {"ko-KR", "ko-KR", "ko", 3},
      // Unusable tags give the default locale.
      {"english", "", "", 0},        {"en_US", "", "", 0},
      {"", "", "", 0},               {"e", "", "", 0},
      // Only ASCII letters reach the normalised tag, which names resources.
      {"\xc3\xa9n", "", "", 0},      {"./-..", "", "", 0},
      {"-TW", "", "", 0},            {"en-/.", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    uft::Value locale = parseLocale(uft::String::fromCString(c.tag));
    EXPECT_EQ(text(localeLanguage(locale)), c.language);
    EXPECT_EQ(text(localePrimaryLanguage(locale)), c.primary);
    EXPECT_EQ(localeLanguageGroup(locale), c.group);
    // The string form is the normalised tag, not the input: "EN-us" comes back as "en-US".
    EXPECT_EQ(text(locale.toString()), c.language);
  }
}

TEST(Locale, DefaultLocaleAndOtherValues) {
  uft::Value locale = makeDefaultLocale();
  EXPECT_EQ(localeLanguageGroup(locale), 0u);
  EXPECT_EQ(text(localeLanguage(locale)), "");
  EXPECT_EQ(static_cast<LocaleInternal*>(locale.payload())->tagChars[0], '\0');
  // A copy shares the atoms; a Value that is no locale reads as the default.
  uft::Value copy = uft::Value::copyUnique(parseLocale(uft::String::fromCString("ja")));
  // The parsed temporary is already destroyed here, so the copy must keep its atoms alive itself.
  EXPECT_EQ(localeLanguage(copy), uft::String::atomFromCString("ja"));
  EXPECT_EQ(localeLanguageGroup(uft::Value::fromInt(2)), 0u);
  EXPECT_EQ(text(localeLanguage(uft::Value())), "");
}

}  // namespace
}  // namespace mtext
