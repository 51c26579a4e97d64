#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/matrix.h"
#include "base/rect.h"
#include "pdf/store/hint_tables.h"
#include "pdf/store/name_leaf_index.h"
#include "pdf/store/object.h"
#include "pdf/store/object_stream_index.h"
#include "pdf/store/xref_section.h"
#include "runtime/block.h"
#include "runtime/cooperative_sync.h"
#include "runtime/counted_cache.h"
#include "runtime/input_stream.h"

namespace quorrin::pdf::filters {
class ImageDecoderInfo;
}  // namespace quorrin::pdf::filters
namespace quorrin::pdf::security {
class SecurityHandler;
}
namespace quorrin::pdf::content {
class ContentParser;
}

namespace quorrin::pdf::store {

class ObjectReads;
class ObjectReadScope;

// A set of disjoint byte ranges [start, end); touching or overlapping ranges
// merge when added.
class ByteRangeSet {
 public:
  void add(int64_t start, int64_t end);
  [[nodiscard]] const std::map<int64_t, int64_t>& ranges() const { return m_ranges; }

 private:
  std::map<int64_t, int64_t> m_ranges;
};

// The store's view of the document's bytes: their total length and, for a
// source still loading, the requests telling it which ranges to fetch first.
class FileSource {
 public:
  FileSource(int64_t totalLength, bool takesRequests)
      : m_totalLength(totalLength), m_takesRequests(takesRequests) {}
  virtual ~FileSource() = default;
  [[nodiscard]] int64_t totalLength() const { return m_totalLength; }
  [[nodiscard]] bool takesRequests() const { return m_takesRequests; }
  // Asks the source to fetch `ranges` first; called only when it takes
  // requests.
  virtual void request(const ByteRangeSet& ranges) { (void)ranges; }

 private:
  int64_t m_totalLength;
  bool m_takesRequests;
};

// The pages of a document's page tree in page order, and how many kids the
// walk skipped (loops, kids that are no page or node, nodes too deep).
struct PageTree {
  std::vector<Reference> pages;
  // The index in `pages` of each page, by its reference's key, so a page's
  // number costs no search through the pages.
  std::unordered_map<uint64_t, int32_t> indexOfPage;
  int32_t skippedKids = 0;
};

// The object store of one document: finds the file structure, resolves
// indirect references through the cross-reference data into cached object
// heaps, creates objects and remembers which changed.
//
// Every failure is a runtime error raised on the caller; see each operation.
class Store {
 public:
  // Deepest chain of nested object loads (an object stream's length inside
  // another stream, and so on).
  static constexpr int kMaxLoadNesting = 32;
  // Most sections a "Prev" walk visits.
  static constexpr int kMaxSections = 4096;

  // A store over `file` (kept counted), whose bytes `source` describes. The
  // file structure is read by openFileStructure.
  Store(BlockSource& file, FileSource& source);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();

  [[nodiscard]] AppContext& context() const { return m_context; }
  [[nodiscard]] BlockSource& file() const { return m_file; }

  // Reads the header, the cross-reference start and the trailer's "Size".
  // Raises runtime code 7 when no "%PDF" lies in the first 1024 bytes, code 2
  // for malformed structure that no repair saves.
  void openFileStructure();

  [[nodiscard]] int64_t headerOffset() const { return m_headerOffset; }
  [[nodiscard]] int64_t crossReferenceStart() const { return m_xrefStart; }
  [[nodiscard]] bool rebuilt() const { return m_rebuilt; }
  [[nodiscard]] int32_t highestObjectNumber() const { return m_highestObjectNumber; }

  // The newest trailer dictionary.
  [[nodiscard]] Dictionary trailer();
  // The section at `offset`, through the section cache.
  [[nodiscard]] RCPtr<XRefSection> section(int64_t offset, bool rebuilt);
  // The entry of `number` along the "Prev" chain; kind kNone when no section
  // describes it. A chain that returns to a section already walked ends.
  [[nodiscard]] XRefEntry findEntry(int32_t number);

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
  // The heap the object cache holds for object `number` now, or null; it
  // counts as a use of the entry.
  [[nodiscard]] const ObjectHeap* cachedObject(int32_t number);
  // How often the object cache was emptied (the objects read again through
  // a security handler, or through the table a scan rebuilt): what was read
  // from the objects before cannot be compared with them.
  [[nodiscard]] uint32_t objectCacheResets() const { return m_objectCacheResets; }
  // Parses one object at the stream's position into a new heap. With
  // `reference` and `readHeader` the "n g obj" header is read first (its
  // number must match unless `allowMismatch`).
  // The strings of the object are decrypted with `crypt` (counted; the new
  // heap takes over the caller's reference), when not null.
  [[nodiscard]] RCPtr<ObjectHeap> parseObject(InputStream& in, const Reference* reference,
                                              int32_t originTag, bool allowMismatch,
                                              bool readHeader, bool trailer,
                                              security::ObjectCrypt* crypt = nullptr);

