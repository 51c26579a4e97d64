#include "pdf/fonts/cmap_cache.h"

#include "pdf/fonts/compressed_cmap.h"
#include "pdf/fonts/predefined_cmaps.h"
#include "runtime/host_clock.h"

namespace quorrin::pdf::text {

RCPtr<EmbeddedCMap> CMapCache::get(int32_t collection, const char* name,
                                   EmbeddedCMap::Mode mode) {
  unsigned int size = 0;
  const uint8_t* table = findPredefinedCMap(collection, name, size);
  if (table == nullptr) return RCPtr<EmbeddedCMap>();
  Key key{reinterpret_cast<uintptr_t>(table), mode};
  if (CountedObject* cached = m_cmaps.find(key)) {
    return RCPtr<EmbeddedCMap>::share(m_context, static_cast<EmbeddedCMap*>(cached));
  }
  int64_t begin = hostClockTicks();
  RCPtr<CompressedCMapStream> text = newCounted<CompressedCMapStream>(m_context, m_context, table, size);
  RCPtr<EmbeddedCMap> cmap = newCounted<EmbeddedCMap>(m_context, m_context, *text, mode);
  int64_t cost = hostClockTicks() - begin;
  m_cmaps.insert(key, *cmap, cost, static_cast<uint32_t>(cmap->memoryCost()));
  return cmap;
}

}  // namespace quorrin::pdf::text
