/*
 * Keeps the objects a store has loaded in a counted cache under their numbers, and separately
 * remembers the index of one decoded object stream. Insertion sets the cost and memory charge of
 * an entry, while a reset replaces the whole cache and moves a counter that holders of earlier
 * reads can compare.
 */
#include "pdf/store/object_cache.h"

#include "pdf/store/decode_stream.h"
#include "pdf/store/object_crypt.h"
#include "pdf/store/store.h"

namespace quorrin::pdf::store {

ObjectCache::ObjectCache(Store& store) : m_store(store), m_objects(std::in_place, store.context()) {}

ObjectHeap* ObjectCache::find(int32_t number) { return static_cast<ObjectHeap*>(m_objects->find(number)); }

void ObjectCache::insert(int32_t number, ObjectHeap& heap, int64_t cost) {
  // The heap's bytes, the record and the decryptor that lives with it.
  uint32_t charge = heap.heap().totalBytes() + static_cast<uint32_t>(sizeof(ObjectHeap)) +
                    (heap.decryptor != nullptr ? static_cast<uint32_t>(sizeof(security::ObjectCrypt)) : 0u);
  m_objects->insert(number, heap, cost, charge);
}

void ObjectCache::insertCreated(int32_t number, ObjectHeap& heap) {
  m_objects->insert(number, heap, 0, heap.heap().totalBytes());
}

void ObjectCache::reset() {
  m_objects.reset();
  m_objects.emplace(m_store.context());
  // ObjectReads::current() compares this count with the one it noted first and reports its reads
  // stale when they differ.
  ++m_resets;
}

RCPtr<ObjectStreamIndex> ObjectCache::objectStreamIndex(const Dictionary& stream) {
  AppContext& context = m_store.context();
  ObjectHeap* heap = stream.heap();
  // m_lastObjectStream holds a reference, so the remembered heap's address cannot pass to another
  // heap and a pointer match means the same object. The edit count catches changes made to it
  // since.
  if (heap != nullptr && m_lastObjectStream.get() == heap && m_lastObjectStreamEdits == heap->editCount) {
    return RCPtr<ObjectStreamIndex>::share(context, m_lastObjectStreamIndex.get());
  }
  RCPtr<BlockStream> decoding = m_store.openStreamData(stream, false);
  filters::WholeStreamBuffer whole(context);
  whole.readAll(*decoding);
  RCPtr<BlockSource> data = newCounted<OwnedMemoryBlockSource>(context, context, whole.data(), whole.size());
  RCPtr<ObjectStreamIndex> index = newCounted<ObjectStreamIndex>(context, context, data, stream.getInteger("N"));
  // Without a heap there is no identity or edit count to check later, so the index is returned but
  // not remembered.
  if (heap != nullptr) {
    m_lastObjectStream = RCPtr<ObjectHeap>::share(context, heap);
    m_lastObjectStreamEdits = heap->editCount;
    m_lastObjectStreamIndex = index;
  }
  return index;
}

}  // namespace quorrin::pdf::store
