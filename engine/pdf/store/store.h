#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/matrix.h"
#include "base/rect.h"
#include "pdf/store/cross_reference_table.h"
#include "pdf/store/encryption_state.h"
#include "pdf/store/file_source.h"
#include "pdf/store/held_name_indexes.h"
#include "pdf/store/incremental_update.h"
#include "pdf/store/linearization.h"
#include "pdf/store/object.h"
#include "pdf/store/object_cache.h"
#include "pdf/store/page_list.h"
#include "runtime/block.h"
#include "runtime/input_stream.h"

namespace quorrin::pdf::filters {
class ImageDecoderInfo;
}  // namespace quorrin::pdf::filters

namespace quorrin::pdf::store {

class ObjectReads;
class ObjectReadScope;

// The object store of one document: resolves indirect references through
// the cross-reference data into cached object heaps, creates objects and
// remembers which changed. Its parts each keep one concern: the
// cross-reference data and its repair, the object cache, the installed
// security handler, the linearization data, the pages, the held name-tree
// indexes, and the changed objects with the incremental updates that save
// them.
//
// Every failure is a runtime error raised on the caller; see each operation.
class Store {
 public:
  // Deepest chain of nested object loads (an object stream's length inside
  // another stream, and so on).
  static constexpr int kMaxLoadNesting = 32;

  // A store over `file` (kept counted), whose bytes `source` describes. The
  // file structure is read by openFileStructure.
  Store(BlockSource& file, FileSource& source);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();

  [[nodiscard]] AppContext& context() const { return m_context; }
  [[nodiscard]] BlockSource& file() const { return m_file; }
  [[nodiscard]] FileSource& source() const { return m_source; }

  [[nodiscard]] CrossReferenceTable& crossReferences() { return m_crossReferences; }
  [[nodiscard]] ObjectCache& objectCache() { return m_objectCache; }
  [[nodiscard]] EncryptionState& encryption() { return m_encryption; }
  [[nodiscard]] Linearization& linearization() { return m_linearization; }
  [[nodiscard]] PageList& pages() { return m_pages; }
  [[nodiscard]] HeldNameIndexes& nameIndexes() { return m_nameIndexes; }
  [[nodiscard]] IncrementalUpdate& updates() { return m_updates; }

  // Reads the header, the cross-reference start and the trailer's "Size".
  // Raises runtime code 7 when no "%PDF" lies in the first 1024 bytes, code 2
  // for malformed structure that no repair saves.
  void openFileStructure();

  [[nodiscard]] int32_t highestObjectNumber() const { return m_highestObjectNumber; }
  // Notes that object numbers up to `number` are taken (by a saved update).
  void takeObjectNumbers(int32_t number);
  // The newest trailer dictionary.
  [[nodiscard]] Dictionary trailer() { return m_crossReferences.trailer(); }

  // The referenced object (counted), or the null object for a free or
  // missing object or a generation mismatch. The object answered (the empty
  // one for a missing object) is noted in the read scopes open on this core
  // thread (ObjectReadScope). Raises what loading raises.
  [[nodiscard]] Object resolveReference(Reference reference);
  [[nodiscard]] Object getObject(Reference reference) { return resolveReference(reference); }
  // Loads an object into a new heap (holding a null value when the object
  // is missing). Raises runtime code 2 for malformed objects or a load that
  // needs itself.
  [[nodiscard]] RCPtr<ObjectHeap> loadObject(Reference reference);
  // Parses one object at the stream's position into a new heap. With
  // `reference` and `readHeader` the "n g obj" header is read first (its
  // number must match unless `allowMismatch`).
  // The strings of the object are decrypted with `crypt` (counted; the new
  // heap takes over the caller's reference), when not null.
  [[nodiscard]] RCPtr<ObjectHeap> parseObject(InputStream& in, const Reference* reference,
                                              int32_t originTag, bool allowMismatch,
                                              bool readHeader, bool trailer,
                                              security::ObjectCrypt* crypt = nullptr);
  // Empties the object cache (ObjectCache::resets), which counts as an edit.
  void resetObjectCache();

  // A new object of `type` under the lowest number above the highest that
  // no object of the file or of the store has, generation 0, marked
  // created and cached. An empty object a reference to that number found
  // before is taken out of the cache and counts as edited, so that what
  // looked for the object and did not find it goes stale.
  [[nodiscard]] Object createObject(ObjectType type);
  // A new heap for {number, generation} holding an empty value of `type`,
  // marked created.
  [[nodiscard]] RCPtr<ObjectHeap> createObjectHeap(Reference reference, ObjectType type);
  // A new stream object with empty in-memory data and "Length" 0, numbered
  // highest + 1 and listed as changed.
  [[nodiscard]] Reference createStreamObject();
  // Marks an object changed (unchanged objects become modified) and lists it.
  void markModified(ObjectHeap& heap);
  // Moves with every edit of an object of the store and every object
  // created. While it stays, nothing derived from the objects is stale:
  // results that note what they read (ObjectReads) check their reads only
  // once it moved, and a result that cannot note its reads is stale once it
  // differs from the value it was derived under.
  [[nodiscard]] uint64_t editGeneration() const { return m_editGeneration; }
  // Notes `reads` (those of a result read earlier, which a cache answers
  // from) in the read scopes open on this core thread.
  void noteReads(const ObjectReads& reads);
  // Marks an object no longer part of the document: saves leave a created
  // object so marked out, with the created objects only it refers to, while
  // nothing written refers to it. An object read from the file stays there.
  void markDeleted(ObjectHeap& heap) { heap.deleted = true; }
  // The next serial number of containers made in memory (the first is 1).
  [[nodiscard]] uint32_t nextContainerSerial() { return ++m_containerCounter; }

