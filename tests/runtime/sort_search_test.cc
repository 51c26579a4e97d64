/*
 * Runs the two sort entry points, the index quicksort under them and the binary search on small
 * tables and generated records. Results are checked against the standard sort, against a limit on
 * comparator calls, or against a second run whose depth limit cannot be reached. The comparators
 * get their state through the user pointer, which carries a sign in some tests and a call counter
 * in others. Random input comes from fixed seeds, so a failing case repeats exactly.
 */
#include "runtime/sort_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace quorrin {
namespace {

struct PointerAndFloat {
  const void* pointer;
  float key;
};

// Compares instead of subtracting: keys 0.25 and 0.5 differ by less than one, and their difference
// cut to an int would be 0, a false tie.
int byFloat(const void* a, const void* b, void*) {
  float x = static_cast<const PointerAndFloat*>(a)->key;
  float y = static_cast<const PointerAndFloat*>(b)->key;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// The user pointer leads to an int, 1 for ascending or -1 for descending: for 2 and 1 the result 1
// becomes -1. It reads just the int at the start of a record, so it also serves larger records
// whose key comes first.
int intsBy(const void* a, const void* b, void* user) {
  int x = *static_cast<const int*>(a);
  int y = *static_cast<const int*>(b);
  int sign = *static_cast<int*>(user);
  return sign * (x < y ? -1 : (x > y ? 1 : 0));
}

// The difference has the sign the search needs, as 6 against 7 gives -1. This holds for small
// values; ints far apart would overflow.
int intKey(const void* key, const void* record) {
  return *static_cast<const int*>(key) - *static_cast<const int*>(record);
}

// Fixed-seed xorshift.
uint32_t nextRandom(uint32_t& state) {
  // A zero state would stay zero through all three shifts, so seeds must not be zero.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

TEST(SortSearchTest, SortsPointerFloatPairsAscending) {
  std::vector<PointerAndFloat> pairs;
  uint32_t state = 2463534242u;
  for (int i = 0; i < 500; ++i) {
    // 500 records share at most 50 keys, so the sort has to cope with many ties.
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
      // The sort works in place, so each direction starts from a fresh copy of the case.
      std::vector<int> values = c.values;
      sortWithComparator(values.data(), values.size(), sizeof(int), &sign, intsBy);
      std::vector<int> expected = c.values;
      if (sign > 0) {
        std::sort(expected.begin(), expected.end());
      } else {
        std::sort(expected.begin(), expected.end(), std::greater<int>());
      }
      // Equal ints cannot be told apart, so the order of ties does not matter here.
      EXPECT_EQ(values, expected);
    }
  }
}

struct Keyed {
  int key;
  int id;
};

// Counts its own calls through the user pointer. The typed run forwards to it as well, so both
// entry points are measured alike.
int keyedBy(const void* a, const void* b, void* user) {
  ++*static_cast<long*>(user);
  const int x = static_cast<const Keyed*>(a)->key;
  const int y = static_cast<const Keyed*>(b)->key;
  return x < y ? -1 : (x > y ? 1 : 0);
}

TEST(SortSearchTest, OrderedInputsTakeLinearithmicComparisons) {
  // The last record is the pivot, so ordered input partitions one-sided: a
  // quicksort alone takes n²/2 comparisons on these (the chain tops of a page
  // of many shapes in path order come so, in pairs of equal tops). Past its
  // depth the sort heap sorts instead. Both entry points.
  constexpr int kCount = 20000;
  struct Case {
    const char* name;
    int (*key)(int i);
  };
  const Case kCases[] = {
      {"ascending", [](int i) { return i; }},
      {"descending", [](int i) { return kCount - i; }},
      {"ascending in pairs", [](int i) { return i / 2; }},
  };
  for (const Case& c : kCases) {
    for (const bool typed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (typed ? " typed" : " through the comparator"));
      std::vector<Keyed> records(kCount);
      for (int i = 0; i < kCount; ++i) records[size_t(i)] = Keyed{c.key(i), i};
      // The limit checked below allows 100 comparisons a record, 2 million in all: about seven
      // times n log2 n, yet a hundredth of what one-sided partitions would take.
      long comparisons = 0;
      if (typed) {
        sortRecords(records.data(), records.size(),
                    [&comparisons](const Keyed& a, const Keyed& b) { return keyedBy(&a, &b, &comparisons); });
      } else {
        sortWithComparator(records.data(), records.size(), sizeof(Keyed), &comparisons, keyedBy);
      }
      EXPECT_TRUE(
          std::is_sorted(records.begin(), records.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; }));
      // n log2 n is about 286,000 here; n²/2 is 200 million.
      EXPECT_LT(comparisons, 100L * kCount);
    }
  }
}

TEST(SortSearchTest, InputsWithinTheDepthKeepTheQuicksortsOrderOfTies) {
  // The rasterizer sums coincident chains in the order their events sort
  // to: random input never reaches the depth limit, so it keeps the plain
  // quicksort's order of equal keys.
  uint32_t state = 2891336453u;
  for (const size_t count : {size_t{50}, size_t{1000}, size_t{20000}}) {
    SCOPED_TRACE(count);
    std::vector<Keyed> limited(count);
    // The id is the position before sorting. It tells records with equal keys apart, which the
    // comparison itself never looks at.
    for (size_t i = 0; i < count; ++i) limited[i] = Keyed{static_cast<int>(nextRandom(state) % 64), int(i)};
    std::vector<Keyed> plain = limited;
    auto compare = [](const std::vector<Keyed>& v) {
      return [&v](ptrdiff_t i, ptrdiff_t j) {
        return v[size_t(i)].key < v[size_t(j)].key ? -1 : (v[size_t(j)].key < v[size_t(i)].key ? 1 : 0);
      };
    };
    auto exchange = [](std::vector<Keyed>& v) {
      return [&v](ptrdiff_t i, ptrdiff_t j) { std::swap(v[size_t(i)], v[size_t(j)]); };
    };
    // The upper bound is inclusive: 49 for 50 records.
    const auto high = static_cast<ptrdiff_t>(count) - 1;
    quicksortIndices(0, high, quicksortDepth(count), compare(limited), exchange(limited));
    // No input of these sizes can partition this deep, so this run is the quicksort alone.
    quicksortIndices(0, high, std::numeric_limits<int>::max(), compare(plain), exchange(plain));
    // Comparing keys would prove nothing, as both runs sort them the same; the ids show where ties
    // ended up.
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(limited[i].id, plain[i].id) << i;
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
    // Each payload byte repeats the key, so a record moved in part shows up as a last byte that
    // disagrees with its key.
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
  // The absent keys lie below the first element, above the last, and in the gap between 5 and 7.
  constexpr Case kCases[] = {{2, 0}, {7, 3}, {13, 5}, {1, -1}, {14, -1}, {6, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    const void* found = binarySearch(&c.key, sorted, 6, sizeof(int), intKey);
    EXPECT_EQ(found, c.index < 0 ? nullptr : &sorted[c.index]);
  }
  int key = 2;
  // The key equals the first array element, so a search that read it despite the zero count would
  // be caught.
  EXPECT_EQ(binarySearch(&key, sorted, 0, sizeof(int), intKey), nullptr);
}

}  // namespace
}  // namespace quorrin
