/*
 * Serves the source's bytes and the in-memory update to the client as one continuous stream.
 * requestBytes pushes one block after another, and fill joins the two parts, so a block may start
 * in the source and end in the update. A block that comes back short ends the transfer.
 */
#include "pdf/document/updated_document_stream.h"

#include <algorithm>
#include <cstring>

namespace empdf {

// The total is computed from the source length and the moved-in update, so the members must stay
// declared in this order.
UpdatedDocumentStream::UpdatedDocumentStream(quorrin::BlockSource& source, std::string appended)
    : m_source(quorrin::RCPtr<quorrin::BlockSource>::share(source.context(), &source)),
      m_sourceLength(source.length()),
      m_appended(std::move(appended)),
      m_total(m_sourceLength + static_cast<int64_t>(m_appended.size())) {}

void UpdatedDocumentStream::requestInfo() {
  BusyScope busy(this);
  // The client is fetched again before each call, since a callback may have detached it.
  if (client() != nullptr) client()->totalLengthReady(static_cast<uint32_t>(std::min<int64_t>(m_total, UINT32_MAX)));
  if (client() != nullptr) client()->propertyReady(dp::String("Content-Type"), dp::String("application/pdf"));
  if (client() != nullptr) client()->propertiesReady();
}

size_t UpdatedDocumentStream::fill(int64_t offset, uint8_t* block) {
  size_t filled = 0;
  // From the source while the offset lies in it; a source that delivers
  // less than it holds ends the data.
  while (offset + static_cast<int64_t>(filled) < m_sourceLength && filled < kBlockSize) {
    const quorrin::BlockRef piece = m_source->getBlockAt(offset + static_cast<int64_t>(filled));
    if (!piece || piece->length() == 0) return filled;
    const size_t count = std::min(piece->length(), kBlockSize - filled);
    std::memcpy(block + filled, piece->data(), count);
    filled += count;
  }
  // With a source of 10000 bytes, the block at 8192 takes 1808 from it and up to 2288 from the
  // update.
  const int64_t inAppended = offset + static_cast<int64_t>(filled) - m_sourceLength;
  if (inAppended >= 0 && inAppended < static_cast<int64_t>(m_appended.size())) {
    const size_t count = std::min(m_appended.size() - static_cast<size_t>(inAppended), kBlockSize - filled);
    std::memcpy(block + filled, m_appended.data() + inAppended, count);
    filled += count;
  }
  return filled;
}

void UpdatedDocumentStream::requestBytes(uint32_t offset, uint32_t /*length*/) {
  BusyScope busy(this);
  uint8_t block[kBlockSize];
  for (int64_t at = offset; client() != nullptr;) {
    const size_t filled = at < m_total ? fill(at, block) : 0;
    // A total of 8192 gives two full blocks and then an empty final one.
    const bool last = filled < kBlockSize;
    client()->bytesReady(static_cast<uint32_t>(at), dp::Data::overBytes(block, filled), last);
    if (last) return;
    at += static_cast<int64_t>(kBlockSize);
  }
}

}  // namespace empdf
