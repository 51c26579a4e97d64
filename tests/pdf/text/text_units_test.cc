#include "pdf/text/text_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_lines_fixture.h"
#include "pdf/text/text_selection.h"
#include "runtime/app_context.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::text {
namespace {

using testing::linesOf;

// Every unit of `pages` forwards from the start, then every unit backwards
// from the end, each joined by "|".
struct Walk {
  std::string forwards;
  std::string backwards;
};
Walk walk(const std::vector<std::vector<std::string>>& pages, uint32_t flags) {
  AppContext context;
  std::vector<PageLines> lines;
  for (const auto& page : pages) lines.push_back(linesOf(page));
  const auto count = static_cast<int32_t>(pages.size());
  PageTextLookup lookup = [&](int32_t page) {
    return newCounted<CachedPageText>(context, lines[static_cast<size_t>(page)]);
  };
  Walk out;
  TextUnitIterator forwards(context, count, lookup, {0, 0});
  while (std::optional<std::string> unit = forwards.next(flags)) out.forwards += *unit + "|";
  TextUnitIterator backwards(context, count, lookup, {count - 1, TextPosition::kPageEnd});
  while (std::optional<std::string> unit = backwards.previous(flags)) out.backwards = *unit + "|" + out.backwards;
  return out;
}

TEST(TextUnitsTest, UnitRulesForwardsAndBackwards) {
  struct Case {
    std::vector<std::vector<std::string>> pages;
    uint32_t flags;
    const char* want;
  };
  constexpr uint32_t kWords = kUnitGroupLetters | kUnitSkipWhiteSpace | kUnitSkipPunctuation;
  const Case cases[] = {
      {{{"Hello, world."}}, kWords, "Hello|world|"},
      {{{"ab"}}, kUnitSkipWhiteSpace, "a|b|"},
      {{{"42a"}}, kUnitGroupDigits, "42|a|"},
      {{{"42a"}}, 0, "4|2|a|"},
      {{{"x2"}}, kUnitGroupLetters, "x|2|"},
      // Latin Extended-A letters stand alone.
      {{{"a\xC5\x81"
         "b"}},
       kWords,
       "a|\xC5\x81|b|"},
      {{{"co\xC2\xAD"
         "op"}},
       kWords | kUnitDropSoftHyphens,
       "coop|"},
      // Both ways read a ligature as its letters.
      {{{"Caf\xC3\xA9 \xEF\xAC\x81le"}}, kUnitGroupLetters, "Caf\xC3\xA9| |file|"},
      {{{"\xEF\xAC\x83"}}, 0, "f|f|i|"},
      // A line-end hyphen before a new line joins the word; lines are spaced.
      {{{"a co-", "operate b"}}, kWords, "a|cooperate|b|"},
      {{{"end", "next"}}, kWords, "end|next|"},
      // A dash after a space is no line-end hyphen.
      {{{"a \xE2\x80\x93", "b"}}, kWords, "a|\xE2\x80\x93|b|"},
      {{{"end"}, {"next"}}, kWords, "end|next|"},
      // A hyphen that ends the text or its page stays.
      {{{"a co-"}}, kWords, "a|co|-|"},
      {{{"a co-"}, {"operate"}}, kWords, "a|co|-|operate|"},
      // A page reads on after the pages before it, empty ones too.
      {{{}, {"$"}}, kUnitGroupLetters, " |$|"},
      {{{"one two"}, {}, {"three"}}, kWords, "one|two|three|"},
      {{{}}, kWords, ""},
  };
  for (const Case& c : cases) {
    const Walk got = walk(c.pages, c.flags);
    EXPECT_EQ(got.forwards, c.want) << c.want;
    EXPECT_EQ(got.backwards, c.want) << c.want;
  }
}

TEST(TextUnitsTest, StepsTurnAroundAtTheirPosition) {
  AppContext context;
  const PageLines lines = linesOf({"one two three"});
  PageTextLookup lookup = [&](int32_t) { return newCounted<CachedPageText>(context, lines); };
  constexpr uint32_t kWords = kUnitGroupLetters | kUnitSkipWhiteSpace;
  TextUnitIterator units(context, 1, lookup, {0, 0});
  EXPECT_EQ(units.previous(kWords), std::nullopt);
  EXPECT_EQ(units.next(kWords), "one");
  EXPECT_EQ(units.next(kWords), "two");
  EXPECT_EQ(units.position().ordinal, 8u);
  EXPECT_EQ(units.previous(kWords), "two");
  EXPECT_EQ(units.position().ordinal, 3u);
  EXPECT_EQ(units.previous(kWords), "one");
  EXPECT_EQ(units.previous(kWords), std::nullopt);
  EXPECT_EQ(units.next(kWords), "one");
  // Other flags read on from the position.
  EXPECT_EQ(units.next(0), "t");
  EXPECT_EQ(units.next(kWords), "wo");
}

// A space supplied between two lines lies before the second line's first
// character: reading from that character finds it first forwards, the
// space first backwards, so a one-letter word that opens a line is a word
// of its own.
TEST(TextUnitsTest, ALinesFirstCharacterFollowsTheSpaceBetweenLines) {
  AppContext context;
  const PageLines lines = linesOf({"ab", "1 cd"});
  PageTextLookup lookup = [&](int32_t) { return newCounted<CachedPageText>(context, lines); };
  TextUnitIterator forwards(context, 1, lookup, {0, 2});
  EXPECT_EQ(forwards.next(0), "1");
  EXPECT_EQ(forwards.next(0), " ");
  TextUnitIterator backwards(context, 1, lookup, {0, 2});
  EXPECT_EQ(backwards.previous(0), " ");
  EXPECT_EQ(backwards.previous(0), "b");
  TextUnitIterator both(context, 1, lookup, {0, 0});
  constexpr uint32_t kWords = kUnitGroupLetters | kUnitGroupDigits;
  EXPECT_EQ(both.next(kWords), "ab");
  EXPECT_EQ(both.next(kWords), " ");
  EXPECT_EQ(both.next(kWords), "1");
  // A page's last word, completed by the space before the next page, ends
  // with its page.
  TextUnitIterator pages(context, 2, lookup, {0, 3});
  EXPECT_EQ(pages.next(kWords), " ");
  EXPECT_EQ(pages.next(kWords), "cd");
  EXPECT_EQ(pages.position().page, 0);
  EXPECT_EQ(pages.position().ordinal, TextPosition::kPageEnd);
  EXPECT_EQ(pages.next(kWords), " ");
  EXPECT_EQ(pages.next(kWords), "ab");
  EXPECT_EQ(pages.position().page, 1);
}

// Forward steps over pages whose text takes long to build: a client that
// declines at the step's deadline stops it with the cancellation; asked
// again, the reading starts where it stood and reads the same units.
TEST(TextUnitsTest, LongStepsAskTheClientAndStopWhenItDeclines) {
  AppContext context;
  const std::vector<PageLines> lines = {linesOf({"one"}), linesOf({"two"}), linesOf({"three"})};
  const PageTextLookup slow = testing::slowPages(context, lines);
  constexpr uint32_t kWords = kUnitGroupLetters | kUnitSkipWhiteSpace;
  int asked = 0;
  bool continues = false;
  TextUnitIterator units(context, 3, slow, {0, 0}, [&] {
    ++asked;
    return continues;
  });
  ErrorRecord stopped{};
  withTryFrame(
      context, [&] { (void)units.next(kWords); }, [&](const ErrorRecord& error) { stopped = error; });
  EXPECT_STREQ(stopped.category, kRivazOVEDomain);
  EXPECT_EQ(stopped.code, 4);
  EXPECT_EQ(asked, 1);
  continues = true;
  asked = 0;
  EXPECT_EQ(units.next(kWords), "one");
  EXPECT_GE(asked, 2);
  EXPECT_EQ(units.next(kWords), "two");
  EXPECT_EQ(units.next(kWords), "three");
  EXPECT_EQ(units.next(kWords), std::nullopt);
}

// Backward steps read each page they enter on a job of their own: a
// client that declines at the deadline of a long page stops the step with
// the cancellation and leaves the position where it stood; asked again,
// the steps read the same units back to the start.
TEST(TextUnitsTest, LongBackwardStepsAskTheClientAndStopWhenItDeclines) {
  AppContext context;
  const std::vector<PageLines> lines = {linesOf({"one"}), linesOf({"two"}), linesOf({"three four"})};
  const PageTextLookup slow = testing::slowPages(context, lines);
  constexpr uint32_t kWords = kUnitGroupLetters | kUnitSkipWhiteSpace;
  int asked = 0;
  bool continues = false;
  TextUnitIterator units(context, 3, slow, {2, TextPosition::kPageEnd}, [&] {
    ++asked;
    return continues;
  });
  auto cancelled = [&] {
    ErrorRecord stopped{};
    withTryFrame(
        context, [&] { (void)units.previous(kWords); }, [&](const ErrorRecord& error) { stopped = error; });
    return std::string(stopped.category != nullptr ? stopped.category : "") + " " + std::to_string(stopped.code);
  };
  EXPECT_EQ(cancelled(), std::string(kRivazOVEDomain) + " 4");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(units.position().page, 2);
  EXPECT_EQ(units.position().ordinal, TextPosition::kPageEnd);
  continues = true;
  EXPECT_EQ(units.previous(kWords), "four");
  // Declined while it enters the page before, which the unit "three"
  // needs to end: the step starts again from its position.
  continues = false;
  EXPECT_EQ(cancelled(), std::string(kRivazOVEDomain) + " 4");
  EXPECT_EQ(units.position().page, 2);
  EXPECT_EQ(units.position().ordinal, 5u);
  continues = true;
  asked = 0;
  EXPECT_EQ(units.previous(kWords), "three");
  EXPECT_GE(asked, 2);
  EXPECT_EQ(units.previous(kWords), "two");
  EXPECT_EQ(units.previous(kWords), "one");
  EXPECT_EQ(units.previous(kWords), std::nullopt);
}

// The first unit each way from positions at the edges of the text:
// pages' starts and ends, the space supplied between lines and between
// pages, past the last page and before the first.
TEST(TextUnitsTest, StepsFromTheEdgesOfTheText) {
  AppContext context;
  const std::vector<PageLines> lines = {linesOf({"ab cd", "ef"}), linesOf({}), linesOf({"gh"})};
  PageTextLookup lookup = [&](int32_t page) {
    return newCounted<CachedPageText>(context, lines[static_cast<size_t>(page)]);
  };
  struct Case {
    TextPosition from;
    const char* before;
    const char* after;
    // Where the backward step leaves the position.
    TextPosition start;
  };
  const Case cases[] = {
      {{0, 0}, "", "a", {0, 0}},
      {{0, 2}, "b", " ", {0, 1}},
      {{0, 3}, " ", "c", {0, 2}},
      // The space supplied before a line's first character lies before it.
      {{0, 5}, " ", "e", {0, 5}},
      {{0, 6}, "e", "f", {0, 5}},
      {{0, TextPosition::kPageEnd}, "f", " ", {0, 6}},
      // An empty page reads as the space between the pages around it.
      {{1, 0}, "f", " ", {0, 6}},
      {{2, 0}, " ", "g", {2, 0}},
      {{2, 1}, "g", "h", {2, 0}},
      {{2, TextPosition::kPageEnd}, "h", "", {2, 1}},
      {{3, 0}, "h", "", {2, 1}},
  };
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.from.page) + "/" + std::to_string(c.from.ordinal);
    TextUnitIterator back(context, 3, lookup, c.from);
    EXPECT_EQ(back.previous(0).value_or(""), c.before) << where;
    if (*c.before != '\0') {
      EXPECT_EQ(back.position().page, c.start.page) << where;
      EXPECT_EQ(back.position().ordinal, c.start.ordinal) << where;
    }
    TextUnitIterator on(context, 3, lookup, c.from);
    EXPECT_EQ(on.next(0).value_or(""), c.after) << where;
  }
}

