/*
 * Checks the order in which fallback fonts are offered for a script, a code point and a locale.
 * Fonts are added to a map as defaults, per script or per block group, and an iterator then walks
 * them in that order of phases, going from the given locale to its parents within the script and
 * block phases. Small integers stand for fonts, so a whole walk compares as a list of numbers. The
 * last test drives the same calls through a client whose allocations can be made to fail.
 */
#include "text/font_fallback_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/locale_record.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

// Font values are small numbers; the resolver hands them back as pointers
// and answers null for value 0.
void* resolveValue(FontResolver*, Client*, int32_t*, uintptr_t font) {
  return reinterpret_cast<void*>(font);
}
FontResolver kResolver{resolveValue};

// Drains an iterator into a list, asking hasNext before each next, and destroys it so that the
// client's count of live blocks stays balanced.
std::vector<uintptr_t> walk(FontFallbackMap* map, int32_t script, int32_t cp,
                            const LocaleRecord* locale) {
  int32_t status = 0;
  FontFallbackIterator* it = FontFallbackIterator::create(map, script, cp, locale, &status);
  EXPECT_EQ(status, 0);
  std::vector<uintptr_t> out;
  while (FontFallbackIterator::hasNext(it) != 0) {
    out.push_back(reinterpret_cast<uintptr_t>(FontFallbackIterator::next(it)));
  }
  FontFallbackIterator::destroy(it);
  return out;
}

TEST(FontFallbackMap, BlockGroups) {
  struct Case {
    int32_t cp;
    int32_t group;
  };
  // Some entries sit on either side of an edge: U+036F is still in group 0 and U+0370 begins group
  // 1. Everything tested from U+20000 up shares group 96, the highest; that is why 97 is rejected
  // as a group below.
  const Case kCases[] = {{0x41, 0},      {0xE9, 0},      {0x036F, 0},    {0x0370, 1},
                         {0x05D0, 5},    {0x0750, 6},    {0x10A0, 4},    {0x19E0, 34},
                         {0xAC00, 24},   {0xF8FF, 24},   {0xFB1C, 3},    {0x4E00, 61},
                         {0xFFFF, 73},   {0x1D400, 47},  {0x1FFFF, 95},  {0x20000, 96},
                         {0x10FFFF, 96}};
  for (const Case& c : kCases) {
    EXPECT_EQ(unicodeBlockGroup(c.cp), c.group) << std::hex << c.cp;
  }
}

