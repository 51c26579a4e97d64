#pragma once

#include <cstdint>
#include <tuple>
#include <utility>

#include "pdf/content/page_text.h"
#include "pdf/store/object_reads.h"
#include "pdf/text/glyph_emitter.h"
#include "pdf/text/page_lines.h"
#include "runtime/counted.h"
#include "runtime/counted_cache.h"

namespace quorrin::pdf::store {
class Store;
}
namespace quorrin::pdf::render {
class ProgramCache;
}

namespace quorrin::pdf::text {

class FontCache;

// One page's text as the cache keeps it. Counted.
class CachedPageText final : public CountedObject {
 public:
  explicit CachedPageText(PageLines lines) : m_lines(std::move(lines)) {}
  [[nodiscard]] const PageLines& lines() const { return m_lines; }
  // The bytes the cache charges: the record, its lines and characters.
  [[nodiscard]] uint32_t footprint() const;
  // What building the text read.
  [[nodiscard]] store::ObjectReads& reads() { return m_reads; }

 private:
  PageLines m_lines;
  store::ObjectReads m_reads;
};

// The text of a document's pages, built once per page, text state and
// rotation while none of the objects the build read was edited (the page
// dictionary with its "Annots", its resources, forms, fonts and
// annotations: see store::ReadVersions; an edit of another page's objects
// leaves the text in place), and kept under the context's cache
// bookkeeping (its build time as cost), which purges the texts built
// before an edit as no request finds them again. At most a budget of
// bytes of texts (their footprints) is kept, the least recently used that
// nobody holds going first, so reading page after page keeps the last few
// pages' texts, not all of them. One per document, on its core thread; the
// fonts and the document's program cache must outlive it.
class PageTextCache {
 public:
  static constexpr uint64_t kDefaultBudget = uint64_t{16} << 20;

  PageTextCache(store::Store& store, FontCache& fonts, render::ProgramCache& programs, const EmitOptions& options = {},
                uint64_t budget = kDefaultBudget);

  // The text of `request`'s page, built on a miss (see extractPageLines);
  // equal requests answer the same text. Raises what the page lookup and
  // the build raise; nothing is cached then.
  [[nodiscard]] RCPtr<CachedPageText> get(const PageTextRequest& request);

 private:
  // The words of a request that tell texts apart.
  struct Request {
    int32_t page;
    uint32_t state[2];
    int32_t rotation;
    friend bool operator<(const Request& a, const Request& b) {
      return std::tie(a.page, a.state[0], a.state[1], a.rotation) <
             std::tie(b.page, b.state[0], b.state[1], b.rotation);
    }
  };
  // A request and the version of what its text read.
  struct Key {
    Request request;
    uint32_t version;
    friend bool operator<(const Key& a, const Key& b) {
      return std::tie(a.request, a.version) < std::tie(b.request, b.version);
    }
  };

  store::Store& m_store;
  FontCache& m_fonts;
  render::ProgramCache& m_programs;
  EmitOptions m_options;
  uint64_t m_budget;
  store::ReadVersions<Request> m_versions;
  CountedCache<Key> m_entries;
};

}  // namespace quorrin::pdf::text
