/*
 * Runs short hand-built lines through orderRightToLeftLine and checks the visual order, the
 * direction and mark flags and the return value. orderOf passes a whole run as one line; the
 * second test also passes part of a run, to show that right-to-left text seen earlier in the run
 * still counts for a later line. Line levels are checked apart, through prepareLineLevels and a
 * nested run. Each test destroys the runs it creates.
 */
#include "text/right_to_left_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/text_run.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;
using D = std::vector<uint8_t>;

constexpr int32_t kAlef = 0x05D0;
constexpr int32_t kBet = 0x05D1;
constexpr int32_t kGimel = 0x05D2;

// order is indexed by visual position, left first, and holds logical indexes; dir and marks are
// indexed by logical item. For "abc", a space and three Hebrew letters, order starts with 6, the
// last letter, while dir starts with 0, for 'a'.
struct Ordered {
  int32_t reordered;
  V order;
  D dir;
  D marks;
};

Ordered orderOf(TextRun* run) {
  int32_t n = TextRun::itemCount(run);
  Ordered out{0, V(size_t(n)), D(size_t(n)), D(size_t(n))};
  out.reordered = orderRightToLeftLine(run, 0, n, out.order.data(), out.marks.data(), out.dir.data());
  return out;
}

TEST(RightToLeftOrder, ClassesAndOrder) {
  struct Case {
    const char* what;
    V codes;
    int32_t reordered;
    V order;
    D dir;
  };
  const Case kCases[] = {
      {"Latin only: identity, the last neutral still right to left",
       {'a', 'b', ' ', 'c', '.'}, 0, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 1}},
      {"Latin, space, Hebrew", {'a', 'b', 'c', ' ', kAlef, kBet, kGimel}, 1,
       {6, 5, 4, 3, 0, 1, 2}, {0, 0, 0, 1, 1, 1, 1}},
      {"digits between Hebrew words keep their order", {kAlef, ' ', '1', '2', ' ', kBet}, 1,
       {5, 4, 2, 3, 1, 0}, {1, 1, 0, 0, 1, 1}},
      {"separator between digits", {kAlef, '1', ',', '2'}, 1, {1, 2, 3, 0}, {1, 0, 0, 0}},
      {"space between digits", {kAlef, '1', ' ', '2'}, 1, {3, 2, 1, 0}, {1, 0, 1, 0}},
      {"Arabic-Indic digit zero is strong left to right", {kAlef, ' ', 0x0660}, 1, {2, 1, 0},
       {1, 1, 0}},
      {"Latin-1 letters are left to right", {kAlef, ' ', 0xE9, 0xE8}, 1, {2, 3, 1, 0},
       {1, 1, 0, 0}},
  };
  for (const Case& c : kCases) {
    TextRun* run = runOfCodes(c.codes);
    Ordered o = orderOf(run);
    EXPECT_EQ(o.reordered, c.reordered) << c.what;
    EXPECT_EQ(o.order, c.order) << c.what;
    EXPECT_EQ(o.dir, c.dir) << c.what;
    TextRun::destroy(run);
  }
}

TEST(RightToLeftOrder, MarksMirrorsAndTheParagraphFlag) {
  TextRun* run = runOfCodes({kAlef, 0x05B8, ' ', '(', kBet});
  TextRun::setItemMirroredGlyph(run, 3, 77);
  Ordered o = orderOf(run);
  EXPECT_EQ(o.marks, (D{0, 1, 0, 0, 0}));
  EXPECT_EQ(TextRun::itemCode(run, 3), 77);  // '(' read right to left shows its mirror
  EXPECT_EQ(TextRun::seenRightToLeft(run), 1);
  // A later line of the same paragraph without strong characters is laid
  // out right to left; a line of another paragraph is not.
  TextRun* neutral = runOfCodes({'!', ' ', '?'});
  EXPECT_EQ(orderOf(neutral).reordered, 0);
  TextRun::destroy(neutral);
  TextRun::setItemCode(run, 0, '!');
  Ordered again{0, V(2), D(2), D(2)};
  // Indexes in the result count from the start of the line: items 2 and 3 come back as 1 and 0, so
  // two entries per buffer are enough.
  EXPECT_EQ(orderRightToLeftLine(run, 2, 4, again.order.data(), again.marks.data(), again.dir.data()), 1);
  EXPECT_EQ(again.order, (V{1, 0}));
  TextRun::destroy(run);
}

TEST(RightToLeftOrder, LineLevels) {
  TextRun* run = runOfCodes({'a', 'b', 'c', 'd'}, 1);
  TextRun::setItemBidiLevel(run, 0, 2);
  TextRun::setItemBidiLevel(run, 1, 1);
  // Item 1 has its level before it is nested; the level is then expected on item 0 of the nested
  // run.
  TextRun::nestRange(run, 1, 2);
  TextRun* nested = TextRun::nestedRun(run, 1);
  prepareLineLevels(run, 0, 2, 3);
  EXPECT_EQ(TextRun::itemLineLevel(run, 0), 2);
  EXPECT_EQ(TextRun::itemLineLevel(nested, 0), 1);
  EXPECT_EQ(TextRun::itemLineLevel(run, 2), 1);
  TextRun::destroy(run);
}

}  // namespace
}  // namespace mtext::cts
