// The folded text of a page that search keeps, against what reading the
// page's characters gives, and the cache that keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "pdf/text/folded_page_text.h"
#include "pdf/text/text_range_job.h"

namespace quorrin::pdf::text {
namespace {

using Read = std::tuple<uint32_t, int32_t, bool, bool>;

// Two blocks: ASCII, a ligature and a soft hyphen (steps other than one),
// a line end inside a block and one at a block break, text beyond ASCII.
PageLines sampleLines() {
  auto line = [](std::vector<uint32_t> codePoints, uint32_t block) {
    TextLine made;
    for (uint32_t c : codePoints) made.chars.push_back(PageChar{c, 0, 0, 0, 0, {}});
    made.block = block;
    return made;
  };
  PageLines lines;
  lines.lines.push_back(line({'O', 0xFB03, 'c', 'e', 0xAD, '-'}, 0));
  lines.lines.push_back(line({0x1F600, 0xC9, ' ', 'W', 0x201C}, 0));
  lines.lines.push_back(line({'x'}, 1));
  return lines;
}

TEST(FoldedPageTextTest, ReadsWhatReadingThePageGives) {
  const PageLines lines = sampleLines();
  const PageCharacters chars(lines);
  for (const EmitOptions folds : {EmitOptions{}, EmitOptions{true, true, true}}) {
    std::vector<Read> expected;
    (void)readPageCharacters(chars, folds, [&](uint32_t ordinal, int32_t c, bool last, bool lineStart) {
      expected.emplace_back(ordinal, c, last, lineStart);
      return false;
    });
    const FoldedPageText folded(chars, folds);
    std::vector<Read> read;
    std::vector<Read> skipped;
    folded.read(
        [&](uint32_t ordinal, int32_t c, bool last, bool lineStart) {
          read.emplace_back(ordinal, c, last, lineStart);
          return false;
        },
        [&](const uint8_t*, size_t) { return size_t{0}; });
    EXPECT_EQ(read, expected);
    // A run taken by the skip comes out of the reading, its ordinals with it.
    read.clear();
    folded.read(
        [&](uint32_t ordinal, int32_t c, bool last, bool lineStart) {
          read.emplace_back(ordinal, c, last, lineStart);
          return false;
        },
        [&](const uint8_t* bytes, size_t) { return size_t{bytes[0] == 'c' ? 1u : 0u}; });
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const Read& r) { return std::get<1>(r) == 'c' && !std::get<2>(r); }),
                   expected.end());
    EXPECT_EQ(read, expected);
  }
}

TEST(FoldedTextCacheTest, KeepsTheRecentPagesWithinItsBudgetUntilAnEdit) {
  const PageLines lines = sampleLines();
  const auto text = std::make_shared<const FoldedPageText>(PageCharacters(lines), EmitOptions{});
  const EmitOptions folds{true, true, false};
  const size_t each = text->footprint() + FoldedTextCache::kEntryOverhead;
  FoldedTextCache cache(3 * each);
  EXPECT_EQ(cache.find(0, folds, 7), nullptr);
  for (int32_t page = 0; page < 3; ++page) cache.keep(page, folds, text);
  EXPECT_EQ(cache.find(0, folds, 7), text);
  // Another fold is another text; the least recently used page goes.
  EXPECT_EQ(cache.find(0, EmitOptions{}, 7), nullptr);
  cache.keep(3, folds, text);
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.find(1, folds, 7), nullptr);
  EXPECT_EQ(cache.find(0, folds, 7), text);
  EXPECT_EQ(cache.bytes(), 3 * each);
  // An edit of the document empties it.
  EXPECT_EQ(cache.find(0, folds, 8), nullptr);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.bytes(), 0u);
}

}  // namespace
}  // namespace quorrin::pdf::text
