/*
 * Checks how object handles share ownership of the heap that holds their slots, and how typed
 * views test a slot's type tag. The expected counts are one for the fixture's own pointer plus one
 * for each live handle made with the heap.
 */
#include "runtime/store_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store {
namespace {

class StoreObjectTest : public ::testing::Test {
 protected:
  ObjectSlot* slot(ObjectType type, uintptr_t value) {
    ObjectSlot* node = static_cast<ObjectSlot*>(heap->heap().alloc(sizeof(ObjectSlot)));
    *node = ObjectSlot{type, value};
    return node;
  }

  AppContext context;
  RCPtr<ObjectHeap> heap = newCounted<ObjectHeap>(context, context, 256u, 64u);
  ObjectSlot nullSlot{ObjectType::kNull, 0};
};

TEST_F(StoreObjectTest, HandleCopiesCountTheHeapAndTheLastFreesIt) {
  uint32_t inUse = context.memory().inUse();
  ObjectSlot* integer = slot(ObjectType::kInteger, 7);
  {
    Object first(context, integer, heap.get(), nullptr);
    Object second = first;
    EXPECT_EQ(heap->refCount(), 3u);
    heap.reset();
    // The fixture's pointer is empty now, so the heap is reached through a handle; the two handles
    // are what keeps it and the slot alive.
    EXPECT_EQ(second.objectHeap()->refCount(), 2u);
    EXPECT_EQ(second.node()->value, 7u);
  }
  // The heap block and its chunks are gone.
  EXPECT_LT(context.memory().inUse(), inUse);
  // Both handles have left the chain, while the fixture's pointer stays linked even though it is
  // empty.
  EXPECT_EQ(context.threadContext().chain().newest(), &heap);
}

TEST_F(StoreObjectTest, NullSlotHandleLinksButCountsNothing) {
  Object null(context, &nullSlot, nullptr, nullptr);
  Object copy = null;
  EXPECT_TRUE(context.threadContext().chain().newest() != nullptr);
  EXPECT_EQ(copy.objectHeap(), nullptr);
  EXPECT_EQ(copy.type(), ObjectType::kNull);
}

TEST_F(StoreObjectTest, TypedViewsCheckTheTag) {
  Object integer(context, slot(ObjectType::kInteger, 1), heap.get(), nullptr);
  try {
    Dictionary dictionary(integer);
    ADD_FAILURE() << "an integer became a dictionary";
  } catch (const ErrorRecord& error) {
    EXPECT_STREQ(error.category, "quorrin_runtime");
    EXPECT_EQ(error.code, 2);
  }
  Object dictionarySlot(context, slot(ObjectType::kDictionary, 0), heap.get(), nullptr);
  Dictionary dictionary(dictionarySlot);
  EXPECT_EQ(dictionary.node(), dictionarySlot.node());
  // The fixture's pointer, the integer, the dictionary slot and the dictionary make four; the
  // refused conversion left no count behind.
  EXPECT_EQ(heap->refCount(), 4u);
}

TEST_F(StoreObjectTest, NameEqualsComparesItsWholeText) {
  // A name body: 32-bit length, one byte, the bytes.
  std::vector<unsigned char> body(5 + 4 + 1, 0);
  uint32_t length = 4;
  std::memcpy(body.data(), &length, sizeof length);
  std::memcpy(body.data() + 5, "Type", 4);
  Object object(context, slot(ObjectType::kName, reinterpret_cast<uintptr_t>(body.data())),
                heap.get(), nullptr);
  Name name(object);
  EXPECT_TRUE(name.equals("Type"));
  // A prefix and a longer word fail as well as a different case, so a match needs the same length
  // and the same bytes.
  EXPECT_FALSE(name.equals("Typ"));
  EXPECT_FALSE(name.equals("Types"));
  EXPECT_FALSE(name.equals("type"));
}

}  // namespace
}  // namespace quorrin::pdf::store
