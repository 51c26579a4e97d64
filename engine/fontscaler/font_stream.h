#pragma once

#include <cstddef>
#include <cstdint>

#include "fontscaler/status.h"

namespace mtext::cts {

class TableWindow;

// Builds a four-letter table tag.
constexpr uint32_t makeTag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

enum ContainerKind : int32_t { kSingleFont = 0, kFontCollection = 1, kSuitcase = 2 };

struct TableRecord {
  uint32_t tag = 0;  // 0 when not found
  uint64_t offset = 0;
  uint32_t length = 0;
};

struct ContainerInfo {
  uint32_t faceCount = 0;
  ContainerKind kind = kSingleFont;
  uint64_t directoryOffset = 0;
};

// The bytes of one font file held by the client (never copied: the buffer
// must outlive the stream and every font opened over it). Recognises a single
// sfnt font, a font collection and a resource-fork suitcase, and finds tables
// of a face by tag. The directory is walked again on every lookup.
class FontStream {
 public:
  // Returns none at once when *status is non-zero. Records 0x00A90A01 when
  // the record cannot be allocated and 0x00C30A07 when the data holds no
  // face. A read error during detection is recorded but the stream is still
  // returned: the caller tests its status word and destroys it.
  static FontStream* create(ClientMemory* memory, int32_t* status, const uint8_t* data, size_t length,
                            uint32_t clientWord, uint32_t* faceCount);
  void destroy();

  // Pointer to the table's bytes and its length; none when absent (no error)
  // or when the record points outside the data (0x007E0A07).
  const uint8_t* tableData(int32_t* status, uint32_t face, uint32_t tag, uint32_t* length) const;
  bool hasTable(int32_t* status, uint32_t face, uint32_t tag) const;
  // The table's length, 0 when absent or when the record points outside the
  // data (a length that no read can give must not size any allocation).
  uint32_t tableLength(int32_t* status, uint32_t face, uint32_t tag) const;
  // A window over the table, none when the table is absent (no error).
  TableWindow* openWindow(ClientMemory* memory, int32_t* status, uint32_t face, uint32_t tag) const;

  uint32_t clientWord() const { return m_clientWord; }
  ContainerKind containerKind() const { return m_container; }
  const uint8_t* data() const { return m_data; }
  size_t length() const { return m_length; }

  // Raw big-endian reads of the data; beyond the data they record
  // 0x00300A06 (16-bit) or 0x00410A06 (32-bit) and give 0.
  uint32_t readU16(int32_t* status, uint64_t offset) const;
  uint32_t readU32(int32_t* status, uint64_t offset) const;

  ContainerInfo detectContainer(int32_t* status, uint32_t face) const;
  TableRecord findTableRecord(int32_t* status, uint32_t face, uint32_t tag) const;

 private:
  bool insideData(const TableRecord& record) const;

  uint32_t m_clientWord = 0;
  int32_t m_streamKind = 0;
  ClientMemory* m_memory = nullptr;
  const uint8_t* m_data = nullptr;
  size_t m_length = 0;
  ContainerKind m_container = kSingleFont;
};

}  // namespace mtext::cts
