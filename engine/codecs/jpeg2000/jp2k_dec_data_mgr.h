#pragma once

#include <cstdint>

#include "codecs/jpeg2000/jp2k_memory_funcs.h"

namespace quorrin::jp2k {

class JP2KStream;
class JP2KTilePartIndex;

// The buffered codestream reader through which the whole decoder reads: bytes,
// big-endian integers, packet-header bits and byte runs, peeks ahead of the
// read position and moves of it. Reads past the end never fail: they yield
// 0xFF and set the caller's flag.
class JP2KDecDataMgr {
 public:
  JP2KDecDataMgr() = default;
  JP2KDecDataMgr(const JP2KDecDataMgr&) = delete;
  JP2KDecDataMgr& operator=(const JP2KDecDataMgr&) = delete;
  ~JP2KDecDataMgr();

  // Buffers up to bufferSize bytes of `stream`; requests up to `limit` bytes
  // are accepted. 0, or 3 when the stream delivered nothing.
  int32_t open(int32_t bufferSize, int32_t limit, JP2KStream* stream);
  void close();

  // Makes n bytes available at the read position: 0, -1 when the data ended
  // first, 5 when n exceeds the limit. n < 0 throws error 8.
  int32_t ensureBytes(int32_t n);
  // Byte i after the read position; callers ensure i + 1 bytes first.
  [[nodiscard]] uint8_t byteAt(int32_t i) const { return m_buffer[m_cur + i]; }
  // Byte i after the read position when buffered, else 0xFF with the flag set.
  [[nodiscard]] uint8_t peekByte(int32_t i, bool& flag) const;
  [[nodiscard]] int32_t available() const { return m_end - m_cur; }
  [[nodiscard]] bool isExhausted() const { return m_endOfData && m_cur >= m_end; }
  [[nodiscard]] bool canSeek() const;

  uint8_t readByte(bool& flag);
  // n (1..4) bytes, most significant first; missing bytes count as 0xFF.
  // 0 for any other n, reading nothing.
  uint32_t readUInt(int32_t n);
  // Copies up to count bytes; the bytes delivered. count < 0 throws 8.
  int32_t readBytes(void* destination, int32_t count);
  // Packet-header bit with bit stuffing after 0xFF.
  int32_t readBit(bool& flag);
  // Ends a packet header: drops the rest of the byte, and the stuffed byte
  // after a whole 0xFF.
  void alignToByte();
  // Starts the bit reader on the next byte, whose top bit is returned.
  int32_t startBits(bool& flag);

  [[nodiscard]] int64_t tell() const;
  // Moves the read position (whence as JP2KStream::seek). The new position
  // (>= 0) or the stream's negative code.
  int64_t seek(int32_t whence, int64_t offset);
  void markCodestreamStart() { m_codestreamStart = tell(); }
  void markTileDataStart() { m_tileDataStart = tell(); }
  int64_t returnToTileDataStart() { return seek(1, m_tileDataStart); }

  void setSeekAllowed(bool allowed) { m_seekAllowed = allowed; }
  void setTileGrid(int32_t across, int32_t down) {
    m_tilesAcross = across;
    m_tilesDown = down;
  }

  // Positions the reader on the SOT marker of tile-part `part` of `tile`
  // through the tile-part index, built on first use. 1 when positioned, 0
  // when the stream cannot seek or the tile-part is not in the index.
  int32_t gotoTilePart(int32_t tile, int32_t part);
  [[nodiscard]] JP2KTilePartIndex* tilePartIndex() const { return m_index; }

 private:
  // Reads more stream bytes after the buffered ones; the count delivered.
  int32_t fill(int32_t wanted);

  JP2KStream* m_stream = nullptr;
  uint8_t* m_buffer = nullptr;
  int32_t m_capacity = 0;
  int32_t m_bufferLimit = 0;
  int32_t m_cur = 0;
  int32_t m_end = 0;
  bool m_endOfData = true;
  uint8_t m_lastByte = 0;
  uint8_t m_bitPos = 8;
  bool m_seekAllowed = true;
  int64_t m_codestreamStart = 0;
  int64_t m_tileDataStart = 0;
  int32_t m_tilesAcross = 0;
  int32_t m_tilesDown = 0;
  JP2KTilePartIndex* m_index = nullptr;
};

}  // namespace quorrin::jp2k
