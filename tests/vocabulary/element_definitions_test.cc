/*
 * Tests the step that fills the known-name table with its Dicts, and two parts it works with:
 * references to forwarders and the index from inputs to forwarders. Two fake forwarders stand in
 * for real ones, one with inputs chosen by the test, the other counting its destructions. The
 * tests that read the table call initElementDefinitions first, which may be called repeatedly and
 * from several threads. Dicts are compared by identity, so a rebuilt or wrongly shared one shows
 * up.
 */
#include "vocabulary/element_definitions.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/dict.h"
#include "foundation/set.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_forwarder.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/element_definitions_internal.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary_test_util.h"

namespace xda {
namespace {

// Reads the inputs it was given.
class FakeForwarder final : public AttributeForwarder {
 public:
  explicit FakeForwarder(uft::Value inputs) : m_inputs(std::move(inputs)) {}
  uft::Value computeValue(Accessor&, ForwardingContext*, const uft::Value*) override {
    return uft::Value();
  }
  uft::Value inputConfigs(const uft::Value*) override { return m_inputs; }

 private:
  uft::Value m_inputs;
};

// Counts its destructions.
class CountingForwarder final : public AttributeForwarder {
 public:
  // The counter belongs to the test and must outlive the forwarder, whose destructor writes
  // through this pointer.
  explicit CountingForwarder(int* destroyed) : m_destroyed(destroyed) {}
  ~CountingForwarder() override { ++*m_destroyed; }
  uft::Value computeValue(Accessor&, ForwardingContext*, const uft::Value*) override {
    return uft::Value();
  }
  uft::Value inputConfigs(const uft::Value*) override { return uft::Set::empty(); }

