/*
 * These tests cover a growing array of untyped pointers and a document provider registry that asks
 * the newest provider first. The array tests follow count and capacity through appends, an insert
 * and removals. The registry test gives each fake provider one MIME type and reads the walk from
 * how often each was asked.
 */
#include "platform/document_provider_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pointer_vector.h"

namespace {

TEST(PointerVectorTest, GrowsFromTwoByDoubling) {
  dp::PointerVector vector;
  int items[8];
  // Entry i is the capacity after i + 1 appends. The array grows when it is full, not before: the
  // third append takes it from 2 to 4 and the fifth from 4 to 8.
  const int32_t kCapacities[] = {2, 2, 4, 4, 8, 8, 8, 8};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    vector.append(&items[i]);
    EXPECT_EQ(vector.count(), i + 1);
    EXPECT_EQ(vector.capacity(), kCapacities[i]);
  }
  // The array holds 8 of 8 here, so this insert has to grow it as well as move the items up. Index
  // 9 below is then one past the end.
  vector.insert(0, &items[7]);
  EXPECT_EQ(vector.at(0), &items[7]);
  EXPECT_EQ(vector.at(1), &items[0]);
  EXPECT_EQ(vector.at(-1), nullptr);
  EXPECT_EQ(vector.at(9), nullptr);
}

TEST(PointerVectorTest, RemoveTakesTheFirstOccurrenceOnly) {
  dp::PointerVector vector;
  // The three hold the same value, so a remove that compared contents instead of addresses would
  // find c.
  int a = 0, b = 0, c = 0;
  vector.append(&a);
  vector.append(&b);
  vector.append(&a);
  EXPECT_FALSE(vector.remove(&c));
  EXPECT_EQ(vector.count(), 3);
  EXPECT_TRUE(vector.remove(&a));
  ASSERT_EQ(vector.count(), 2);
  EXPECT_EQ(vector.at(0), &b);
  EXPECT_EQ(vector.at(1), &a);
  vector.removeAt(1);
  EXPECT_EQ(vector.count(), 1);
  EXPECT_EQ(vector.capacity(), 4) << "the array never shrinks";
}

// Accepts one MIME type; answers a fake document carrying its name.
class FakeProvider final : public dpdoc::DocumentProvider {
 public:
  explicit FakeProvider(const char* type) : m_type(type) {}
  dpdoc::Document* createDocument(dpdoc::DocumentClient* /*client*/,
                                  const dp::String& mimeType) override {
    // Counted before the type is checked, so refusals count as well.
    ++asked;
    if (mimeType.isNull() || m_type != mimeType.data()) return nullptr;
    // Answering with its own address lets the test cast the result back and see which provider
    // answered.
    return reinterpret_cast<dpdoc::Document*>(this);  // never used as a document
  }
  int asked = 0;

 private:
  std::string m_type;
};

TEST(DocumentProviderRegistryTest, LastRegisteredIsAskedFirst) {
  // The registry is process-wide and only grows: this test owns its types.
  static FakeProvider a("test/shared");
  static FakeProvider b("test/shared");
  static FakeProvider onlyA("test/only-a");
  dpdoc::registerDocumentProvider(&onlyA);
  dpdoc::registerDocumentProvider(&a);
  dpdoc::registerDocumentProvider(&b);

  auto made = [](const char* type) {
    return reinterpret_cast<FakeProvider*>(dpdoc::createDocument(nullptr, dp::String(type)));
  };
  EXPECT_EQ(made("test/shared"), &b);
  EXPECT_EQ(a.asked, 0) << "the first answer ends the walk";
  // b answers null: the earlier providers are asked in turn.
  EXPECT_EQ(made("test/only-a"), &onlyA);
  EXPECT_EQ(a.asked, 1);
  EXPECT_EQ(made("test/none"), nullptr);
  // One count for each of the three calls, as b is the newest. For "test/only-a" the walk went b,
  // a, onlyA.
  EXPECT_EQ(b.asked, 3);
}

}  // namespace
