/*
 * Carves small blocks from a static pool backed by malloc, keeps tracked blocks in a ring, and
 * turns strings into unique atoms with stable indices. Two tables of equal size serve the atoms: a
 * hash table finds them by text, and an index table finds them by number and threads its free
 * indices into a list. Storage requests meet in allocate and release, which share the free lists
 * and the byte counter. Interning can rebuild both tables, so slot numbers and probes do not
 * outlive it. The first registration builds the runtime, which publishes itself and interns the
 * predefined atoms before init returns.
 */
#include "foundation/runtime.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/buffer_manager.h"
#include "foundation/hash.h"
#include "foundation/predefined_atoms.h"
#include "foundation/runtime_internal.h"
#include "foundation/struct_descriptor.h"
#include "foundation/value.h"

namespace uft {

namespace allocator {
namespace {

// Static storage: carved from the start, never given back to the C library.
alignas(alignof(std::max_align_t)) unsigned char g_pool[kPoolSize];

}  // namespace

bool isPoolAddress(const void* address) {
  auto p = reinterpret_cast<uintptr_t>(address);
  auto start = reinterpret_cast<uintptr_t>(g_pool);
  // Testing p >= start first keeps the subtraction from wrapping for addresses below the pool.
  return p >= start && p - start < kPoolSize;
}

}  // namespace allocator

namespace {

using allocator::classOf;
using allocator::classSize;

constexpr uint32_t kInitialExponent = 10;
constexpr uintptr_t kEmptySlot = 0;
// Blocks are word aligned, so neither 0 nor 1 can be mistaken for an atom's address.
constexpr uintptr_t kDeletedSlot = 1;
const char kUnknownBlockName[] = "Unknown Block";

void* mallocOrThrow(size_t size) {
  // malloc(0) may return null, which would look like a failure, so an empty request asks for one
  // byte.
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

uintptr_t* newTable(uint32_t exponent) {
  // Keeps the shift and the byte count representable: with 64-bit sizes, exponents from 60 up are
  // refused. The zero fill from calloc makes each slot empty.
  if (exponent >= sizeof(size_t) * 8 - 4) throwSizeOverflow();
  void* table = std::calloc(size_t{1} << exponent, sizeof(uintptr_t));
  if (table == nullptr) throw std::bad_alloc();
  return static_cast<uintptr_t*>(table);
}

uint32_t hashOf(const Block* string) {
  return hashBytes(stringBytes(string), stringLength(string), 0);
}

bool sameText(const Block* a, const Block* b) {
  return a->payloadLength() == b->payloadLength() &&
         std::memcmp(stringBytes(a), stringBytes(b), stringLength(a) + 1) == 0;
}

// The open-addressing probe: starts at h & mask and steps by an odd number
// from 3 to 33, so that it visits every slot of a power-of-two table.
class Probe {
 public:
  // With hash 5123 and exponent 10 the mask is 1023, the first slot 3 and the step 33 - 2 * 5 =
  // 23, giving slots 3, 26, 49 and so on.
  Probe(uint32_t hash, uint32_t exponent)
      : m_mask((size_t{1} << exponent) - 1),
        m_slot(hash & m_mask),
        m_step(33 - 2 * ((hash >> exponent) & 15)) {}
  size_t slot() const { return m_slot; }
  // Has no end of its own: a search stops only at an empty slot or at the entry it seeks.
  void next() { m_slot = (m_slot + m_step) & m_mask; }

 private:
  size_t m_mask;
  size_t m_slot;
  size_t m_step;
};

// Two link words in front of each tracked block.
struct TrackedLink {
  TrackedLink* next;
  TrackedLink* previous;
  Block* block() { return reinterpret_cast<Block*>(this + 1); }
  // Valid only for blocks from the tracked allocation functions; other blocks have no link record
  // in front.
  static TrackedLink* of(Block* block) { return reinterpret_cast<TrackedLink*>(block) - 1; }
};
static_assert(sizeof(TrackedLink) % alignof(Block) == 0, "tracked blocks stay aligned");

class StdRuntime final : public Runtime {
 public:
  StdRuntime();
  ~StdRuntime() override;

  void* alloc(size_t size) override { return allocate(size); }
  void* allocNamed(size_t size, const char*, int) override { return allocate(size); }
  // The size is read from the header before release can overwrite a pooled block's first word.
  void freeBlock(Block* block) override { release(block->size(), block); }
  void* allocTracked(size_t size) override { return allocTrackedNamed(size, kUnknownBlockName, 0); }
  void* allocTrackedNamed(size_t size, const char* name, int number) override;
  void freeTracked(Block* block) override;
  void* rawAlloc(size_t size) override { return allocate(size); }
  void* rawAllocNamed(size_t size, const char*, int) override { return allocate(size); }
  void rawFree(size_t size, void* address) override { release(size, address); }
  bool nextTracked(int& flag, Value& result) override;
  void rewindTracked() override { m_cursor = &m_tracked; }
  int64_t bytesInUse() const override { return m_bytesInUse; }
  const StructDescriptor* descriptorForTypeAtom(const Value& atom) const override {
    return builtinDescriptorForAtom(atom.atomIndex());
  }
  Value intern(const Value& string) override;
  Value findAtom(const char* bytes, size_t length) const;
  Value atomByIndex(uint32_t index) const override;
  void unintern(Block* atom) override;
  void copyStaticAtoms(uintptr_t* destination, size_t n) const override;
  StdBufferManager* bufferManager() override { return &m_bufferManager; }

 private:
  void* allocate(size_t size);
  void* takeSmall(size_t size);
  void release(size_t size, void* address);
  size_t tableSize() const { return size_t{1} << m_exponent; }
  void fillEmptySlot();
  void rebuild(uint32_t exponent);
  void appendFreeIndices(size_t from, size_t to);

  // Atom table.
  uint32_t m_exponent = kInitialExponent;
  int32_t m_atomCount = 0;
  // Counts slots never filled since the last rebuild; deleted slots are not included.
  size_t m_emptyCount = 0;
  uintptr_t* m_hashTable = nullptr;   // 0 empty, 1 deleted, else an atom's block
  uintptr_t* m_indexTable = nullptr;  // [0] free-list head; free: 2 * next; used: Value word
  StdBufferManager m_bufferManager;

  // Allocator.
  void* m_freeLists[allocator::kClassCount] = {};
  unsigned char* m_poolCursor = allocator::g_pool;
  int64_t m_bytesInUse = 0;
  TrackedLink m_tracked = {&m_tracked, &m_tracked};  // sentinel
  TrackedLink* m_cursor = &m_tracked;
};

// Free indices are linked in ascending order before any interning, so the predefined atoms receive
// 1, 2, 3 and so on. Index 0 stays reserved for "not an atom".
StdRuntime::StdRuntime() {
  m_hashTable = newTable(m_exponent);
  m_indexTable = newTable(m_exponent);
  appendFreeIndices(1, tableSize());
  m_emptyCount = tableSize();
  preparePredefinedAtoms();
  for (AtomIndex id = 1; id <= kPredefinedAtomCount; ++id) {
    Value atom = intern(Value::fromBlock(predefinedAtomBlock(id)));
    assert(atom.atomIndex() == id);
  }
}

StdRuntime::~StdRuntime() {
  std::free(m_hashTable);
  std::free(m_indexTable);
}

// --- Allocator ---

void* StdRuntime::allocate(size_t size) {
  // A small request falls back to malloc once its class list and the pool are exhausted, so size
  // alone does not tell where a block lives.
  void* block = size <= allocator::kLargestSmallSize ? takeSmall(size) : nullptr;
  if (block == nullptr) block = mallocOrThrow(size);
  m_bytesInUse += static_cast<int64_t>(size);
  return block;
}

// A block of the request's class: the newest one given back, else a new one
// cut from the pool; null when both have run out.
void* StdRuntime::takeSmall(size_t size) {
  // With 8-byte words, a request for 20 bytes gives class 2, whose blocks hold 24 bytes.
  size_t k = classOf(size);
  if (void* block = m_freeLists[k]) {
    std::memcpy(&m_freeLists[k], block, sizeof(void*));
    return block;
  }
  auto poolLeft = static_cast<size_t>(allocator::g_pool + allocator::kPoolSize - m_poolCursor);
  if (poolLeft < classSize(k)) return nullptr;
  void* block = m_poolCursor;
  m_poolCursor += classSize(k);
  return block;
}

// The size must equal the one requested: it selects the free list and balances the byte counter.
void StdRuntime::release(size_t size, void* address) {
  m_bytesInUse -= static_cast<int64_t>(size);
  if (!allocator::isPoolAddress(address)) {
    std::free(address);
    return;
  }
  // A pooled block goes to the front of its class's list; its first word
  // links the list.
  size_t k = classOf(size);
  std::memcpy(address, &m_freeLists[k], sizeof(void*));
  m_freeLists[k] = address;
}

// --- Tracked list ---

void* StdRuntime::allocTrackedNamed(size_t size, const char* name, int number) {
  size_t recordSize = checkedSizeAdd(size, sizeof(TrackedLink));
  auto* link = static_cast<TrackedLink*>(rawAllocNamed(recordSize, name, number));
  link->next = &m_tracked;
  link->previous = m_tracked.previous;
  // The old tail must be linked to the new record before the sentinel's previous pointer is
  // replaced.
  m_tracked.previous->next = link;
  m_tracked.previous = link;
  // A zero header marks storage that is not yet a block, which nextTracked relies on to skip it.
  std::memset(link->block(), 0, size);
  return link->block();
}

void StdRuntime::freeTracked(Block* block) {
  TrackedLink* link = TrackedLink::of(block);
  // Moves a running iteration past the record before its storage goes away.
  if (m_cursor == link) m_cursor = link->next;
  link->previous->next = link->next;
  link->next->previous = link->previous;
  rawFree(block->size() + sizeof(TrackedLink), link);
}

bool StdRuntime::nextTracked(int& flag, Value& result) {
  if (flag == 0) {
    // Refuses to start while another iteration is under way. One that ran to its end leaves the
    // cursor on the sentinel; one abandoned midway needs rewindTracked.
    if (m_cursor != &m_tracked || m_tracked.next == &m_tracked) return false;
    flag = 1;
    m_cursor = m_tracked.next;
  }
  while (m_cursor != &m_tracked) {
    TrackedLink* link = m_cursor;
    m_cursor = link->next;
    // Storage not yet made into a block is passed over.
    if (link->block()->header != 0) {
      result.assign(Value::fromBlock(link->block()));
      return true;
    }
  }
  flag = 0;
  return false;
}

// --- Atom table ---

Value StdRuntime::intern(const Value& string) {
  Block* block = string.block();
  if (stringAtomIndex(block) != 0) return string;
  Probe probe(hashOf(block), m_exponent);
  size_t deleted = SIZE_MAX;
  for (;; probe.next()) {
    uintptr_t entry = m_hashTable[probe.slot()];
    if (entry == kEmptySlot) break;
    if (entry == kDeletedSlot) {
      // The first deleted slot is remembered for reuse, but the search goes on, since the same
      // text may lie further along the chain.
      if (deleted == SIZE_MAX) deleted = probe.slot();
    } else if (sameText(reinterpret_cast<Block*>(entry), block)) {
      return Value::fromBlock(reinterpret_cast<Block*>(entry));
    }
  }
  // A new atom: the string itself, with the first free index.
  auto index = static_cast<AtomIndex>(m_indexTable[0] / 2);
  assert(index != 0 && "the table is rebuilt long before it runs out of indices");
  // Pops the free list before the entry is overwritten: in a fresh table [0] is 2 and [1] is 4, so
  // index 1 is taken and [0] becomes 4.
  m_indexTable[0] = m_indexTable[index];
  m_indexTable[index] = string.word();
  *stringAtomIndexSlot(block) = index;
  ++m_atomCount;
  m_hashTable[deleted != SIZE_MAX ? deleted : probe.slot()] = reinterpret_cast<uintptr_t>(block);
  // Comes last because it may rebuild the tables from their entries, which must already include
  // the new atom. Reusing a deleted slot leaves the empty count alone.
  if (deleted == SIZE_MAX) fillEmptySlot();
  return string;
}

Value StdRuntime::findAtom(const char* bytes, size_t length) const {
  // The seed must match the one in hashOf, or the probe would follow a different chain.
  Probe probe(hashBytes(bytes, length, 0), m_exponent);
  for (;; probe.next()) {
    uintptr_t entry = m_hashTable[probe.slot()];
    if (entry == kEmptySlot) return Value();
    if (entry == kDeletedSlot) continue;
    const Block* atom = reinterpret_cast<const Block*>(entry);
    if (stringLength(atom) == length && std::memcmp(stringBytes(atom), bytes, length) == 0)
      return Value::fromBlock(const_cast<Block*>(atom));
  }
}

void StdRuntime::fillEmptySlot() {
  --m_emptyCount;
  // Keeping at least half the slots empty guarantees that searches end. At 1024 slots, the 513th
  // filled slot triggers a rebuild; with more than 256 atoms the size doubles, otherwise it stays.
  if (m_emptyCount >= tableSize() / 2) return;
  // Grow when atoms crowd the table; otherwise rebuild at the same size,
  // which clears the deleted slots.
  bool crowded = static_cast<size_t>(m_atomCount) > tableSize() / 4;
  rebuild(crowded ? m_exponent + 1 : m_exponent);
}

// Links the indices [from, to) in ascending order at the end of the free list.
void StdRuntime::appendFreeIndices(size_t from, size_t to) {
  if (from >= to) return;
  // Entry 0 is the head, so an empty list needs no special case: appending [1, 4) to one gives 2,
  // 4, 6, 0.
  size_t tail = 0;
  while (m_indexTable[tail] != 0) tail = m_indexTable[tail] / 2;
  for (size_t i = from; i < to; ++i) {
    m_indexTable[tail] = 2 * i;
    tail = i;
  }
  m_indexTable[tail] = 0;
}

void StdRuntime::rebuild(uint32_t exponent) {
  uintptr_t* oldHash = m_hashTable;
  uintptr_t* oldIndex = m_indexTable;
  size_t oldSize = tableSize();
  m_hashTable = newTable(exponent);
  m_indexTable = newTable(exponent);
  m_exponent = exponent;
  // Entries keep their positions, so the indices stored in atom strings remain valid after growth.
  std::memcpy(m_indexTable, oldIndex, oldSize * sizeof(uintptr_t));
  appendFreeIndices(oldSize, tableSize());
  for (size_t slot = 0; slot < oldSize; ++slot) {
    uintptr_t entry = oldHash[slot];
    if (entry == kEmptySlot || entry == kDeletedSlot) continue;
    // Mask and step depend on the exponent, so each atom is placed afresh. Entries are already
    // distinct, so no text is compared.
    Probe probe(hashOf(reinterpret_cast<Block*>(entry)), m_exponent);
    while (m_hashTable[probe.slot()] != kEmptySlot) probe.next();
    m_hashTable[probe.slot()] = entry;
  }
  m_emptyCount = tableSize() - static_cast<size_t>(m_atomCount);
  std::free(oldHash);
  std::free(oldIndex);
}

// The atom must be in the table with its text intact: the text leads to the chain, and the address
// identifies the entry.
void StdRuntime::unintern(Block* atom) {
  Probe probe(hashOf(atom), m_exponent);
  while (m_hashTable[probe.slot()] != reinterpret_cast<uintptr_t>(atom)) probe.next();
  // Marking the slot empty would cut off atoms placed further along the same chain.
  m_hashTable[probe.slot()] = kDeletedSlot;
  AtomIndex index = stringAtomIndex(atom);
  m_indexTable[index] = m_indexTable[0];
  // The freed index becomes the list head, so the next new atom takes it.
  m_indexTable[0] = 2 * uintptr_t{index};
  --m_atomCount;
}

Value StdRuntime::atomByIndex(uint32_t index) const {
  if (index == 0) return Value();
  if (index <= kPredefinedAtomCount) return predefinedAtom(index);
  if (index >= tableSize()) return Value();
  uintptr_t entry = m_indexTable[index];
  // Used entries are odd Value words, while free ones hold twice the next index and are therefore
  // even.
  if ((entry & 1) == 0) return Value();  // a free index
  return Value::fromWord(entry);
}

void StdRuntime::copyStaticAtoms(uintptr_t* destination, size_t n) const {
  for (size_t i = 0; i < n; ++i) destination[i] = predefinedAtomBareWord(static_cast<AtomIndex>(i + 1));
}

int32_t g_initCounter = 0;

}  // namespace

Value findAtom(const char* bytes, size_t length) {
  // The runtime is always the standard one.
  return static_cast<const StdRuntime*>(Runtime::instance())->findAtom(bytes, length);
}

// Constant initialisation happens before any constructor runs, so it cannot erase an instance set
// during static start-up.
Runtime* Runtime::s_instance = nullptr;

Runtime::Runtime() { s_instance = this; }

Runtime::~Runtime() { s_instance = nullptr; }

RuntimeRegistration* Runtime::init(RuntimeRegistration* registration) {
  if (g_initCounter == 0) {
    // Built once per process; its destructor runs at exit after every unit's
    // own exit work, since it is registered before them.
    static StdRuntime runtime;
    initDescriptors();
  }
  // Raised only after construction succeeds. Should the count return to zero and init run again,
  // the static runtime is not built a second time.
  ++g_initCounter;
  return registration;
}

void Runtime::fini(RuntimeRegistration*) { --g_initCounter; }

void throwSizeOverflow() { throw std::bad_alloc(); }

}  // namespace uft
