/*
 * Tests the highlight lists with locations that are plain numbers, so that order and ownership can
 * be checked exactly. Every location raises a shared counter when it is made and lowers it when it
 * is destroyed; a counter back at zero proves that no reference was left behind. User and search
 * highlights are separate lists, addressed by type and index. Callers pass raw pointers, and a
 * list takes its own references on what it accepts.
 */
#include "platform/highlight_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/document.h"

namespace {

// A location at a number, counted, that tells how many of its kind live.
class NumberLocation final : public dp::Counted<dpdoc::Location> {
 public:
  // The counter is borrowed, so it has to outlive every location that points to it.
  NumberLocation(int position, int* live) : m_position(position), m_live(live) { ++*m_live; }
  ~NumberLocation() override { --*m_live; }
  dp::String getBookmark() override { return dp::String(std::to_string(m_position).c_str()); }
  int compare(dpdoc::Location* other) override {
    // The cast is unchecked: it relies on the lists comparing just locations of this kind, and
    // never a null one.
    const int theirs = static_cast<NumberLocation*>(other)->m_position;
    // Comparing instead of subtracting avoids overflow for numbers far apart.
    return m_position < theirs ? -1 : m_position > theirs ? 1 : 0;
  }
  double getPagePosition() override { return m_position; }
  [[nodiscard]] int position() const { return m_position; }

 private:
  int m_position;
  int* m_live;
};

using Lists = dpdoc::HighlightLists<NumberLocation>;
using Ref = dp::CountedRef<NumberLocation>;

// The starts and ends of a list, "start-end" each.
std::vector<std::string> ranges(const Lists& lists, int type) {
  std::vector<std::string> out;
  for (const Lists::Entry& h : lists.list(type)) {
    out.push_back(std::to_string(h.start->position()) + "-" + std::to_string(h.end->position()));
  }
  return out;
}

class HighlightListsTest : public ::testing::Test {
 protected:
  // A new location at `position`, held by the returned reference.
  Ref make(int position) {
    // addRef makes the one reference that adopt takes over, so the location dies with the returned
    // Ref unless someone else holds it.
    NumberLocation* location = new NumberLocation(position, &live);
    location->addRef();
    return Ref::adopt(location);
  }
  int live = 0;
};

TEST_F(HighlightListsTest, AddsInStartOrderAfterEqualStarts) {
  Lists lists;
  struct Case {
    int start;
    int end;
    int index;
  };
  // Only the start decides the place. 5-6 goes behind 5-9 to index 2 although it ends sooner; 5-7
  // later goes behind both, to index 3, and pushes 7-8 to index 4.
  const Case kCases[] = {{5, 9, 0}, {1, 2, 0}, {5, 6, 2}, {7, 8, 3}, {5, 7, 3}, {0, 100, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.start);
    // Both temporary references end with this statement, so add must have taken its own before it
    // returns.
    EXPECT_EQ(lists.add(Lists::kUser, make(c.start).get(), make(c.end).get()), c.index);
  }
  EXPECT_EQ(ranges(lists, Lists::kUser),
            (std::vector<std::string>{"0-100", "1-2", "5-9", "5-6", "5-7", "7-8"}));
  EXPECT_EQ(lists.count(Lists::kSearch), 0);
}

TEST_F(HighlightListsTest, RefusesWhatNoListTakes) {
  struct Case {
    const char* name;
    int type;
    bool start;
    bool end;
    int from;
    int to;
  };
  const Case kCases[] = {
      {"empty range", Lists::kUser, true, true, 4, 4}, {"reversed", Lists::kSearch, true, true, 5, 4},
      {"no start", Lists::kUser, false, true, 1, 2},   {"no end", Lists::kUser, true, false, 1, 2},
      {"type 2", 2, true, true, 1, 2},                 {"type 0", 0, true, true, 1, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Lists lists;
    // Both locations are made in every case, and null is passed in place of one where the case
    // asks for it.
    const Ref from = make(c.from);
    const Ref to = make(c.to);
    EXPECT_EQ(lists.add(c.type, c.start ? from.get() : nullptr, c.end ? to.get() : nullptr), -1);
    EXPECT_EQ(lists.count(c.type), 0);
    EXPECT_EQ(lists.at(c.type, 0), nullptr);
  }
  // The lists and both references end with each round, so a refused add that had kept a reference
  // would leave the counter above zero.
  EXPECT_EQ(live, 0);
}

TEST_F(HighlightListsTest, ColoursAndRemovalByTypeAndIndex) {
  Lists lists;
  ASSERT_EQ(lists.add(Lists::kUser, make(1).get(), make(2).get()), 0);
  ASSERT_EQ(lists.add(Lists::kSearch, make(3).get(), make(4).get()), 0);
  ASSERT_EQ(lists.add(Lists::kSearch, make(5).get(), make(6).get()), 1);
  EXPECT_EQ(lists.at(Lists::kUser, 0)->color, Lists::kUserColor);
  EXPECT_EQ(lists.at(Lists::kSearch, 1)->color, Lists::kSearchColor);

  EXPECT_TRUE(lists.setColor(Lists::kSearch, 1, 0x123456));
  EXPECT_EQ(lists.at(Lists::kSearch, 1)->color, 0x123456u);
  EXPECT_EQ(lists.at(Lists::kSearch, 0)->color, Lists::kSearchColor);
  // The search list has two entries, so -1 and 2 lie just outside its valid indexes on either
  // side.
  for (const int index : {-1, 2}) EXPECT_FALSE(lists.setColor(Lists::kSearch, index, 0));
  EXPECT_FALSE(lists.setColor(2, 0, 0));

  // Index 1 exists in the search list but not in the user list, so this fails unless the two are
  // mixed up.
  EXPECT_FALSE(lists.remove(Lists::kUser, 1));
  EXPECT_TRUE(lists.remove(Lists::kSearch, 0));
  // Removing index 0 moves the second highlight down into its place.
  EXPECT_EQ(ranges(lists, Lists::kSearch), std::vector<std::string>{"5-6"});
  lists.clear(Lists::kSearch);
  EXPECT_EQ(lists.count(Lists::kSearch), 0);
  EXPECT_EQ(ranges(lists, Lists::kUser), std::vector<std::string>{"1-2"});
}

TEST_F(HighlightListsTest, OwnsOneReferenceOnEachEnd) {
  {
    Lists lists;
    // Ref::release gives up the pointer without dropping its reference, so the test must drop it
    // by hand further down.
    NumberLocation* start = make(1).release();
    NumberLocation* end = make(2).release();
    ASSERT_EQ(lists.add(Lists::kUser, start, end), 0);
    ASSERT_EQ(lists.add(Lists::kSearch, start, end), 0);
    // The caller's references go; the lists keep the locations.
    start->release();
    end->release();
    EXPECT_EQ(live, 2);
    EXPECT_EQ(lists.at(Lists::kUser, 0)->start->position(), 1);
    lists.remove(Lists::kUser, 0);
    // The user list has let go, but the search list still holds the same two locations.
    EXPECT_EQ(live, 2);
    ASSERT_EQ(lists.add(Lists::kUser, make(3).get(), make(4).get()), 0);
    EXPECT_EQ(live, 4);
    lists.clear(Lists::kSearch);
    // Clearing the search list drops the last references to 1 and 2, which leaves 3 and 4. Those
    // go when the lists are destroyed at the end of the block, before the final check.
    EXPECT_EQ(live, 2);
  }
  EXPECT_EQ(live, 0);
}

}  // namespace
