#include "pdf/store/store.h"

#include <algorithm>

#include "pdf/store/format_error.h"
#include "pdf/store/load_clock.h"
#include "pdf/store/object_crypt.h"
#include "pdf/store/object_reads.h"
#include "pdf/store/tokenizer.h"
#include "runtime/error_record.h"
#include "runtime/input_stream.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::store {

namespace {

// Keeps an object number on the list of loads in progress.
class LoadGuard {
 public:
  LoadGuard(std::vector<int32_t>& loading, int32_t number) : m_loading(loading) {
    if (loading.size() >= static_cast<size_t>(Store::kMaxLoadNesting) ||
        std::find(loading.begin(), loading.end(), number) != loading.end()) {
      raiseMalformedData();
    }
    loading.push_back(number);
  }
  ~LoadGuard() { m_loading.pop_back(); }
  LoadGuard(const LoadGuard&) = delete;
  LoadGuard& operator=(const LoadGuard&) = delete;

 private:
  std::vector<int32_t>& m_loading;
};

}  // namespace

Store::Store(BlockSource& file, FileSource& source)
    : m_context(file.context()),
      m_file(file),
      m_source(source),
      m_crossReferences(*this),
      m_objectCache(*this),
      m_pages(*this),
      m_nameIndexes(*this),
      m_updates(*this),
      m_linearization(*this),
      m_encryption(*this) {
  m_fileReference.ref = RCPtr<BlockSource>::share(m_context, &file);
}

// The parts release what they hold before the file goes.
Store::~Store() = default;

void Store::openFileStructure() {
  m_linearization.reset();
  m_crossReferences.open();
  Dictionary trailer = this->trailer();
  Object size = trailer.get("Size");
  if (!size.is(ObjectType::kInteger) || size.slot() != trailer.findSlot("Size")) {
    // "Size" must be a direct integer; a rebuilt table knows better.
    if (!m_crossReferences.rebuilt()) raiseMalformedData();
  }
  m_highestObjectNumber = size.is(ObjectType::kInteger) ? slotInteger(*size.slot()) - 1 : 0;
  m_updates.fileOpened(m_highestObjectNumber);
}

void Store::takeObjectNumbers(int32_t number) { m_highestObjectNumber = std::max(m_highestObjectNumber, number); }

Object Store::fromCache(ObjectHeap& heap, Reference reference) {
  if (m_readScopes != nullptr) noteRead(reference.number, heap);
  if (heap.generation != reference.generation) return Object();
  return Object(&heap.value(), &heap, this);
}

void Store::noteRead(int32_t number, const ObjectHeap& heap) {
  CooperativeThread* const thread = m_context.scheduler().current();
  for (ObjectReadScope* scope = m_readScopes; scope != nullptr; scope = scope->m_next) {
    if (scope->m_thread == thread) scope->m_reads.noteResolved(*this, number, heap);
  }
}

void Store::noteReads(const ObjectReads& reads) {
  if (m_readScopes == nullptr || reads.empty()) return;
  CooperativeThread* const thread = m_context.scheduler().current();
  for (ObjectReadScope* scope = m_readScopes; scope != nullptr; scope = scope->m_next) {
    if (scope->m_thread == thread && &scope->m_reads != &reads) scope->m_reads.noteAll(reads);
  }
}

Object Store::resolveReference(Reference reference) {
  if (ObjectHeap* cached = m_objectCache.find(reference.number)) return fromCache(*cached, reference);
  int64_t begin = loadClockTicks();
  RCPtr<ObjectHeap> heap = loadObject(reference);
  int64_t cost = loadClockTicks() - begin;
  // A nested resolution may have cached the same number meanwhile.
  if (ObjectHeap* cached = m_objectCache.find(reference.number)) return fromCache(*cached, reference);
  m_objectCache.insert(reference.number, *heap, cost);
  return fromCache(*heap, reference);
}

