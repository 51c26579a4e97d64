#pragma once

#include <cstddef>
#include <cstdint>

#include "fontscaler/status.h"

namespace mtext::cts {

class FontStream;

// A caller-owned locked byte range of a table window.
struct TableSpan {
  const uint8_t* pointer = nullptr;  // out
  int64_t length = -1;               // in: wanted (-1 for the rest); out: granted
  uint32_t offset = 0;               // in
  const uint8_t* base = nullptr;     // out: the window's data while locked
};

// A bounds-checked big-endian reader over one table of a font stream, or over
// a byte range the caller already holds. The table's bytes are fetched from
// the stream on first use. Reads never stop the caller: a read outside the
// table records a code in the status word and gives 0.
class TableWindow {
 public:
  // A window over a stream table; opened by FontStream::openWindow.
  static TableWindow* createForStream(ClientMemory* memory, int32_t* status, const FontStream* stream,
                                      uint32_t face, uint32_t tag);
  // A window over caller-held bytes (records 0x01C00203 for a negative
  // length, 0x01C60201 when out of memory). With hostOrder the 16-bit reads
  // use the machine's byte order.
  static TableWindow* createOverMemory(ClientMemory* memory, int32_t* status, const uint8_t* data,
                                       int64_t length, bool hostOrder);
  void destroy();

  uint32_t readU8(int32_t* status, uint32_t offset);
  uint32_t readU16(int32_t* status, uint32_t offset);
  int32_t readS16(int32_t* status, uint32_t offset);
  uint32_t readU24(int32_t* status, uint32_t offset);
  uint32_t readU32(int32_t* status, uint32_t offset);

  // Locks [offset, offset + wanted) clipped to the table (see TableSpan).
  void lockSpan(int32_t* status, TableSpan* span);
  void unlockSpan(TableSpan* span);
  // The table's length in bytes.
  int64_t length();
  uint32_t tag() const { return m_tag; }

 private:
  bool fetch(int32_t* status);
  template <int kSize>
  uint32_t readBig(int32_t* status, uint32_t offset, int32_t unavailable, int32_t outside);
  uint32_t readHost16(int32_t* status, uint64_t offset, int32_t unavailable, int32_t outside);

  const FontStream* m_stream = nullptr;
  uint32_t m_face = 0;
  uint32_t m_tag = 0;
  ClientMemory* m_memory = nullptr;
  const uint8_t* m_data = nullptr;
  int64_t m_length = -1;
  int32_t m_locks = 0;
  bool m_hostOrder = false;
};

}  // namespace mtext::cts