TEST(FontFallbackMap, OrderOfPhasesAndLocales) {
  const LocaleRecord* zh = parseLocaleTag("zh");
  const LocaleRecord* zhTW = parseLocaleTag("zh-TW");
  // Records are compared by address, so a parent must be the very record that parsing its tag
  // returns.
  ASSERT_EQ(parentLocale(zhTW), zh);
  int32_t status = 0;
  FontFallbackMap* map = FontFallbackMap::create(heapClient(), &status, &kResolver);
  ASSERT_NE(map, nullptr);
  FontFallbackMap::addDefaultFont(map, 1);
  FontFallbackMap::addDefaultFont(map, 2);
  FontFallbackMap::addScriptFont(map, 5, zh, 10);
  FontFallbackMap::addScriptFont(map, 5, zhTW, 11);
  FontFallbackMap::addScriptFont(map, 5, zhTW, 12);
  FontFallbackMap::addScriptFont(map, 77, zh, 13);
  FontFallbackMap::addScriptFont(map, 78, zh, 99);  // no such script: ignored
  FontFallbackMap::addBlockFont(map, 61, zh, 20);
  FontFallbackMap::addBlockFont(map, 61, defaultLocale(), 21);
  FontFallbackMap::addBlockFont(map, 97, zh, 99);  // no such group: ignored
  FontFallbackMap::addBlockFont(map, -1, zh, 99);
  // Out-of-range scripts and groups are not errors. Their font value 99 must not turn up in any
  // walk below.
  EXPECT_EQ(FontFallbackMap::status(map), 0);

  using V = std::vector<uintptr_t>;
  struct Case {
    const char* what;
    int32_t script;
    int32_t cp;
    const LocaleRecord* locale;
    V fonts;
  };
  // In the first case 1 and 2 are the defaults, 11 and 12 belong to zh-TW and 10 to its parent zh.
  // U+4E00 is in block group 61, which adds 20 for zh and then 21 for the default locale. U+0041
  // is in group 0, where no font was added, so that walk ends with the script fonts.
  const Case kCases[] = {
      {"specific locale before its parent", 5, 0x4E00, zhTW, {1, 2, 11, 12, 10, 20, 21}},
      {"parent locale", 5, 0x4E00, zh, {1, 2, 10, 20, 21}},
      {"script 77 keeps its list", 77, 0x4E00, zh, {1, 2, 13, 20, 21}},
      {"script 78 goes to the blocks", 78, 0x4E00, zh, {1, 2, 20, 21}},
      {"unresolved script", 127, 0x4E00, zhTW, {1, 2, 20, 21}},
      {"null locale: primary fonts only", 5, 0x4E00, nullptr, {1, 2}},
      {"another block group", 5, 0x41, zh, {1, 2, 10}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(walk(map, c.script, c.cp, c.locale), c.fonts) << c.what;
  }
  FontFallbackMap::destroy(map, nullptr);

  // Without primary fonts the walk starts in the script lists.
  map = FontFallbackMap::create(heapClient(), &status, &kResolver);
  FontFallbackMap::addScriptFont(map, 5, zh, 10);
  // Script 5 has no zh-TW entry in this map, so the parent's font is found; script 6 has no entry
  // at all and the walk is empty.
  EXPECT_EQ(walk(map, 5, 0x4E00, zhTW), (V{10}));
  EXPECT_EQ(walk(map, 6, 0x4E00, zhTW), V{});
  FontFallbackMap::destroy(map, nullptr);
}

TEST(FontFallbackMap, AllocationFailuresAndRelease) {
  FailingClient client = makeClient();
  int32_t status = 0;
  // failAfter is the number of allocations that still succeed; 0 fails the next one and -1 lifts
  // the limit.
  client.failAfter = 0;
  EXPECT_EQ(FontFallbackMap::create(&client.base, &status, &kResolver), nullptr);
  EXPECT_EQ(status, kFallbackMapFailed);

  client.failAfter = -1;
  status = 0;
  FontFallbackMap* map = FontFallbackMap::create(&client.base, &status, &kResolver);
  FontFallbackMap::addDefaultFont(map, 1);
  client.failAfter = 0;
  FontFallbackMap::addDefaultFont(map, 2);
  EXPECT_EQ(FontFallbackMap::status(map), kFallbackFontNodeFailed);
  FontFallbackMap::addScriptFont(map, 5, defaultLocale(), 3);  // entry fails: nothing added
  client.failAfter = 1;  // the entry is made, its font node fails
  FontFallbackMap::addBlockFont(map, 0, defaultLocale(), 4);
  client.failAfter = -1;
  // The failed additions leave the map usable: font 1 is still there, and the block entry that got
  // no font node contributes nothing.
  EXPECT_EQ(walk(map, 5, 0x41, defaultLocale()), (std::vector<uintptr_t>{1}));
  client.failAfter = 0;
  EXPECT_EQ(FontFallbackIterator::create(map, 5, 0x41, nullptr, &status), nullptr);
  EXPECT_EQ(status, kFallbackIteratorFailed);
  client.failAfter = -1;

  // Destroying with a release function hands every stored value back.
  FontFallbackMap::addScriptFont(map, 5, defaultLocale(), 5);
  FontFallbackMap::addBlockFont(map, 96, defaultLocale(), 6);
  // A lambda passed as a plain function pointer cannot capture, so the list it fills has to be
  // static; it is cleared because it outlives a single run of the test.
  static std::vector<uintptr_t> released;
  released.clear();
  FontFallbackMap::destroy(map, [](Client*, uintptr_t font) { released.push_back(font); });
  // Values are handed back in the order defaults, scripts, blocks. Fonts 2, 3 and 4 are absent
  // because adding them failed.
  EXPECT_EQ(released, (std::vector<uintptr_t>{1, 5, 6}));
  EXPECT_EQ(client.live, 0);
}

}  // namespace
}  // namespace mtext::cts