RCPtr<ObjectHeap> Store::parseObject(InputStream& in, const Reference* reference,
                                     int32_t originTag, bool allowMismatch, bool readHeader,
                                     bool trailer, security::ObjectCrypt* crypt) {
  RCPtr<security::ObjectCrypt> held =
      crypt != nullptr ? RCPtr<security::ObjectCrypt>::adopt(m_context, crypt) : RCPtr<security::ObjectCrypt>();
  RCPtr<ObjectHeap> heap = newCounted<ObjectHeap>(m_context, m_context);
  if (crypt != nullptr) crypt->addRef();
  heap->decryptor = crypt;
  heap->trailer = trailer;
  ObjectStack& values = heap->values();
  if (reference != nullptr && readHeader) {
    int32_t number = readInteger(in, values);
    if (!allowMismatch && number != reference->number) raiseMalformedData();
    int32_t generation = readInteger(in, values);
    in.skipWhitespaceAndComments();
    in.expect("obj");
    heap->number = number;
    heap->generation = generation;
  } else if (reference != nullptr) {
    heap->number = reference->number;
    heap->generation = reference->generation;
  }
  Tokenizer tokenizer(m_context);
  tokenizer.continueAfterValue = false;
  tokenizer.decryptor = heap->decryptor;
  tokenizer.run(in, values, 0, originTag);
  return heap;
}

RCPtr<ObjectHeap> Store::loadObject(Reference reference) {
  LoadGuard guard(m_loading, reference.number);
  XRefEntry entry = m_crossReferences.findEntry(reference.number);
  if (entry.kind == XRefEntry::kInUse) {
    // The decryptor is made first: a handler that cannot make one (an
    // unsupported one) raises here, not inside the recovery below.
    RCPtr<security::ObjectCrypt> crypt =
        RCPtr<security::ObjectCrypt>::adopt(m_context, m_encryption.objectDecryptor(reference));
    RCPtr<ObjectHeap> heap;
    withTryFrame(
        m_context, [&] { heap = parseFileObject(entry.position, reference, crypt.get()); },
        [&](const ErrorRecord& error) {
          passOnThreadCancel(error);
          if (m_crossReferences.rebuilt()) raiseError(error);
        });
    if (heap) return readAsStoredWhenXRefStream(heap, entry.position, reference);
    // The object is not where the table says: look where a scan finds it.
    // An object that no header in the file carries reads as null.
    XRefEntry repaired = m_crossReferences.misplacedEntry(reference.number);
    if (repaired.kind == XRefEntry::kInUse) {
      heap = parseFileObject(repaired.position, reference, crypt.get());
      if (!heap) raiseMalformedData();
      return readAsStoredWhenXRefStream(heap, repaired.position, reference);
    }
  }
  if (entry.kind == XRefEntry::kCompressed && entry.position <= INT32_MAX) {
    if (RCPtr<ObjectHeap> heap = loadCompressedObject(entry, reference)) return heap;
  }
  RCPtr<ObjectHeap> empty = newCounted<ObjectHeap>(m_context, m_context);
  empty->values().push(Slot{ObjectType::kNull, 0});
  return empty;
}

RCPtr<ObjectHeap> Store::parseFileObject(int64_t position, Reference reference, security::ObjectCrypt* crypt) {
  if (crypt != nullptr) crypt->addRef();
  InputStream in(m_file, position);
  RCPtr<ObjectHeap> heap = parseObject(in, &reference, 0, false, true, false, crypt);
  if (heap->values().empty()) return RCPtr<ObjectHeap>();
  return heap;
}

RCPtr<ObjectHeap> Store::loadCompressedObject(const XRefEntry& entry, Reference reference) {
  Reference streamReference{static_cast<int32_t>(entry.position), 0};
  Object streamObject = resolveReference(streamReference);
  if (!streamObject.is(ObjectType::kDictionary)) return RCPtr<ObjectHeap>();
  Dictionary stream(streamObject);
  RCPtr<ObjectStreamIndex> index = m_objectCache.objectStreamIndex(stream);
  std::optional<ObjectStreamIndex::Location> location = index->find(reference.number);
  if (!location) return RCPtr<ObjectHeap>();
  int64_t target = int64_t{stream.getInteger("First")} + location->offset;
  if (target < location->pairEnd) raiseMalformedData();
  InputStream in(index->data(), target);
  RCPtr<ObjectHeap> heap = parseObject(in, &reference, streamReference.number, false, false, false);
  if (heap->values().empty()) raiseMalformedData();
  return heap;
}

Slot Store::emptyValue(TransientHeap& memory, ObjectType type) {
  switch (type) {
    case ObjectType::kBoolean:
      return Slot{type, 0};
    case ObjectType::kInteger:
      return integerSlot(0);
    case ObjectType::kReal:
      return realSlot(0.0f);
    case ObjectType::kName:
    case ObjectType::kString:
      return textSlot(type, newTextCell(memory, "", 0, 0));
    case ObjectType::kArray:
    case ObjectType::kDictionary:
      return Slot{type, reinterpret_cast<uintptr_t>(newContainer(memory, nextContainerSerial(), -1))};
    case ObjectType::kBoxedInteger: {
      auto* cell = static_cast<BoxedCell*>(memory.alloc(sizeof(BoxedCell)));
      cell->value = 0;
      return Slot{type, reinterpret_cast<uintptr_t>(cell)};
    }
    default:
      return Slot{ObjectType::kNull, 0};
  }
}

