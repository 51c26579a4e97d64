/*
 * Gives access by byte position to a stream that is read in order. getBlockAt looks for a cached
 * block first and otherwise reads the upstream on, rewinding it when the position lies behind.
 * m_ranges maps block starts to block ends, while m_blocks holds the blocks themselves and may
 * evict them. An error while reading marks the upstream for a restart at the next block read.
 * readStreamFully stands apart and copies a stream into one buffer.
 */
#include "pdf/store/cached_block_source.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace quorrin::pdf {

namespace {

int64_t clockMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

// Runs `body`; when it raises, `flag` is set before the error goes on.
template <typename Body>
auto flagOnError(bool& flag, Body&& body) {
  try {
    return body();
  } catch (const ErrorRecord&) {
    flag = true;
    throw;
  }
}

}  // namespace

CachedBlockSource::CachedBlockSource(BlockStream& upstream)
    : BlockSource(upstream.context()), m_upstream(upstream), m_blocks(upstream.context()) {
  m_upstream.addRef();
}

CachedBlockSource::~CachedBlockSource() { m_upstream.release(context()); }

void CachedBlockSource::restartUpstream() {
  m_upstream.rewind();
  m_upstreamPosition = 0;
}

BlockRef CachedBlockSource::cachedBlockHolding(int64_t position) {
  // The range that may hold the position is the last one starting at or before it: with 0-100 and
  // 100-250, position 120 finds 100-250.
  auto after = m_ranges.upper_bound(position);
  if (after == m_ranges.begin()) return BlockRef();
  auto holding = std::prev(after);
  if (position >= holding->second) return BlockRef();
  CountedObject* cached = m_blocks.find(holding->first);
  if (cached == nullptr) {
    // If the range stayed, readBlock would trim to its end and start the new block after the
    // wanted position.
    m_ranges.erase(holding);  // evicted
    return BlockRef();
  }
  return BlockRef::share(context(), static_cast<Block*>(cached));
}

BlockRef CachedBlockSource::getBlockAt(int64_t position) {
  if (position < 0 || (m_length >= 0 && position >= m_length)) return BlockRef();
  return flagOnError(m_restartPending, [&] {
    if (m_restartPending) {
      // Cleared first; if the rewind raises, flagOnError sets it again.
      m_restartPending = false;
      restartUpstream();
    }
    BlockRef block = cachedBlockHolding(position);
    if (!block) block = readBlock(position);
    if (!block) return BlockRef();
    // Either path above leaves a range holding the position. Start 100 and position 120 give a
    // view that skips 20 bytes.
    int64_t start = std::prev(m_ranges.upper_bound(position))->first;
    size_t skip = static_cast<size_t>(position - start);
    if (skip == 0) return block;
    return makeViewBlock(context(), block->data() + skip, block->length() - skip, block.get());
  });
}

BlockRef CachedBlockSource::nextUpstreamBlock() const {
  BlockRef block = m_upstream.nextBlock();
  // An empty block counts as the end, and the bytes passed so far are then the length.
  if (!block || block->length() == 0) {
    m_length = m_upstreamPosition;
    return BlockRef();
  }
  m_upstreamPosition += static_cast<int64_t>(block->length());
  return block;
}

BlockRef CachedBlockSource::readBlock(int64_t position) {
  if (position < m_upstreamPosition) restartUpstream();
  int64_t begin = clockMicroseconds();
  BlockRef upstreamBlock;
  // Blocks passed on the way are not cached; just the one holding the position is.
  do {
    upstreamBlock = nextUpstreamBlock();
    if (!upstreamBlock) return BlockRef();
  } while (position >= m_upstreamPosition);
  const int64_t upstreamStart = m_upstreamPosition - static_cast<int64_t>(upstreamBlock->length());
  // Keep only the part that no cached block covers, so that blocks never
  // overlap (an evicted block read again may be cut differently upstream).
  int64_t start = upstreamStart;
  int64_t end = m_upstreamPosition;
  auto after = m_ranges.upper_bound(position);
  // With an upstream block of 100-200 and a cached range 150-180, position 120 keeps 100-150 and
  // position 190 keeps 180-200.
  if (after != m_ranges.end()) end = std::min(end, after->first);
  if (after != m_ranges.begin()) start = std::max(start, std::prev(after)->second);
  BlockRef block = makeViewBlock(context(), upstreamBlock->data() + (start - upstreamStart),
                                 static_cast<size_t>(end - start), upstreamBlock.get());
  // The time given runs from after any restart and includes the blocks passed over. The size is
  // that of the whole upstream block, even when the view is shorter.
  m_blocks.insert(start, *block, clockMicroseconds() - begin, static_cast<uint32_t>(upstreamBlock->footprint()));
  m_ranges[start] = end;
  return block;
}

int64_t CachedBlockSource::length() const {
  // Reading on to the end is the only way to learn the length; later reads
  // before that point start the upstream again.
  while (m_length < 0) {
    flagOnError(m_restartPending, [&] { (void)nextUpstreamBlock(); });
  }
  return m_length;
}

BlockRef readStreamFully(store::Store& store, const store::Dictionary& stream, size_t expectedLength) {
  AppContext& context = store.context();
  RCPtr<BlockStream> data = store.openStreamData(stream, false);
  RCPtr<BufferBlock> whole = newCounted<BufferBlock>(context, context, expectedLength);
  size_t filled = 0;
  while (filled < expectedLength) {
    BlockRef block = data->nextBlock();
    // Data shorter than expected is an error, while surplus data is not copied: expecting 10,
    // blocks of 6 and 8 supply 6 and then 4 bytes.
    if (!block || block->length() == 0) raiseMalformedData();
    size_t take = std::min(block->length(), expectedLength - filled);
    std::memcpy(whole->buffer() + filled, block->data(), take);
    filled += take;
  }
  whole->setLength(expectedLength);
  return BlockRef(whole);
}

}  // namespace quorrin::pdf