// A page whose text cannot be read fails the step that needs it; the
// units before it are read first.
TEST(TextUnitsTest, AFailingPageFailsTheStepThatNeedsIt) {
  AppContext context;
  const PageLines first = linesOf({"one two"});
  PageTextLookup failing = [&](int32_t page) {
    if (page == 1) raiseRuntimeError(kMalformedData);
    return newCounted<CachedPageText>(context, first);
  };
  constexpr uint32_t kWords = kUnitGroupLetters | kUnitSkipWhiteSpace;
  TextUnitIterator units(context, 2, failing, {0, 0});
  EXPECT_EQ(units.next(kWords), "one");
  ErrorRecord failed{};
  withTryFrame(
      context, [&] { (void)units.next(kWords); }, [&](const ErrorRecord& error) { failed = error; });
  EXPECT_EQ(failed.code, kMalformedData);
  EXPECT_EQ(units.position().ordinal, 4u);
  // Backwards the job that reads the page fails the step; the position
  // stays.
  TextUnitIterator back(context, 2, failing, {1, TextPosition::kPageEnd});
  failed = ErrorRecord{};
  withTryFrame(
      context, [&] { (void)back.previous(kWords); }, [&](const ErrorRecord& error) { failed = error; });
  EXPECT_EQ(failed.code, kMalformedData);
  EXPECT_EQ(back.position().page, 1);
  EXPECT_EQ(back.position().ordinal, TextPosition::kPageEnd);
}

