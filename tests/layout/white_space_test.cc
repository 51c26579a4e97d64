/*
 * Checks how CollapsedText turns the text of a node into collapsed text, a map back to the source
 * offsets and a chain of segments. The constructor does the collapsing and already stands on the
 * first segment; nextSegment moves on and returns false after the last. A pending flag owned by
 * the caller is read and updated by each construction, which is how white space collapses across
 * neighbouring nodes. The helpers copy results into standard types so that they can be compared
 * with plain expected values.
 */
#include "layout/white_space.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/vector.h"
#include "layout_test_util.h"

namespace layout {
namespace {

using test::RecordingReporter;

std::string textOf(const CollapsedText& collapsed) {
  return std::string(uft::StringBuffer::chars(collapsed.text),
                     uft::StringBuffer::length(collapsed.text));
}

// Segment bounds are byte offsets into the collapsed text, not the input, and the end is
// exclusive. An empty segment has equal bounds and gives an empty string.
std::string segmentOf(const CollapsedText& collapsed) {
  return textOf(collapsed).substr(static_cast<size_t>(collapsed.segmentStart),
                                  static_cast<size_t>(collapsed.segmentEnd - collapsed.segmentStart));
}

// No map and an empty map both come back as an empty vector, so {} in the tables below stands for
// text whose offsets need no correction.
std::vector<int32_t> mapOf(const CollapsedText& collapsed) {
  std::vector<int32_t> map;
  if (collapsed.offsetMap.isNull()) return map;
  for (uint32_t i = 0; i < uft::Vector::length(collapsed.offsetMap); ++i) {
    map.push_back(uft::Vector::at(collapsed.offsetMap, i)->asInt());
  }
  return map;
}

uft::Value string(const char* text) { return uft::String::fromCString(text); }

std::string repeated(const char* text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

struct Case {
  const char* whiteSpace;  // null: no value
  // True if the text before this one ended in white space, so that leading white space here is
  // dropped in the collapsing modes.
  bool pendingBefore;
  std::string input;
  std::string output;
  // The first number counts what is dropped at the start; pairs of kept and dropped counts follow.
  // For "one two  three\tfour \n five" the map {0, 8, 1, 11, 2} reads: drop none, keep "one two "
  // (8), drop 1, keep "three four " (11), drop 2. The tab is replaced one for one and needs no
  // entry. Text after the last pair maps straight through.
  std::vector<int32_t> map;
  // Set for empty text and for blanks that collapse, but not for blanks that are kept: "   " gives
  // false under pre.
  bool allWhite;
  // Kept white space at the end sets this too, as the pre and pre-wrap cases show. Empty input
  // leaves a false flag false.
  bool pendingAfter;
  // The default is in effect no limit. The one case that sets it has a budget of 100 but yields
  // 1024 bytes, 341 times "ab " and an "a", so the budget is not an exact cut.
  int64_t characterBudget = INT64_MAX;
};

TEST(WhiteSpaceTest, CollapsesOrKeepsByMode) {
  const Case cases[] = {
      {"normal", false, "  a  b  ", " a b ", {0, 1, 1, 2, 1}, false, true},
      {"normal", true, "  a", "a", {2}, false, false},
      {nullptr, false, "ab", "ab", {}, false, false},
      {"normal", false, "a\n\t b", "a b", {0, 2, 2}, false, false},
      {"nowrap", false, "a   b", "a b", {0, 2, 2}, false, false},
      {"pre", false, "a\tb\n c", "a\tb\n c", {}, false, false},
      {"pre", false, "a\n\rb\rc", "a\nb\rc", {0, 2, 1}, false, false},
      {"pre-line", false, "a  \n  b", "a \nb", {0, 2, 1, 1, 2}, false, false},
      {"svg-space-default", false, "a\nb", "ab", {0, 1, 1}, false, false},
      {"svg-space-default", false, "a \n b", "a b", {0, 2, 2}, false, false},
      {"svg-space-preserve", false, "a\n\rb", "a b", {0, 2, 1}, false, false},
      {"normal", false, "   ", " ", {}, true, true},
      {"nowrap", false, "   ", " ", {0, 1, 2}, true, true},
      {"pre-line", false, "   ", " ", {0, 1, 2}, true, true},
      {"pre", false, "   ", "   ", {}, false, true},
      {"pre-wrap", false, " \t", " \t", {}, false, true},
      {"normal", false, "", "", {}, true, false},
      // Single spaces between words, a tab and a line feed that become
      // spaces, and runs that collapse, in one text.
      {"normal", false, "one two  three\tfour \n five", "one two three four five", {0, 8, 1, 11, 2}, false, false},
      {"normal", true, " a b  c ", "a b c ", {1, 4, 1}, false, true},
      // Prose is read eight bytes at a time from the second byte on: runs
      // to collapse, a tab, a pending space and other than ASCII at the
      // edges and inside of those eight.
      {"normal", false, "abcdefgh  ijklmno", "abcdefgh ijklmno", {0, 9, 1}, false, false},
      {"normal", false, "abcdefgh\tijklmno", "abcdefgh ijklmno", {}, false, false},
      {"normal", false, "abc  defghijklmno", "abc defghijklmno", {0, 4, 1}, false, false},
      {"normal", false, "ab c d e f g h i ", "ab c d e f g h i ", {}, false, true},
      {"normal", true, " bcdefgh ", "bcdefgh ", {1}, false, true},
      {"normal", false, "abc\xc3\xa9 fghijk", "abc\xc3\xa9 fghijk", {}, false, false},
      {"pre", false, "ab c  d e fghijk  ", "ab c  d e fghijk  ", {}, false, true},
      {"normal", false, repeated("one two ", 200) + " x", repeated("one two ", 200) + "x", {0, 1600, 1}, false,
       false},
      // Past the budget at the 1024th byte, all of it still in the run
      // not yet written: reading stops there.
      {"normal", false, repeated("ab ", 700), repeated("ab ", 341) + "a", {}, false, false, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.whiteSpace != nullptr ? c.whiteSpace : "(none)") + " [" + c.input.substr(0, 40) + "]");
    // The constructor reads this flag and writes it back, so it is set afresh for each case and
    // checked again after construction.
    uint8_t pending = c.pendingBefore ? 1 : 0;
    RecordingReporter reporter;
    CollapsedText collapsed(string(c.input.c_str()), &pending,
                            c.whiteSpace != nullptr ? string(c.whiteSpace) : uft::Value(), nullptr, &reporter,
                            c.characterBudget);
    EXPECT_EQ(textOf(collapsed), c.output);
    // The length counts bytes, not characters: the case with the two-byte \xc3\xa9 expects both of
    // them to be counted.
    EXPECT_EQ(collapsed.length, static_cast<int32_t>(c.output.size()));
    EXPECT_EQ(mapOf(collapsed), c.map);
    EXPECT_EQ(collapsed.allWhite, c.allWhite);
    EXPECT_EQ(pending != 0, c.pendingAfter);
    EXPECT_TRUE(reporter.warnings.empty());
  }
}

TEST(WhiteSpaceTest, SpacesCollapseAcrossTextNodes) {
  uint8_t pending = 0;
  CollapsedText first(string("one "), &pending, uft::Value(), nullptr, nullptr);
  EXPECT_EQ(textOf(first), "one ");
  // The trailing space of "one " has set the flag, so both leading spaces are dropped here and the
  // map is the single number 2.
  CollapsedText second(string("  two"), &pending, uft::Value(), nullptr, nullptr);
  EXPECT_EQ(textOf(second), "two");
  EXPECT_EQ(mapOf(second), std::vector<int32_t>{2});
  // The first node still holds the shared buffer: the second wrote its own.
  EXPECT_EQ(textOf(first), "one ");
}

TEST(WhiteSpaceTest, LineFeedsOfKeptTextEndSegments) {
  uint8_t pending = 0;
  CollapsedText collapsed(string("\na\tb\n c\n"), &pending, string("pre"), nullptr, nullptr);
  std::vector<std::pair<std::string, int32_t>> segments;
  // The body runs before the first nextSegment call, since the constructor has already selected a
  // segment; a plain while loop would miss it.
  do {
    segments.emplace_back(segmentOf(collapsed), collapsed.segmentKind);
  } while (collapsed.nextSegment());
  // The line feed at the start yields no empty segment before it but marks the first one as
  // following a line feed. The one at the end does yield an empty last segment. The line feeds
  // themselves belong to no segment.
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"a\tb", CollapsedText::kAfterLineFeed},
      {" c", CollapsedText::kAfterLineFeed},
      {"", CollapsedText::kAfterLineFeed},
  };
  EXPECT_EQ(segments, expected);

