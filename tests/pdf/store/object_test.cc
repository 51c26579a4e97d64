#include "pdf/store/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pdf/store/key_index_internal.h"
#include "pdf_test_support.h"

// The sanitizers' hook on every allocation of the process, null in a build
// without one.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, size_t),
                                                         void (*freed)(const volatile void*)) __attribute__((weak));

namespace quorrin::pdf::store {
namespace {

using testing::PdfTest;
using testing::raisedCode;

class ObjectTest : public PdfTest {};

// Allocations of the whole process and of the test's context while counting.
std::atomic<bool> countingAllocations{false};
std::atomic<uint32_t> processAllocations{0};
std::atomic<uint32_t> contextAllocations{0};

// Whether the process's allocations are counted: the hook stays installed
// once it is.
bool hookProcessAllocations() {
  static const bool hooked =
      __sanitizer_install_malloc_and_free_hooks != nullptr &&
      __sanitizer_install_malloc_and_free_hooks(
          [](const volatile void*, size_t) { processAllocations += countingAllocations ? 1 : 0; },
          [](const volatile void*) {}) != 0;
  return hooked;
}

// The allocations `work` makes that its context's memory accounting does
// not see.
uint32_t allocationsOutsideTheContext(const std::function<void()>& work) {
  processAllocations = 0;
  contextAllocations = 0;
  countingAllocations = true;
  work();
  countingAllocations = false;
  return processAllocations - contextAllocations;
}

TEST_F(ObjectTest, GettersAnswerDefaultsAndRefuseWrongTypes) {
  Dictionary d(parse("<</I 3 /R 2.5 /N /Name /S (str) /A [1] /D <<>> /B true /Z null>>"));
  EXPECT_EQ(d.getInteger("I"), 3);
  EXPECT_EQ(d.getNumber("I", 0), 3.0f);
  EXPECT_EQ(d.getNumber("R", 0), 2.5f);
  EXPECT_EQ(d.getNumber("missing", 7.0f), 7.0f);
  EXPECT_EQ(d.getIntegerOrDefault("Z", 9), 9);
  EXPECT_EQ(d.getBoolean("B", false), true);
  EXPECT_EQ(d.getBoolean("Z", true), true);
  EXPECT_EQ(d.getName("N").nameText(), "Name");
  EXPECT_EQ(d.getString("S").stringBytes(), "str");
  EXPECT_EQ(d.getArray("A").count(), 1u);
  EXPECT_EQ(d.getDictionary("D").count(), 0u);
  EXPECT_FALSE(d.getOptionalArray("missing").has_value());
  EXPECT_TRUE(d.getOptionalDictionary("D").has_value());
  const std::function<void()> refused[] = {
      [&] { (void)d.getInteger("R"); },        [&] { (void)d.getInteger("missing"); },
      [&] { (void)d.getOptionalArray("D"); },  [&] { (void)d.getRequired("Z"); },
      [&] { (void)d.getName("S"); },           [&] { (void)d.getArray("A").get(1); },
      [&] { (void)d.getBoolean("I", false); }, [&] { (void)Array(d.get("D")); },
  };
  for (size_t i = 0; i < std::size(refused); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(raisedCode(refused[i]), kMalformedData);
  }
}

TEST_F(ObjectTest, KeyWithoutValueAndAbbreviations) {
  Dictionary broken(parse("<</A 1 /B>>"));
  EXPECT_EQ(raisedCode([&] { (void)broken.get("B"); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { (void)broken.get("C"); }), kMalformedData);
  EXPECT_EQ(broken.getInteger("A"), 1);

  Dictionary image(parse("<</F /AHx /DP <</K 1>> /BPC 8>>"));
  EXPECT_EQ(image.getByKeyIndex(AbbreviatedName::kFilter, true).nameText(), "AHx");
  EXPECT_TRUE(image.getByKeyIndex(AbbreviatedName::kFilter, false).isNull());
  EXPECT_EQ(Dictionary(image.getByKeyIndex(AbbreviatedName::kDecodeParms, true)).getInteger("K"), 1);
  EXPECT_EQ(abbreviatedName(AbbreviatedName::kIndexed).abbreviation, "I");
}

TEST_F(ObjectTest, LinkOrAction) {
  EXPECT_TRUE(Dictionary(parse("<</Subtype /Link>>")).isLinkOrAction());
  EXPECT_FALSE(Dictionary(parse("<</Subtype /Widget /S /URI>>")).isLinkOrAction());
  EXPECT_TRUE(Dictionary(parse("<</S /URI>>")).isLinkOrAction());
  EXPECT_FALSE(Dictionary(parse("<</T 1>>")).isLinkOrAction());
}

// Elements read by index in any order, across the blocks the slots are
// kept in: onwards, backwards, in jumps both ways and back to the start.
TEST_F(ObjectTest, ArrayElementsReadInAnyOrder) {
  std::string text = "[";
  for (int i = 0; i < 95; ++i) text += " " + std::to_string(i);
  Array array(parse(text + "]"));
  ASSERT_EQ(array.count(), 95u);
  std::vector<uint32_t> onwards(95), backwards(95);
  for (uint32_t i = 0; i < 95; ++i) onwards[i] = i, backwards[i] = 94 - i;
  const std::vector<uint32_t> orders[] = {onwards, backwards, {9, 10, 19, 20, 0, 94, 47, 3, 90, 89, 11, 0}};
  for (const std::vector<uint32_t>& order : orders) {
    for (uint32_t index : order) ASSERT_EQ(array.get(index).integerValue(), static_cast<int32_t>(index)) << index;
  }
  EXPECT_EQ(raisedCode([&] { (void)array.get(95); }), 2);
  EXPECT_EQ(array.get(94).integerValue(), 94);
  // Edits move values between the slots, never the slots: reads after them,
  // near the last one read, see the values where they are now.
  ASSERT_EQ(array.get(50).integerValue(), 50);
  array.removeAt(5);
  EXPECT_EQ(array.get(49).integerValue(), 50);
  EXPECT_EQ(array.get(50).integerValue(), 51);
  EXPECT_EQ(array.get(4).integerValue(), 4);
  EXPECT_EQ(array.get(5).integerValue(), 6);
  (void)array.insertArrayAt(3);
  EXPECT_TRUE(array.get(3).is(ObjectType::kArray));
  EXPECT_EQ(array.get(4).integerValue(), 3);
  EXPECT_EQ(array.get(94).integerValue(), 94);
  array.setName(95, "Tail");
  ASSERT_EQ(array.count(), 96u);
  EXPECT_EQ(array.get(95).nameText(), "Tail");
  EXPECT_EQ(array.get(93).integerValue(), 93);
}

// Removals and insertions in long arrays and dictionaries move every later
// value across the slot blocks in order, at the first slot, at a block's
// edges and at the last; lookups by key in any order find the values where
// they stand.
TEST_F(ObjectTest, EditsOfLongArraysAndDictionariesKeepTheOrder) {
  constexpr int kCount = 45;
  std::string text = "[";
  for (int i = 0; i < kCount; ++i) text += " " + std::to_string(i);
  for (uint32_t index : {0u, 9u, 10u, 19u, 20u, 44u}) {
    SCOPED_TRACE(index);
    std::vector<int32_t> removed, inserted;
    for (int i = 0; i < kCount; ++i) {
      if (static_cast<uint32_t>(i) != index) removed.push_back(i);
      if (static_cast<uint32_t>(i) == index) inserted.push_back(-1);
      inserted.push_back(i);
    }
    Array array(parse(text + "]"));
    array.removeAt(index);
    ASSERT_EQ(array.count(), removed.size());
    for (uint32_t i = 0; i < removed.size(); ++i) ASSERT_EQ(array.get(i).integerValue(), removed[i]) << i;
    Array grown(parse(text + "]"));
    Array made = grown.insertArrayAt(index);
    made.setReal(0, 1.5f);
    ASSERT_EQ(grown.count(), inserted.size());
    EXPECT_EQ(Array(grown.get(index)).getNumber(0), 1.5f);
    for (uint32_t i = 0; i < inserted.size(); ++i) {
      if (inserted[i] >= 0) ASSERT_EQ(grown.get(i).integerValue(), inserted[i]) << i;
    }
  }
  std::string pairs = "<<";
  for (int i = 0; i < kCount; ++i) pairs += " /K" + std::to_string(i) + " " + std::to_string(i);
  for (int gone : {0, 5, 22, 44}) {
    SCOPED_TRACE(gone);
    Dictionary d(parse(pairs + " >>"));
    for (int i : {44, 3, 30, 0, 17, 5, 22}) ASSERT_EQ(d.getInteger("K" + std::to_string(i)), i);
    d.remove("K" + std::to_string(gone));
    ASSERT_EQ(d.count(), static_cast<uint32_t>(kCount - 1));
    for (int i = kCount - 1; i >= 0; i -= 3) {
      if (i == gone) {
        EXPECT_TRUE(d.get("K" + std::to_string(i)).isNull());
      } else {
        ASSERT_EQ(d.getInteger("K" + std::to_string(i)), i) << i;
      }
    }
    ASSERT_EQ(d.entryAt(kCount - 2).first, gone == kCount - 1 ? "K43" : "K44");
  }
  // A key that is no name raises once the walk reaches it; pairs after the
  // match are not read.
  Dictionary damaged(parse("<</A 1 (x) 2 /C 3>>"));
  EXPECT_EQ(raisedCode([&] { damaged.remove("C"); }), kMalformedData);
  damaged.remove("A");
  EXPECT_EQ(damaged.count(), 2u);
}

TEST_F(ObjectTest, SettersReplaceInPlaceOrAppend) {
  Dictionary d(parse("<</N null /S <6162> /I 1 /R 1 0 R>>"));
  // An explicit null is replaced where it stands: lookups find the value.
  d.setInteger("N", 5);
  EXPECT_EQ(d.getInteger("N"), 5);
  EXPECT_EQ(d.count(), 4u);
  d.setString("S", "xy", 2);
  EXPECT_EQ(d.getString("S").stringBytes(), "xy");
  EXPECT_TRUE(d.getString("S").isHexString());
  d.setName("New", "V");
  EXPECT_EQ(d.getName("New").nameText(), "V");
  EXPECT_EQ(d.count(), 5u);
  d.setReference("R", Reference{7, 1});
  EXPECT_EQ(Object(d.findSlot("R"), d.heap(), nullptr).reference().number, 7);
  EXPECT_EQ(raisedCode([&] { d.setName("I", "X"); }), kMalformedData);
  EXPECT_EQ(d.getInteger("I"), 1);
  EXPECT_EQ(d.heap()->changeState, ObjectHeap::kModified);

  Dictionary made = d.getOrCreateDictionary("Sub");
  made.setInteger("K", 2);
  EXPECT_EQ(d.getDictionary("Sub").getInteger("K"), 2);
  EXPECT_EQ(d.getOrCreateDictionary("Sub").getInteger("K"), 2);
  EXPECT_EQ(raisedCode([&] { (void)d.getOrCreateDictionary("I"); }), kMalformedData);

  d.setPrev(1234);
  EXPECT_EQ(d.get("Prev").type(), ObjectType::kBoxedInteger);
  EXPECT_EQ(d.get("Prev").integerValue(), 1234);

  Array a(parse("[(a) <62>]"));
  a.setString(1, "c", 1);
  a.setString(2, "d", 1);
  EXPECT_EQ(a.get(1).stringBytes(), "c");
  EXPECT_TRUE(a.get(1).isHexString());
  EXPECT_EQ(a.get(2).stringBytes(), "d");
  EXPECT_EQ(raisedCode([&] { a.setString(4, "e", 1); }), kMalformedData);
}

TEST_F(ObjectTest, SettersOfRealsBooleansAndRemovals) {
  Dictionary d(parse("<</A 1 /B true /C /X /D 2.5 /E [1 2 3 4 5 6 7 8 9 10 11 12]>>"));
  d.setReal("A", 0.5f);
  EXPECT_EQ(d.get("A").type(), ObjectType::kReal);
  EXPECT_EQ(d.getNumber("A", 0), 0.5f);
  d.setBoolean("B", false);
  d.setBoolean("New", true);
  EXPECT_FALSE(d.getBoolean("B", true));
  EXPECT_TRUE(d.getBoolean("New", false));
  EXPECT_EQ(raisedCode([&] { d.setReal("C", 1); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { d.setBoolean("A", true); }), kMalformedData);
  // A pair in the middle goes; the later pairs keep their order.
  d.remove("C");
  d.remove("Absent");
  EXPECT_TRUE(d.get("C").isNull());
  EXPECT_EQ(d.entryAt(2).first, "D");
  EXPECT_EQ(d.entryAt(3).first, "E");
  EXPECT_EQ(d.count(), 5u);

  // Arrays over more than one storage block.
  Array a = d.getArray("E");
  a.removeAt(0);
  a.removeAt(10);
  EXPECT_EQ(a.count(), 10u);
  EXPECT_EQ(a.getNumber(0), 2);
  EXPECT_EQ(a.getNumber(9), 11);
  Array inner = a.insertArrayAt(5);
  inner.setReal(0, 7.5f);
  EXPECT_EQ(a.count(), 11u);
  EXPECT_EQ(Array(a.get(5)).getNumber(0), 7.5f);
  EXPECT_EQ(a.getNumber(6), 7);
  EXPECT_EQ(a.getNumber(10), 11);
  a.setReal(11, 3.25f);
  a.setName(12, "PDF");
  a.appendReference(Reference{4, 0});
  EXPECT_EQ(a.getNumber(11), 3.25f);
  EXPECT_TRUE(a.get(12).isName("PDF"));
  EXPECT_EQ(a.slotAt(13)->type, ObjectType::kReference);
  EXPECT_EQ(raisedCode([&] { a.setReal(12, 1); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { a.removeAt(14); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { (void)a.insertArrayAt(15); }), kMalformedData);
  EXPECT_EQ(d.getOrCreateArray("E").count(), 14u);
  EXPECT_EQ(d.getOrCreateArray("Fresh").count(), 0u);
  EXPECT_EQ(raisedCode([&] { (void)d.getOrCreateArray("A"); }), kMalformedData);

  // All numbers in one walk, across blocks, as indexing reads them; an
  // element that is no number raises.
  Array long_ = d.getOrCreateArray("Long");
  for (uint32_t i = 0; i < 5000; ++i) long_.setReal(i, static_cast<float>(i) * 0.5f);
  const std::vector<float> numbers = long_.numbers();
  ASSERT_EQ(numbers.size(), 5000u);
  for (uint32_t i : {0u, 1u, 127u, 128u, 4095u, 4999u}) EXPECT_EQ(numbers[i], long_.getNumber(i)) << i;
  EXPECT_TRUE(d.getOrCreateArray("Fresh").numbers().empty());
  EXPECT_EQ(raisedCode([&] { (void)a.numbers(); }), kMalformedData);
}

TEST_F(ObjectTest, StreamDataInMemory) {
  Dictionary s(parse("<</Length 99 /Filter /FlateDecode>>"));
  s.setStreamData("hello", 5);
  EXPECT_TRUE(s.isStream());
  EXPECT_EQ(s.getInteger("Length"), 5);
  EXPECT_EQ(s.getName("Filter").nameText(), "FlateDecode");
  EXPECT_EQ(s.body().originTag, -1);
}

TEST_F(ObjectTest, LookupByNameInScannedAndIndexedDictionaries) {
  // Twelve pairs get a key index ordered by length first; two pairs are scanned.
  const char* const texts[] = {
      "<</Colors 3 /Z 1>>",
      "<</Colors 3 /Z 1 /AB 2 /K1 0 /K2 0 /K3 0 /K4 0 /K5 0 /K6 0 /K7 0 /K8 0 /K9 0>>",
  };
  struct Case {
    const char* key;
    int32_t value;  // -1: absent
  };
  const Case cases[] = {
      {"Colors", 3}, {"Col", -1}, {"Colorsx", -1}, {"Z", 1}, {"A", -1}, {"", -1},
  };
  for (const char* text : texts) {
    Dictionary d(parse(text));
    EXPECT_EQ(d.body().keyIndex != nullptr, d.count() >= 10) << text;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(text) + " " + c.key);
      Slot* slot = d.findSlot(c.key);
      if (c.value < 0) {
        EXPECT_EQ(slot, nullSlot());
      } else {
        EXPECT_EQ(slotInteger(*slot), c.value);
      }
    }
  }
  Dictionary indexed(parse(texts[1]));
  EXPECT_EQ(indexed.getInteger("AB"), 2);
}

// A large dictionary's key index follows its edits: after any mix of sets
// (of present and new keys) and removals, a key removed and set again among
// them, every lookup answers what the pairs hold, through the index, and of
// equal keys the last still wins as it did before the edits.
TEST_F(ObjectTest, KeyIndexFollowsSetsAndRemovals) {
  std::string text = "<<";
  std::map<std::string, int32_t> expected;
  for (int i = 0; i < 24; ++i) {
    text += " /K" + std::to_string(i) + " " + std::to_string(i);
    expected["K" + std::to_string(i)] = i;
  }
  Dictionary d(parse(text + " /D 1 /D 2 >>"));
  expected["D"] = 2;
  struct Step {
    const char* key;  // null: the first pair in stored order
    int32_t value;    // set to this, or removed when kRemove
  };
  constexpr int32_t kRemove = -1;
  std::vector<Step> steps = {
      {"K0", kRemove}, {"N0", 100},      {"K9", kRemove}, {"K9", 109},    {"K5", 105},       {"N0", kRemove},
      {"N0", 200},     {"K23", kRemove}, {"A", 7},        {"D", kRemove}, {"Gone", kRemove}, {"K9", 209},
  };
  // Enough new keys to make the index grow twice, every third one removed
  // again, and the first pair removed after each of them.
  std::vector<std::string> added;
  for (int i = 0; i < 60; ++i) added.push_back("M" + std::to_string(i));
  for (size_t i = 0; i < added.size(); ++i) {
    steps.push_back({added[i].c_str(), static_cast<int32_t>(300 + i)});
    if (i % 3 == 2) steps.push_back({added[i - 1].c_str(), kRemove});
    if (i % 5 == 4) steps.push_back({nullptr, kRemove});
  }
  std::vector<std::string> looked = {"D", "Gone", "Absent", ""};
  for (const Step& step : steps) {
    if (step.key != nullptr) looked.emplace_back(step.key);
  }
  for (const auto& [key, value] : expected) looked.push_back(key);
  for (size_t i = 0; i < steps.size(); ++i) {
    const std::string key = steps[i].key != nullptr ? steps[i].key : std::string(d.entryAt(0).first);
    SCOPED_TRACE(std::to_string(i) + ": " + key);
    if (steps[i].value == kRemove) {
      d.remove(key);
      // The first of equal keys goes: the last stays.
      if (key != "D") expected.erase(key);
    } else {
      d.setInteger(key, steps[i].value);
      expected[key] = steps[i].value;
    }
    for (const std::string& k : looked) {
      const auto want = expected.find(k);
      if (want == expected.end()) {
        ASSERT_EQ(d.findSlot(k), nullSlot()) << k;
      } else {
        ASSERT_EQ(d.getInteger(k), want->second) << k;
      }
    }
  }
  EXPECT_EQ(d.count(), expected.size());
  EXPECT_NE(d.body().keyIndex, nullptr);
}

// The key index against a plain list of the pairs, through a seeded run of
// appends of new keys, sets of present ones and removals (of present keys,
// of the first pair, of absent keys) in phases from appends only to mostly
// removals. The dictionary starts just below the size where appends start
// forming runs, grows past it (runs of every size, merging and folding into
// the sorted part), shrinks below it again (sorted inserts) and grows back.
// The index answers what a scan of the list answers (of equal keys the
// last) and each entry holds its key's place and value slot.
TEST_F(ObjectTest, KeyIndexAgreesWithAScanThroughMixedEdits) {
  std::vector<std::pair<std::string, int32_t>> model;
  std::string text = "<<";
  for (uint32_t i = 0; i + 200 < kKeyIndexRunsFrom; ++i) {
    model.emplace_back("K" + std::to_string(i), i);
    text += " /K" + std::to_string(i) + " " + std::to_string(i);
  }
  model.emplace_back("D", 1);
  model.emplace_back("D", 2);
  Dictionary d(parse(text + " /D 1 /D 2 >>"));
  ASSERT_NE(d.body().keyIndex, nullptr);
  const auto lastOf = [&](const std::string& key) {
    for (size_t i = model.size(); i-- > 0;) {
      if (model[i].first == key) return static_cast<int64_t>(i);
    }
    return int64_t{-1};
  };
  const auto agreesAt = [&](const std::string& key, int64_t at) {
    const KeyIndexEntry* entry = findKeyIndexEntry(d.body(), key);
    if (at < 0) return entry == nullptr && d.findSlot(key) == nullSlot();
    return entry != nullptr && entry->pair == static_cast<uint32_t>(at) &&
           entry->value.position == d.entryAt(entry->pair).second.slot() &&
           slotInteger(*entry->value.position) == model[static_cast<size_t>(at)].second;
  };
  uint32_t seed = 88172645u;
  const auto next = [&seed](uint32_t bound) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed % bound;
  };
  struct Phase {
    int steps;
    uint32_t removePercent;
    uint32_t setPresentPercent;
  };
  const Phase phases[] = {{900, 0, 0}, {600, 5, 20}, {500, 30, 20}, {2000, 90, 5}, {400, 0, 10}, {900, 0, 10}};
  // Every key the run has held or asked for, swept every 50 steps: after
  // a removal every later entry steps back, the initial ones included.
  std::set<std::string> used = {"", "Absent"};
  for (const auto& pair : model) used.insert(pair.first);
  bool sawRuns = false;
  bool sawBelowAfterRuns = false;
  int step = 0;
  for (const Phase& phase : phases) {
    for (int i = 0; i < phase.steps; ++i, ++step) {
      const uint32_t roll = next(100);
      std::string key;
      if (roll < phase.removePercent) {
        const uint32_t pick = next(4);
        key = model.empty() || pick == 0 ? "Absent"
              : pick == 1                ? std::string(d.entryAt(0).first)
                                         : model[next(static_cast<uint32_t>(model.size()))].first;
        d.remove(key);
        const auto first =
            std::find_if(model.begin(), model.end(), [&](const auto& pair) { return pair.first == key; });
        if (first != model.end()) model.erase(first);
      } else {
        const bool present = roll < phase.removePercent + phase.setPresentPercent && !model.empty();
        key = present ? model[next(static_cast<uint32_t>(model.size()))].first : "N" + std::to_string(next(5000));
        const int32_t value = step;
        d.setInteger(key, value);
        const int64_t at = lastOf(key);
        if (at < 0) {
          model.emplace_back(key, value);
          used.insert(key);
        } else {
          model[static_cast<size_t>(at)].second = value;
        }
      }
      ASSERT_TRUE(agreesAt(key, lastOf(key))) << "step " << step << ": " << key;
      ASSERT_EQ(d.count(), model.size()) << "step " << step;
      sawRuns = sawRuns || d.body().keySortedCount != d.body().keyCount;
      sawBelowAfterRuns = sawBelowAfterRuns || (sawRuns && d.body().keyCount + 100 < kKeyIndexRunsFrom);
      if (step % 50 != 0 && i + 1 != phase.steps) continue;
      std::map<std::string, int64_t> last;
      for (size_t j = 0; j < model.size(); ++j) last[model[j].first] = static_cast<int64_t>(j);
      for (const std::string& k : used) {
        const auto found = last.find(k);
        ASSERT_TRUE(agreesAt(k, found != last.end() ? found->second : -1)) << "step " << step << ": " << k;
      }
      for (uint32_t j = 0; j < model.size(); ++j) ASSERT_EQ(d.entryAt(j).first, model[j].first) << "step " << step;
    }
  }
  EXPECT_TRUE(sawRuns);
  EXPECT_TRUE(sawBelowAfterRuns);
  EXPECT_GT(d.body().keyCount, kKeyIndexRunsFrom);
}

// A large key index sorts its parsed entries and merges its runs in memory
// its context charges: parsing a dictionary that gets one, appends to it
// (runs merging into one another, folding into the sorted part, the index
// growing) and a removal (every run merging into the sorted part) allocate
// nothing past the context's accounting.
TEST_F(ObjectTest, KeyIndexSortsAndMergesInMemoryTheContextCharges) {
  if (!hookProcessAllocations()) GTEST_SKIP() << "this build has no allocation hook";
  std::string text = "<<";
  for (uint32_t i = 0; i < kKeyIndexRunsFrom + 100; ++i) text += " /K" + std::to_string(i) + " " + std::to_string(i);
  text += " >>";
  std::vector<std::string> added;
  for (int i = 0; i < 700; ++i) added.push_back("N" + std::to_string(i * 7919 % 700));
  context.memory().setSystemAllocator(
      [](size_t bytes) {
        contextAllocations += countingAllocations ? 1 : 0;
        return std::malloc(bytes);
      },
      &std::free);
  Object parsed;
  EXPECT_EQ(allocationsOutsideTheContext([&] { parsed = parse(text); }), 0u);
  Dictionary d(parsed);
  ASSERT_NE(d.body().keyIndex, nullptr);
  EXPECT_EQ(allocationsOutsideTheContext([&] {
              for (size_t i = 0; i < added.size(); ++i) d.setInteger(added[i], static_cast<int32_t>(i));
            }),
            0u);
  ASSERT_NE(d.body().keySortedCount, d.body().keyCount);
  EXPECT_EQ(allocationsOutsideTheContext([&] { d.remove("K7"); }), 0u);
  context.memory().setSystemAllocator(&std::malloc, &std::free);
  EXPECT_EQ(d.body().keySortedCount, d.body().keyCount);
  EXPECT_EQ(d.findSlot("K7"), nullSlot());
  EXPECT_EQ(d.getInteger("K8"), 8);
  for (size_t i = 0; i < added.size(); ++i) EXPECT_EQ(d.getInteger(added[i]), static_cast<int32_t>(i)) << added[i];
}

// Lookups in a large key index while appends form runs, grow the index
// with runs in it, fold the runs into the sorted part and removals sort
// it: every appended key hits with its value wherever it sits, and the
// absent keys sorting right after each of them, keys removed and keys of
// other lengths miss.
TEST_F(ObjectTest, KeyIndexOfAParsedDictionaryKeepsTheLastOfEqualKeys) {
  // A key given twice, at places the sort of the parsed pairs takes apart
  // (the halves of its top merge, the later half's own merge, far apart in
  // a large index): the later value is the dictionary's.
  struct Case {
    int pairs;
    int first;  // the places of /D 1 and /D 2 among the pairs
    int second;
  };
  for (const Case c : {Case{40, 0, 39}, Case{40, 21, 35}, Case{2000, 0, 1999}, Case{2000, 1500, 1990}}) {
    std::string text = "<<";
    for (int i = 0; i < c.pairs; ++i) {
      text += i == c.first ? " /D 1" : i == c.second ? " /D 2" : " /K" + std::to_string(i) + " " + std::to_string(i);
    }
    Dictionary d(parse(text + " >>"));
    EXPECT_EQ(d.getInteger("D"), 2) << c.pairs << " pairs, /D at " << c.first << " and " << c.second;
    EXPECT_EQ(d.getInteger("K" + std::to_string(c.first + 1)), c.first + 1);
  }
}

TEST_F(ObjectTest, KeyIndexHitsAndMissesAcrossRunsGrowthsAndFolds) {
  std::map<std::string, int32_t> present;
  std::string text = "<<";
  for (int32_t i = 0; i < static_cast<int32_t>(kKeyIndexRunsFrom); ++i) {
    text += " /K" + std::to_string(i) + " " + std::to_string(i);
    present["K" + std::to_string(i)] = i;
  }
  Dictionary d(parse(text + " >>"));
  // Keys of one length, the even numbers in a scattered order; the odd
  // numbers between them, the keys sorting right after, are never set.
  constexpr int32_t kAppends = 5000;
  const auto appendedKey = [](int32_t i) { return "A" + std::to_string(1000000 + 2 * (i * 7919 % kAppends)); };
  const auto keyAfter = [](std::string key) {
    ++key.back();
    return key;
  };
  const auto agrees = [&](const std::string& key) {
    const auto want = present.find(key);
    const Slot* slot = d.findSlot(key);
    return want == present.end() ? slot == nullSlot() : slot != nullSlot() && slotInteger(*slot) == want->second;
  };
  bool sawGrowthWithRuns = false;
  bool sawFold = false;
  for (int32_t i = 0; i < kAppends; ++i) {
    const Container& body = d.body();
    const bool hadRuns = body.keySortedCount != body.keyCount;
    const uint32_t capacity = body.keyCapacity;
    const std::string key = appendedKey(i);
    d.setInteger(key, i);
    present[key] = i;
    const bool grew = body.keyCapacity != capacity;
    const bool folded = hadRuns && body.keySortedCount == body.keyCount;
    if (i % 500 == 499) {
      const std::string removed = appendedKey(i - 250);
      d.remove(removed);
      present.erase(removed);
      ASSERT_TRUE(agrees(removed)) << i << ": " << removed;
    }
    sawGrowthWithRuns = sawGrowthWithRuns || (grew && hadRuns);
    sawFold = sawFold || folded;
    ASSERT_TRUE(agrees(key) && agrees(keyAfter(key))) << i << ": " << key;
    if (!grew && !folded && i % 250 != 0) continue;
    for (const auto& [k, value] : present) ASSERT_TRUE(agrees(k) && agrees(keyAfter(k))) << i << ": " << k;
    for (const char* other : {"", "A", "K", "A10000000", "Absent"}) ASSERT_TRUE(agrees(other)) << i << ": " << other;
  }
  EXPECT_TRUE(sawGrowthWithRuns);
  EXPECT_TRUE(sawFold);
}

// A set that appends a pair pushes both of its slots or neither: when the
// value's slot finds no memory, the key goes again, and the dictionary,
// scanned or indexed, holds, answers and writes what it did before.
TEST_F(ObjectTest, AppendedPairIsPushedWholeOrNotAtAll) {
  // 4 pairs fill 8 of the first block's 10 slots, 14 pairs 28 of 30; the
  // last pair is set after the parse, so that an index has room for one
  // more entry and only the value's slot block is left to allocate.
  for (int pairs : {4, 14}) {
    SCOPED_TRACE(pairs);
    std::string text = "<<";
    for (int i = 0; i + 1 < pairs; ++i) text += " /K" + std::to_string(i) + " " + std::to_string(i);
    Dictionary d(parse(text + " >>"));
    d.setInteger("K" + std::to_string(pairs - 1), pairs - 1);
    const std::string written = write(d);
    // Leave 16 bytes in the heap's chunk: room for the key's cell, none
    // for a slot block, and no spare chunk.
    TransientHeap& heap = d.heap()->heap();
    MemoryContext& memory = context.memory();
    memory.setSystemAllocator([](size_t) -> void* { return nullptr; }, &std::free);
    while (raisedCode([&] { (void)heap.alloc(8); }) < 0) {
    }
    memory.setSystemAllocator(&std::malloc, &std::free);
    const uint32_t before = heap.totalBytes();
    (void)heap.alloc(8);
    const uint32_t chunk = heap.totalBytes() - before - TransientHeap::kChunkOverhead;
    for (uint32_t used = 8; used + 16 < chunk; used += 8) (void)heap.alloc(8);
    memory.setSystemAllocator([](size_t) -> void* { return nullptr; }, &std::free);
    const int32_t refused = raisedCode([&] { d.setInteger("New", 1); });
    memory.setSystemAllocator(&std::malloc, &std::free);
    EXPECT_EQ(refused, kOutOfMemory);
    EXPECT_EQ(d.count(), static_cast<uint32_t>(pairs));
    EXPECT_EQ(write(d), written);
    EXPECT_EQ(d.findSlot("New"), nullSlot());
    EXPECT_EQ(d.body().keyIndex != nullptr, pairs >= 10);
    d.remove("Absent");
    d.setInteger("New", 1);
    EXPECT_EQ(d.getInteger("New"), 1);
    EXPECT_EQ(d.getInteger("K0"), 0);
    EXPECT_EQ(d.count(), static_cast<uint32_t>(pairs + 1));
  }
}

TEST_F(ObjectTest, ArrayReaderTypedElements) {
  ArrayReader r(Array(parse("[/Indexed 7 [/DeviceRGB /Pattern] null () (ab) 2.5]")));
  EXPECT_EQ(r.count(), 7u);
  EXPECT_EQ(r.nameAt(0), "Indexed");
  EXPECT_EQ(r.integerAt(1), 7);
  EXPECT_EQ(r.arrayAt(2).nameAt(1), "Pattern");
  EXPECT_EQ(r.nameInArrayAt(2, 0), "DeviceRGB");
  EXPECT_EQ(r.countOfArrayAt(2), 2u);
  EXPECT_EQ(r.typeAt(3), ObjectType::kNull);
  EXPECT_TRUE(r.stringAt(4).empty());
  EXPECT_EQ(r.stringAt(5), "ab");
  EXPECT_EQ(r.typeAt(6), ObjectType::kReal);
  const std::function<void()> refused[] = {
      [&] { (void)r.typeAt(7); },          [&] { (void)r.nameAt(1); },
      [&] { (void)r.integerAt(6); },       [&] { (void)r.arrayAt(0); },
      [&] { (void)r.nameInArrayAt(2, 2); }, [&] { (void)r.nameInArrayAt(1, 0); },
      [&] { (void)r.countOfArrayAt(3); },  [&] { (void)r.stringAt(0); },
  };
  for (size_t i = 0; i < std::size(refused); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(raisedCode(refused[i]), kMalformedData);
  }
  EXPECT_EQ(raisedCode([&] { ArrayReader(Array(parse("<<>>"))); }), kMalformedData);
}

}  // namespace
}  // namespace quorrin::pdf::store
