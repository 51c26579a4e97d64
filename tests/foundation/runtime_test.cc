#include "foundation/runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/date.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/reference.h"
#include "foundation/runtime_internal.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"
#include "foundation/url.h"
#include "foundation/value.h"
#include "foundation/vector.h"
#include "runtime_balance.h"

namespace uft {
namespace {

using allocator::isPoolAddress;
using allocator::kWordSize;

Runtime* runtime() { return Runtime::instance(); }

Value atomOf(const char* text) { return runtime()->intern(String::fromCString(text)); }

class RuntimeTest : public RuntimeBalanceTest {};

// --- Atom table ---

TEST_F(RuntimeTest, InterningFindsOneAtomPerText) {
  Value first = String::fromCString("core runtime atom");
  Value atom = runtime()->intern(first);
  // A new text makes the string itself the atom, above the predefined ones.
  EXPECT_EQ(atom, first);
  EXPECT_GT(atom.atomIndex(), kPredefinedAtomCount);

  Value again = atomOf("core runtime atom");
  EXPECT_EQ(again, atom);
  EXPECT_EQ(runtime()->atomByIndex(atom.atomIndex()), atom);
  // An atom interns to itself.
  EXPECT_EQ(runtime()->intern(atom), atom);

  // Kind does not matter, bytes after an embedded NUL do.
  Value kind0 = String::fromBytes(nullptr, 3);
  std::memcpy(stringBytes(kind0.block()), "abc", 3);
  ASSERT_EQ(kind0.block()->kind(), unsigned{kKindUTF8});
  Value ascii = atomOf("abc");
  EXPECT_EQ(runtime()->intern(kind0), ascii);
  Value nulX = runtime()->intern(String::fromBytes("a\0x", 3));
  Value nulY = runtime()->intern(String::fromBytes("a\0y", 3));
  EXPECT_NE(nulX, nulY);
}

TEST_F(RuntimeTest, AReleasedAtomGivesItsIndexToTheNextOne) {
  AtomIndex index;
  {
    Value atom = atomOf("core short-lived atom");
    index = atom.atomIndex();
  }
  EXPECT_TRUE(runtime()->atomByIndex(index).isNull());
  Value next = atomOf("core next atom");
  EXPECT_EQ(next.atomIndex(), index);
  // The old text is no longer an atom: interning it again makes a new one.
  Value reborn = atomOf("core short-lived atom");
  EXPECT_NE(reborn.atomIndex(), index);
  EXPECT_NE(reborn.atomIndex(), 0u);
}

TEST_F(RuntimeTest, AtomByIndexAnswersNullOutsideTheTable) {
  EXPECT_TRUE(runtime()->atomByIndex(0).isNull());
  EXPECT_TRUE(runtime()->atomByIndex(0x7FFFFFFF).isNull());
  EXPECT_TRUE(runtime()->atomByIndex(0xFFFFFFFF).isNull());
}

TEST_F(RuntimeTest, TheTableGrowsAndClearsDeletedSlots) {
  // Enough atoms to double the table twice (small enough to leave the block
  // pool to the allocator tests), then churn that leaves deleted slots behind.
  constexpr int kAtoms = 3000;
  std::vector<Value> atoms;
  for (int i = 0; i < kAtoms; ++i) atoms.push_back(atomOf(("grow-" + std::to_string(i)).c_str()));
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kAtoms; i += 2) atoms[i].release();
    for (int i = 0; i < kAtoms; i += 2) atoms[i] = atomOf(("churn-" + std::to_string(round * kAtoms + i)).c_str());
  }
  for (int i = 1; i < kAtoms; i += 2) {
    SCOPED_TRACE(i);
    const std::string text = "grow-" + std::to_string(i);
    ASSERT_EQ(atomOf(text.c_str()), atoms[i]);
    ASSERT_EQ(runtime()->atomByIndex(atoms[i].atomIndex()), atoms[i]);
  }
  // Predefined atoms keep their identifiers through every rebuild.
  EXPECT_EQ(atomOf("z-index").atomIndex(), atoms::k_z_index);
  EXPECT_EQ(atomOf("http://www.w3.org/2001/xml-events").atomIndex(), kPredefinedAtomCount);
}

