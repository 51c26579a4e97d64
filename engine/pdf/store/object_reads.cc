#include "pdf/store/object_reads.h"

#include <optional>

#include "pdf/store/store.h"
#include "pdf/store/tokenizer.h"
#include "runtime/app_context.h"
#include "runtime/cooperative_scheduler.h"

namespace quorrin::pdf::store {

namespace {

// FNV-1a over the words of a value tree.
class Digest {
 public:
  void add(uint64_t word) {
    for (int i = 0; i < 8; ++i) {
      m_value = (m_value ^ ((word >> (8 * i)) & 0xff)) * 0x100000001b3ull;
    }
  }
  void addBytes(const char* bytes, size_t length) {
    add(length);
    for (size_t i = 0; i < length; ++i) m_value = (m_value ^ static_cast<uint8_t>(bytes[i])) * 0x100000001b3ull;
  }
  [[nodiscard]] uint64_t value() const { return m_value; }

 private:
  uint64_t m_value = 0xcbf29ce484222325ull;
};

// Adds the direct value tree of `slot` (references by their number, not
// followed); false when it nests deeper than any parsed object may.
bool addSlot(Digest& digest, const Slot& slot, int depth) {
  digest.add(static_cast<uint64_t>(slot.type));
  switch (slot.type) {
    case ObjectType::kName:
    case ObjectType::kString: {
      const TextCell* cell = textCell(slot);
      digest.add(cell->flag);
      digest.addBytes(cell->bytes, static_cast<size_t>(cell->length));
      return true;
    }
    case ObjectType::kBoxedInteger:
      digest.add(static_cast<uint64_t>(reinterpret_cast<const BoxedCell*>(slot.value)->value));
      return true;
    case ObjectType::kReference: {
      const Reference& reference = *reinterpret_cast<const Reference*>(slot.value);
      digest.add(static_cast<uint32_t>(reference.number));
      digest.add(static_cast<uint32_t>(reference.generation));
      return true;
    }
    case ObjectType::kArray:
    case ObjectType::kDictionary: {
      if (depth >= Tokenizer::kMaxNesting) return false;
      const Container& body = *container(slot);
      digest.add(body.slots.count());
      digest.add(static_cast<uint64_t>(body.streamDataOffset));
      digest.add(reinterpret_cast<uintptr_t>(body.memoryData));
      digest.add(body.memoryLength);
      bool complete = true;
      body.slots.forEach([&](const Slot& element) { complete = complete && addSlot(digest, element, depth + 1); });
      return complete;
    }
    default:
      digest.add(slot.value);
      return true;
  }
}

// The digest of the entries `keys` of the dictionary in `slot` (all of it
// when there are none), or nothing when it nests too deep to take.
std::optional<uint64_t> entriesDigest(ObjectHeap& heap, Slot* slot, const std::string_view* keys, size_t keyCount) {
  Digest digest;
  if (keyCount == 0) {
    if (!addSlot(digest, *slot, 0)) return std::nullopt;
    return digest.value();
  }
  const Dictionary dictionary(Object(slot, &heap, nullptr));
  for (size_t i = 0; i < keyCount; ++i) {
    if (!addSlot(digest, *dictionary.findSlot(keys[i]), 1)) return std::nullopt;
  }
  return digest.value();
}

}  // namespace

void ObjectReads::noteObject(ObjectHeap& heap) {
  if (!m_noted.insert(&heap).second) return;
  m_objects.push_back(ObjectRead{RCPtr<ObjectHeap>::share(heap.context(), &heap), heap.editCount});
}

void ObjectReads::noteEntries(const Dictionary& dictionary, const std::string_view* keys, size_t keyCount) {
  ObjectHeap* heap = dictionary.heap();
  if (heap == nullptr || m_noted.count(heap) != 0) return;
  const std::optional<uint64_t> digest = entriesDigest(*heap, dictionary.slot(), keys, keyCount);
  if (!digest) {
    noteObject(*heap);
    return;
  }
  noteValue(ValueRead{RCPtr<ObjectHeap>::share(heap->context(), heap), heap->editCount, dictionary.slot(), keys,
                      keyCount, *digest});
}

void ObjectReads::noteValue(const ValueRead& read) {
  for (const ValueRead& noted : m_values) {
    if (noted.dictionary == read.dictionary && noted.keys == read.keys && noted.keyCount == read.keyCount) return;
  }
  m_values.push_back(read);
}

void ObjectReads::noteAll(const ObjectReads& other) {
  for (const ObjectRead& read : other.m_objects) {
    if (m_noted.insert(read.heap.get()).second) m_objects.push_back(read);
  }
  for (const ValueRead& read : other.m_values) {
    if (m_noted.count(read.heap.get()) == 0) noteValue(read);
  }
  // What came in was checked under the other reads' generation: the next
  // check compares.
  m_verifiedGeneration = UINT64_MAX;
}

bool ObjectReads::current(const Store* store) {
  if (store != nullptr && m_verifiedGeneration == store->editGeneration()) return true;
  for (const ObjectRead& read : m_objects) {
    if (read.heap->editCount != read.editCount) return false;
  }
  for (ValueRead& read : m_values) {
    if (read.heap->editCount == read.editCount) continue;
    const std::optional<uint64_t> digest = entriesDigest(*read.heap, read.dictionary, read.keys, read.keyCount);
    if (digest != read.digest) return false;
    read.editCount = read.heap->editCount;
  }
  if (store != nullptr) m_verifiedGeneration = store->editGeneration();
  return true;
}

void noteReadsAround(Store* store, const ObjectReads& reads) {
  if (store != nullptr) store->noteReads(reads);
}

ObjectReadScope::ObjectReadScope(Store* store, ObjectReads& reads) : m_store(store), m_reads(reads), m_thread(nullptr) {
  if (store == nullptr) return;
  m_thread = store->context().scheduler().current();
  m_next = store->m_readScopes;
  store->m_readScopes = this;
}

ObjectReadScope::~ObjectReadScope() {
  if (m_store == nullptr) return;
  // Scopes of different core threads may close out of order.
  for (ObjectReadScope** link = &m_store->m_readScopes; *link != nullptr; link = &(*link)->m_next) {
    if (*link == this) {
      *link = m_next;
      return;
    }
  }
}

}  // namespace quorrin::pdf::store