  // A new object of `type` under the lowest number above the highest that
  // no object of the file or of the store has, generation 0, marked
  // created and cached. An empty object a reference to that number found
  // before is taken out of the cache and counts as edited, so that what
  // looked for the object and did not find it goes stale.
  [[nodiscard]] Object createObject(ObjectType type);
  // A new heap for {number, generation} holding an empty value of `type`,
  // marked created.
  [[nodiscard]] RCPtr<ObjectHeap> createObjectHeap(Reference reference, ObjectType type);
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
  [[nodiscard]] const std::vector<ObjectHeap*>& changedObjects() const { return m_changed; }
  // The next serial number of containers made in memory (the first is 1).
  [[nodiscard]] uint32_t nextContainerSerial() { return ++m_containerCounter; }

  // Security. Builds the handler `handlerName` for `password`, the
  // application's text in UTF-8 (null: empty), and installs it, unless an authorised one is installed already; answers
  // whether the installed handler is authorised. Objects loaded from then on
  // are decrypted through it. Raises runtime code 2 for a malformed
  // "Encrypt", code 5 for an unsupported revision or key length.
  bool openSecurityHandler(std::string_view handlerName, const char* password);
  [[nodiscard]] security::SecurityHandler* securityHandler() const { return m_security.get(); }
  [[nodiscard]] bool securityEstablished() const { return m_securityEstablished; }
  // The bytes needed before the handler can be built: up to the end of the
  // first page's section of a linearized file, else the whole file.
  [[nodiscard]] ByteRangeSet securityPrefetchRanges();
  // The decryption context of an object read from the file (counted: the
  // caller holds the one reference), or null when objects are read as stored.
  // Raises runtime code 1 when the installed handler is unsupported.
  [[nodiscard]] security::ObjectCrypt* objectDecryptor(Reference reference);

  // Saving. Appends the changed objects and a new cross-reference section
  // (a classic table, or a cross-reference stream when the file's newest
  // section is one or an object lies in an object stream) to the file at
  // `path`; bytes already in the file are never changed. `target` says what
  // the file is: the document's own file, or a copy of the bytes the store
  // reads. The section names the newest one of the file as "Prev"; a store
  // whose cross-reference data was rebuilt by scanning names none and lists
  // every object instead (the file's own sections are damaged), until its
  // own file holds such a complete section. Answers 1 when nothing changed
  // (the file is untouched), 2 when the update was appended. After an update
  // of the own file the changes are no longer listed and the next update
  // chains to this one; after a copy the store is as it was, so its own
  // file can still take the same changes. A copy of bytes that end before
  // the own file's updates chains to the store's first section and writes
  // again what those updates wrote. Strings and in-memory stream data
  // of an encrypted document are encrypted with the keys of their objects.
  // Raises runtime code 1 when the file cannot be opened, positioned,
  // written or closed, code 2 for a stream without an integer "Length",
  // "Info" that is no reference or an "ID" element that is no string, code 5
  // for in-memory data whose Filter has no encoder or for an encrypted
  // document whose password did not open it, code 6 for a size that does not
  // fit. After an error the changed objects stay listed.
  enum class UpdateTarget { kDocumentFile, kCopy };
  int writeIncrementalUpdate(const char* path, UpdateTarget target = UpdateTarget::kDocumentFile);
  // The same for a copy of the bytes the store reads (file().length() of
  // them), the update made in memory: `update` receives it when the answer
  // is 2 and is empty otherwise.
  int copyUpdate(std::string& update);
  // A new stream object with empty in-memory data and "Length" 0, numbered
  // highest + 1 and listed as changed.
  [[nodiscard]] Reference createStreamObject();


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

  // Linearization.
  [[nodiscard]] const std::optional<Dictionary>& linearizationDictionary() const {
    return m_linearization;
  }
  bool readLinearizationDictionary(int64_t& crossReferenceStart);
  // True when the hint tables of a linearized file could be read (read on
  // first use, once; malformed tables make it false).
  [[nodiscard]] bool hintTablesAvailable();
  // Reads the hint tables unless they are read; raises what reading raises.
  void loadHintTables();
  // The page object's number of a page of a linearized file: "O" for the
  // first page, from the hint tables for the others, -1 when neither can say.
  // Runtime code 2 for a page outside 0..N-1.
  [[nodiscard]] int32_t linearizedPageObjectNumber(int32_t page);
  // Asks the file source for the ranges a page needs (and the hint data
  // first for a page other than the first), when it takes requests.
  void requestPage(int32_t page);
  [[nodiscard]] ByteRangeSet wholeFileRange() const;
  [[nodiscard]] ByteRangeSet firstPageRanges();
  [[nodiscard]] ByteRangeSet hintRanges();
  [[nodiscard]] ByteRangeSet pageRanges(int32_t page);

