/*
 * Answers requests for a page's text from counted entries found by page, text state bits and
 * rotation, tied to a version of what the build read. On a miss the page is extracted anew, and
 * the result is charged by an estimate of its bytes, which the budget is measured in.
 */
#include "pdf/text/page_text_cache.h"

#include <cstring>

#include "pdf/fonts/font_cache.h"
#include "pdf/store/store.h"
#include "pdf/text/page_text_consumer.h"

namespace quorrin::pdf::text {

uint32_t CachedPageText::footprint() const {
  size_t bytes = sizeof(*this) + m_lines.regions.size() * sizeof(FloatRect) +
                 (m_lines.figures.size() + m_lines.imageRegions.size()) * sizeof(PageRegion) +
                 m_lines.keys.size() * sizeof(LocationKey) + m_lines.graphics.size() * sizeof(FloatRect);
  for (const TextLine& line : m_lines.lines) bytes += sizeof(TextLine) + line.chars.size() * sizeof(PageChar);
  // Clamped rather than cut to 32 bits: a sum of 2^32 + 100 would otherwise be charged as 100
  // bytes.
  return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

PageTextCache::PageTextCache(store::Store& store, FontCache& fonts, render::ProgramCache& programs,
                             const EmitOptions& options, uint64_t budget)
    : m_store(store),
      m_fonts(fonts),
      m_programs(programs),
      m_options(options),
      m_budget(budget),
      m_entries(fonts.context()) {}

// A rotation of -90 becomes 270 and one of 450 becomes 90, so equal turns share one entry.
RCPtr<CachedPageText> PageTextCache::get(const PageTextRequest& request) {
  // The state words by their bits: equal words, equal keys.
  Request words{request.pageIndex, {0, 0}, ((request.rotation % 360) + 360) % 360};
  std::memcpy(words.state, request.textState, sizeof words.state);
  return m_versions.find<CachedPageText>(
      m_entries, words, &m_store,
      [&](store::ObjectReads&) {
        return newCounted<CachedPageText>(
            m_fonts.context(),
            extractPageLines(m_store, m_store.pages().pageDictionary(request.pageIndex), m_fonts, m_programs, m_options));
      },
      [](const CachedPageText& text) { return text.footprint(); },
      [&](const CachedPageText&, CacheEntry& entry) { m_entries.trim(m_budget, &entry); });
}

}  // namespace quorrin::pdf::text
