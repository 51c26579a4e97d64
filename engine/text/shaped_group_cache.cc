#include "text/shaped_group_cache.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <random>
#include <utility>

#include "text/text_run.h"

namespace mtext::cts {
namespace {

constexpr uint64_t rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

// The finaliser of a 64-bit mixing hash: every input bit reaches every
// output bit.
constexpr uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

// The lanes' starting values, drawn once per process so that a document
// cannot be made to aim at a given key.
const std::array<uint64_t, 4>& laneSeeds() {
  static const std::array<uint64_t, 4> seeds = [] {
    std::array<uint64_t, 4> lanes = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                                     0x082EFA98EC4E6C89ull};
    // Where the system offers no entropy the fixed lanes serve: a collision
    // costs wrong glyphs, never memory.
    try {
      std::random_device device;
      for (uint64_t& lane : lanes) lane ^= uint64_t(device()) << 32 | device();
    } catch (const std::exception&) {
    }
    return lanes;
  }();
  return seeds;
}

// A 128-bit hash of word streams: four lanes take the 64-bit chunks in
// turn, so that their multiplications overlap, and fold into two halves at
// the end. A lane's round is one-to-one in its state, so the lanes hold 64
// bits each until they fold: streams that differ only in the words of one
// lane collide with a chance of about 2^-64, not 2^-128.
class KeyHasher {
 public:
  KeyHasher() = default;
  explicit KeyHasher(const uint64_t (&lanes)[4]) : m_lanes{lanes[0], lanes[1], lanes[2], lanes[3]} {}
  void add(uint64_t chunk) { m_lanes[0] = round(m_lanes[0], chunk); }
  void addWords(const uint32_t* w, size_t n) {
    uint64_t l0 = m_lanes[0], l1 = m_lanes[1], l2 = m_lanes[2], l3 = m_lanes[3];
    size_t j = 0;
    for (; j + 8 <= n; j += 8) {
      l0 = round(l0, pair(w + j));
      l1 = round(l1, pair(w + j + 2));
      l2 = round(l2, pair(w + j + 4));
      l3 = round(l3, pair(w + j + 6));
    }
    for (; j < n; ++j) l0 = round(l0, w[j]);
    m_lanes[0] = round(l0, n);
    m_lanes[1] = l1;
    m_lanes[2] = l2;
    m_lanes[3] = l3;
  }
  void copyLanes(uint64_t (&lanes)[4]) const { std::copy(m_lanes.begin(), m_lanes.end(), lanes); }
  // A 64-bit hash of the chunks add() took, which only the first lane holds.
  [[nodiscard]] uint64_t firstLane() const { return mix(m_lanes[0]); }
  [[nodiscard]] GroupState::Key key() const {
    const uint64_t a = mix(m_lanes[0] ^ rotl(m_lanes[1], 17));
    const uint64_t b = mix(m_lanes[2] ^ rotl(m_lanes[3], 23) ^ a);
    return GroupState::Key{mix(a ^ rotl(m_lanes[3], 41)), b};
  }

 private:
  static uint64_t round(uint64_t lane, uint64_t chunk) { return rotl(lane + chunk * kPrime2, 31) * kPrime1; }
  static uint64_t pair(const uint32_t* w) { return uint64_t(w[0]) | uint64_t(w[1]) << 32; }

  std::array<uint64_t, 4> m_lanes = laneSeeds();
};

// The key every state takes while a test makes groups collide.
const GroupState::Key* g_keyForTesting = nullptr;

}  // namespace

void GroupState::setKeyForTesting(const Key* key) { g_keyForTesting = key; }

GroupState::Seed::Seed(const TextRun* run, int32_t start, uint64_t fontSerial, int32_t resolution, uint64_t traits)
    : m_fontSerial(fontSerial) {
  KeyHasher h;
  h.add(fontSerial);
  h.add(static_cast<uint32_t>(resolution));
  h.add(traits);
  h.add(static_cast<uint32_t>(TextRun::paragraphLevel(run)) | uint64_t(TextRun::hasLetterSpacing(run)) << 32);
  // The group shares one locale record (a static record of the locale table).
  h.add(reinterpret_cast<uintptr_t>(TextRun::itemObject(run, start)));
  h.copyLanes(m_lanes);
}

GroupState::GroupState(const TextRun* run, int32_t start, int32_t end, const Seed& seed)
    : GroupWords(run, start, end), m_fontSerial(seed.m_fontSerial) {
  KeyHasher h(seed.m_lanes);
  h.addWords(itemWords(), wordCount());
  h.addWords(styleWords().data(), styleWords().size());
  m_key = g_keyForTesting != nullptr ? *g_keyForTesting : h.key();
}

uint64_t GroupState::codesHash(const TextRun* run, int32_t start, int32_t end) {
  KeyHasher h;
  for (int32_t k = start; k < end; ++k) h.add(static_cast<uint32_t>(TextRun::itemCode(run, k)));
  return h.firstLane();
}

namespace {
// Whether the process's cache exists: fonts may close in the process's exit
// after it is gone.
bool g_cacheAlive = false;
}  // namespace