  // Pages.
  // The page count: "N" of a linearized file, else the pages the page tree
  // reaches (readPageTree). Raises runtime code 2 when there is none.
  [[nodiscard]] int32_t pageCount();
  // The page tree's pages, read on first use and kept.
  [[nodiscard]] const PageTree& pageTree();
  // The page object of `page`; runtime code 2 for a page out of range.
  [[nodiscard]] Reference pageReference(int32_t page);
  [[nodiscard]] Dictionary pageDictionary(int32_t page);
  [[nodiscard]] int32_t pageIndexOf(const Dictionary& page);
  // The page whose page object `reference` names, or nothing when it names
  // no page of the document. Raises what reading the page list raises.
  [[nodiscard]] std::optional<int32_t> findPageIndex(Reference reference);
  // The same, raising runtime code 2 when `reference` names no page.
  [[nodiscard]] int32_t pageIndexOfReference(Reference reference);
  void pageBox(const Dictionary& page, FloatRect& rect, int32_t& rotation);
  // A content parser of `page`'s contents with its inherited resources;
  // `owner` is the caller's word. Raises runtime code 2 when the inherited
  // "Resources" is neither null nor a dictionary. Defined with the content
  // parser (library be_pdf_content), which callers link.
  [[nodiscard]] std::unique_ptr<content::ContentParser> createPageContentParser(const Dictionary& page,
                                                                               void* owner);
  // The key index of the name-tree leaf `pairs` (a leaf's "Names" array of
  // this store's objects), built on first use and kept while the leaf is
  // among the latest few name-tree arrays used and no object of the store
  // is edited. Its keys and entries are blocks of the context's memory,
  // counted in the bytes in use that the memory limits compare. An edit of
  // an object and a reset of the object cache let every kept index and its
  // array go at once; after an object is created they go at the next call
  // of this or nameKidsIndex (or with the store). Null, with nothing kept, when an object was edited while the
  // index was built: the caller scans the array as it is now. Raises what
  // building it raises. The pointer is good until the next call or any
  // edit of an object of the store.
  [[nodiscard]] const NameLeafIndex* nameLeafIndex(const Array& pairs);
  // The same for the ranges of a name-tree node's "Kids", built from the
  // node's second lookup on: null for the first, whose walk of the kids in
  // order stops at the match and so reads no kid after it (a single lookup,
  // as for a link, reads what it did before), null when an object was
  // edited during the build, and null (nothing kept) when reading the
  // ranges raised a content error, so that the walk raises what it
  // reaches. Raises any other error.
  [[nodiscard]] const NameKidsIndex* nameKidsIndex(const Array& kids);

 private:
  // The highest number the cross-reference sections list (0 for none); a
  // section that cannot be read (malformed) lists nothing and ends the walk.
  // Raises every other error of reading a section.
  [[nodiscard]] int32_t highestListedNumber();

  // Calls visit(section) for each section of the "Prev" chain, the newest
  // first, until visit returns true or a section names no previous one.
  // Returns true when the chain is cut short instead: it returns to a
  // section visited or goes on past kMaxSections. Raises what reading a
  // section raises.
  template <typename Visit>
  bool visitSections(Visit&& visit);

