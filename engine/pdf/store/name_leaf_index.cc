#include "pdf/store/name_leaf_index.h"

#include <algorithm>
#include <cstring>

#include "runtime/error_record.h"

namespace quorrin::pdf::store {

int compareNameKeys(std::string_view a, std::string_view b) {
  size_t common = std::min(a.size(), b.size());
  int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (order != 0) return order;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

NameLeafIndex::NameLeafIndex(const Array& pairs) {
  const uint32_t n = pairs.count();
  m_entries.reserve(n / 2 + 1);
  for (uint32_t i = 0; i < n; i += 2) {
    Object key = pairs.get(i);
    if (!key.is(ObjectType::kString)) raiseMalformedData();
    const std::string_view bytes = key.stringBytes();
    if (m_bytes.size() + bytes.size() > UINT32_MAX) raiseSizeOverflow();
    m_entries.push_back(Entry{static_cast<uint32_t>(m_bytes.size()), static_cast<uint32_t>(bytes.size()), i + 1});
    m_bytes.append(bytes);
  }
  auto less = [&](const Entry& a, const Entry& b) { return compareNameKeys(keyOf(a), keyOf(b)) < 0; };
  // Equal keys keep their order in the leaf, so the first of them stays.
  std::stable_sort(m_entries.begin(), m_entries.end(), less);
  auto same = [&](const Entry& a, const Entry& b) { return keyOf(a) == keyOf(b); };
  m_entries.erase(std::unique(m_entries.begin(), m_entries.end(), same), m_entries.end());
}

std::optional<uint32_t> NameLeafIndex::valueIndex(std::string_view key) const {
  auto found = std::lower_bound(m_entries.begin(), m_entries.end(), key, [&](const Entry& entry, std::string_view k) {
    return compareNameKeys(keyOf(entry), k) < 0;
  });
  if (found == m_entries.end() || keyOf(*found) != key) return std::nullopt;
  return found->valueIndex;
}

}  // namespace quorrin::pdf::store
