/*
 * Feeds characters with made-up locations through a TextRangeSink into a CharCollector and
 * compares the collected text. The sink sees the line starts of a TextStructure and decides from
 * them where a hyphen vanishes or a space is added. Further tests cover the range limits, counting
 * up to a target, the character classes and stepping through locations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/content/text_range_sink.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::text {
namespace {

// Location of the i-th character of a page: its operation.
ContentLocation at(int32_t i) { return ContentLocation{0, uint32_t(i), 0, 0, 0, 0, 0}; }

// The two flags are independent: lineEnd is passed along with the character, while breakBefore
// puts its location among the page's line starts.
struct Offer {
  uint32_t ch;
  bool lineEnd = false;
  bool breakBefore = false;
};

class TextRangeSinkTest : public ::testing::Test {
 protected:
  // Declaration order matters: heap refers into context and mark is built on heap, so context must
  // come first and be destroyed last.
  AppContext context;
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark{heap};

  // Offers the characters at locations 0, 1, ... over [start, end) and
  // returns the collected text.
  std::u32string collect(const std::vector<Offer>& offers, int32_t start = 0, int32_t end = 1000) {
    // The page only points into this vector, so it must be complete before data() is taken and
    // must outlive the sink. Filling it by index keeps the locations ascending.
    std::vector<ContentLocation> breaks;
    for (size_t i = 0; i < offers.size(); ++i) {
      if (offers[i].breakBefore) breaks.push_back(at(int32_t(i)));
    }
    TextStructure page;
    page.lineStarts = breaks.data();
    page.lineStartCount = breaks.size();
    CharCollector collector(heap);
    TextRangeSink sink(page, at(start), at(end), collector);
    for (size_t i = 0; i < offers.size(); ++i) {
      // The break is announced before the character at the same location. It answers 1 even for
      // locations outside the range.
      EXPECT_EQ(sink.markBreak(at(int32_t(i))), 1);
      sink.addChar(at(int32_t(i)), int32_t(offers[i].ch), offers[i].lineEnd);
    }
    std::u32string text;
    collector.records().forEach([&](const CharRecord& r) { text.push_back(char32_t(r.codePoint)); });
    return text;
  }
};

TEST_F(TextRangeSinkTest, HyphenationSpacesAndControls) {
  struct Case {
    const char* name;
    std::vector<Offer> offers;
    std::u32string want;
  };
  // A hyphen at a line end is held until the next character: a break there drops it, otherwise it
  // goes out, as in "a-b". Two held dashes both stay and the break adds its space, giving "a-- b".
  // The em dash is never held, since isDashChar refuses it.
  const Case cases[] = {
      {"hyphen at a line end joins the word", {{'a'}, {'-', true}, {'b', false, true}, {'c'}}, U"abc"},
      {"hyphen kept before a character without a break", {{'a'}, {'-', true}, {'b'}}, U"a-b"},
      {"space between words at a break", {{'a'}, {'b', false, true}}, U"a b"},
      {"no space after a space", {{'a'}, {' '}, {'b', false, true}}, U"a b"},
      {"no space after a no-break space", {{'a'}, {0xA0}, {'b', false, true}}, U"a\u00a0b"},
      {"no space between ideographs", {{0x4E00}, {0x4E8C, false, true}}, U"\u4e00\u4e8c"},
      {"no space between Hangul syllables", {{0xAC00}, {0xAC01, false, true}}, U"\uac00\uac01"},
      {"em dash at a line end goes out at once", {{'a'}, {0x2014, true}, {'b', false, true}}, U"a\u2014 b"},
      {"controls are dropped", {{'a'}, {0x09}, {0x85}, {'b'}}, U"ab"},
      {"two held dashes", {{'a'}, {'-', true}, {'-', true}, {'b', false, true}}, U"a-- b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(collect(c.offers), c.want);
  }
}

TEST_F(TextRangeSinkTest, RangeBoundsAndCounting) {
  std::vector<Offer> word = {{'a'}, {'b'}, {'c'}, {'d'}, {'e'}};
  // The range [1, 3) takes locations 1 and 2, hence "bc".
  EXPECT_EQ(collect(word, 1, 3), U"bc");  // before the start and at the end: not collected
  CharCollector collector(heap);
  // Only the characters at 0 and 1, before the target, are counted. Adding goes on after the
  // target is met, so all five records are kept.
  collector.setTarget(at(2), true);
  for (int32_t i = 0; i < 5; ++i) collector.add('x', at(i));
  EXPECT_EQ(collector.count(), 2);
  EXPECT_TRUE(collector.done());
  EXPECT_TRUE(collector.found());
  EXPECT_EQ(collector.records().count(), 5);
}

TEST(TextCharClassesTest, DashesSpacesAndLocations) {
  EXPECT_TRUE(isDashChar('-'));
  EXPECT_TRUE(isDashChar(0x2010));
  EXPECT_TRUE(isDashChar(0xFF0D));
  EXPECT_FALSE(isDashChar(0x2014));
  // This is 0x48A, which shares its low byte with 0x58A; comparing low bytes alone would not tell
  // them apart.
  EXPECT_FALSE(isDashChar(0x58A - 0x100));
  EXPECT_EQ(isNonSpaceChar(0x3000), 0);
  EXPECT_EQ(isNonSpaceChar('a'), 1);
  // An ideograph beyond 16 bits, so the code point must not be narrowed.
  EXPECT_TRUE(isNoSpaceChar(0x20000));
  EXPECT_FALSE(isNoSpaceChar('z'));
  ContentLocation l{1, 2, 3, 0, 4, 0, 0};
  // The first step sets after to 1 and leaves part at 4; only the step from there moves part on to
  // 5.
  ContentLocation n = nextLocation(l);
  EXPECT_EQ(n.after, 1);
  EXPECT_EQ(n.part, 4);
  ContentLocation m = nextLocation(n);
  EXPECT_EQ(m.part, 5);
}

}  // namespace
}  // namespace quorrin::pdf::text