  XRefEntry repairedEntry(int32_t number);
  // The update to the file at `path`, or (with `memory`) into memory.
  int writeUpdate(const char* path, std::string* memory, UpdateTarget target);
  // True when the cross-reference data read at opening leaves the file
  // unusable: its "Prev" chain loops or cannot be read, or the catalog, the
  // page tree or the first page cannot be reached through it.
  [[nodiscard]] bool crossReferenceDamaged();
  // True when the chain of sections from the newest returns to one walked
  // or goes on past kMaxSections. Raises what reading a section raises.
  [[nodiscard]] bool prevChainDamaged();
  // Raises runtime code 2 unless the catalog, its "Pages" and the first
  // page resolve to dictionaries.
  void checkCatalogReachable();
  // Scans the file (as for a file without cross-reference data) and answers
  // lookups from the scan from then on, when the scan reaches the catalog
  // and the first page; otherwise the table read stays in use.
  void useRebuiltTableIfBetter();
  // "P" of the linearization dictionary (0 when absent).
  [[nodiscard]] int32_t firstPageIndex() const;
  // The first page the page tree reaches, walked no further than to it;
  // none when the tree reaches no page. Raises what reading the catalog's
  // "Pages" raises.
  [[nodiscard]] std::optional<Reference> firstTreePage();
  // Position of the main cross-reference data that the first-page section's
  // "Prev" names.
  [[nodiscard]] int64_t mainCrossReferenceOffset();
  RCPtr<ObjectHeap> readAsStoredWhenXRefStream(RCPtr<ObjectHeap>& heap, int64_t position, Reference reference);
  // The decoded data and header of the object stream `stream`, decoded once
  // for all the objects read from it in a row. Raises what decoding raises.
  [[nodiscard]] RCPtr<ObjectStreamIndex> objectStreamIndex(const Dictionary& stream);
  Object fromCache(ObjectHeap& heap, Reference reference);
  // Empties the object cache (objectCacheResets).
  void resetObjectCache();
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
  FileSource& m_source;
  int64_t m_headerOffset = 0;
  int64_t m_xrefStart = 0;
  bool m_rebuilt = false;
  int32_t m_highestObjectNumber = 0;
  // Whether createObject has raised m_highestObjectNumber past every number
  // the sections list.
  bool m_listedNumbersPassed = false;
  // One less than the file's trailer "Size", then the highest number the
  // updates saved list.
  int32_t m_listedHighestObjectNumber = 0;
  std::optional<Dictionary> m_linearization;
  std::optional<HintTables> m_hints;
  std::optional<PageTree> m_pageTree;
  int8_t m_hintState = 0;  // 0 not decided, 1 available, -1 not
  CooperativeLock m_hintLock{m_context.scheduler()};
  bool m_mainTableIsStream = false;
  CountedCache<int64_t> m_sections;
  std::optional<CountedCache<int32_t>> m_objects;
  // The object stream decoded last: the stream object it was decoded from
  // (while that object stays loaded and unedited, its data stays the
  // same), its edit count then, and its data and header.
  RCPtr<ObjectHeap> m_lastObjectStream;
  uint32_t m_lastObjectStreamEdits = 0;
  RCPtr<ObjectStreamIndex> m_lastObjectStreamIndex;
  // What a name-tree array is known by: the object holding it and the
  // array's origin, so that two arrays of one object are told apart.
  using NameIndexKey = std::tuple<int32_t, int32_t, int64_t, int32_t>;
  [[nodiscard]] static NameIndexKey nameIndexKey(const Array& array);
  // A name-tree array of one of the last kHeldNameArrays index uses, kept
  // loaded with the index built of it: the path of a lookup stays in the
  // object cache and indexed, so that the next lookup parses and sorts
  // nothing again, and no more than these few objects and indexes are kept
  // however many leaves a session looks into.
  struct HeldNameArray {
    NameIndexKey key;
    Object array;  // null: a free place
    std::optional<NameLeafIndex> leaf;
    std::optional<NameKidsIndex> kids;
    bool walked = false;  // a lookup walked the kids of this node
  };
  // The held place of `array`, moved to the newest, taking the oldest place
  // when the array is not held. The reference is good until the
  // next call that can parse objects or yield the core thread, or any edit
  // of an object of the store: other lookups move and empty the places
  // meanwhile, and an edit empties them all.
  [[nodiscard]] HeldNameArray& holdNameArray(const Array& array);
  // Empties every held place, releasing its array and indexes.
  void dropHeldNameArrays();
  static constexpr size_t kHeldNameArrays = 8;
  // Newest use first; every edit empties them (noteEdit).
  std::array<HeldNameArray, kHeldNameArrays> m_heldNameArrays;
  std::vector<int32_t> m_loading;
  std::vector<ObjectHeap*> m_changed;  // counted
  uint64_t m_editGeneration = 0;
  uint32_t m_objectCacheResets = 0;
  // The read scopes open, newest first, of every core thread.
  ObjectReadScope* m_readScopes = nullptr;
  uint32_t m_containerCounter = 0;
  // The table of a scan over the whole file, built when an object is not
  // where the cross-reference data says.
  RCPtr<XRefSection> m_repair;
  bool m_repairTried = false;
  // Objects found by the scan because their entries' offsets held no such
  // object.
  int32_t m_misplacedEntries = 0;
  std::unique_ptr<security::SecurityHandler> m_security;
  bool m_securityEstablished = false;
  // Number of the indirect "Encrypt" dictionary (never decrypted), or 0.
  int32_t m_encryptNumber = 0;
  // Position (relative to the header) of the newest cross-reference section
  // an update of the own file appended, which the next update names as
  // "Prev"; -1 before any.
  int64_t m_savedXRefStart = -1;
  // The objects updates of the own file wrote. A copy made from bytes that
  // end before those updates writes them again.
  std::vector<HeldRef<ObjectHeap>> m_ownFileObjects;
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
