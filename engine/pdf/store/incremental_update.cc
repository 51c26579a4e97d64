#include "pdf/store/incremental_update.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/store/decode_stream.h"
#include "pdf/store/file_replacement.h"
#include "runtime/input_stream.h"
#include "pdf/store/object_crypt.h"
#include "pdf/store/object_writer.h"
#include "pdf/store/security_handler.h"
#include "pdf/store/store.h"
#include "pdf/store/xref_section_internal.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store {

namespace {

// Collects the whole update in memory; `flushAndClose` appends it to the
// file all or nothing (appendToFile), so an error at any point leaves the
// file as it was. Made with a start position instead of a file, it only
// collects (the bytes are taken with takeBytes).
class FileOutputSink final : public ByteSink {
 public:
  explicit FileOutputSink(int64_t start) : m_start(start) { m_buffer.reserve(4096); }
  // Bytes to append to the file at `path`, which must exist.
  explicit FileOutputSink(const char* path) {
    struct stat status {};
    if (path == nullptr || ::stat(path, &status) != 0) raiseRuntimeError(kLimitExceeded, std::strerror(errno));
    m_path = path;
    m_start = status.st_size;
    m_buffer.reserve(4096);
  }
  FileOutputSink(const FileOutputSink&) = delete;
  FileOutputSink& operator=(const FileOutputSink&) = delete;

  void write(const void* bytes, size_t count) override {
    if (count > m_buffer.max_size() - m_buffer.size()) raiseRuntimeError(kSizeOverflow);
    m_buffer.append(static_cast<const char*>(bytes), count);
  }
  void write(std::string_view text) { write(text.data(), text.size()); }
  // The absolute file position of the next byte written.
  [[nodiscard]] int64_t position() const { return m_start + static_cast<int64_t>(m_buffer.size()); }

  [[nodiscard]] std::string takeBytes() { return std::move(m_buffer); }

  // Appends the bytes to the file, all or nothing (appendToFile).
  void flushAndClose() {
    if (!m_path.empty()) appendToFile(m_path, m_start, m_buffer);
  }

