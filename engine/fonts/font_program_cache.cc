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

// What the process read of one font resource of the default context.
struct SharedEntry {
  std::string_view url;
  uint32_t generation = 0;              // the provider generation that delivered it
  bool found = false;                   // the provider delivered the resource
  HeldRef<pdf::BlockSource> source;     // its bytes; null when missing or empty
  bool programTried = false;            // program was made (null when unreadable)
  HeldRef<FontProgram> program;
  int64_t bytes = 0;                    // the file's length while the bytes are kept
};

// The font resources read by the process, most recently used first: a
// resource is read and its program parsed once, not again for every
// document. Files beyond kSharedFontProgramBytes are let go, the least
// recently used first (the documents using them keep their own
// references). What was read (a missing resource too) holds while the same
// provider is installed. The lock guards the list only: reading a resource
// may call into the host, which may call the engine again, so no read runs
// under it.
class SharedFontPrograms {
 public:
  static SharedFontPrograms& instance() {
    // The programs belong to the default context, which must outlive the
    // list: it is made first, so that it is destroyed after it at exit.
    static AppContext& context = defaultAppContext();
    static SharedFontPrograms programs;
    static_cast<void>(context);
    return programs;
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
      auto known = find(url);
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
      entry.source = HeldRef<pdf::BlockSource>(openFontResource(context, url, &entry.found));
      if (entry.source.ref) entry.bytes = entry.source.ref->length();
      keep(entry, dropped);
    }
    if (wantProgram && entry.source.ref) {
      pdf::BlockSource& source = *entry.source.ref;
      entry.program = HeldRef<FontProgram>(createFontProgram(context, sniffProgramFormat(source), source));
      entry.programTried = true;
      keep(entry, dropped);
    }
    return Answer{entry.found, entry.program.ref};
  }

 private:
  std::list<SharedEntry>::iterator find(std::string_view url) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      if (it->url == url) return it;
    }
    return m_entries.end();
  }

  // Puts `entry` first in place of what was known of its resource, and
  // moves what the budget lets go into `dropped`.
  void keep(const SharedEntry& entry, std::list<SharedEntry>& dropped) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto known = find(entry.url);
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
        if (&m_context == &defaultAppContext()) return SharedFontPrograms::instance().get(url, true).program;
        RCPtr<pdf::BlockSource> source = openFontResource(m_context, url);
        if (!source) return RCPtr<FontProgram>();
        return createFontProgram(m_context, sniffProgramFormat(*source), *source);
      },
      [](FontProgram&) { return kEntrySize; }, [](FontProgram&, CacheEntry&) {});
}

bool hasFontResource(const char* url) { return url != nullptr && SharedFontPrograms::instance().get(url, false).found; }

}  // namespace quorrin::fonts
