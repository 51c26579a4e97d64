#include "runtime/sort_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quorrin {
namespace {

struct PointerAndFloat {
  const void* pointer;
  float key;
};

int byFloat(const void* a, const void* b, void*) {
  float x = static_cast<const PointerAndFloat*>(a)->key;
  float y = static_cast<const PointerAndFloat*>(b)->key;
  return x < y ? -1 : (x > y ? 1 : 0);
}

int intsBy(const void* a, const void* b, void* user) {
  int x = *static_cast<const int*>(a);
  int y = *static_cast<const int*>(b);
  int sign = *static_cast<int*>(user);
  return sign * (x < y ? -1 : (x > y ? 1 : 0));
}

int intKey(const void* key, const void* record) {
  return *static_cast<const int*>(key) - *static_cast<const int*>(record);
}

// Fixed-seed xorshift.
uint32_t nextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

TEST(SortSearchTest, SortsPointerFloatPairsAscending) {
  std::vector<PointerAndFloat> pairs;
  uint32_t state = 2463534242u;
  for (int i = 0; i < 500; ++i) {
    pairs.push_back({&pairs, static_cast<float>(nextRandom(state) % 50)});
  }
  sortWithComparator(pairs.data(), pairs.size(), sizeof(PointerAndFloat), nullptr, byFloat);
  EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(),
                             [](const auto& a, const auto& b) { return a.key < b.key; }));
}

TEST(SortSearchTest, SortsAnyInputLikeTheStandardSort) {
  struct Case {
    const char* name;
    std::vector<int> values;
  };
  std::vector<int> random(1000);
  uint32_t state = 88172645u;
  for (int& value : random) value = static_cast<int>(nextRandom(state) % 1000);
  std::vector<int> ascending(300);
  for (int i = 0; i < 300; ++i) ascending[i] = i;
  std::vector<int> descending(ascending.rbegin(), ascending.rend());
  const Case kCases[] = {
      {"empty", {}},          {"one", {5}},
      {"two swapped", {2, 1}}, {"all equal", std::vector<int>(100, 7)},
      {"random", random},      {"ascending", ascending},
      {"descending", descending},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int sign : {1, -1}) {
      std::vector<int> values = c.values;
      sortWithComparator(values.data(), values.size(), sizeof(int), &sign, intsBy);
      std::vector<int> expected = c.values;
      if (sign > 0) {
        std::sort(expected.begin(), expected.end());
      } else {
        std::sort(expected.begin(), expected.end(), std::greater<int>());
      }
      EXPECT_EQ(values, expected);
    }
  }
}

TEST(SortSearchTest, OrderedInputsTakeLinearithmicComparisons) {
  // The last record is the pivot, so ordered input partitions one-sided: a
  // quicksort alone takes n²/2 comparisons on these (a hang on a page of
  // many shapes in order). Past its depth the sort heap sorts instead.
  constexpr int kCount = 20000;
  struct Case {
    const char* name;
    int (*value)(int i);
  };
  const Case kCases[] = {
      {"ascending", [](int i) { return i; }},
      {"descending", [](int i) { return kCount - i; }},
      {"organ pipe", [](int i) { return i < kCount / 2 ? i : kCount - i; }},
      {"all equal", [](int) { return 7; }},
      {"sawtooth", [](int i) { return i % 100; }},
  };
  struct Counted {
    int value;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<Counted> records(kCount);
    for (int i = 0; i < kCount; ++i) records[size_t(i)].value = c.value(i);
    long comparisons = 0;
    sortRecords(records.data(), records.size(), [&comparisons](const Counted& a, const Counted& b) {
      ++comparisons;
      return a.value < b.value ? -1 : (b.value < a.value ? 1 : 0);
    });
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                               [](const Counted& a, const Counted& b) { return a.value < b.value; }));
    // n log2 n is about 286,000 here; n²/2 is 200 million.
    EXPECT_LT(comparisons, 100L * kCount);
  }
}

TEST(SortSearchTest, RecordsLargerThan32BytesMoveWhole) {
  struct Wide {
    int key;
    char payload[60];
  };
  std::vector<Wide> records(40);
  uint32_t state = 521288629u;
  for (Wide& record : records) {
    record.key = static_cast<int>(nextRandom(state) % 100);
    std::memset(record.payload, record.key, sizeof record.payload);
  }
  int sign = 1;
  sortWithComparator(records.data(), records.size(), sizeof(Wide), &sign, intsBy);
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      EXPECT_LE(records[i - 1].key, records[i].key);
    }
    EXPECT_EQ(records[i].payload[59], static_cast<char>(records[i].key));
  }
}

TEST(SortSearchTest, BinarySearchFindsOnlyPresentKeys) {
  const int sorted[] = {2, 3, 5, 7, 11, 13};
  struct Case {
    int key;
    int index;  // -1: not found
  };
  constexpr Case kCases[] = {{2, 0}, {7, 3}, {13, 5}, {1, -1}, {14, -1}, {6, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    const void* found = binarySearch(&c.key, sorted, 6, sizeof(int), intKey);
    EXPECT_EQ(found, c.index < 0 ? nullptr : &sorted[c.index]);
  }
  int key = 2;
  EXPECT_EQ(binarySearch(&key, sorted, 0, sizeof(int), intKey), nullptr);
}

}  // namespace
}  // namespace quorrin
