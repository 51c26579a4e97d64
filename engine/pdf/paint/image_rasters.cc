/*
 * Finds and stores finished image rasters in a list ordered by recent use, where m_bytes tracks
 * the summed pixel sizes so that eviction needs no walk.
 */
#include "pdf/paint/image_rasters.h"

#include <utility>

namespace quorrin::pdf::render {

const ImageRaster* ImageRasters::find(const ImageRasterKey& key) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (!(it->key == key)) continue;
    if (!it->reads.current()) {
      m_bytes -= it->raster.pixels.size();
      m_entries.erase(it);
      return nullptr;
    }
    // Relinks the node at the front without copying its pixels.
    m_entries.splice(m_entries.begin(), m_entries, it);
    return &m_entries.front().raster;
  }
  return nullptr;
}

void ImageRasters::keep(const ImageRasterKey& key, const store::ObjectReads& reads, ImageRaster raster) {
  const size_t bytes = raster.pixels.size();
  // Tested before evicting, so a raster too large to keep does not empty the list.
  if (bytes > kBudgetBytes) return;
  while (!m_entries.empty() && m_bytes + bytes > kBudgetBytes) {
    m_bytes -= m_entries.back().raster.pixels.size();
    m_entries.pop_back();
  }
  m_entries.push_front(Entry{key, store::ObjectReads(), std::move(raster)});
  m_entries.front().reads.noteAll(reads);
  m_bytes += bytes;
}

}  // namespace quorrin::pdf::render
