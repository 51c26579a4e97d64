#include "pdf/content/state_backref_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrin::pdf::content {
namespace {

// The entries a full table gives up to the next `n` operations, after
// `touches` (entries used again), least recently used first.
std::vector<int> evictions(const std::vector<uint8_t>& touches, int n) {
  StateBackrefTable table;
  for (uint32_t k = 0; k < StateBackrefTable::kEntries; ++k) {
    EXPECT_EQ(table.add(5, {}, {}), k);
  }
  for (uint8_t k : touches) table.touch(k);
  std::vector<int> taken;
  for (int i = 0; i < n; ++i) taken.push_back(table.add(6, {}, {}));
  EXPECT_EQ(table.count(), StateBackrefTable::kEntries);
  return taken;
}

TEST(StateBackrefTableTest, FullTablesGiveUpTheLeastRecentlyUsedEntry) {
  const struct {
    const char* name;
    std::vector<uint8_t> touches;
    std::vector<int> taken;
  } cases[] = {
      {"in order of their first use", {}, {0, 1, 2}},
      {"the most recent one used again changes nothing", {218, 218}, {0, 1, 2}},
      {"the least recent one used again: its successor goes first", {0}, {1, 2, 3}},
      {"one from the middle", {1, 0}, {2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(evictions(c.touches, 3), c.taken);
  }
  // The entries taken over become the most recent: after all others.
  std::vector<int> all = evictions({}, StateBackrefTable::kEntries + 2);
  EXPECT_EQ(all[StateBackrefTable::kEntries], 0);
  EXPECT_EQ(all[StateBackrefTable::kEntries + 1], 1);
}

TEST(StateBackrefTableTest, EntriesKeepTheirOpcodeAndOperandPositions) {
  StateBackrefTable table;
  EXPECT_EQ(table.add(9, StackPosition<uint8_t>{{nullptr, nullptr}, 4}, StackPosition<uintptr_t>{{nullptr, nullptr}, 7}),
            0);
  table.touch(0);  // the only entry: it stays
  EXPECT_EQ(table.add(5, {}, {}), 1);
  EXPECT_EQ(table.entry(0).opcode, 9);
  EXPECT_EQ(table.entry(0).bytes.index, 4u);
  EXPECT_EQ(table.entry(0).words.index, 7u);
  static_assert(StateBackrefTable::takesPart(4) && StateBackrefTable::takesPart(35) &&
                !StateBackrefTable::takesPart(12) && !StateBackrefTable::takesPart(36));
}

}  // namespace
}  // namespace quorrin::pdf::content
