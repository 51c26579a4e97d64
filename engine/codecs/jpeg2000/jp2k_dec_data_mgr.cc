/*
 * Keeps a window of the stream in m_buffer: bytes from m_cur to m_end are unread, and the stream
 * itself stands at the byte after m_end. Reads that run out of buffered bytes go through
 * ensureBytes, which moves the unread rest to the front and lets fill append more. The bit reader
 * sits on top of readByte and shares m_lastByte with it. open must come before reading, and
 * setTileGrid before the first gotoTilePart, which builds its index from the grid.
 */
#include "codecs/jpeg2000/jp2k_dec_data_mgr.h"

#include <cstring>

#include "codecs/jpeg2000/jp2k_stream.h"
#include "codecs/jpeg2000/jp2k_tile_part_index.h"

namespace quorrin::jp2k {

namespace {
constexpr char kModule[] = "JP2KDecDataMgr";
}  // namespace

JP2KDecDataMgr::~JP2KDecDataMgr() { close(); }

int32_t JP2KDecDataMgr::open(int32_t bufferSize, int32_t limit, JP2KStream* stream) {
  close();
  m_stream = stream;
  m_bufferLimit = limit;
  m_capacity = bufferSize < limit ? bufferSize : limit;
  if (m_capacity < 0) JP2KThrow(kJP2KNoMemory, 580, kModule);
  m_buffer = static_cast<uint8_t*>(JP2KMalloc(m_capacity));
  m_cur = 0;
  m_end = 0;
  m_endOfData = false;
  m_seekAllowed = true;
  m_lastByte = 0;
  m_bitPos = 8;
  const int32_t got = fill(m_capacity);
  // A capacity of 0 is not a failure: nothing was requested yet, and ensureBytes enlarges the
  // buffer on demand.
  if (got <= 0 && m_capacity != 0) {
    m_endOfData = true;
    return 3;
  }
  return 0;
}

void JP2KDecDataMgr::close() {
  if (m_index != nullptr) {
    // The index was built by placement new in a JP2KMalloc block, so it needs an explicit
    // destructor call and then JP2KFree instead of delete.
    m_index->~JP2KTilePartIndex();
    JP2KFree(m_index);
    m_index = nullptr;
  }
  if (m_buffer != nullptr) JP2KFree(m_buffer);
  m_buffer = nullptr;
  m_capacity = 0;
  m_cur = 0;
  m_end = 0;
  m_endOfData = true;
}

// Loops because a read may deliver less than asked. Each read offers all the free room, so the
// total can exceed `wanted`.
int32_t JP2KDecDataMgr::fill(int32_t wanted) {
  int32_t total = 0;
  while (total < wanted && m_end < m_capacity) {
    const int32_t room = m_capacity - m_end;
    const int32_t got = m_stream->read(m_buffer + m_end, room);
    if (got <= 0) {
      m_endOfData = true;
      break;
    }
    m_end += got;
    total += got;
  }
  return total;
}

int32_t JP2KDecDataMgr::ensureBytes(int32_t n) {
  if (n < 0) JP2KThrow(kJP2KNoMemory, 580, kModule);
  if (n > m_bufferLimit) return 5;
  const int32_t avail = m_end - m_cur;
  if (avail >= n) return 0;
  if (m_endOfData || m_stream == nullptr) return -1;
  // Unread bytes move to the front to free room behind them. With capacity 100, m_cur 90, m_end
  // 100 and n 30, 10 bytes move and fill(20) has room for up to 90. Offsets relative to m_cur stay
  // valid, but pointers into the buffer do not.
  if (m_cur > 0) {
    std::memmove(m_buffer, m_buffer + m_cur, static_cast<size_t>(avail));
    m_cur = 0;
    m_end = avail;
  }
  if (m_capacity < n) {
    m_buffer = static_cast<uint8_t*>(JP2KRealloc(m_buffer, m_capacity, n));
    m_capacity = n;
  }
  fill(n - avail);
  return m_end - m_cur >= n ? 0 : -1;
}

uint8_t JP2KDecDataMgr::peekByte(int32_t i, bool& flag) const {
  if (i >= 0 && i < m_end - m_cur) return m_buffer[m_cur + i];
  flag = true;
  return 0xFF;
}

bool JP2KDecDataMgr::canSeek() const {
  return m_seekAllowed && m_stream != nullptr && m_stream->isSeekable();
}

uint8_t JP2KDecDataMgr::readByte(bool& flag) {
  // Refills by a whole buffer rather than one byte; a buffer of capacity 0 asks for 1 byte.
  if (m_cur >= m_end) ensureBytes(m_capacity > 0 ? (m_capacity < m_bufferLimit ? m_capacity : m_bufferLimit) : 1);
  if (m_cur >= m_end) {
    flag = true;
    return 0xFF;
  }
  m_lastByte = m_buffer[m_cur++];
  return m_lastByte;
}

uint32_t JP2KDecDataMgr::readUInt(int32_t n) {
  if (n <= 0 || n > 4) return 0;
  uint32_t value = 0;
  bool flag = false;
  for (int32_t i = 0; i < n; ++i) value = (value << 8) | readByte(flag);
  return value;
}

int32_t JP2KDecDataMgr::readBytes(void* destination, int32_t count) {
  if (count < 0) JP2KThrow(kJP2KNoMemory, 1113, kModule);
  auto* out = static_cast<uint8_t*>(destination);
  int32_t done = 0;
  // Copies in pieces, so count may be larger than the buffer limit. A result below count means
  // that the data ended.
  while (done < count) {
    if (m_cur >= m_end) {
      const int32_t want = count - done;
      ensureBytes(want < m_bufferLimit ? want : m_bufferLimit);
      if (m_cur >= m_end) break;
    }
    int32_t piece = m_end - m_cur;
    if (piece > count - done) piece = count - done;
    std::memcpy(out + done, m_buffer + m_cur, static_cast<size_t>(piece));
    m_cur += piece;
    done += piece;
  }
  return done;
}

int32_t JP2KDecDataMgr::startBits(bool& flag) {
  m_lastByte = readByte(flag);
  // m_bitPos counts the bits already taken from m_lastByte; 8 means that it is used up.
  m_bitPos = 1;
  return m_lastByte >> 7;
}

int32_t JP2KDecDataMgr::readBit(bool& flag) {
  if (m_bitPos < 8) return (m_lastByte >> (7 - m_bitPos++)) & 1;
  // Saved because readByte overwrites m_lastByte, and the stuffing test below needs the byte
  // before.
  const uint8_t previous = m_lastByte;
  bool ended = false;
  const uint8_t next = readByte(ended);
  // At the end the state stays as it was, so further calls again return 1 and set the flag.
  if (ended) {
    flag = true;
    m_lastByte = previous;
    m_bitPos = 8;
    return 1;
  }
  m_lastByte = next;
  // After 0xFF the top bit of the next byte is stuffing. It is skipped, bit 6 is returned and two
  // bits count as taken.
  if (previous == 0xFF) {
    m_bitPos = 2;
    return (next >> 6) & 1;
  }
  m_bitPos = 1;
  return next >> 7;
}

void JP2KDecDataMgr::alignToByte() {
  if (m_bitPos < 8) {
    m_bitPos = 8;
  }
  if (m_lastByte == 0xFF) {
    // A whole 0xFF is followed by a stuffed byte that belongs to the header.
    bool flag = false;
    readByte(flag);
  }
  m_bitPos = 8;
}

int64_t JP2KDecDataMgr::tell() const {
  if (m_stream == nullptr) return m_cur;
  // The stream is ahead by the unread bytes: at position 1000 with 24 unread, the reader is at
  // 976.
  return m_stream->position() - (m_end - m_cur);
}

// Targets inside the buffer just move m_cur and keep the bit reader's state; moving the stream
// drops the buffer, resets that state and refills.
int64_t JP2KDecDataMgr::seek(int32_t whence, int64_t offset) {
  if (m_stream == nullptr) return kJP2KSeekFailed;
  int64_t target = offset;
  if (whence == kJP2KSeekRelative) {
    // A move inside the buffer costs nothing.
    if (offset >= -static_cast<int64_t>(m_cur) && offset <= m_end - m_cur) {
      m_cur += static_cast<int32_t>(offset);
      return tell();
    }
    target = tell() + offset;
  } else if (whence == kJP2KSeekAbsolute) {
    // Stream offset of m_buffer[0]. With the stream at 1000 and m_end 200, targets from 800 to
    // 1000 need no stream access, including bytes already read.
    const int64_t bufferStart = m_stream->position() - m_end;
    if (offset >= bufferStart && offset <= bufferStart + m_end) {
      m_cur = static_cast<int32_t>(offset - bufferStart);
      return offset;
    }
  }
  int64_t result;
  if (whence == kJP2KSeekRelative && !m_stream->isSeekable()) {
    // Forward skip by reading: drop what is buffered, then read past the rest.
    const int64_t rest = offset - (m_end - m_cur);
    m_cur = m_end = 0;
    result = m_stream->seek(kJP2KSeekRelative, rest);
  } else {
    m_cur = m_end = 0;
    result = m_stream->seek(whence == kJP2KSeekEnd ? kJP2KSeekEnd : kJP2KSeekAbsolute,
                            whence == kJP2KSeekEnd ? offset : target);
  }
  if (result < 0) {
    // The buffer is already dropped here, so after a failed move reads yield 0xFF until a later
    // seek succeeds.
    m_endOfData = true;
    return result;
  }
  // Must be cleared before ensureBytes, which refuses to read once the end has been seen.
  m_endOfData = false;
  m_bitPos = 8;
  m_lastByte = 0;
  ensureBytes(m_capacity < m_bufferLimit ? m_capacity : m_bufferLimit);
  return result;
}

int32_t JP2KDecDataMgr::gotoTilePart(int32_t tile, int32_t part) {
  if (m_index == nullptr) {
    if (!canSeek()) return 0;
    void* block = JP2KMalloc(sizeof(JP2KTilePartIndex));
    m_index = new (block) JP2KTilePartIndex();
    m_index->build(m_tilesAcross * m_tilesDown, *this);
  }
  int32_t length = 0;
  int64_t offset = 0;
  if (m_index->find(tile, part, length, offset) != 0) return 0;
  if (seek(kJP2KSeekAbsolute, offset) < 0) return 0;
  // Preloads the tile-part when its length is below the buffer limit. Otherwise the request is for
  // 0 bytes and data is loaded as it is read.
  ensureBytes(length > 0 && length < m_bufferLimit ? length : 0);
  return 1;
}

}  // namespace quorrin::jp2k
