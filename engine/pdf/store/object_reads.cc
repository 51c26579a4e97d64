#include "pdf/store/object_reads.h"

#include <algorithm>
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

// The digest of the entries `keys` of the dictionary `value` (all of it
// when there are none), or nothing when it nests too deep to take or is
// no dictionary.
std::optional<uint64_t> entriesDigest(const Object& value, const std::string_view* keys, size_t keyCount) {
  Digest digest;
  if (keyCount == 0) {
    if (!addSlot(digest, *value.slot(), 0)) return std::nullopt;
    return digest.value();
  }
  // A slot that holds no dictionary any more differs.
  if (!value.is(ObjectType::kDictionary)) return std::nullopt;
  const Dictionary dictionary(value);
  for (size_t i = 0; i < keyCount; ++i) {
    if (!addSlot(digest, *dictionary.findSlot(keys[i]), 1)) return std::nullopt;
  }
  return digest.value();
}

}  // namespace

void ObjectReads::noteStore(Store* store) {
  if (store == nullptr) return;
  if (m_store == nullptr) m_cacheResets = store->objectCache().resets();
  m_store = store;
}

void ObjectReads::noteResolved(Store& store, int32_t number, const ObjectHeap& heap) {
  noteStore(&store);
  m_resolved.try_emplace(number, ResolvedRead{&heap, heap.editCount});
}

void ObjectReads::noteObject(const Object& object) {
  ObjectHeap* heap = object.heap();
  if (heap == nullptr) return;
  noteStore(object.store());
  // One look-up; the handle is made only for a heap not noted yet.
  auto [read, added] = m_objects.try_emplace(heap);
  if (added) read->second = ObjectRead{Object(&heap->value(), heap, nullptr), heap->editCount};
}

void ObjectReads::noteEntries(const Dictionary& dictionary, const std::string_view* keys, size_t keyCount) {
  ObjectHeap* heap = dictionary.heap();
  if (heap == nullptr || m_objects.count(heap) != 0 || notedValue(dictionary.slot(), keys, keyCount)) return;
  const std::optional<uint64_t> digest = entriesDigest(dictionary, keys, keyCount);
  if (!digest) {
    noteObject(dictionary);
    return;
  }
  noteStore(dictionary.store());
  m_values.push_back(ValueRead{Object(dictionary.slot(), heap, nullptr), heap->editCount, keys, keyCount, *digest});
}

bool ObjectReads::notedValue(const Slot* dictionary, const std::string_view* keys, size_t keyCount) const {
  for (const ValueRead& noted : m_values) {
    if (noted.dictionary.slot() == dictionary && noted.keys == keys && noted.keyCount == keyCount) return true;
  }
  return false;
}

void ObjectReads::noteAll(const ObjectReads& other) {
  if (other.m_store != nullptr) {
    // The reads noted before the earlier reset decide.
    m_cacheResets = m_store != nullptr ? std::min(m_cacheResets, other.m_cacheResets) : other.m_cacheResets;
    m_store = other.m_store;
  }
  m_resolved.insert(other.m_resolved.begin(), other.m_resolved.end());
  m_objects.insert(other.m_objects.begin(), other.m_objects.end());
  for (const ValueRead& read : other.m_values) {
    if (m_objects.count(read.dictionary.heap()) == 0 && !notedValue(read.dictionary.slot(), read.keys, read.keyCount)) {
      m_values.push_back(read);
    }
  }
  // What came in was checked under the other reads' generation: the next
  // check compares.
  m_verifiedGeneration = UINT64_MAX;
}

bool ObjectReads::unchanged(int32_t number, const ResolvedRead& read) const {
  const ObjectHeap* now = m_store->objectCache().find(number);
  // An edited object stays cached: one no longer cached was not edited.
  if (now == nullptr) return read.editCount == 0;
  if (now == read.heap) return now->editCount == read.editCount;
  // Purged and read again (its address may even be the old one's): the
  // file's object as before, unless either was edited or it was created.
  return read.editCount == 0 && now->editCount == 0 && now->changeState == ObjectHeap::kUnchanged;
}

bool ObjectReads::current() {
  if (m_store != nullptr && m_verifiedGeneration == m_store->editGeneration()) return true;
  if (m_store != nullptr && m_store->objectCache().resets() != m_cacheResets) return false;
  for (const auto& [number, read] : m_resolved) {
    if (!unchanged(number, read)) return false;
  }
  for (const auto& [heap, read] : m_objects) {
    if (heap->editCount != read.editCount) return false;
  }
  for (ValueRead& read : m_values) {
    const ObjectHeap& heap = *read.dictionary.heap();
    if (heap.editCount == read.editCount) continue;
    if (entriesDigest(read.dictionary, read.keys, read.keyCount) != read.digest) return false;
    read.editCount = heap.editCount;
  }
  if (m_store != nullptr) m_verifiedGeneration = m_store->editGeneration();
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
