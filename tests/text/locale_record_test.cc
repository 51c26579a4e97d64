/*
 * Checks which locale record a language tag resolves to and what that record reports. An unmatched
 * region falls back to the language's record, and an unknown language to the default record.
 * Records are compared by pointer as well as by text, so repeated lookups must yield the same
 * object.
 */
#include "text/locale_record.h"

#include <gtest/gtest.h>

#include <string>

namespace mtext::cts {
namespace {

// The default record has an empty language and region, so it comes out as "".
std::string describe(const LocaleRecord* record) {
  std::string text = record->language;
  if (record->region[0] != '\0') text += std::string("-") + record->region;
  return text;
}

TEST(LocaleRecord, ParsesTagsToRecords) {
  struct Case {
    const char* tag;
    const char* record;  // language[-region]; "" is the default record
  };
  // A script subtag is skipped, so "zh-Hant-TW" gives "zh-TW", while the empty subtag in "zh--TW"
  // stops the search for a region and leaves "zh".
  const Case cases[] = {
      {"", ""},           {"ja", "ja"},       {"zh-Hant-TW", "zh-TW"}, {"zh_TW", "zh-TW"},
      {"zh-Hant", "zh"},  {"zh--TW", "zh"},   {"zh-", "zh"},           {"en", "en"},
      {"he", "he"},       {"iw", "iw"},       {"xx", ""},              {"-TW", ""},
      {"zh-TWN1", "zh"},  {"zh-cn", "zh-CN"}, {"ZH-Hans-HK", "zh-HK"},
      // Regions without a record of their own and other letter cases find the
      // language's record rather than the default one.
      {"ja-JP", "ja"},    {"he-IL", "he"},    {"tr-TR", "tr"},         {"EN", "en"},
      {"en-US", "en"},    {"fr-CA", "fr"},    {"Sma_NO", "sma"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(parseLocaleTag(c.tag)), c.record) << c.tag;
  EXPECT_EQ(parseLocaleTag(""), defaultLocale());
  EXPECT_EQ(parseLocaleTag(nullptr), defaultLocale());
}

TEST(LocaleRecord, FlagsTagsAndParents) {
  const LocaleRecord* tr = parseLocaleTag("tr");
  EXPECT_EQ(localeUsesTurkicCasing(tr), 1);
  EXPECT_EQ(localeUsesTurkicCasing(parseLocaleTag("az")), 1);
  EXPECT_EQ(localeUsesTurkicCasing(parseLocaleTag("en")), 0);
  EXPECT_EQ(localeIsRightToLeft(parseLocaleTag("he-IL")), 1);
  EXPECT_EQ(localeIsRightToLeft(parseLocaleTag("syr")), 1);
  EXPECT_EQ(localeIsRightToLeft(nullptr), 0);
  EXPECT_EQ(localeOpenTypeTag(parseLocaleTag("ja")), 0x4A414E20u);  // "JAN "
  EXPECT_EQ(localeOpenTypeTag(parseLocaleTag("zh-TW")), 0x5A485420u);  // "ZHT "
  EXPECT_EQ(localeOpenTypeTag(parseLocaleTag("he")), localeOpenTypeTag(parseLocaleTag("iw")));
  // The two records share an OpenType tag yet stay distinct, so equal tags do not imply equal
  // pointers.
  EXPECT_NE(parseLocaleTag("he"), parseLocaleTag("iw"));
  EXPECT_EQ(localeOpenTypeTag(nullptr), 0x64666C74u);
  EXPECT_STREQ(localeLanguage(parseLocaleTag("chr")), "chr");

  const LocaleRecord* zh = parseLocaleTag("zh");
  // Parents run from zh-TW to zh to the default record to null, which lets an upward walk end.
  EXPECT_EQ(parentLocale(parseLocaleTag("zh-TW")), zh);
  EXPECT_EQ(parentLocale(zh), defaultLocale());
  EXPECT_EQ(parentLocale(defaultLocale()), nullptr);
  EXPECT_EQ(parentLocale(nullptr), nullptr);
}

}  // namespace
}  // namespace mtext::cts
