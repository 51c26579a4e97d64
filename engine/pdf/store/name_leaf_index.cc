/*
 * Finds values by key in name-tree nodes, either by scanning a leaf once or through indexes built
 * for repeated lookups. NameLeafIndex sorts copies of a leaf's keys, and NameKidsIndex records the
 * kids' limits if they are in order. Both searches depend on compareNameKeys, the order by which
 * the entries were sorted or checked.
 */
#include "pdf/store/name_leaf_index.h"

#include <algorithm>
#include <cstring>

#include "runtime/error_record.h"

namespace quorrin::pdf::store {

int compareNameKeys(std::string_view a, std::string_view b) {
  size_t common = std::min(a.size(), b.size());
  // An empty view may have a null data pointer, so memcmp is left out when there is nothing to
  // compare.
  int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (order != 0) return order;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

// The key of the pair at element `i` of a leaf; raises runtime code 2 when it
// is no string.
Object leafKey(const Array& pairs, uint32_t i) {
  Object key = pairs.get(i);
  if (!key.is(ObjectType::kString)) raiseMalformedData();
  return key;
}

}  // namespace

std::optional<uint32_t> scanNameLeaf(const Array& pairs, std::string_view key) {
  std::optional<uint32_t> found;
  for (uint32_t i = 0, n = pairs.count(); i < n; i += 2) {
    // The loop goes on after a match so that a later key that is no string still raises, as
    // building the index would.
    if (leafKey(pairs, i).stringBytes() == key && !found) found = i + 1;
  }
  return found;
}

NameLeafIndex::NameLeafIndex(AppContext& context, const Array& pairs)
    : m_bytes(ContextAllocator<char>(context)), m_entries(ContextAllocator<Entry>(context)) {
  const uint32_t n = pairs.count();
  // The extra place serves an odd count: 5 elements hold keys at 0, 2 and 4, which is 5 / 2 + 1.
  m_entries.reserve(n / 2 + 1);
  for (uint32_t i = 0; i < n; i += 2) {
    Object key = leafKey(pairs, i);
    const std::string_view bytes = key.stringBytes();
    if (m_bytes.size() + bytes.size() > UINT32_MAX) raiseSizeOverflow();
    // Offsets are stored, not pointers, because m_bytes may move as it grows.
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

NameKidsIndex::NameKidsIndex(AppContext& context, const Array& kids)
    : m_bytes(ContextAllocator<char>(context)), m_ranges(ContextAllocator<Range>(context)) {
  const uint32_t n = kids.count();
  m_ranges.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    Object kid = kids.get(i);
    // Each early return leaves m_ordered false, so the ranges gathered so far must not be
    // searched.
    if (!kid.is(ObjectType::kDictionary)) return;
    Object limits = Dictionary(kid).get("Limits");
    if (!limits.is(ObjectType::kArray) || Array(limits).count() < 2) return;
    Object lowerObject = Array(limits).get(0);
    Object upperObject = Array(limits).get(1);
    if (!lowerObject.is(ObjectType::kString) || !upperObject.is(ObjectType::kString)) return;
    const std::string_view lower = lowerObject.stringBytes();
    const std::string_view upper = upperObject.stringBytes();
    if (compareNameKeys(lower, upper) > 0) return;
    // Limits that merely touch count as overlap, since two kids could then hold the same key.
    if (!m_ranges.empty() && compareNameKeys(upperOf(m_ranges.back()), lower) >= 0) return;
    if (m_bytes.size() + lower.size() + upper.size() > UINT32_MAX) raiseSizeOverflow();
    m_ranges.push_back(Range{static_cast<uint32_t>(m_bytes.size()), static_cast<uint32_t>(lower.size()),
                             static_cast<uint32_t>(upper.size())});
    m_bytes.append(lower);
    m_bytes.append(upper);
  }
  m_ordered = true;
}

std::optional<uint32_t> NameKidsIndex::kidIndex(std::string_view key) const {
  // Finds the first kid whose upper limit is not below the key, then checks its lower limit. With
  // ranges a to c and f to h, "d" reaches the second, whose "f" lies above it, so no kid holds it.
  auto found = std::lower_bound(m_ranges.begin(), m_ranges.end(), key, [&](const Range& range, std::string_view k) {
    return compareNameKeys(upperOf(range), k) < 0;
  });
  if (found == m_ranges.end() || compareNameKeys(lowerOf(*found), key) > 0) return std::nullopt;
  return static_cast<uint32_t>(found - m_ranges.begin());
}

}  // namespace quorrin::pdf::store
