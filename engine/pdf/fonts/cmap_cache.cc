/*
 * Answers requests for predefined CMaps from a per-document cache, and on a miss expands the
 * compressed table and parses it into a trie. For the default context the miss goes through a
 * process-wide cache first.
 */
#include "pdf/fonts/cmap_cache.h"

#include "fonts/font_program_cache.h"
#include "pdf/fonts/compressed_cmap.h"
#include "pdf/fonts/predefined_cmaps.h"

namespace quorrin::pdf::text {

RCPtr<EmbeddedCMap> CMapCache::get(int32_t collection, const char* name,
                                   EmbeddedCMap::Mode mode) {
  unsigned int size = 0;
  const uint8_t* table = findPredefinedCMap(collection, name, size);
  // Unknown names return before the cache is touched, so they leave no entry in it. Known ones are
  // keyed by table address, so names that lead to one table share a reading.
  if (table == nullptr) return RCPtr<EmbeddedCMap>();
  return m_cmaps.findOrLoad<EmbeddedCMap>(
      Key{reinterpret_cast<uintptr_t>(table), mode},
      [&] {
        auto read = [&] {
          RCPtr<CompressedCMapStream> text =
              newCounted<CompressedCMapStream>(m_context, m_context, table, size);
          return newCounted<EmbeddedCMap>(m_context, m_context, *text, mode);
        };
        // The documents of the default context share one reading of each.
        if (&m_context != &defaultAppContext()) return read();
        return fonts::sharedObject<EmbeddedCMap>(fonts::SharedObjectKey{{}, table, mode}, read,
                                                 [](EmbeddedCMap& cmap) { return cmap.memoryCost(); });
      },
      [](EmbeddedCMap& cmap) { return static_cast<uint32_t>(cmap.memoryCost()); },
      [](EmbeddedCMap&, CacheEntry&) {});
}

}  // namespace quorrin::pdf::text