TEST(TextSelectionTest, RangeTextBoxesHitsAndWords) {
  PageLines lines = linesOf({"ab cd", "ef"});
  lines.lines[1].block = 1;
  const PageCharacters chars(lines);
  std::string text;
  appendRangeText(chars, 1, 6, text);
  EXPECT_EQ(text, "b cd\n\ne");
  EXPECT_EQ(lines.utf8(), "ab cd\n\nef\n");
  const std::vector<FloatRect> boxes = rangeBoxes(chars, 1, 6);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].x0, 10);
  EXPECT_EQ(boxes[0].x1, 50);
  EXPECT_EQ(boxes[1].y0, 680);
  EXPECT_EQ(boxes[1].y1, 690);
  // Inside 'c', nearer its trailing edge; between the lines only with
  // nearest; a point on the space finds it, the nearest never is one.
  std::optional<CharacterHit> hit = hitCharacter(chars, 38, 705, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->ordinal, 3u);
  EXPECT_TRUE(hit->trailing);
  EXPECT_EQ(hit->position(), 4u);
  EXPECT_FALSE(hitCharacter(chars, 12, 695, false));
  hit = hitCharacter(chars, 12, 695, true);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->ordinal, 1u);
  EXPECT_FALSE(hit->inside);
  EXPECT_EQ(hitCharacter(chars, 25, 702, false)->ordinal, 2u);
  EXPECT_EQ(hitCharacter(chars, 25, 750, true)->ordinal, 1u);
  const WordRange word = wordAround(chars, 4);
  EXPECT_EQ(word.from, 3u);
  EXPECT_EQ(word.to, 5u);
  EXPECT_EQ(wordAround(chars, 2).to, 3u);
}

