// The preparation a rewind keeps for the paragraph it dropped: only the
// paragraph that starts where the kept one started takes it over; a
// paragraph that starts in a later node lets it go, and one that starts
// before it, around it or inside it leaves it kept.

#include "layout/rewound_paragraph.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/string.h"
#include "layout/run_list.h"

namespace layout {
namespace {

// A run-list item that starts at the frame ordinals path, in area branch
// branch, a box edge or not.
uft::Value itemAt(const std::vector<int32_t>& path, int32_t branch = 0, bool boxEdge = false) {
  uft::Value value = RunListItem::make();
  RunListItem* item = RunListItem::fromValue(value);
  for (const int32_t ordinal : path) item->sourcePath = sourcePathStep(item->sourcePath, ordinal);
  item->areaBranch = branch;
  item->boxEdge = boxEdge;
  return value;
}

const RunListItem& item(const uft::Value& value) { return *RunListItem::fromValue(value); }

TEST(RewoundParagraphTest, OnlyTheParagraphItBelongsToTakesItOver) {
  const uft::Value start = itemAt({0, 3, 1});
  const struct {
    const char* name;
    uft::Value first;  // the first item of the paragraph collected
    bool stillKept;    // the kept preparation waits for its paragraph after it
  } cases[] = {
      // Before the kept paragraph: a heading moved with it.
      {"earlier sibling", itemAt({0, 2, 0}), true},
      {"earlier node further up", itemAt({0, 1}), true},
      {"earlier node deeper", itemAt({0, 3, 0, 4, 2}), true},
      // Around or inside the kept start, or another piece of its node.
      {"its container", itemAt({0, 3}), true},
      {"inside its node", itemAt({0, 3, 1, 0}), true},
      {"another branch of its node", itemAt({0, 3, 1}, 1), true},
      {"an edge of its node", itemAt({0, 3, 1}, 0, true), true},
      // Past it: the flow no longer comes back to it.
      {"later sibling", itemAt({0, 3, 2}), false},
      {"later node further up", itemAt({0, 4}), false},
      {"later node deeper", itemAt({1, 0, 0, 0}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RewoundParagraph kept;
    kept.keep(item(start), uft::String::fromCString("preparation"));
    EXPECT_TRUE(kept.takeFor(item(c.first)).isNull());
    const uft::Value taken = kept.takeFor(item(start));
    EXPECT_EQ(!taken.isNull(), c.stillKept);
    // Taken once: nothing is kept after it.
    EXPECT_TRUE(kept.takeFor(item(start)).isNull());
  }
}

TEST(RewoundParagraphTest, AClearedOrNewerKeepLeavesNothingForTheOldStart) {
  RewoundParagraph kept;
  kept.keep(item(itemAt({0, 3, 1})), uft::String::fromCString("first"));
  kept.keep(item(itemAt({0, 5})), uft::String::fromCString("second"));
  EXPECT_TRUE(kept.takeFor(item(itemAt({0, 3, 1}))).isNull());
  EXPECT_TRUE(uft::String::equalsCString(kept.takeFor(item(itemAt({0, 5}))), "second"));
  kept.keep(item(itemAt({0, 5})), uft::String::fromCString("third"));
  kept.clear();
  EXPECT_TRUE(kept.takeFor(item(itemAt({0, 5}))).isNull());
}

}  // namespace
}  // namespace layout
