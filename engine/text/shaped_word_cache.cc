#include "text/shaped_word_cache.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "text/text_run.h"

namespace mtext::cts {

// The codings' offsets are 32-bit.
ShapedWordCache::ShapedWordCache(size_t budgetBytes) : m_budget(std::min<size_t>(budgetBytes, UINT32_MAX)) {}

size_t ShapedWordCache::bytesUsed() const { return m_slots.capacity() * sizeof(Slot) + m_blockBytes; }

uint64_t ShapedWordCache::placeOf(const TextRun* run, int32_t start, int32_t end) {
  return GroupState::codesHash(run, start, end);
}

void ShapedWordCache::prefetchSlots(uint64_t place) const {
  if (!m_slots.empty()) __builtin_prefetch(&m_slots[static_cast<uint32_t>(place) & (m_slots.size() - 1)]);
}

void ShapedWordCache::prefetchCoding(uint64_t place) const {
  if (m_slots.empty()) return;
  const Slot& slot = m_slots[static_cast<uint32_t>(place) & (m_slots.size() - 1)];
  if (slot.items == 0) return;
  // A coding may lie across two cache lines.
  const uint8_t* coding = codingAt(slot.offset);
  __builtin_prefetch(coding);
  __builtin_prefetch(coding + slot.length - 1);
}

ShapedWordCache::Slot& ShapedWordCache::slotOf(const GroupState::Key& key, uint32_t place) {
  const size_t mask = m_slots.size() - 1;
  for (size_t i = place & mask;; i = (i + 1) & mask) {
    Slot& slot = m_slots[i];
    if (slot.items == 0 || slot.key == key) return slot;
  }
}

bool ShapedWordCache::restore(TextRun* run, int32_t start, const GroupState& before, uint64_t place, int32_t* end) {
  // A run with an error edits no more items (a fresh shaping of the word
  // would merge nothing): its words are shaped as they then are.
  if (m_count == 0 || !before.cacheable() || TextRun::errorCode(run) != 0) return false;
  const Slot& slot = slotOf(before.key(), static_cast<uint32_t>(place));
  // A word of another font or length that shares the key is not this one.
  if (slot.items != before.itemCount() || slot.font != static_cast<uint32_t>(before.fontSerial())) return false;
  if (!ShapedGroupCoding::restore(run, start, before, codingAt(slot.offset), slot.length, end)) return false;
  ++m_hits;
  return true;
}

void ShapedWordCache::keep(const TextRun* run, int32_t start, int32_t end, const GroupState& before,
                           uint64_t place) {
  const size_t items = before.itemCount();
  if (!before.cacheable() || TextRun::errorCode(run) != 0 || items == 0 || items > kMaxWordItems) return;
  try {
    const bool coded = m_coding.code(run, start, end, before, &m_changes);
    if (m_changes.size() > kMaxCodingBytes) {
      // Too long to keep; the room it took goes with it.
      std::vector<uint8_t>().swap(m_changes);
      return;
    }
    if (!coded || !makeRoom(m_changes.size())) return;
    Slot& slot = slotOf(before.key(), static_cast<uint32_t>(place));
    if (slot.items != 0) return;  // a word of another font or length holds the key
    const uint32_t offset = static_cast<uint32_t>((m_blocks.size() - 1) << kBlockBits | m_lastBlockUsed);
    slot = Slot{before.key(),
                offset,
                static_cast<uint32_t>(before.fontSerial()),
                static_cast<uint16_t>(items),
                static_cast<uint16_t>(m_changes.size()),
                static_cast<uint32_t>(place)};
    std::copy(m_changes.begin(), m_changes.end(), m_blocks.back().bytes.get() + m_lastBlockUsed);
    m_lastBlockUsed += m_changes.size();
    ++m_count;
  } catch (const std::bad_alloc&) {
    clear();  // not kept; the cache starts over
  }
}

bool ShapedWordCache::makeRoom(size_t length) {
  for (int tries = 0; tries < 2; ++tries) {
    // At most half the slots hold words, so that a search ends soon.
    const bool slotFree = 2 * (m_count + 1) <= m_slots.size() || grow();
    if (slotFree && codingFits(length)) return true;
    clear();
  }
  return false;
}

bool ShapedWordCache::codingFits(size_t length) {
  if (!m_blocks.empty() && m_lastBlockUsed + length <= m_blocks.back().size) return true;
  const size_t used = m_slots.capacity() * sizeof(Slot) + m_blockBytes;
  const size_t room = m_budget > used ? m_budget - used : 0;
  const size_t next = m_blocks.empty() ? kFirstBlockBytes : std::min(2 * m_blocks.back().size, kMaxBlockBytes);
  const size_t size = std::min(std::max(next, length), room);
  if (size < length || size == 0 || m_blocks.size() == kMaxBlocks) return false;
  // Not zeroed: its pages are touched only as codings fill them.
  m_blocks.push_back({std::unique_ptr<uint8_t[]>(new uint8_t[size]), size});
  m_blockBytes += size;
  m_lastBlockUsed = 0;
  return true;
}

bool ShapedWordCache::grow() {
  const size_t size = m_slots.empty() ? kFirstSlots : 2 * m_slots.size();
  if (size * sizeof(Slot) + m_blockBytes > m_budget) return false;
  std::vector<Slot> old(size, Slot{});
  old.swap(m_slots);
  for (const Slot& slot : old) {
    if (slot.items != 0) slotOf(slot.key, slot.place) = slot;
  }
  return true;
}

void ShapedWordCache::clear() {
  std::vector<Slot>().swap(m_slots);
  std::vector<Block>().swap(m_blocks);
  m_blockBytes = 0;
  m_lastBlockUsed = 0;
  m_count = 0;
}

}  // namespace mtext::cts
