#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "pdf/content/content_parser.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::render {

// The content programs of streams that are painted again and again
// (annotation appearances, Type 3 glyph procedures): each stream is parsed
// once and later paints replay its recording. An entry holds its stream, so
// the stream's identity (its heap and slot) cannot be reused while the
// entry lives, and it remembers the stream's edit count: a stream edited
// since (an annotation given a new appearance in place) is parsed again, so
// an edit never paints a stale program. At most kMaxEntries programs are
// kept, the least recently used going first. One per document, on its core
// thread.
class ProgramCache {
 public:
  static constexpr size_t kMaxEntries = 256;

  explicit ProgramCache(AppContext& context) : m_context(context) {}
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;

  // The program of `stream`, whose operators name the stream's own
  // "Resources", else the `parentResources` of the call that parsed it
  // (callers pass the same parent for a stream each time). Parsed on a miss (its errors are
  // raised when it is run). The caller shares the program, so eviction never
  // frees one that is running.
  [[nodiscard]] std::shared_ptr<content::ContentParser> find(
      const store::Dictionary& stream, const store::OptionalObject<store::Dictionary>& parentResources);

  [[nodiscard]] size_t size() const { return m_entries.size(); }

 private:
  struct Key {
    const void* heap;
    const void* slot;
    friend bool operator<(const Key& a, const Key& b) {
      return a.heap != b.heap ? std::less<const void*>()(a.heap, b.heap) : std::less<const void*>()(a.slot, b.slot);
    }
  };
  struct Entry {
    store::Dictionary stream;
    uint32_t editCount;
    uint64_t lastUse;
    std::shared_ptr<content::ContentParser> program;
  };

  AppContext& m_context;
  std::map<Key, Entry> m_entries;
  uint64_t m_clock = 0;
};

}  // namespace quorrin::pdf::render