 private:
  std::string m_path;
  int64_t m_start = 0;
  std::string m_buffer;
};

// Encrypts the strings of one object for writing.
class EncryptingStrings final : public StringTransform {
 public:
  explicit EncryptingStrings(security::ObjectCrypt& crypt) : m_crypt(crypt) {}
  [[nodiscard]] std::string apply(std::string_view bytes) const override {
    return m_crypt.encryptString(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }

 private:
  security::ObjectCrypt& m_crypt;
};

// One entry of the written cross-reference section. A compressed entry's
// `offset` is its object stream's number and `generation` its index there.
struct SaveEntry {
  enum Kind : uint8_t { kFree = 0, kInUse = 1, kCompressed = 2 };
  int32_t number;
  int32_t generation;
  int64_t offset;
  Kind kind = kInUse;
};

void writeNumber(FileOutputSink& sink, int64_t value) {
  char text[32];
  int length = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  if (length < 0 || length >= static_cast<int>(sizeof text)) raiseMalformedData();
  sink.write(text, static_cast<size_t>(length));
}

std::string readAll(BlockStream& stream) {
  std::string out;
  while (BlockRef block = stream.nextBlock()) {
    if (block->length() > out.max_size() - out.size()) raiseRuntimeError(kSizeOverflow);
    out.append(reinterpret_cast<const char*>(block->data()), block->length());
  }
  return out;
}

// The bytes of a stream to write: in-memory data encoded by its Filter (and
// encrypted when `crypt` is set), or the stored bytes of the file as they are.
std::string streamBytes(Store& store, const Dictionary& stream, security::ObjectCrypt* crypt) {
  const Container& body = stream.body();
  AppContext& context = store.context();
  if (body.memoryData != nullptr) {
    RCPtr<BlockSource> source = RCPtr<BlockSource>::adopt(
        context, constructInBlock<OwnedMemoryBlockSource>(context, context, body.memoryData, body.memoryLength));
    RCPtr<BlockStream> chain =
        RCPtr<BlockStream>::adopt(context, constructInBlock<BlockSourceStream>(context, *source));
    Object filter = stream.get("Filter");
    if (filter.is(ObjectType::kName)) {
      filters::createEncoder(chain, filter.nameText());
    } else if (filter.is(ObjectType::kArray)) {
      raiseRuntimeError(kUnsupported);
    } else if (!filter.isNull()) {
      raiseMalformedData();
    }
    std::string data = readAll(*chain);
    if (crypt != nullptr) {
      data = crypt->encryptStreamData(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
    return data;
  }
  const int64_t start = body.streamDataOffset;
  const int64_t length = store.fileStreamLength(stream);
  RCPtr<BlockSource> range = RCPtr<BlockSource>::adopt(
      context, constructInBlock<RangeBlockSource>(context, store.file(), start, start + length));
  RCPtr<BlockStream> chain = RCPtr<BlockStream>::adopt(context, constructInBlock<BlockSourceStream>(context, *range));
  return readAll(*chain);
}

// Writes one indirect object.
void writeObject(Store& store, ObjectHeap& heap, FileOutputSink& sink, security::ObjectCrypt* crypt) {
  writeNumber(sink, heap.number);
  sink.write(" ");
  writeNumber(sink, heap.generation);
  sink.write(" obj\n");
  std::optional<EncryptingStrings> encrypting;
  if (crypt != nullptr) encrypting.emplace(*crypt);
  const StringTransform* strings = encrypting ? &*encrypting : nullptr;
  Slot& value = heap.value();
  bool stream = value.type == ObjectType::kDictionary && container(value)->isStream();
  if (!stream) {
    writeObjectText(value, sink, strings);
    sink.write("\nendobj\n");
    return;
  }
  Dictionary dictionary(Object(&value, &heap, &store));
  Object declared = dictionary.get("Length");
  if (!declared.is(ObjectType::kInteger) && !declared.is(ObjectType::kBoxedInteger)) raiseMalformedData();
  std::string data = streamBytes(store, dictionary, crypt);
  if (data.size() > static_cast<size_t>(INT32_MAX)) raiseRuntimeError(kSizeOverflow);
  // The dictionary as it is, with "Length" the count of the bytes written.
  sink.write("<<");
  uint32_t i = 0;
  bool lengthValue = false;
  container(value)->slots.forEach([&](const Slot& element) {
    if (i++ % 2 == 0) {
      lengthValue = element.type == ObjectType::kName && cellText(element) == "Length";
      writeObjectText(element, sink);
    } else if (lengthValue) {
      sink.write(" ");
      writeNumber(sink, static_cast<int64_t>(data.size()));
    } else {
      writeObjectText(element, sink, strings);
    }
  });
  sink.write(">>\nstream\n");
  sink.write(data);
  sink.write("\nendstream\nendobj\n");
}

void addEntry(std::vector<SaveEntry>& entries, const SaveEntry& entry) {
  auto at = std::lower_bound(entries.begin(), entries.end(), entry.number,
                             [](const SaveEntry& e, int32_t n) { return e.number < n; });
  if (at != entries.end() && at->number == entry.number) return;  // listed once
  entries.insert(at, entry);
}

// Calls visit(first, count) for each run of consecutive numbers.
template <typename Visit>
void forEachRun(const std::vector<SaveEntry>& entries, Visit visit) {
  size_t i = 0;
  while (i < entries.size()) {
    size_t j = i + 1;
    while (j < entries.size() && entries[j].number == entries[j - 1].number + 1) ++j;
    visit(i, j - i);
    i = j;
  }
}

void writeHexString(FileOutputSink& sink, std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  sink.write("<");
  for (unsigned char byte : bytes) {
    char pair[2] = {digits[byte >> 4], digits[byte & 15]};
    sink.write(pair, 2);
  }
  sink.write(">");
}

// The records of a cross-reference stream with widths [1 4 2].
std::string streamRecords(const std::vector<SaveEntry>& entries) {
  std::string data;
  for (const SaveEntry& entry : entries) {
    if (entry.offset < 0 || entry.offset > 0xffffffffLL || entry.generation < 0 || entry.generation > 0xffff) {
      raiseRuntimeError(kSizeOverflow);
    }
    uint32_t offset = static_cast<uint32_t>(entry.offset);
    uint16_t generation = static_cast<uint16_t>(entry.generation);
    const char record[7] = {static_cast<char>(entry.kind),   static_cast<char>(offset >> 24),
                            static_cast<char>(offset >> 16), static_cast<char>(offset >> 8),
                            static_cast<char>(offset),       static_cast<char>(generation >> 8),
                            static_cast<char>(generation)};
    data.append(record, 7);
  }
  return data;
}

void writeTableEntries(FileOutputSink& sink, const std::vector<SaveEntry>& entries) {
  sink.write("xref\n");
  forEachRun(entries, [&](size_t first, size_t count) {
    writeNumber(sink, entries[first].number);
    sink.write(" ");
    writeNumber(sink, static_cast<int64_t>(count));
    sink.write("\n");
    for (size_t k = first; k < first + count; ++k) {
      const SaveEntry& entry = entries[k];
      if (entry.offset < 0 || entry.offset > 9999999999LL) raiseRuntimeError(kSizeOverflow);
      char line[24];
      std::snprintf(line, sizeof line, "%010lld %05d %c\r\n", static_cast<long long>(entry.offset),
                    entry.generation & 0xffff, entry.kind == SaveEntry::kFree ? 'f' : 'n');
      sink.write(line, 20);
    }
  });
}

void writeStartXRef(FileOutputSink& sink, int64_t start) {
  sink.write("startxref\n");
  writeNumber(sink, start);
  sink.write("\n%%EOF\n");
}

// Lists every object of the table rebuilt by scanning, behind the entries
// already listed.
void addRebuiltEntries(Store& store, std::vector<SaveEntry>& entries) {
  CrossReferenceTable& table = store.crossReferences();
  RCPtr<XRefSection> scanned = table.section(table.crossReferenceStart(), true);
  const int32_t count = static_cast<RebuiltXRefSection&>(*scanned).entryCount();
  addEntry(entries, SaveEntry{0, 65535, 0, SaveEntry::kFree});
  for (int32_t number = 1; number < count; ++number) {
    XRefEntry found = scanned->lookupEntry(number);
    if (found.kind == XRefEntry::kInUse) {
      addEntry(entries, SaveEntry{number, found.generation, found.position - table.headerOffset(), SaveEntry::kInUse});
    } else if (found.kind == XRefEntry::kCompressed) {
      addEntry(entries, SaveEntry{number, found.index, found.position, SaveEntry::kCompressed});
    }
  }
}

// Writes a cross-reference stream, object `number`, at `start` (relative to
// the header), naming `previous` as "Prev" unless it is negative.
void writeXRefStream(Store& store, FileOutputSink& sink, std::vector<SaveEntry>& entries, int32_t number,
                     int64_t start, int64_t previous) {
  AppContext& context = store.context();
  // The stream lists itself.
  addEntry(entries, SaveEntry{number, 0, start, SaveEntry::kInUse});
  Dictionary trailer = store.trailer();
  RCPtr<ObjectHeap> xref = newCounted<ObjectHeap>(context, context);
  xref->number = number;
  // Made here and written here: never listed among the changed objects.
  xref->changeState = ObjectHeap::kCreated;
  xref->values().push(Slot{ObjectType::kDictionary,
                           reinterpret_cast<uintptr_t>(newContainer(xref->heap(), store.nextContainerSerial(), -1))});
  // Outside the store: its edits here are no edits of the document, which
  // would make every recording read from the document stale.
  Dictionary dictionary(Object(&xref->value(), xref.get(), nullptr));
  dictionary.setName("Type", "XRef");
  dictionary.setInteger("Size", number + 1);
  if (previous >= 0) {
    if (previous > INT32_MAX) raiseRuntimeError(kSizeOverflow);
    dictionary.setInteger("Prev", static_cast<int32_t>(previous));
  }
  Slot* root = trailer.findSlot("Root");
  if (root->type != ObjectType::kReference) raiseMalformedData();
  dictionary.setReference("Root", *reinterpret_cast<const Reference*>(root->value));
  Slot* info = trailer.findSlot("Info");
  if (info != nullSlot() && info->type != ObjectType::kNull) {
    if (info->type != ObjectType::kReference) raiseMalformedData();
    dictionary.setReference("Info", *reinterpret_cast<const Reference*>(info->value));
  }
  // An encrypted document keeps its "Encrypt" in every newer section.
  Slot* encrypt = trailer.findSlot("Encrypt");
  if (encrypt->type == ObjectType::kReference) {
    dictionary.setReference("Encrypt", *reinterpret_cast<const Reference*>(encrypt->value));
  }
  Object id = trailer.get("ID");
  if (id.is(ObjectType::kArray)) {
    Array ids(id);
    for (uint32_t i = 0; i < ids.count(); ++i) {
      if (!ids.get(i).is(ObjectType::kString)) raiseMalformedData();
    }
  }
  dictionary.setName("Filter", "FlateDecode");
  // W, Index and ID are written as text below; the rest through the dictionary.
  std::string index;
  forEachRun(entries, [&](size_t first, size_t count) {
    index += " " + std::to_string(entries[first].number) + " " + std::to_string(count);
  });
  std::string data = streamRecords(entries);
  dictionary.setStreamData(data.data(), data.size());
  std::string encoded = streamBytes(store, dictionary, nullptr);
  sink.write(std::to_string(number) + " 0 obj\n<<");
  uint32_t i = 0;
  bool skip = false;
  container(xref->value())->slots.forEach([&](const Slot& element) {
    if (i++ % 2 == 0) skip = element.type == ObjectType::kName && cellText(element) == "Length";
    if (!skip) writeObjectText(element, sink);
  });
  sink.write("/Length " + std::to_string(encoded.size()) + " /W [1 4 2] /Index [" + index + " ]");
  if (id.is(ObjectType::kArray)) {
    Array ids(id);
    sink.write(" /ID [");
    for (uint32_t k = 0; k < ids.count(); ++k) writeHexString(sink, ids.get(k).stringBytes());
    sink.write("]");
  }
  sink.write(">>\nstream\n");
  sink.write(encoded);
  sink.write("\nendstream\nendobj\n");
}

// Writes a classic table and the document's trailer with the new "Size" and
// "Prev" (none when `previous` is negative).
void writeXRefTable(Store& store, FileOutputSink& sink, const std::vector<SaveEntry>& entries, int32_t highest,
                    int64_t previous) {
  writeTableEntries(sink, entries);
  // A hybrid file's "XRefStm" belongs to the older section only.
  sink.write("trailer\n<<");
  uint32_t i = 0;
  bool skip = false;
  store.trailer().body().slots.forEach([&](const Slot& element) {
    if (i++ % 2 == 0) {
      std::string_view key = element.type == ObjectType::kName ? cellText(element) : std::string_view();
      skip = key == "Size" || key == "Prev" || key == "XRefStm";
      if (!skip) writeObjectText(element, sink);
    } else if (!skip) {
      writeObjectText(element, sink);
    }
  });
  sink.write("/Size ");
  writeNumber(sink, int64_t{highest} + 1);
  if (previous >= 0) {
    sink.write(" /Prev ");
    writeNumber(sink, previous);
  }
  sink.write(">>\n");
}

// Calls visit(reference) for every reference within the value.
template <typename Visit>
void forEachReference(const Slot& value, Visit visit) {
  std::vector<const Slot*> pending{&value};
  while (!pending.empty()) {
    const Slot& slot = *pending.back();
    pending.pop_back();
    if (slot.type == ObjectType::kArray || slot.type == ObjectType::kDictionary) {
      container(slot)->slots.forEach([&](const Slot& element) { pending.push_back(&element); });
    } else if (slot.type == ObjectType::kReference) {
      visit(*reinterpret_cast<const Reference*>(slot.value));
    }
  }
}

// The created objects among `changed` that a save writes: those the trailer
// or a modified object refers to, those no created object refers to unless
// they are deleted, and those these refer to. So a deleted object (an
// annotation made and deleted again) is left out with the created objects
// only it refers to (its appearance streams): nothing would read them.
std::unordered_set<const ObjectHeap*> writtenCreated(std::vector<ObjectHeap*>& changed, const Slot& trailer) {
  std::unordered_map<int32_t, ObjectHeap*> created;
  for (ObjectHeap* heap : changed) {
    if (heap->changeState == ObjectHeap::kCreated) created.emplace(heap->number, heap);
  }
  auto createdOf = [&](const Reference& reference) -> ObjectHeap* {
    auto found = created.find(reference.number);
    return found != created.end() && found->second->generation == reference.generation ? found->second : nullptr;
  };
  std::unordered_set<const ObjectHeap*> referredToByCreated;
  for (const auto& [number, heap] : created) {
    forEachReference(heap->value(), [&](const Reference& reference) {
      if (ObjectHeap* target = createdOf(reference)) referredToByCreated.insert(target);
    });
  }
  std::vector<ObjectHeap*> pending;
  std::unordered_set<const ObjectHeap*> reached;
  auto reach = [&](ObjectHeap* heap) {
    if (heap != nullptr && reached.insert(heap).second) pending.push_back(heap);
  };
  forEachReference(trailer, [&](const Reference& reference) { reach(createdOf(reference)); });
  for (ObjectHeap* heap : changed) {
    if (heap->changeState != ObjectHeap::kCreated) {
      forEachReference(heap->value(), [&](const Reference& reference) { reach(createdOf(reference)); });
    } else if (!heap->deleted && referredToByCreated.count(heap) == 0) {
      reach(heap);
    }
  }
  while (!pending.empty()) {
    ObjectHeap* heap = pending.back();
    pending.pop_back();
    forEachReference(heap->value(), [&](const Reference& reference) { reach(createdOf(reference)); });
  }
  return reached;
}


// Whether the changed object `heap` is written: an object read from the
// file always, a created one when it is among `createdWritten`.
bool isWritten(const ObjectHeap* heap, const std::unordered_set<const ObjectHeap*>& createdWritten) {
  return heap->changeState != ObjectHeap::kCreated || createdWritten.count(heap) != 0;
}

}  // namespace

IncrementalUpdate::IncrementalUpdate(Store& store) : m_store(store) {}

IncrementalUpdate::~IncrementalUpdate() {
  for (ObjectHeap* heap : m_changed) heap->release(m_store.context());
}

void IncrementalUpdate::listChanged(ObjectHeap& heap) {
  m_changed.reserve(m_changed.size() + 1);
  heap.addRef();
  m_changed.push_back(&heap);
}

int IncrementalUpdate::writeIncrementalUpdate(const char* path, UpdateTarget target) {
  return writeUpdate(path, nullptr, target);
}

int IncrementalUpdate::copyUpdate(std::string& update) {
  update.clear();
  return writeUpdate(nullptr, &update, UpdateTarget::kCopy);
}

int IncrementalUpdate::writeUpdate(const char* path, std::string* memory, UpdateTarget target) {
  AppContext& context = m_store.context();
  BlockSource& file = m_store.file();
  CrossReferenceTable& table = m_store.crossReferences();
  const int64_t headerOffset = table.headerOffset();
  // Which section the update chains to: the newest of the own file, unless
  // a copy's bytes end before it. The sections of a file whose
  // cross-reference data had to be rebuilt are damaged: an update lists
  // every object and chains to none of them.
  const bool copy = target == UpdateTarget::kCopy;
  const bool chainToOwnUpdate =
      m_savedXRefStart >= 0 && (!copy || m_savedXRefStart + headerOffset < file.length());
  // A copy of bytes that end before the own file's updates still needs what
  // those updates wrote, with nothing changed since.
  const bool rewriteOwnUpdates = copy && !chainToOwnUpdate && !m_ownFileObjects.empty();
  if (m_changed.empty() && !rewriteOwnUpdates) return 1;
  Dictionary trailer = m_store.trailer();
  bool encrypted = !trailer.get("Encrypt").isNull();
  security::SecurityHandler* security = m_store.encryption().securityHandler();
  if (encrypted && !(security != nullptr && security->isAuthorized() && security->encrypts())) {
    // Objects could not be encrypted: refuse rather than write them in clear.
    raiseRuntimeError(kUnsupported);
  }
  const bool complete = table.rebuilt() && !chainToOwnUpdate;
  const int64_t previous = complete           ? -1
                           : chainToOwnUpdate ? m_savedXRefStart
                                              : table.crossReferenceStart() - headerOffset;

  FileOutputSink sink = memory != nullptr ? FileOutputSink(file.length()) : FileOutputSink(path);
  std::vector<SaveEntry> entries;
  const int32_t encryptNumber = m_store.encryption().encryptNumber();
  auto write = [&](ObjectHeap& heap) {
    int64_t offset = sink.position() - headerOffset;
    size_t before = entries.size();
    addEntry(entries, SaveEntry{heap.number, heap.generation, offset});
    if (entries.size() == before) return;
    RCPtr<security::ObjectCrypt> crypt;
    if (encrypted && heap.number != encryptNumber) {
      crypt = RCPtr<security::ObjectCrypt>::adopt(context,
                                                  security->createDecryptors(Reference{heap.number, heap.generation}));
    }
    writeObject(m_store, heap, sink, crypt.get());
  };
  const std::unordered_set<const ObjectHeap*> createdWritten = writtenCreated(m_changed, *trailer.slot());
  for (ObjectHeap* heap : m_changed) {
    if (isWritten(heap, createdWritten)) write(*heap);
  }
  if (rewriteOwnUpdates) {
    for (const HeldRef<ObjectHeap>& heap : m_ownFileObjects) write(*heap.ref);
  }
  if (complete) addRebuiltEntries(m_store, entries);
  if (entries.empty()) return 1;

  // "Size" counts what the file lists (every number its sections list,
  // whatever its trailer's "Size" says) and what the update adds: the
  // numbers of created objects left out stay unlisted.
  int32_t highest = std::max({m_listedHighestObjectNumber, table.highestListedNumber(), entries.back().number});
  int64_t start = sink.position() - headerOffset;
  const bool streamEnding =
      table.section(table.crossReferenceStart(), table.rebuilt())->isStream() || trailer.body().isStream() ||
      std::any_of(entries.begin(), entries.end(), [](const SaveEntry& e) { return e.kind == SaveEntry::kCompressed; });
  // Room for the lists first, before anything is written: a failure after
  // the update is on disk would report a save that happened, and no
  // reference may end in both lists or in neither.
  std::vector<ObjectHeap*> unwritten;
  unwritten.reserve(m_changed.size());
  m_ownFileObjects.reserve(m_ownFileObjects.size() + m_changed.size());
  if (streamEnding) {
    if (start > INT32_MAX) raiseRuntimeError(kSizeOverflow);
    // The new cross-reference stream takes a number no object has, and
    // "Size" counts one past it: both must stay below 2^31.
    highest = std::max(highest, m_store.highestObjectNumber());
    if (highest >= INT32_MAX - 1) raiseRuntimeError(kLimitExceeded);
    ++highest;
    writeXRefStream(m_store, sink, entries, highest, start, previous);
  } else {
    writeXRefTable(m_store, sink, entries, highest, previous);
  }
  writeStartXRef(sink, start);
  sink.flushAndClose();
  if (memory != nullptr) *memory = sink.takeBytes();
  if (!copy) keepSaved(createdWritten, unwritten, highest, start);
  return 2;
}

void IncrementalUpdate::keepSaved(const std::unordered_set<const ObjectHeap*>& createdWritten,
                                  std::vector<ObjectHeap*>& unwritten, int32_t highest, int64_t start) {
  m_store.takeObjectNumbers(highest);
  m_listedHighestObjectNumber = highest;
  m_savedXRefStart = start;
  // Created objects left out stay listed: a later edit may refer to them.
  for (ObjectHeap* heap : m_changed) {
    if (!isWritten(heap, createdWritten)) {
      unwritten.push_back(heap);
      continue;
    }
    heap->changeState = ObjectHeap::kUnchanged;
    // The list takes over the reference the changed list held.
    m_ownFileObjects.emplace_back().ref = RCPtr<ObjectHeap>::adopt(m_store.context(), heap);
  }
  m_changed = std::move(unwritten);
}

}  // namespace quorrin::pdf::store