ShapedGroupCache::ShapedGroupCache() { g_cacheAlive = true; }

ShapedGroupCache::~ShapedGroupCache() { g_cacheAlive = false; }

ShapedGroupCache& ShapedGroupCache::instance() {
  static ShapedGroupCache cache;
  return cache;
}

void ShapedGroupCache::forgetFont(uint64_t fontSerial) {
  if (!g_cacheAlive) return;
  ShapedGroupCache& cache = instance();
  auto head = cache.m_fontGroups.find(fontSerial);
  if (head == cache.m_fontGroups.end()) return;
  // Each erase takes the font's newest entry, so the chain's head moves to
  // the next older one until the font has none left.
  for (Entry* entry = head->second; entry != nullptr;) {
    Entry* older = entry->olderOfFont;
    cache.erase(cache.m_entries.find(entry->key));
    entry = older;
  }
}

uint64_t ShapedGroupCache::newFontSerial() {
  static uint64_t last = 0;
  return ++last;
}

size_t ShapedGroupCache::costOf(const Entry& entry) {
  // The entry, its list and map nodes and the change bytes.
  constexpr size_t kNodeBytes = sizeof(Entry) + 4 * sizeof(void*) + sizeof(Key) + sizeof(void*);
  return kNodeBytes + entry.changes.capacity();
}

bool ShapedGroupCache::restore(TextRun* run, int32_t start, const GroupState& before, int32_t* end) {
  if (!before.cacheable()) return false;
  auto found = m_entries.find(before.key());
  if (found == m_entries.end()) return false;
  const Entry& entry = *found->second;
  // A group of another font or length that shares the key is not this one.
  if (entry.font != before.fontSerial() || entry.items != before.itemCount()) return false;
  if (!ShapedGroupCoding::restore(run, start, before, entry.changes.data(), entry.changes.size(), end)) return false;
  m_order.splice(m_order.begin(), m_order, found->second);
  ++m_hits;
  return true;
}

void ShapedGroupCache::keep(const TextRun* run, int32_t start, int32_t end, const GroupState& before) {
  if (!before.cacheable() || TextRun::errorCode(run) != 0 || m_budget == 0) return;
  try {
    Entry entry{before.key(), before.fontSerial(), static_cast<uint32_t>(before.itemCount()), {}};
    if (m_coding.code(run, start, end, before, &entry.changes)) {
      // The entry keeps its coding: no room past it.
      entry.changes.shrink_to_fit();
      add(std::move(entry));
    }
  } catch (const std::bad_alloc&) {
    // Not kept; entries evicted to make room stay evicted, and the cache
    // stays consistent.
  }
}

void ShapedGroupCache::add(Entry entry) {
  const size_t cost = costOf(entry);
  if (cost > m_budget || m_entries.count(entry.key) != 0) return;
  evictPast(m_budget - cost);
  m_order.push_front(std::move(entry));
  try {
    m_entries.emplace(m_order.front().key, m_order.begin());
    linkToFont(&m_order.front());
  } catch (const std::bad_alloc&) {
    m_entries.erase(m_order.front().key);
    m_order.pop_front();
    throw;
  }
  m_bytes += cost;
}

void ShapedGroupCache::linkToFont(Entry* entry) {
  const auto [head, first] = m_fontGroups.try_emplace(entry->font, entry);
  if (first) return;
  entry->olderOfFont = head->second;
  head->second->newerOfFont = entry;
  head->second = entry;
}

void ShapedGroupCache::unlinkFromFont(const Entry& entry) {
  if (entry.olderOfFont != nullptr) entry.olderOfFont->newerOfFont = entry.newerOfFont;
  if (entry.newerOfFont != nullptr) {
    entry.newerOfFont->olderOfFont = entry.olderOfFont;
  } else if (entry.olderOfFont != nullptr) {
    m_fontGroups.find(entry.font)->second = entry.olderOfFont;
  } else {
    m_fontGroups.erase(entry.font);
  }
}

std::vector<uint8_t>* ShapedGroupCache::changesForTesting(const Key& key) {
  auto found = m_entries.find(key);
  return found == m_entries.end() ? nullptr : &found->second->changes;
}

size_t ShapedGroupCache::groupCountForTesting(uint64_t fontSerial) const {
  return static_cast<size_t>(std::count_if(m_order.begin(), m_order.end(),
                                           [fontSerial](const Entry& entry) { return entry.font == fontSerial; }));
}

void ShapedGroupCache::reset(size_t budgetBytes) {
  evictPast(0);
  m_hits = 0;
  m_budget = budgetBytes;
}

void ShapedGroupCache::evictPast(size_t budgetBytes) {
  while (m_bytes > budgetBytes && !m_order.empty()) erase(m_entries.find(m_order.back().key));
}

void ShapedGroupCache::erase(Index::iterator found) {
  const Order::iterator entry = found->second;
  m_bytes -= costOf(*entry);
  unlinkFromFont(*entry);
  m_entries.erase(found);
  m_order.erase(entry);
}

}  // namespace mtext::cts
