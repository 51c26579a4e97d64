/*
 * Serves bounds-checked reads of a font table whose bytes come from a stream or directly from the
 * caller. The typed reads go through readBig or readHost16; these two and lockSpan call fetch
 * first, which keeps the stream's pointer and length after its first success. Each typed read
 * passes down one code for missing bytes and one for a range outside the table. Locked spans point
 * into the same bytes, so a lock copies nothing.
 */
#include "fontscaler/table_window.h"

#include <cstring>

#include "fontscaler/font_stream.h"

namespace mtext::cts {

TableWindow* TableWindow::createForStream(ClientMemory* memory, int32_t* status, const FontStream* stream,
                                          uint32_t face, uint32_t tag) {
  auto* window = static_cast<TableWindow*>(allocZeroed(memory, sizeof(TableWindow)));
  if (window == nullptr) {
    setError(status, kStatusWindowNoMemory);
    return nullptr;
  }
  window->m_stream = stream;
  window->m_face = face;
  window->m_tag = tag;
  window->m_memory = memory;
  // -1 marks a length not known yet; fetch or length() replaces it. The zeroed allocation already
  // leaves m_data null and m_hostOrder false.
  window->m_length = -1;
  return window;
}

TableWindow* TableWindow::createOverMemory(ClientMemory* memory, int32_t* status, const uint8_t* data,
                                           int64_t length, bool hostOrder) {
  if (length < 0) {
    setError(status, kStatusWindowNegativeLength);
    return nullptr;
  }
  auto* window = static_cast<TableWindow*>(allocZeroed(memory, sizeof(TableWindow)));
  if (window == nullptr) {
    setError(status, kStatusWindowOverBytesNoMemory);
    return nullptr;
  }
  window->m_memory = memory;
  // The bytes are borrowed, not copied, so they must outlive the window. With no stream set, null
  // data makes fetch fail, even for length 0.
  window->m_data = data;
  window->m_length = length;
  window->m_hostOrder = hostOrder;
  return window;
}

// Frees the window object alone, through the allocator it came from; the table bytes are not
// released here.
void TableWindow::destroy() { m_memory->free(m_memory, this); }

bool TableWindow::fetch(int32_t* status) {
  if (m_data != nullptr) return true;
  if (m_stream == nullptr) return false;
  uint32_t length = 0;
  const uint8_t* data = m_stream->tableData(status, m_face, m_tag, &length);
  // A status that was already nonzero on entry also fails the first fetch. Nothing is cached then,
  // so a later call asks the stream again.
  if (data == nullptr || *status != 0) return false;
  m_data = data;
  m_length = length;
  return true;
}

template <int kSize>
uint32_t TableWindow::readBig(int32_t* status, uint32_t offset, int32_t unavailable, int32_t outside) {
  if (!fetch(status)) {
    setError(status, unavailable);
    return 0;
  }
  // offset + size is compared in 64 bits: an offset near 2^32 must not wrap
  // around to a small sum and read before the table.
  if (uint64_t(offset) + kSize > uint64_t(m_length)) {
    setError(status, outside);
    return 0;
  }
  const uint8_t* p = m_data + offset;
  uint32_t value = 0;
  for (int i = 0; i < kSize; ++i) value = value << 8 | p[i];
  return value;
}

uint32_t TableWindow::readHost16(int32_t* status, uint64_t offset, int32_t unavailable, int32_t outside) {
  if (!fetch(status)) {
    setError(status, unavailable);
    return 0;
  }
  if (offset + 2 > uint64_t(m_length)) {
    setError(status, outside);
    return 0;
  }
  uint16_t unit;
  std::memcpy(&unit, m_data + offset, 2);
  return unit;
}

uint32_t TableWindow::readU8(int32_t* status, uint32_t offset) {
  return readBig<1>(status, offset, kStatusRead8Fetch, kStatusRead8Outside);
}

uint32_t TableWindow::readU16(int32_t* status, uint32_t offset) {
  if (m_hostOrder) return readHost16(status, offset, kStatusReadHost16Fetch, kStatusReadHost16Outside);
  return readBig<2>(status, offset, kStatusRead16Fetch, kStatusRead16Outside);
}

int32_t TableWindow::readS16(int32_t* status, uint32_t offset) {
  // The cast restores the sign: 0xFFFE reads as -2.
  return static_cast<int16_t>(readU16(status, offset));
}

uint32_t TableWindow::readU24(int32_t* status, uint32_t offset) {
  return readBig<3>(status, offset, kStatusRead24Fetch, kStatusRead24Outside);
}

uint32_t TableWindow::readU32(int32_t* status, uint32_t offset) {
  if (m_hostOrder) {
    // Two host-order units, the first as the high half.
    uint32_t high = readHost16(status, offset, kStatusReadHost32Fetch, kStatusReadHost32Outside);
    // The offset is widened before adding 2, so the second unit of a read near 2^32 cannot wrap to
    // the table's start.
    uint32_t low = readHost16(status, uint64_t(offset) + 2, kStatusReadHost32Fetch, kStatusReadHost32Outside);
    return high << 16 | low;
  }
  return readBig<4>(status, offset, kStatusRead32Fetch, kStatusRead32Outside);
}

// Gives up the lock the span still holds, then grants a new one. The length field is both request
// and result, so it must be set again before the span is reused.
void TableWindow::lockSpan(int32_t* status, TableSpan* span) {
  if (span->base != nullptr) unlockSpan(span);
  span->pointer = nullptr;
  if (!fetch(status)) {
    setError(status, kStatusSpanFetch);
    span->length = 0;
    return;
  }
  int64_t wanted = span->length == -1 ? m_length : span->length;
  if (span->offset > m_length) {
    setError(status, kStatusSpanOutside);
    span->length = 0;
    return;
  }
  int64_t left = m_length - span->offset;
  // A request is cut to what remains: offset 90 and length 20 in a 100-byte table grant 10. An
  // offset equal to the table length grants 0 without an error, and an empty grant takes no lock.
  span->length = wanted < 0 ? 0 : (wanted < left ? wanted : left);
  if (span->length != 0) {
    span->pointer = m_data + span->offset;
    span->base = m_data;
    ++m_locks;
  }
}

// A non-null base is what marks a counted lock, so a second unlock changes nothing. The pointer
// and length fields keep their values.
void TableWindow::unlockSpan(TableSpan* span) {
  if (span->base != nullptr) --m_locks;
  span->base = nullptr;
}

int64_t TableWindow::length() {
  if (m_length < 0 && m_stream != nullptr) {
    // Asks for the length without fetching the bytes; an error stays in this local status and does
    // not reach the caller.
    int32_t ignored = 0;
    m_length = m_stream->tableLength(&ignored, m_face, m_tag);
  }
  return m_length;
}

}  // namespace mtext::cts
