#pragma once

#include <cstdint>
#include <tuple>
#include <utility>

#include "pdf/content/page_text.h"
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

 private:
  PageLines m_lines;
};

// The text of a document's pages, built once per page, text state,
// rotation and edit generation of the document (store::Store::
// editGeneration: a page's text reads its resources, forms and annotations
// through references, so any edit builds it anew), and kept under the
// context's cache bookkeeping (its build time as cost), which purges the
// texts of earlier generations as no request finds them again. One per
// document, on its core thread; the fonts and the document's program cache
// must outlive it.
class PageTextCache {
 public:
  PageTextCache(store::Store& store, FontCache& fonts, render::ProgramCache& programs, const EmitOptions& options = {});

  // The text of `request`'s page, built on a miss (see extractPageLines);
  // equal requests answer the same text. Raises what the page lookup and
  // the build raise; nothing is cached then.
  [[nodiscard]] RCPtr<CachedPageText> get(const PageTextRequest& request);

 private:
  // The words of a request that tell texts apart.
  struct Key {
    int32_t page;
    uint32_t state[2];
    int32_t rotation;
    uint64_t generation;
    friend bool operator<(const Key& a, const Key& b) {
      return std::tie(a.page, a.state[0], a.state[1], a.rotation, a.generation) <
             std::tie(b.page, b.state[0], b.state[1], b.rotation, b.generation);
    }
  };

  store::Store& m_store;
  FontCache& m_fonts;
  render::ProgramCache& m_programs;
  EmitOptions m_options;
  CountedCache<Key> m_entries;
};

}  // namespace quorrin::pdf::text
