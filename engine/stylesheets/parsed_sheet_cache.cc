/*
 * Looks a text up by a linear scan over table, length and bytes; a miss is parsed, priced and put
 * in front once enough entries have left the back.
 */
#include "stylesheets/parsed_sheet_cache.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/runtime.h"
#include "style/style_sheet.h"

namespace xda {

ParsedSheetCache& ParsedSheetCache::instance() {
  static ParsedSheetCache cache;
  return cache;
}

uft::Value ParsedSheetCache::parse(const char* begin, const char* end, const css::PropertyTable* table) {
  const size_t length = static_cast<size_t>(end - begin);
  for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
    if (entry->table == table && entry->text.size() == length &&
        (length == 0 || std::memcmp(entry->text.data(), begin, length) == 0)) {
      // Splicing relinks the node without copying it, so entry stays valid for the return.
      m_entries.splice(m_entries.begin(), m_entries, entry);
      return entry->sheet;
    }
  }
  uft::Runtime* runtime = uft::Runtime::instance();
  const int64_t before = runtime->bytesInUse();
  uft::Value sheet = css::parseStyleSheet(begin, end, table);
  const int64_t parsedBytes = runtime->bytesInUse() - before;
  // Growth of the runtime's byte count prices the parse; a negative difference counts as zero.
  const size_t cost = sizeof(Entry) + length + static_cast<size_t>(parsedBytes > 0 ? parsedBytes : 0);
  if (cost > m_budget) return sheet;
  // The check above keeps this unsigned subtraction from wrapping: with budget 100 and cost 30,
  // entries go until at most 70 bytes remain.
  while (m_bytes > m_budget - cost) {
    m_bytes -= m_entries.back().cost;
    m_entries.pop_back();
  }
  m_entries.push_front(Entry{std::string(begin, length), table, sheet, cost});
  m_bytes += cost;
  return sheet;
}

}  // namespace xda