TEST(TextSelectionTest, AdjacentBoxesMerge) {
  struct Case {
    const char* label;
    std::vector<FloatRect> boxes;
    std::vector<FloatRect> want;
  };
  const Case cases[] = {
      {"side by side", {{10, 0, 20, 5}, {20, 0, 30, 5}}, {{10, 0, 30, 5}}},
      {"another bottom", {{10, 0, 20, 5}, {20, 1, 30, 5}}, {{10, 0, 20, 5}, {20, 1, 30, 5}}},
      {"starting at 0", {{-10, 0, 0, 5}, {0, 0, 10, 5}}, {{-10, 0, 0, 5}, {0, 0, 10, 5}}},
      {"a chain, then apart",
       {{10, 2, 20, 5}, {20, 2, 30, 5}, {30, 2, 40, 5}, {50, 2, 60, 5}},
       {{10, 2, 40, 5}, {50, 2, 60, 5}}},
      {"stacked", {{0, 10, 40, 20}, {0, 20, 40, 30}}, {{0, 10, 40, 30}}},
  };
  for (const Case& c : cases) {
    std::vector<FloatRect> boxes = c.boxes;
    mergeAdjacentBoxes(boxes);
    ASSERT_EQ(boxes.size(), c.want.size()) << c.label;
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_TRUE(boxes[i].x0 == c.want[i].x0 && boxes[i].y0 == c.want[i].y0 && boxes[i].x1 == c.want[i].x1 &&
                  boxes[i].y1 == c.want[i].y1)
          << c.label << " " << i;
    }
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
