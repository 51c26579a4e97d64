// Location lookups of a page's characters: the binary search of the sorted
// key list answers what a walk over every character in reading order
// answers, on hand-made lines and on every corpus page.
#include "pdf/text/page_characters.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "location_scan.h"
#include "pdf/paint/program_cache.h"
#include "pdf/text/page_text_consumer.h"

#ifdef BOOKENGINE_CORPUS_DIR
#include "corpus_pages.h"
#include "standard_font_files.h"
#endif

namespace quorrin::pdf::text {
namespace {

using testing::scannedOrdinal;

ContentLocation at(uint32_t operation, uint32_t glyph, uint8_t part = 0, uint8_t after = 0) {
  ContentLocation location;
  location.operation = operation;
  location.glyph = glyph;
  location.part = part;
  location.after = after;
  return location;
}

PageChar shown(const ContentLocation& location) { return PageChar{'a', 0, 0, 1, 0, location}; }

// Every location the lookups are asked for on a page: each character's own
// (before and after it), the places between neighbours in content order
// and beyond the ends, and the content's end.
std::vector<ContentLocation> probes(const PageLines& lines) {
  std::vector<ContentLocation> out{ContentLocation{}, contentEnd(0)};
  for (const TextLine& line : lines.lines) {
    for (const PageChar& c : line.chars) {
      ContentLocation location = c.location;
      out.push_back(location);
      location.after = 1;
      out.push_back(location);
      location.after = 0;
      ++location.character;
      out.push_back(location);
      location.part = 2;
      out.push_back(location);
      ++location.glyph;
      out.push_back(location);
      ++location.operation;
      out.push_back(location);
    }
  }
  return out;
}

TEST(PageCharactersTest, LookupsAgreeWithScanningEveryCharacter) {
  // Lines in reading order whose content order differs: a later block
  // shown first, a supplied space (part 1), a location shown twice, and a
  // gap in the operations.
  struct Case {
    const char* name;
    std::vector<std::vector<ContentLocation>> lines;
  };
  const Case kCases[] = {
      {"empty page", {}},
      {"one character", {{at(3, 0)}}},
      {"content order", {{at(1, 0), at(1, 1), at(1, 1, 1), at(1, 2)}, {at(4, 0)}}},
      {"blocks reordered", {{at(9, 0), at(9, 1)}, {at(2, 0), at(2, 1)}, {at(5, 0)}}},
      {"location shown twice", {{at(6, 0), at(7, 0)}, {at(6, 0), at(2, 0)}}},
      {"reverse order", {{at(8, 2), at(8, 1), at(8, 0)}, {at(3, 5), at(3, 4)}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PageLines lines;
    for (const std::vector<ContentLocation>& locations : c.lines) {
      TextLine line;
      for (const ContentLocation& location : locations) line.chars.push_back(shown(location));
      lines.lines.push_back(line);
    }
    // Lines made by hand get their key list from PageCharacters; the
    // builder's list must answer alike.
    const PageCharacters own(lines);
    PageLines keyed = lines;
    keyed.keys = sortedLocationKeys(keyed.lines);
    const PageCharacters sorted(keyed);
    for (const ContentLocation& probe : probes(lines)) {
      SCOPED_TRACE(::testing::Message() << probe.operation << "/" << probe.glyph << "/" << probe.character << "/"
                                        << int{probe.part} << "/" << int{probe.after});
      EXPECT_EQ(own.ordinalOf(probe), scannedOrdinal(lines, probe));
      EXPECT_EQ(sorted.ordinalOf(probe), scannedOrdinal(lines, probe));
    }
  }
}

TEST(PageCharactersTest, KeyListIsSortedWithLeastFollowingOrdinals) {
  PageLines lines;
  TextLine first, second;
  first.chars = {shown(at(1, 0)), shown(at(5, 0))};
  second.chars = {shown(at(3, 0)), shown(at(1, 0))};
  lines.lines = {first, second};
  const std::vector<LocationKey> keys = sortedLocationKeys(lines.lines);
  // (operation, ordinal, least ordinal from here on).
  const uint32_t kWant[][3] = {{1, 0, 0}, {1, 3, 1}, {3, 2, 1}, {5, 1, 1}};
  ASSERT_EQ(keys.size(), std::size(kWant));
  for (size_t k = 0; k < keys.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(keys[k].location.operation, kWant[k][0]);
    EXPECT_EQ(keys[k].ordinal, kWant[k][1]);
    EXPECT_EQ(keys[k].leastFollowing, kWant[k][2]);
  }
}

#ifdef BOOKENGINE_CORPUS_DIR
TEST(PageCharactersTest, CorpusLookupsAgreeWithScanningEveryCharacter) {
  const testing::StandardFontFiles standardFonts;
  size_t pages = 0, lookups = 0;
  testing::forEachCorpusPage(
      [&](const std::string& name, const std::string&, store::Store& document, FontCache& fonts, int32_t page) {
        PageLines lines;
        try {
          render::ProgramCache programs(document.context());
          lines = extractPageLines(document, document.pages().pageDictionary(page), fonts, programs);
        } catch (const ErrorRecord&) {
          return;
        }
        SCOPED_TRACE(name + ":" + std::to_string(page + 1));
        const PageCharacters chars(lines);
        ASSERT_EQ(lines.keys.size(), chars.size()) << "the builder sorts every character's key";
        for (const ContentLocation& probe : probes(lines)) {
          const uint32_t want = scannedOrdinal(lines, probe);
          if (chars.ordinalOf(probe) != want) {
            ADD_FAILURE() << "location " << probe.operation << "/" << probe.glyph << "/" << probe.character << "/"
                          << int{probe.part} << "/" << int{probe.after} << ": " << chars.ordinalOf(probe)
                          << ", the scan " << want;
            return;
          }
          ++lookups;
        }
        ++pages;
      });
  EXPECT_GT(pages, 40u);
  EXPECT_GT(lookups, 10000u);
}
#endif

}  // namespace
}  // namespace quorrin::pdf::text