  // The count of the raw bytes of file stream `stream`: its "Length" when
  // "endstream" follows that many bytes, else the bytes up to the first
  // "endstream" (a "Length" too short, too long or unreadable loses no
  // data). Raises runtime code 2 for a stream held in memory and for one
  // without "endstream".
  [[nodiscard]] int64_t fileStreamLength(const Dictionary& stream);
  // Opens the decoded data of `stream` (raw when held in memory). An image
  // codec filter of the chain stores its decoder description in `extra`.
  [[nodiscard]] RCPtr<BlockStream> openStreamData(const Dictionary& stream, bool abbreviations,
                                                  filters::ImageDecoderInfo** extra = nullptr);

 private:
  // The object at `position` of the file, parsed as `reference`'s with its
  // decryptor `crypt` (shared); null when no value parsed there.
  [[nodiscard]] RCPtr<ObjectHeap> parseFileObject(int64_t position, Reference reference,
                                                  security::ObjectCrypt* crypt);
  RCPtr<ObjectHeap> readAsStoredWhenXRefStream(RCPtr<ObjectHeap>& heap, int64_t position, Reference reference);
  // The object `reference` names inside the object stream of `entry`, or
  // null when the stream does not list it.
  [[nodiscard]] RCPtr<ObjectHeap> loadCompressedObject(const XRefEntry& entry, Reference reference);
  Object fromCache(ObjectHeap& heap, Reference reference);
  // An empty value of `type` in `memory` (null for a type without one).
  [[nodiscard]] Slot emptyValue(TransientHeap& memory, ObjectType type);
  // Marks `heap` created and lists it as changed.
  void listCreated(ObjectHeap& heap);
  // Moves the edit generation on (an object created or edited, the object
  // cache emptied) and empties the held name-tree places.
  void noteEdit();
  // Notes object `number`, `heap` in the cache, in the read scopes open on
  // this core thread.
  void noteRead(int32_t number, const ObjectHeap& heap);
  friend class ObjectReadScope;

  AppContext& m_context;
  BlockSource& m_file;
  // The store's reference to the file, released after every part.
  HeldRef<BlockSource> m_fileReference;
  FileSource& m_source;
  int32_t m_highestObjectNumber = 0;
  // Whether createObject has raised m_highestObjectNumber past every number
  // the sections list.
  bool m_listedNumbersPassed = false;
  std::vector<int32_t> m_loading;
  uint64_t m_editGeneration = 0;
  // The read scopes open, newest first, of every core thread.
  ObjectReadScope* m_readScopes = nullptr;
  uint32_t m_containerCounter = 0;
  // The parts, destroyed in the reverse order: the security handler first,
  // the cross-reference data last.
  CrossReferenceTable m_crossReferences;
  ObjectCache m_objectCache;
  PageList m_pages;
  HeldNameIndexes m_nameIndexes;
  IncrementalUpdate m_updates;
  Linearization m_linearization;
  EncryptionState m_encryption;
};

// Reads a rectangle from the first four numbers of `array`, its corners
// ordered so that x0 <= x1 and y0 <= y1.
[[nodiscard]] FloatRect readRect(const Array& array);
// Reads a matrix from the first six numbers of `array`.
[[nodiscard]] imaging::Matrix readMatrix(const Array& array);
// `key` in a page or page-tree dictionary or the nearest ancestor holding it.
[[nodiscard]] Object getInheritedPageAttribute(const Dictionary& page, std::string_view key);
// The pages below `catalog`'s "Pages" in page order (the root itself when it
// is a page). Loops, kids that are no page or node, and nodes past the depth
// limit are skipped and counted. The walk stops once it has `pageLimit`
// pages, so that the first pages are found without reading the whole tree.
// Raises runtime code 2 when "Pages" is no dictionary.
[[nodiscard]] PageTree readPageTree(const Dictionary& catalog, size_t pageLimit = SIZE_MAX);
// The value of `key` in a name tree, or the null object.
[[nodiscard]] Object lookupNameTree(const Dictionary& node, std::string_view key);
// Whether content marked with the optional-content group or membership
// dictionary `membership` shows in the document's default configuration
// (/OCProperties /D: BaseState, ON, OFF): a group by its state; a
// membership by its visibility expression VE when it has one, else by its
// OCGs under its policy P (AnyOn without one). Anything else, and a
// document without optional content, shows.
[[nodiscard]] bool optionalContentVisible(Store& store, const Object& membership);

}  // namespace quorrin::pdf::store
