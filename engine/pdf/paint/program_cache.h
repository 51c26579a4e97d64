#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "pdf/content/content_parser.h"
#include "pdf/store/object.h"
#include "runtime/cache.h"

namespace quorrin::pdf::render {

// The content programs of what is painted again and again (pages, form
// XObjects, annotation appearances, Type 3 glyph procedures): each content is parsed
// once and later paints replay its recording. An entry holds its stream or
// page, so the object's identity (its heap and slot) cannot be reused while
// the entry lives. A recording holds what it read from objects it reached
// through references (a graphics state's values, a form's matrix and box,
// the components of a colour space), so it notes every object it read
// (store::ObjectReads): the objects the store resolved while the content
// was set up and parsed, the stream itself (its dictionary and data), and
// by value the page entries a page's content comes from and the parent
// resources. A recording one of whose objects was edited is parsed again
// on its next use, so an edit never paints a stale program, while the
// recordings that read nothing edited stay (an annotation added to one
// page leaves the other pages' recordings, and the page's own, in place).
// A lookup inside a read scope (a page's text, its content bounds) notes
// the recording's reads there too. At most kMaxEntries programs and,
// beyond the one asked for, a budget of bytes of recordings (kMaxBytes
// unless given) are kept, the least recently used going first. The
// recordings are cached bytes of the context: a purge for its memory limits
// drops the least recently used ones that no paint is running. One per
// document, on its core thread.
class ProgramCache {
 public:
  static constexpr size_t kMaxEntries = 256;
  static constexpr size_t kMaxBytes = size_t{32} << 20;

  explicit ProgramCache(AppContext& context, size_t maxBytes = kMaxBytes)
      : m_context(context),
        m_maxBytes(maxBytes),
        m_self(std::make_shared<ProgramCache*>(this)),
        m_cache(context, kCallbacks) {}
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;
  ~ProgramCache();

  // The program of `stream` drawn from content whose resources are
  // `parentResources`: its operators name the stream's own "Resources",
  // else the parent's, so a stream drawn under two parents (a form shared
  // by two pages) has a program for each. Parsed on a miss (its errors are
  // raised when it is run). The caller shares the program, so eviction never
  // frees one that is running; when the caller lets go of a cached one, its
  // entry is charged what the recording holds then (its replays grow it).
  [[nodiscard]] std::shared_ptr<content::ContentParser> find(
      const store::Dictionary& stream, const store::OptionalObject<store::Dictionary>& parentResources);

  // The program of page `page` of `store`: its joined "Contents" with its
  // inherited "Resources" (see store::PageContentSource).
  [[nodiscard]] std::shared_ptr<content::ContentParser> findPage(store::Store& store, const store::Dictionary& page);

  [[nodiscard]] size_t size() const { return m_entries.size(); }

 private:
  // The object's identity and that of the parent resources (null for
  // none).
  struct Key {
    uintptr_t heap;
    uintptr_t slot;
    uintptr_t parentHeap;
    uintptr_t parentSlot;
    friend bool operator<(const Key& a, const Key& b) {
      return std::tie(a.heap, a.slot, a.parentHeap, a.parentSlot) <
             std::tie(b.heap, b.slot, b.parentHeap, b.parentSlot);
    }
  };
  // An entry's place in the context's cache accounting; its cached object
  // is the Entry.
  struct Node : CacheEntry {
    ProgramCache* owner;
    Key lookupKey;
  };
  struct Entry {
    store::Dictionary object;
    // Held so that the parent's identity is not reused while the entry lives.
    store::OptionalObject<store::Dictionary> parent;
    uint64_t lastUse;
    std::shared_ptr<content::ContentParser> program;
    Node node;
  };

  // A paint holds the entry's program (the cache holds one reference).
  [[nodiscard]] static bool held(const Entry& entry) { return entry.program.use_count() > 1; }
  static int compareNode(const void* key, const CacheEntry& node);
  // Erases the entry whose node the accounting drops.
  static void releaseNode(AppContext& context, void* entry, CacheEntry* node);
  // An entry may go while no paint holds its program.
  static bool purgeableEntry(const void* entry);
  // A recording is parsed piecewise by its replays, so no load time is
  // known for it: a purge that re-ranks takes the idle recordings before
  // the entries whose load was timed, the least recently used first.
  static float recordingScore(const void* entry, int64_t cost, uint32_t entrySize, uint32_t age);
  static constexpr CacheCallbacks kCallbacks{&compareNode, nullptr,         &releaseNode,
                                             sizeof(Node), &purgeableEntry, &recordingScore};

  // The cached program of `object` while what it read is unedited, else
  // (and when that one is running: a glyph that shows itself gets a parser
  // of its own) what `parse()` makes, its set-up's reads and those
  // `noteObject(reads)` notes given to the program. The program's reads are
  // noted in the read scopes open now.
  template <typename Parse, typename NoteObject>
  std::shared_ptr<content::ContentParser> findOrParse(const store::Dictionary& object,
                                                      const store::OptionalObject<store::Dictionary>& parent,
                                                      Parse parse, NoteObject noteObject);
  // What a paint holds of a cached program: the program, which outlives the
  // cache if need be, and on release the recount of its entry. The recording
  // may still grow after that (a paint that stopped early leaves it partial
  // and a later replay parses on), so every release recounts it.
  struct Release {
    std::shared_ptr<ProgramCache*> cache;
    Key key;
    std::shared_ptr<content::ContentParser> program;
    void operator()(content::ContentParser*) const noexcept;
  };
  // The entry's program as a paint holds it.
  [[nodiscard]] std::shared_ptr<content::ContentParser> lend(const Entry& entry);
  // A new program from `parse()`, noting what its set-up reads.
  template <typename Parse, typename NoteObject>
  std::shared_ptr<content::ContentParser> parseNoting(const store::Dictionary& object,
                                                      const store::OptionalObject<store::Dictionary>& parent,
                                                      Parse parse, NoteObject noteObject);
  // Drops the programs read before an edit of what they read, then least
  // recently used ones past kMaxEntries or the budget, keeping `kept` (the
  // one just parsed) and those running now.
  void evict(const Entry& kept);
  // The bytes of the entry's recording as it stands now: recordings grow
  // while they are replayed.
  [[nodiscard]] static size_t recordingBytes(const Entry& entry);
  // Charges the entry's recording to the accounting as it stands now.
  void recount(Entry& entry);

  AppContext& m_context;
  size_t m_maxBytes;
  std::map<Key, Entry> m_entries;
  uint64_t m_clock = 0;
  // This cache while it lives, null after: what the programs lent out reach
  // it by.
  std::shared_ptr<ProgramCache*> m_self;
  // Holds the entries' nodes (they live in the entries).
  Cache m_cache;
};

}  // namespace quorrin::pdf::render