 private:
  int* m_destroyed;
};

TEST(ElementDefinitionsTest, ForwarderReferencesOwnAtMostOnce) {
  int destroyed = 0;
  {
    CountingForwarder shared(&destroyed);
    // The forwarder lives on the stack, so the reference must not own it; with true it would be
    // deleted here and destroyed again by its scope. The reference is declared second and
    // therefore goes first.
    uft::Value borrowed = AttributeForwarderRef::wrap(&shared, false);
    EXPECT_EQ(AttributeForwarderRef::forwarderOf(borrowed), &shared);
  }
  EXPECT_EQ(destroyed, 1);  // only by its own scope
  {
    uft::Value owning = AttributeForwarderRef::wrap(new CountingForwarder(&destroyed), true);
    // The copy is a different Value that points to the same forwarder. If it owned the forwarder
    // too, the object would be deleted twice.
    uft::Value copy = uft::Value::copyUnique(owning);  // a payload copy never owns
    EXPECT_NE(copy, owning);
    EXPECT_EQ(AttributeForwarderRef::forwarderOf(copy), AttributeForwarderRef::forwarderOf(owning));
    // The copy is let go while the owner is still alive, so a count that stays at 1 shows that the
    // copy deleted nothing. The second destruction comes when owning leaves its scope.
    copy.release();
    EXPECT_EQ(destroyed, 1);
  }
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(AttributeForwarderRef::forwarderOf(test::atom("x")), nullptr);
}

TEST(ElementDefinitionsTest, RunsOnceWhateverTheThreads) {
  // Threads that ask at once all see one finished run.
  std::vector<std::thread> threads;
  // The four calls compete for the first run only if no earlier test in this process has run the
  // definitions; otherwise they just find them done.
  for (int i = 0; i < 4; ++i) threads.emplace_back([] { initElementDefinitions(); });
  for (std::thread& thread : threads) thread.join();
  // Held as Values and not as references, because a reference into the table would compare the
  // field with itself after the second call.
  const uft::Value styleBefore = knownNameRecordAt(kXhtmlP).attributeDefs;
  const uft::Value configBefore = attributeConfig(kWidthOrdinal);
  initElementDefinitions();
  EXPECT_EQ(knownNameRecordAt(kXhtmlP).attributeDefs, styleBefore);
  EXPECT_EQ(attributeConfig(kWidthOrdinal), configBefore);
}

TEST(ElementDefinitionsTest, EveryRecordAndRuleIsDefined) {
  initElementDefinitions();
  for (uint32_t index = 0; index < kKnownNameCount; ++index) {
    SCOPED_TRACE(index);
    const KnownNameRecord& record = knownNameRecordAt(index);
    EXPECT_TRUE(uft::Dict::isDict(record.attributeDefs));
    EXPECT_TRUE(uft::Dict::isDict(record.commonAttributeDefs));
    EXPECT_TRUE(uft::Dict::isDict(record.defaultStyle));
    // With a ruleCount of 0 the body is not entered, so the rules pointer, which is null for
    // records such as kXhtmlP, is not read.
    for (int32_t i = 0; i < record.ruleCount; ++i) {
      EXPECT_TRUE(uft::Dict::isDict(record.rules[i].attributes));
      EXPECT_TRUE(uft::Dict::isDict(record.rules[i].environment));
      EXPECT_TRUE(uft::Dict::isDict(record.rules[i].inputIndex));
    }
  }
  const KnownNameRecord& noop = knownNameRecordAt(kNoopName);
  EXPECT_EQ(noop.attributeDefs, uft::Dict::empty());
  EXPECT_EQ(noop.defaultStyle, uft::Dict::empty());
  // Inline definitions: an own Dict each, even when empty.
  const KnownNameRecord& content = knownNameRecordAt(kDpContent);
  ASSERT_EQ(uft::Dict::length(content.attributeDefs), 1u);
  EXPECT_EQ(*uft::Dict::find(content.attributeDefs, test::atom("href")), attributeConfig(kHrefOrdinal));
  const KnownNameRecord& meta = knownNameRecordAt(kDpMeta);
  EXPECT_EQ(uft::Dict::length(meta.attributeDefs), 2u);
  EXPECT_EQ(*uft::Dict::find(meta.attributeDefs, test::atom("content")), attributeConfig(kContentOrdinal));
  EXPECT_EQ(*uft::Dict::find(knownNameRecordAt(kAqLocalPath).attributeDefs, test::atom("relative")),
            attributeConfig(kRelativeOrdinal));
  const uft::Value& layout = knownNameRecordAt(kAtfLayout).attributeDefs;
  EXPECT_EQ(uft::Dict::length(layout), 0u);
  // Both Dicts have no entries and still differ, so equality here goes by object and not by
  // content.
  EXPECT_NE(layout, uft::Dict::empty());
  EXPECT_NE(layout, knownNameRecordAt(kAtfBinding).attributeDefs);
}

// The index turns the attributes round, from input configuration to the forwarders that read it.
// Here a reads width, b reads width and height, and c is a constant, so the result is width to {a,
// b} and height to {b}.
TEST(ElementDefinitionsTest, InputIndex) {
  initElementDefinitions();
  const uft::Value& width = attributeConfig(kWidthOrdinal);
  const uft::Value& height = attributeConfig(kHeightOrdinal);
  const uft::Value& align = attributeConfig(kAlignOrdinal);
  uft::Value first = AttributeForwarderRef::wrap(new FakeForwarder(uft::Set::single(width)), true);
  uft::Value second =
      AttributeForwarderRef::wrap(new FakeForwarder(uft::Set::pair(width, height)), true);
  uft::Value pairs[] = {test::atom("a"), first,           test::atom("b"),
                        second,          test::atom("c"), test::atom("constant")};
  // The count is in pairs and not in array elements: six Values make 3 entries.
  uft::Value attributes = uft::Dict::fromPairs(pairs, 3);
  uft::Value index = buildInputIndex(attributes);
  ASSERT_EQ(uft::Dict::length(index), 2u);
  // Two forwarders that read width share one inner Dict with both entries.
  const uft::Value* byWidth = uft::Dict::find(index, width);
  ASSERT_NE(byWidth, nullptr);
  EXPECT_EQ(uft::Dict::length(*byWidth), 2u);
  EXPECT_EQ(*uft::Dict::find(*byWidth, test::atom("a")), first);
  EXPECT_EQ(*uft::Dict::find(*byWidth, test::atom("b")), second);
  const uft::Value* byHeight = uft::Dict::find(index, height);
  ASSERT_NE(byHeight, nullptr);
  EXPECT_EQ(uft::Dict::length(*byHeight), 1u);
  // A configuration that no forwarder reads has no entry at all, not an empty inner Dict, so
  // callers must expect null.
  EXPECT_EQ(uft::Dict::find(index, align), nullptr);
  // Constants alone give the shared empty Dict.
  uft::Value constants[] = {test::atom("c"), test::atom("constant")};
  EXPECT_EQ(buildInputIndex(uft::Dict::fromPairs(constants, 1)), uft::Dict::empty());
}

}  // namespace
}  // namespace xda