TEST_F(RuntimeTest, DescriptorForTypeAtom) {
  struct Case {
    AtomIndex atom;
    const StructDescriptor* descriptor;
  };
  const Case kCases[] = {
      {atoms::k_Buffer, Buffer::descriptor()},
      {atoms::k_CacheRef, Ref::cacheRefDescriptor()},
      {atoms::k_Date, Date::descriptor()},
      {atoms::k_Dict, Dict::descriptor()},
      {atoms::k_Double, doubleDescriptor()},
      {atoms::k_LazyCacheRef, LazyRef::cacheDescriptor()},
      {atoms::k_LazyRef, LazyRef::descriptor()},
      {atoms::k_Long, int64Descriptor()},
      {atoms::k_MutableCacheRef, Ref::mutableCacheRefDescriptor()},
      {atoms::k_MutableRef, Ref::mutableRefDescriptor()},
      {atoms::k_QName, QName::descriptor()},
      {atoms::k_Set, Set::descriptor()},
      {atoms::k_StringBuffer, StringBuffer::descriptor()},
      {atoms::k_Token, Token::descriptor()},
      {atoms::k_URL, URL::descriptor()},
      {atoms::k_ValueRef, Ref::valueRefDescriptor()},
      {atoms::k_Vector, Vector::descriptor()},
      {atoms::k_WeakRef, WeakRef::descriptor()},
      // Type names are not type-name atoms.
      {atoms::k_double, nullptr},
      {atoms::k_Value, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(predefinedAtomText(c.atom));
    EXPECT_EQ(runtime()->descriptorForTypeAtom(predefinedAtom(c.atom)), c.descriptor);
  }
  // Type names are found by atom only: the same text as a plain string, or an
  // atom made at run time, names nothing.
  EXPECT_EQ(runtime()->descriptorForTypeAtom(String::fromCString("Double")), nullptr);
  EXPECT_EQ(runtime()->descriptorForTypeAtom(atomOf("core type name")), nullptr);
}

TEST_F(RuntimeTest, CopyStaticAtomsCopiesWordsWithoutReferences) {
  uintptr_t words[3] = {};
  uint32_t countBefore = predefinedAtomBlock(2)->count();
  runtime()->copyStaticAtoms(words, 3);
  for (AtomIndex id = 1; id <= 3; ++id) EXPECT_EQ(words[id - 1], predefinedAtomBareWord(id));
  EXPECT_EQ(predefinedAtomBlock(2)->count(), countBefore);
}

// --- Block allocator ---

TEST_F(RuntimeTest, SmallRequestsShareWordSizedClasses) {
  struct Case {
    size_t size;
    bool pooled;
  };
  const Case kCases[] = {
      {0, true},
      {1, true},
      {kWordSize, true},
      {kWordSize + 1, true},
      {allocator::kLargestSmallSize, true},
      {allocator::kLargestSmallSize + 1, false},
      {4096, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    void* p = runtime()->rawAlloc(c.size);
    EXPECT_EQ(isPoolAddress(p), c.pooled);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kWordSize, 0u);
    runtime()->rawFree(c.size, p);
    if (c.pooled) {
      // Any request of the same class takes the block just given back.
      size_t sameClass = allocator::classSize(allocator::classOf(c.size));
      void* q = runtime()->rawAlloc(sameClass);
      EXPECT_EQ(q, p);
      runtime()->rawFree(sameClass, q);
    }
  }
  EXPECT_EQ(allocator::classOf(1), 0u);
  EXPECT_EQ(allocator::classOf(kWordSize), 0u);
  EXPECT_EQ(allocator::classOf(kWordSize + 1), 1u);
  EXPECT_EQ(allocator::classOf(allocator::kLargestSmallSize), 9u);
}

TEST_F(RuntimeTest, BytesInUseCountsRequestedSizes) {
  int64_t before = runtime()->bytesInUse();
  void* p = Memory::alloc(5);
  EXPECT_EQ(runtime()->bytesInUse(), before + 5);
  Memory::free(5, p);
  EXPECT_EQ(runtime()->bytesInUse(), before);
}

// Takes class-0 blocks until one comes from malloc, then checks that the
// pooled ones come back newest first. Answers what went wrong, or nothing.
std::string exhaustThePool() {
  std::vector<void*> pooled;
  void* fromMalloc = nullptr;
  while (fromMalloc == nullptr) {
    void* p = runtime()->rawAlloc(kWordSize);
    if (isPoolAddress(p)) {
      pooled.push_back(p);
    } else {
      fromMalloc = p;
    }
    if (pooled.size() > allocator::kPoolSize / kWordSize) return "more pooled blocks than the pool holds";
  }
  runtime()->rawFree(kWordSize, fromMalloc);  // back to the C library
  if (pooled.size() < 2) return "fewer than two pooled blocks";
  for (void* p : pooled) runtime()->rawFree(kWordSize, p);
  void* first = runtime()->rawAlloc(kWordSize);
  void* second = runtime()->rawAlloc(kWordSize);
  if (first != pooled.back() || second != pooled[pooled.size() - 2]) return "not newest first";
  return "";
}

// The pool stays used up for the rest of a process, so it is exhausted in a
// child process: the other tests find it as they would in any order.
TEST(RuntimeDeathTest, AnExhaustedPoolFallsBackToMalloc) {
  EXPECT_EXIT(
      {
        std::string fault = exhaustThePool();
        std::fputs(fault.c_str(), stderr);
        std::_Exit(fault.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// --- Tracked list ---

void forgetCache(const StructDescriptor*, void*) {}
constexpr StructDescriptor kCacheDescriptor = {
    2 * sizeof(uintptr_t),           "Cache",
    &StructDescriptor::destroyNothing, &StructDescriptor::copyBytes,
    &StructDescriptor::defaultToString, &StructDescriptor::defaultQuery,
    &StructDescriptor::defaultWeakSlot, &forgetCache,
    0};

// The walk from the list head, keeping only values of the test's own type.
std::vector<uintptr_t> walkCaches(int& flag) {
  std::vector<uintptr_t> seen;
  Value v;
  while (runtime()->nextTracked(flag, v)) {
    if (v.isStructOf(&kCacheDescriptor)) seen.push_back(v.word());
  }
  return seen;
}

TEST_F(RuntimeTest, TrackedBlocksAreWalkedInAllocationOrder) {
  Value caches[3];
  for (Value& cache : caches) {
    auto* payload = static_cast<uintptr_t*>(cache.allocStruct(&kCacheDescriptor));
    EXPECT_EQ(payload[0], 0u);  // tracked payloads start zero-filled
    EXPECT_EQ(payload[1], 0u);
  }
  runtime()->rewindTracked();
  int flag = 0;
  EXPECT_EQ(walkCaches(flag), (std::vector<uintptr_t>{caches[0].word(), caches[1].word(), caches[2].word()}));
  EXPECT_EQ(flag, 0);

  // A walk abandoned half way needs a rewind before a new one can start.
  Value v;
  ASSERT_TRUE(runtime()->nextTracked(flag, v));  // the cursor is back on the head
  flag = 0;
  EXPECT_FALSE(runtime()->nextTracked(flag, v));
  runtime()->rewindTracked();
  EXPECT_TRUE(runtime()->nextTracked(flag, v));
  runtime()->rewindTracked();
}

TEST_F(RuntimeTest, FreeingTheBlockUnderTheCursorKeepsTheRest) {
  Value caches[3];
  for (Value& cache : caches) cache.allocStruct(&kCacheDescriptor);
  runtime()->rewindTracked();
  int flag = 0;
  Value v;
  do {
    ASSERT_TRUE(runtime()->nextTracked(flag, v));
  } while (v != caches[0]);
  v.release();
  caches[1].release();  // the cursor stands on it now
  std::vector<uintptr_t> rest = walkCaches(flag);
  EXPECT_EQ(rest, std::vector<uintptr_t>{caches[2].word()});
}

}  // namespace
}  // namespace uft
