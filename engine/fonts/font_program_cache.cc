#include "fonts/font_program_cache.h"

#include <list>
#include <mutex>

#include "fonts/font_program_loader.h"
#include "fonts/font_resources.h"
#include "platform/provider_slots.h"

namespace quorrin::fonts {

namespace {

// Units an entry charges the context's cache total.
constexpr uint32_t kEntrySize = 116;

// What the process read of one font resource of the default context, or
// an object it made (see sharedObject).
struct SharedEntry {
  std::string_view url;
  const void* table = nullptr;          // null for the resource itself
  uint32_t variant = 0;
  uint32_t generation = 0;              // the provider generation that delivered it
  bool found = false;                   // the provider delivered the resource
  HeldRef<BlockSource> source;     // its bytes; null when missing or empty
  bool programTried = false;            // program was made (null when unreadable)
  HeldRef<FontProgram> program;
  HeldRef<CountedObject> object;        // the object made, for a made entry
  int64_t bytes = 0;                    // the file's length while the bytes are kept, or the object's size

  [[nodiscard]] bool sameKey(const SharedEntry& other) const {
    return url == other.url && table == other.table && variant == other.variant;
  }
};

// The font resources read by the process and the objects made from them
// and from static tables, most recently used first: a resource is read and
// its program parsed once, an object made once, not again for every
// document. Bytes beyond kSharedFontProgramBytes are let go, the least
// recently used first (the documents using them keep their own
// references). What was read (a missing resource too) and what was made
// from a resource hold while the same provider is installed. The lock
// guards the list only: reading a resource may call into the host, which
// may call the engine again, and making an object may ask for others, so
// neither runs under it.
class SharedFontResources {
 public:
  static SharedFontResources& instance() {
    // The entries belong to the default context, which must outlive the
    // list: it is made first, so that it is destroyed after it at exit.
    static AppContext& context = defaultAppContext();
    static SharedFontResources resources;
    static_cast<void>(context);
    return resources;
  }

  // Whether `url` was delivered, and with `wantProgram` its program (null
  // when it has none). Making the program raises what createFontProgram
  // raises; the bytes read stay known.
  struct Answer {
    bool found;
    RCPtr<FontProgram> program;
  };
  [[nodiscard]] Answer get(const char* url, bool wantProgram) {
    SharedEntry entry;
    entry.url = url;
    entry.generation = dp::resourceProviderGeneration();
    std::list<SharedEntry> dropped;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto known = find(entry);
      if (known != m_entries.end() && known->generation == entry.generation) {
        m_entries.splice(m_entries.begin(), m_entries, known);
        if (!wantProgram || known->programTried || !known->source.ref) {
          return Answer{known->found, known->program.ref};
        }
        entry = *known;
      }
    }
    AppContext& context = defaultAppContext();
    if (!entry.found) {
      entry.source = HeldRef<BlockSource>(openFontResource(context, url, &entry.found));
      if (entry.source.ref) entry.bytes = entry.source.ref->length();
      keep(entry, dropped);
    }
    if (wantProgram && entry.source.ref) {
      BlockSource& source = *entry.source.ref;
      entry.program = HeldRef<FontProgram>(createFontProgram(context, sniffProgramFormat(source), source));
      entry.programTried = true;
      keep(entry, dropped);
    }
    return Answer{entry.found, entry.program.ref};
  }

  // See sharedObject.
  [[nodiscard]] RCPtr<CountedObject> object(const SharedObjectKey& key,
                                            const std::function<RCPtr<CountedObject>(int64_t&)>& make) {
    SharedEntry entry;
    entry.url = key.url;
    entry.table = key.table;
    entry.variant = key.variant;
    entry.generation = key.url.empty() ? 0 : dp::resourceProviderGeneration();
    bool shared = true;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!key.url.empty()) {
        SharedEntry resource;
        resource.url = key.url;
        auto from = find(resource);
        shared = from != m_entries.end() && from->generation == entry.generation &&
                 from->program.ref.get() == key.program;
      }
      auto known = shared ? find(entry) : m_entries.end();
      if (known != m_entries.end() && known->generation == entry.generation) {
        m_entries.splice(m_entries.begin(), m_entries, known);
        return known->object.ref;
      }
    }
    RCPtr<CountedObject> made = make(entry.bytes);
    if (made && shared) {
      entry.object = HeldRef<CountedObject>(made);
      std::list<SharedEntry> dropped;
      keep(entry, dropped);
    }
    return made;
  }

 private:
  std::list<SharedEntry>::iterator find(const SharedEntry& wanted) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      if (it->sameKey(wanted)) return it;
    }
    return m_entries.end();
  }

  // Puts `entry` first in place of what was known of its resource, and
  // moves what the budget lets go into `dropped`.
  void keep(const SharedEntry& entry, std::list<SharedEntry>& dropped) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto known = find(entry);
    if (known != m_entries.end()) {
      m_bytes -= known->bytes;
      dropped.splice(dropped.begin(), m_entries, known);
    }
    m_entries.push_front(entry);
    m_bytes += entry.bytes;
    for (auto it = m_entries.end(); m_bytes > kSharedFontProgramBytes && --it != m_entries.begin();) {
      if (it->bytes == 0) continue;
      auto victim = it++;
      m_bytes -= victim->bytes;
      dropped.splice(dropped.begin(), m_entries, victim);
    }
  }

  std::mutex m_mutex;
  std::list<SharedEntry> m_entries;
  int64_t m_bytes = 0;
};

}  // namespace

RCPtr<FontProgram> FontProgramCache::acquire(const char* url) {
  if (url == nullptr) return RCPtr<FontProgram>();
  return m_programs.findOrLoad<FontProgram>(
      url,
      [&] {
        if (&m_context == &defaultAppContext()) return SharedFontResources::instance().get(url, true).program;
        RCPtr<BlockSource> source = openFontResource(m_context, url);
        if (!source) return RCPtr<FontProgram>();
        return createFontProgram(m_context, sniffProgramFormat(*source), *source);
      },
      [](FontProgram&) { return kEntrySize; }, [](FontProgram&, CacheEntry&) {});
}

RCPtr<CountedObject> sharedObject(const SharedObjectKey& key,
                                  const std::function<RCPtr<CountedObject>(int64_t& bytes)>& make) {
  return SharedFontResources::instance().object(key, make);
}

bool hasFontResource(const char* url) { return url != nullptr && SharedFontResources::instance().get(url, false).found; }

}  // namespace quorrin::fonts
