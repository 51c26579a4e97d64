/*
 * Runs a list of line slots through its static calls: slots are added, taken in order, asked for
 * widths and tab stops, then destroyed. Taking a slot can change the list, so call order matters.
 * Failures give -1, 0 or null and leave a code in the list, or in the status argument when no list
 * could be created.
 */
#include "text/line_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/glyph_program.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;

TEST(LineList, RepeatedSlotsSplitAsTheyAreTaken) {
  int32_t status = 0;
  LineList* list = LineList::create(heapClient(), &status);
  LineList::addSlot(list, 100, 1, 0, 3);
  LineList::addSlot(list, 50, 0, 0, 1);
  V taken;
  // The slot repeated three times becomes three entries as it is taken, so the 50-wide slot moves
  // from index 1 to 3 and the count grows from 2 to 4.
  for (int32_t k = 0; k < 5; ++k) taken.push_back(LineList::takeNextSlot(list));
  EXPECT_EQ(taken, (V{0, 1, 2, 3, -1}));
  EXPECT_EQ(LineList::count(list), 4);
  V widths;
  for (int32_t k = 0; k < 4; ++k) widths.push_back(int32_t(LineList::slotWidth(list, k)));
  EXPECT_EQ(widths, (V{100, 100, 100, 50}));
  EXPECT_EQ(LineList::errorCode(list), 0);
  EXPECT_EQ(LineList::slotWidth(list, 5), 0.0f);
  EXPECT_EQ(LineList::errorCode(list), 0x00821E02);
  LineList::destroy(list);
}

TEST(LineList, TabStopsRelativeToTheLineStart) {
  int32_t status = 0;
  LineList* list = LineList::create(heapClient(), &status);
  LineList::addSlot(list, 200, 1, 10, 1);
  const TabStop stops[] = {{36, 1, {0, 0}}, {72, 2, {7, 8}}, {108, 4, {0, 0}}};
  TabStop out{};
  EXPECT_EQ(LineList::nextTabStop(list, 0, 50, &out), 0);  // no stops yet
  LineList::setTabStops(list, stops, 3);
  LineListTabStops source{{tabStopSource}, list, 0};
  // The slot starts at 10, so 50 lies 40 into the line; the next stop, 72, comes back as 72 + 10 =
  // 82.
  ASSERT_EQ(source.base.find(&source.base, 50, &out), 1);
  EXPECT_EQ(out.position, 82.0f);
  EXPECT_EQ(out.alignment, 2);
  EXPECT_EQ(out.values[1], 8);
  // 118 lies 108 into the line, exactly on the last stop, and a stop must lie beyond the position
  // to be found.
  EXPECT_EQ(LineList::nextTabStop(list, 0, 118, &out), 0);
  LineList::destroy(list);
}

TEST(LineList, ProgramsAreOwnedAndFailuresRecorded) {
  FailingClient client = makeClient();
  int32_t status = 0;
  LineList* list = LineList::create(&client.base, &status);
  LineList::addSlot(list, 10, 1, 0, 2);
  auto program = [&client] {
    auto* p = static_cast<GlyphProgram*>(client.base.allocate(&client.base, sizeof(GlyphProgram)));
    *p = {0, 0, nullptr, nullptr};
    return p;
  };
  LineList::setSlotProgram(list, 0, program());
  LineList::setSlotProgram(list, 0, program());  // the first is destroyed
  client.failAfter = 0;
  EXPECT_EQ(LineList::takeNextSlot(list), -1);  // the split cannot grow the array
  EXPECT_EQ(LineList::errorCode(list), kLineSlotSplitFailed);
  LineList::addSlot(list, 10, 1, 0, 1);
  EXPECT_EQ(LineList::count(list), 1);
  client.failAfter = -1;
  LineList::destroy(list);
  EXPECT_EQ(client.live, 0);
  client.failAfter = 0;
  EXPECT_EQ(LineList::create(&client.base, &status), nullptr);
  EXPECT_EQ(status, kLineListFailed);
}

}  // namespace
}  // namespace mtext::cts