  // Under normal the line feed has become a space, so nothing is left to split at and the text is
  // one segment. The flag is carried over from above, but has no effect on text that starts with a
  // letter.
  CollapsedText collapsing(string("a\nb"), &pending, string("normal"), nullptr, nullptr);
  EXPECT_EQ(segmentOf(collapsing), "a b");
  EXPECT_FALSE(collapsing.nextSegment());
}

TEST(WhiteSpaceTest, PositionedCharactersAreSegmentsOfTheirOwn) {
  // Three positions over "aé😀bc": a, é, then the rest (the emoji takes two
  // UTF-16 units but only one position is left for the rest).
  CharacterPositions positions;
  positions.x = uft::Vector::create(0, 4);
  for (int i = 0; i < 3; ++i) uft::Vector::append(positions.x, uft::Value::fromInt(i * 10));
  uint8_t pending = 0;
  CollapsedText collapsed(string("a\xc3\xa9\xf0\x9f\x98\x80" "bc"), &pending,
                          string("svg-space-preserve"), &positions, nullptr);
  std::vector<std::tuple<std::string, int32_t, int32_t>> segments;
  do {
    segments.emplace_back(segmentOf(collapsed), collapsed.segmentKind, collapsed.positionCount);
  } while (collapsed.nextSegment());
  // The last count is in UTF-16 units of the segment, not in positions left: two for the emoji and
  // one each for "b" and "c" make 4, although only the third position remains.
  const std::vector<std::tuple<std::string, int32_t, int32_t>> expected = {
      {"a", CollapsedText::kPositioned, 1},
      {"\xc3\xa9", CollapsedText::kPositioned, 1},
      {"\xf0\x9f\x98\x80" "bc", CollapsedText::kPositioned, 4},
  };
  EXPECT_EQ(segments, expected);

  // With four positions the character outside the basic plane is a segment
  // of its own that uses two of them; none is left for "bc", which is plain.
  uft::Vector::append(positions.x, uft::Value::fromInt(30));
  CollapsedText again(string("a\xc3\xa9\xf0\x9f\x98\x80" "bc"), &pending,
                      string("svg-space-preserve"), &positions, nullptr);
  // Two steps lead from "a" over the accented letter to the emoji.
  ASSERT_TRUE(again.nextSegment());
  ASSERT_TRUE(again.nextSegment());
  EXPECT_EQ(segmentOf(again), "\xf0\x9f\x98\x80");
  EXPECT_EQ(again.positionCount, 2);
  ASSERT_TRUE(again.nextSegment());
  EXPECT_EQ(segmentOf(again), "bc");
  EXPECT_EQ(again.segmentKind, CollapsedText::kPlain);
  EXPECT_FALSE(again.nextSegment());
}

TEST(WhiteSpaceTest, UnknownValueIsReportedAndCollapsed) {
  uint8_t pending = 0;
  RecordingReporter reporter;
  CollapsedText collapsed(string("a  b"), &pending, string("inherit-me"), nullptr, &reporter);
  EXPECT_EQ(textOf(collapsed), "a b");
  EXPECT_EQ(reporter.warnings, std::vector<std::string>{"W_LYT_BAD_PROPERTY white-space inherit-me"});
  // The unknown word is kept as the value, although the text was collapsed as under normal. It was
  // passed in as an ordinary string and is compared here by its atom index.
  EXPECT_EQ(collapsed.whiteSpace, uft::String::atomFromCString("inherit-me").atomIndex());
}

}  // namespace
}  // namespace layout
