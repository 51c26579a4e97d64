#include "pdf/store/store.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <unordered_set>

#include "pdf/store/decode_stream.h"
#include "pdf/store/format_error.h"
#include "pdf/store/object_crypt.h"
#include "pdf/store/object_reads.h"
#include "pdf/store/security_handler.h"
#include "pdf/store/tokenizer.h"
#include "runtime/error_record.h"
#include "runtime/input_stream.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::store {

namespace {

constexpr int64_t kHeaderWindow = 1024;

int64_t clockTicks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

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

void ByteRangeSet::add(int64_t start, int64_t end) {
  if (end <= start) return;
  auto it = m_ranges.upper_bound(start);
  if (it != m_ranges.begin()) {
    auto before = std::prev(it);
    if (before->second >= start) {
      start = before->first;
      end = std::max(end, before->second);
      it = m_ranges.erase(before);
    }
  }
  while (it != m_ranges.end() && it->first <= end) {
    end = std::max(end, it->second);
    it = m_ranges.erase(it);
  }
  m_ranges.emplace(start, end);
}

Store::Store(BlockSource& file, FileSource& source)
    : m_context(file.context()), m_file(file), m_source(source), m_sections(m_context),
      m_objects(std::in_place, m_context) {
  m_file.addRef();
}

Store::~Store() {
  m_security.reset();
  m_linearization.reset();
  m_repair.reset();
  for (ObjectHeap* heap : m_changed) heap->release(m_context);
  m_changed.clear();
  // The caches release their entries as members; nothing of them needs the
  // file.
  m_file.release(m_context);
}

void Store::openFileStructure() {
  m_linearization.reset();
  m_hints.reset();
  m_hintState = 0;
  InputStream in(m_file, 0);
  if (m_source.takesRequests()) {
    ByteRangeSet head;
    head.add(0, kHeaderWindow);
    m_source.request(head);
  }
  const uint8_t* bytes;
  size_t have = in.getContiguous(bytes, kHeaderWindow);
  int64_t header = -1;
  for (size_t i = 0; i + 4 <= have && i <= 1020; ++i) {
    if (std::memcmp(bytes + i, "%PDF", 4) == 0) {
      header = static_cast<int64_t>(i);
      break;
    }
  }
  if (header < 0) raiseRuntimeError(kNoPdfHeader);
  m_headerOffset = header;
  m_rebuilt = false;

  int64_t start = 0;
  if (!readLinearizationDictionary(start)) {
    int64_t length = m_file.length();
    if (m_source.takesRequests()) m_source.request(wholeFileRange());
    in.seek(length);
    bool found = in.findLastBackward("%%EOF") && (in.seek(in.position() - 5), true) &&
                 in.findLastBackward("startxref");
    if (found) {
      ObjectHeap scratch(m_context);
      start = readInteger(in, scratch.values()) + m_headerOffset;
    } else {
      m_rebuilt = true;
    }
  }
  m_xrefStart = start;
  // A section that cannot be read at all makes the file damaged: the table
  // rebuilt by scanning takes over.
  bool readable = m_rebuilt || withTryFrame(
      m_context,
      [&] {
        (void)section(m_xrefStart, false);
        return true;
      },
      [](const ErrorRecord& error) {
        passOnThreadCancel(error);
        return false;
      });
  if (!readable) {
    m_rebuilt = true;
    m_xrefStart = 0;
  }
  // The data of a loading linearized file may not be there yet; it is
  // checked as its pages arrive.
  bool loading = m_linearization && m_source.takesRequests();
  if (!m_rebuilt && !loading && crossReferenceDamaged()) useRebuiltTableIfBetter();
  Object size = trailer().get("Size");
  if (!size.is(ObjectType::kInteger) || size.slot() != trailer().findSlot("Size")) {
    // "Size" must be a direct integer; a rebuilt table knows better.
    if (!m_rebuilt) raiseMalformedData();
  }
  m_highestObjectNumber = size.is(ObjectType::kInteger) ? slotInteger(*size.slot()) - 1 : 0;
  m_listedHighestObjectNumber = m_highestObjectNumber;
}

Dictionary Store::trailer() { return section(m_xrefStart, m_rebuilt)->trailer(); }

RCPtr<XRefSection> Store::section(int64_t offset, bool rebuilt) {
  if (CountedObject* cached = m_sections.find(offset)) {
    return RCPtr<XRefSection>::share(m_context, static_cast<XRefSection*>(cached));
  }
  int64_t begin = clockTicks();
  RCPtr<XRefSection> loaded = XRefSection::load(*this, offset, rebuilt);
  int64_t cost = clockTicks() - begin;
  if (CountedObject* cached = m_sections.find(offset)) {
    return RCPtr<XRefSection>::share(m_context, static_cast<XRefSection*>(cached));
  }
  m_sections.insert(offset, *loaded, cost, loaded->cost());
  return loaded;
}

template <typename Visit>
bool Store::visitSections(Visit&& visit) {
  // A set: every object not in the newest sections walks the whole chain,
  // which may be thousands of sections long.
  std::unordered_set<int64_t> walked;
  for (int64_t offset = m_xrefStart;;) {
    RCPtr<XRefSection> current = section(offset, m_rebuilt);
    if (visit(*current)) return false;
    walked.insert(offset);
    offset = current->previousOffset();
    if (offset == 0) return false;
    if (walked.size() >= static_cast<size_t>(kMaxSections) || walked.count(offset) != 0) return true;
  }
}

XRefEntry Store::findEntry(int32_t number) {
  XRefEntry entry;
  visitSections([&](XRefSection& current) {
    entry = current.lookupEntry(number);
    return entry.kind != XRefEntry::kNone;
  });
  return entry;
}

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

const ObjectHeap* Store::cachedObject(int32_t number) {
  return static_cast<const ObjectHeap*>(m_objects->find(number));
}

void Store::noteReads(const ObjectReads& reads) {
  if (m_readScopes == nullptr || reads.empty()) return;
  CooperativeThread* const thread = m_context.scheduler().current();
  for (ObjectReadScope* scope = m_readScopes; scope != nullptr; scope = scope->m_next) {
    if (scope->m_thread == thread && &scope->m_reads != &reads) scope->m_reads.noteAll(reads);
  }
}

Object Store::resolveReference(Reference reference) {
  if (CountedObject* cached = m_objects->find(reference.number)) {
    return fromCache(*static_cast<ObjectHeap*>(cached), reference);
  }
  int64_t begin = clockTicks();
  RCPtr<ObjectHeap> heap = loadObject(reference);
  int64_t cost = clockTicks() - begin;
  // A nested resolution may have cached the same number meanwhile.
  if (CountedObject* cached = m_objects->find(reference.number)) {
    return fromCache(*static_cast<ObjectHeap*>(cached), reference);
  }
  // The heap's bytes, the record and the decryptor that lives with it.
  uint32_t charge = heap->heap().totalBytes() + static_cast<uint32_t>(sizeof(ObjectHeap)) +
                    (heap->decryptor != nullptr ? static_cast<uint32_t>(sizeof(security::ObjectCrypt)) : 0u);
  m_objects->insert(reference.number, *heap, cost, charge);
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
  XRefEntry entry = findEntry(reference.number);
  if (entry.kind == XRefEntry::kInUse) {
    // The decryptor is made first: a handler that cannot make one (an
    // unsupported one) raises here, not inside the recovery below.
    RCPtr<security::ObjectCrypt> crypt = RCPtr<security::ObjectCrypt>::adopt(m_context, objectDecryptor(reference));
    auto shared = [&crypt]() -> security::ObjectCrypt* {
      if (crypt) crypt->addRef();
      return crypt.get();
    };
    bool parsed = false;
    RCPtr<ObjectHeap> heap;
    withTryFrame(
        m_context,
        [&] {
          InputStream in(m_file, entry.position);
          heap = parseObject(in, &reference, 0, false, true, false, shared());
          parsed = !heap->values().empty();
        },
        [&](const ErrorRecord& error) {
          passOnThreadCancel(error);
          if (m_rebuilt) raiseError(error);
        });
    if (parsed) return readAsStoredWhenXRefStream(heap, entry.position, reference);
    // The object is not where the table says: look where a scan finds it.
    // An object that no header in the file carries reads as null.
    XRefEntry repaired = repairedEntry(reference.number);
    if (repaired.kind == XRefEntry::kInUse) {
      ++m_misplacedEntries;
      InputStream in(m_file, repaired.position);
      heap = parseObject(in, &reference, 0, false, true, false, shared());
      if (heap->values().empty()) raiseMalformedData();
      return readAsStoredWhenXRefStream(heap, repaired.position, reference);
    }
  }
  if (entry.kind == XRefEntry::kCompressed && entry.position <= INT32_MAX) {
    Reference streamReference{static_cast<int32_t>(entry.position), 0};
    Object streamObject = resolveReference(streamReference);
    if (streamObject.is(ObjectType::kDictionary)) {
      Dictionary stream(streamObject);
      RCPtr<ObjectStreamIndex> index = objectStreamIndex(stream);
      std::optional<ObjectStreamIndex::Location> location = index->find(reference.number);
      if (location) {
        int64_t target = int64_t{stream.getInteger("First")} + location->offset;
        if (target < location->pairEnd) raiseMalformedData();
        InputStream in(index->data(), target);
        RCPtr<ObjectHeap> heap = parseObject(in, &reference, streamReference.number, false, false, false);
        if (heap->values().empty()) raiseMalformedData();
        return heap;
      }
    }
  }
  RCPtr<ObjectHeap> empty = newCounted<ObjectHeap>(m_context, m_context);
  empty->values().push(Slot{ObjectType::kNull, 0});
  return empty;
}

RCPtr<ObjectStreamIndex> Store::objectStreamIndex(const Dictionary& stream) {
  ObjectHeap* heap = stream.heap();
  if (heap != nullptr && m_lastObjectStream.get() == heap && m_lastObjectStreamEdits == heap->editCount) {
    return RCPtr<ObjectStreamIndex>::share(m_context, m_lastObjectStreamIndex.get());
  }
  RCPtr<BlockStream> decoding = openStreamData(stream, false);
  filters::WholeStreamBuffer whole(m_context);
  whole.readAll(*decoding);
  RCPtr<BlockSource> data = newCounted<OwnedMemoryBlockSource>(m_context, m_context, whole.data(), whole.size());
  RCPtr<ObjectStreamIndex> index = newCounted<ObjectStreamIndex>(m_context, m_context, data, stream.getInteger("N"));
  if (heap != nullptr) {
    m_lastObjectStream = RCPtr<ObjectHeap>::share(m_context, heap);
    m_lastObjectStreamEdits = heap->editCount;
    m_lastObjectStreamIndex = index;
  }
  return index;
}

bool Store::prevChainDamaged() {
  return visitSections([](XRefSection&) { return false; });
}

void Store::checkCatalogReachable() {
  if (const std::optional<Reference> first = firstTreePage()) (void)Dictionary(resolveReference(*first));
}

bool Store::crossReferenceDamaged() {
  return withTryFrame(
      m_context,
      [&] {
        if (prevChainDamaged()) return true;
        // The catalog of an encrypted file may lie in an encrypted object
        // stream, readable only once a password opened it.
        if (!trailer().get("Encrypt").isNull()) return false;
        // Entries that do not hold the objects they name (a subsection
        // numbered one off, say) make the others doubtful too, free ones
        // among them: the table a scan makes is tried instead.
        const int32_t misplaced = m_misplacedEntries;
        checkCatalogReachable();
        return m_misplacedEntries != misplaced;
      },
      [](const ErrorRecord& error) {
        passOnUnlessMalformed(error);
        return true;
      });
}

void Store::useRebuiltTableIfBetter() {
  m_repairTried = true;
  m_repair = withTryFrame(
      m_context, [&] { return section(0, true); },
      [](const ErrorRecord& error) {
        passOnUnlessMalformed(error);
        return RCPtr<XRefSection>();
      });
  if (!m_repair) return;
  const int64_t readStart = m_xrefStart;
  m_rebuilt = true;
  m_xrefStart = 0;
  resetObjectCache();
  bool better = withTryFrame(
      m_context,
      [&] {
        checkCatalogReachable();
        return true;
      },
      [](const ErrorRecord& error) {
        passOnUnlessMalformed(error);
        return false;
      });
  if (better) return;
  // The scan reaches no more than the table did: keep the table.
  m_rebuilt = false;
  m_xrefStart = readStart;
  resetObjectCache();
}

XRefEntry Store::repairedEntry(int32_t number) {
  if (!m_repairTried) {
    m_repairTried = true;
    m_repair = withTryFrame(
        m_context, [&] { return XRefSection::load(*this, 0, true); },
        [](const ErrorRecord& error) {
          passOnThreadCancel(error);
          return RCPtr<XRefSection>();
        });
  }
  return m_repair ? m_repair->lookupEntry(number) : XRefEntry{};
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
  m_changed.reserve(m_changed.size() + 1);
  heap.addRef();
  m_changed.push_back(&heap);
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

int32_t Store::highestListedNumber() {
  // The sections findEntry walks, in the same order. One that cannot be
  // read lists nothing, and the walk ends there: findEntry fails there too,
  // so no object listed past it can be read.
  int32_t highest = 0;
  withTryFrame(
      m_context,
      [&] {
        visitSections([&](XRefSection& current) {
          highest = std::max(highest, current.highestListedNumber());
          return false;
        });
      },
      [](const ErrorRecord& error) { passOnUnlessMalformed(error); });
  return highest;
}

Object Store::createObject(ObjectType type) {
  // The next number above every one the file lists or this store has: a
  // trailer's "Size" may be too small. The sections are read for it once,
  // so that creating objects costs no walk of them. No object has a number
  // above those: a number the sections do not list resolves to nothing (a
  // scan looks only for listed objects that are not where their entry
  // says), and this store numbers what it makes and saves no higher.
  if (!m_listedNumbersPassed) {
    m_highestObjectNumber = std::max(m_highestObjectNumber, highestListedNumber());
    m_listedNumbersPassed = true;
  }
  if (m_highestObjectNumber >= INT32_MAX - 1) raiseRuntimeError(kLimitExceeded);
  const Reference reference{m_highestObjectNumber + 1, 0};
  m_highestObjectNumber = reference.number;
  // A reference to the number found nothing before: its cached empty
  // object becomes the new one, so that the cache keeps one object per
  // number and what read the empty one sees an edit.
  if (CountedObject* cached = m_objects->find(reference.number)) {
    ObjectHeap& heap = *static_cast<ObjectHeap*>(cached);
    heap.number = reference.number;
    heap.generation = reference.generation;
    heap.value() = emptyValue(heap.heap(), type);
    ++heap.editCount;
    listCreated(heap);
    return Object(&heap.value(), &heap, this);
  }
  RCPtr<ObjectHeap> heap = createObjectHeap(reference, type);
  m_objects->insert(reference.number, *heap, 0, heap->heap().totalBytes());
  return Object(&heap->value(), heap.get(), this);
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

security::ObjectCrypt* Store::objectDecryptor(Reference reference) {
  if (!m_security || reference.number == m_encryptNumber) return nullptr;
  return m_security->createDecryptors(reference);
}

ByteRangeSet Store::securityPrefetchRanges() {
  ByteRangeSet ranges;
  if (!m_linearization) return wholeFileRange();
  Object hints = m_linearization->get("H");
  if (!hints.is(ObjectType::kArray)) raiseMalformedData();
  Object first = Array(hints).get(0);
  if (!first.is(ObjectType::kInteger) && !first.is(ObjectType::kBoxedInteger)) raiseMalformedData();
  ranges.add(0, int64_t{first.integerValue()} + m_headerOffset);
  return ranges;
}

bool Store::openSecurityHandler(std::string_view handlerName, const char* password) {
  if (m_security && m_security->isAuthorized()) return true;
  if (m_source.takesRequests()) m_source.request(securityPrefetchRanges());
  Slot* encrypt = trailer().findSlot("Encrypt");
  m_encryptNumber = encrypt->type == ObjectType::kReference
                        ? reinterpret_cast<const Reference*>(encrypt->value)->number
                        : 0;
  std::unique_ptr<security::SecurityHandler> handler =
      security::createSecurityHandler(*this, handlerName, password);
  if (dynamic_cast<security::UnsupportedHandler*>(handler.get()) == nullptr) {
    m_securityEstablished = true;
  }
  m_security = std::move(handler);
  // Objects loaded before were read as stored: load them again through the
  // handler, unless it decrypts nothing (a file without encryption).
  // Changed and created objects must stay, so the cache is kept when there
  // are any.
  const bool decrypts = dynamic_cast<security::NoEncryptionHandler*>(m_security.get()) == nullptr;
  if (decrypts && m_changed.empty()) {
    resetObjectCache();
  }
  return m_security->isAuthorized();
}

void Store::resetObjectCache() {
  m_objects.reset();
  m_objects.emplace(m_context);
  // What was read from the objects cached before cannot be followed.
  ++m_objectCacheResets;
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
  dropHeldNameArrays();
}

void Store::markModified(ObjectHeap& heap) {
  ++heap.editCount;
  noteEdit();
  if (heap.changeState != ObjectHeap::kUnchanged) return;
  m_changed.reserve(m_changed.size() + 1);
  heap.changeState = ObjectHeap::kModified;
  heap.addRef();
  m_changed.push_back(&heap);
}

}  // namespace quorrin::pdf::store