void Store::listCreated(ObjectHeap& heap) {
  heap.changeState = ObjectHeap::kCreated;
  m_updates.listChanged(heap);
  // A reference that resolved to nothing may name it now.
  noteEdit();
}

RCPtr<ObjectHeap> Store::createObjectHeap(Reference reference, ObjectType type) {
  RCPtr<ObjectHeap> heap = newCounted<ObjectHeap>(m_context, m_context);
  heap->number = reference.number;
  heap->generation = reference.generation;
  // Counted as edited from the start: what read the empty answer to the
  // number, whose heap (purged since) this one may reuse, sees a change.
  heap->editCount = 1;
  heap->values().push(emptyValue(heap->heap(), type));
  listCreated(*heap);
  return heap;
}

Object Store::createObject(ObjectType type) {
  // The next number above every one the file lists or this store has: a
  // trailer's "Size" may be too small. The sections are read for it once,
  // so that creating objects costs no walk of them. No object has a number
  // above those: a number the sections do not list resolves to nothing (a
  // scan looks only for listed objects that are not where their entry
  // says), and this store numbers what it makes and saves no higher.
  if (!m_listedNumbersPassed) {
    m_highestObjectNumber = std::max(m_highestObjectNumber, m_crossReferences.highestListedNumber());
    m_listedNumbersPassed = true;
  }
  if (m_highestObjectNumber >= INT32_MAX - 1) raiseRuntimeError(kLimitExceeded);
  const Reference reference{m_highestObjectNumber + 1, 0};
  m_highestObjectNumber = reference.number;
  // A reference to the number found nothing before: its cached empty
  // object becomes the new one, so that the cache keeps one object per
  // number and what read the empty one sees an edit.
  if (ObjectHeap* cached = m_objectCache.find(reference.number)) {
    ObjectHeap& heap = *cached;
    heap.number = reference.number;
    heap.generation = reference.generation;
    heap.value() = emptyValue(heap.heap(), type);
    ++heap.editCount;
    listCreated(heap);
    return Object(&heap.value(), &heap, this);
  }
  RCPtr<ObjectHeap> heap = createObjectHeap(reference, type);
  m_objectCache.insertCreated(reference.number, *heap);
  return Object(&heap->value(), heap.get(), this);
}

Reference Store::createStreamObject() {
  Object created = createObject(ObjectType::kDictionary);
  Dictionary stream(created);
  stream.setStreamData("", 0);
  return Reference{created.heap()->number, 0};
}

RCPtr<ObjectHeap> Store::readAsStoredWhenXRefStream(RCPtr<ObjectHeap>& heap, int64_t position,
                                                    Reference reference) {
  // Cross-reference streams are never encrypted: parse one again without
  // its decryptor.
  if (heap->decryptor == nullptr || heap->value().type != ObjectType::kDictionary) return heap;
  Dictionary dictionary(Object(&heap->value(), heap.get(), this));
  Slot* type = dictionary.findSlot("Type");
  if (type->type != ObjectType::kName || cellText(*type) != "XRef") return heap;
  InputStream in(m_file, position);
  return parseObject(in, &reference, 0, false, true, false);
}

void Store::resetObjectCache() {
  m_objectCache.reset();
  // What was read from the objects cached before cannot be followed.
  noteEdit();
}

void Store::noteEdit() {
  ++m_editGeneration;
  // The held name-tree arrays and their indexes are stale now: they go at
  // once. A lookup can yield the core thread, and so let another thread
  // edit, at every object it parses; this is safe because no lookup holds
  // an index pointer or a held place across a call that can parse, and a
  // build that yielded checks the generation afterwards and drops its
  // result when an edit came between.
  m_nameIndexes.drop();
}

void Store::markModified(ObjectHeap& heap) {
  ++heap.editCount;
  noteEdit();
  if (heap.changeState != ObjectHeap::kUnchanged) return;
  m_updates.listChanged(heap);
  heap.changeState = ObjectHeap::kModified;
}

}  // namespace quorrin::pdf::store
