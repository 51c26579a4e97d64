/*
 * Reads, writes and seeks through a client's callbacks while tracking the position itself.
 * Buffered writes collect in a window: a fixed one for seekable clients, which is flushed when
 * full, and a growing one for the others, which holds everything until flush. After init succeeds,
 * m_position includes bytes still waiting in the window, so seeks work out the window's start from
 * it.
 */
#include "codecs/jpeg2000/jp2k_stream.h"

#include <cstring>

#include "codecs/jpeg2000/jp2k_memory_funcs.h"

namespace quorrin::jp2k {

namespace {
// The client's seek takes a signed 32-bit offset; this is its largest value.
constexpr int64_t kMaxClientOffset = 0x7FFFFFFF;
constexpr int64_t kMaxTarget = int64_t{1} << 48;
constexpr int32_t kSkipPiece = 4096;
constexpr uint32_t kWindowSize = 0x10000;
constexpr int32_t kDirectWrite = 0x8000;
constexpr uint32_t kMemoryGrowth = 10240;
}  // namespace

JP2KStream::~JP2KStream() { releaseWindow(); }

int32_t JP2KStream::init(void* client, const JP2KStreamCallbacks* callbacks, int32_t mode,
                         bool bufferedWrites) {
  if (client == nullptr || callbacks == nullptr) return kJP2KInvalid;
  m_client = client;
  m_callbacks = callbacks;
  m_mode = mode;
  // The client is asked about its abilities before open, so a refusal leaves no handle to close.
  if (mode == 0 && callbacks->canRead(client) == 0) return kJP2KInvalid;
  if (mode == 1 && callbacks->canWrite(client) == 0) return kJP2KInvalid;
  m_handle = callbacks->open(client, mode);
  if (m_handle == nullptr) return kJP2KInvalid;
  m_position = 0;
  m_bufferedWrites = bufferedWrites;
  return 0;
}

// Bytes still in the window are dropped, so call flush() first. A second call does nothing, as the
// handle is null by then.
void JP2KStream::close() {
  if (m_handle != nullptr) m_callbacks->close(m_handle);
  m_handle = nullptr;
  releaseWindow();
}

void JP2KStream::releaseWindow() {
  if (m_window != nullptr) JP2KFree(m_window);
  m_window = nullptr;
  m_windowCapacity = 0;
  m_windowFill = 0;
}

bool JP2KStream::isSeekable() const {
  return m_callbacks != nullptr && m_callbacks->isSeekable(m_client) != 0;
}

int32_t JP2KStream::read(void* destination, int32_t count) {
  if (m_handle == nullptr || count < 0) return -1;
  const int32_t n = m_callbacks->read(m_handle, destination, count);
  // A short read moves the position by the bytes received, not by those requested.
  if (n >= 0) m_position += n;
  return n;
}

int64_t JP2KStream::clientSeekTo(int64_t target) {
  // Beyond 2^48 bytes no input lies; refusing such targets also bounds the
  // chain of 31-bit steps below.
  if (target > kMaxTarget) return kJP2KSeekFailed;
  int64_t result;
  if (target <= kMaxClientOffset) {
    result = m_callbacks->seek(m_handle, kJP2KSeekAbsolute, static_cast<int32_t>(target));
  } else {
    m_callbacks->seek(m_handle, kJP2KSeekAbsolute, static_cast<int32_t>(kMaxClientOffset));
    // Target 5,000,000,000 takes an absolute step of 2,147,483,647, one relative step of the same
    // size and a last one of 705,032,706.
    int64_t rest = target - kMaxClientOffset;
    while (rest > kMaxClientOffset) {
      if (m_callbacks->seek(m_handle, kJP2KSeekRelative, static_cast<int32_t>(kMaxClientOffset)) < 0) {
        return kJP2KSeekFailed;
      }
      rest -= kMaxClientOffset;
    }
    result = m_callbacks->seek(m_handle, kJP2KSeekRelative, static_cast<int32_t>(rest));
  }
  if (result < 0) return kJP2KSeekFailed;
  // The client's answer, not the target, becomes the position.
  m_position = result;
  return result;
}

int64_t JP2KStream::seek(int32_t whence, int64_t offset) {
  if (m_handle == nullptr) return kJP2KSeekFailed;
  if (whence == kJP2KSeekEnd) {
    // Held bytes belong at the client's present position, so they are written before it moves.
    if (m_window != nullptr && flush() < 0) return kJP2KSeekFailed;
    // The client takes a 32-bit offset: a larger one is refused rather than
    // cut to its low bits.
    if (offset < -kMaxClientOffset - 1 || offset > kMaxClientOffset) return kJP2KSeekFailed;
    const int64_t r = m_callbacks->seek(m_handle, kJP2KSeekEnd, static_cast<int32_t>(offset));
    if (r < 0) return kJP2KSeekFailed;
    m_position = r;
    return r;
  }
  if (whence != kJP2KSeekRelative && whence != kJP2KSeekAbsolute) return m_position;
  int64_t target = offset;
  if (whence == kJP2KSeekRelative && __builtin_add_overflow(m_position, offset, &target)) {
    return kJP2KSeekFailed;
  }
  if (target < 0) return kJP2KSeekFailed;
  // The position is the window's start plus its fill: position 1000 with 200 bytes held means the
  // window starts at 800.
  const int64_t windowStart = m_position - m_windowFill;
  const bool inWindow = m_window != nullptr && target >= windowStart &&
                        target <= windowStart + static_cast<int64_t>(m_windowCapacity);
  if (inWindow) {
    m_windowFill = static_cast<uint32_t>(target - windowStart);
    m_position = target;
    return target;
  }
  if (isSeekable()) {
    if (m_window != nullptr && flush() < 0) return kJP2KSeekFailed;
    return clientSeekTo(target);
  }
  // Without client seeking, only a relative move with no window can be carried out, by reading and
  // discarding.
  if (m_window != nullptr || whence == kJP2KSeekAbsolute) return kJP2KSeekImpossible;
  // Forward by reading.
  uint8_t scratch[kSkipPiece];
  int64_t remaining = offset;
  while (remaining > 0) {
    const int32_t piece = remaining > kSkipPiece ? kSkipPiece : static_cast<int32_t>(remaining);
    const int32_t got = read(scratch, piece);
    // At the end of input the position returned falls short of the target, so callers should
    // compare the two.
    if (got <= 0) break;
    remaining -= got;
  }
  return m_position;
}

int32_t JP2KStream::write(const void* source, int32_t count) {
  if (m_handle == nullptr) return -1;
  if (!m_bufferedWrites) {
    const int32_t w = m_callbacks->write(m_handle, source, count);
    if (w >= 0) m_position += w;
    return w;
  }
  if (count < 0) return -1;
  const uint32_t n = static_cast<uint32_t>(count);
  if (isSeekable()) {
    if (m_window != nullptr && m_windowCapacity - m_windowFill < n) {
      // Flushing also frees the window, so the code below either writes a large piece directly or
      // allocates a fresh window.
      const int32_t w = flush();
      if (w < 0) return w;  // the bytes held could not be written
    }
    if (m_window == nullptr) {
      if (count > kDirectWrite) {
        const int32_t w = m_callbacks->write(m_handle, source, count);
        if (w >= 0) m_position += w;
        return w;
      }
      m_window = static_cast<uint8_t*>(JP2KMalloc(kWindowSize));
      m_windowCapacity = kWindowSize;
      m_windowFill = 0;
    }
  } else if (m_windowCapacity - m_windowFill < n) {
    const uint32_t room = m_windowCapacity - m_windowFill;
    // With capacity 10240 and 10000 held, room is 240. Writing 300 bytes grows the window by 10240
    // to 20480; writing 20000 exceeds 240 + 10240, so it grows by 20000 to 30240.
    const uint64_t grown = static_cast<uint64_t>(m_windowCapacity) +
                           (n > room + kMemoryGrowth ? n : kMemoryGrowth);
    if (grown > 0x7FFFFFFF) return -1;
    // The first call passes a null window of capacity 0, which JP2KRealloc treats as a plain
    // allocation.
    m_window = static_cast<uint8_t*>(JP2KRealloc(m_window, m_windowCapacity, static_cast<int64_t>(grown)));
    m_windowCapacity = static_cast<uint32_t>(grown);
  }
  std::memcpy(m_window + m_windowFill, source, n);
  m_windowFill += n;
  m_position += n;
  return count;
}

// The window is released even when the write fails, so the bytes cannot be retried. A partial
// write answers -1, and the position stays as it is because write() already counted these bytes.
int32_t JP2KStream::flush() {
  if (m_window == nullptr) return 0;
  const int32_t fill = static_cast<int32_t>(m_windowFill);
  const int32_t w = m_callbacks->write(m_handle, m_window, fill);
  releaseWindow();
  return w < 0 || w < fill ? (w < 0 ? w : -1) : w;
}

}  // namespace quorrin::jp2k
