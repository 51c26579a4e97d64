#pragma once

#include <cstdint>

namespace quorrin::jp2k {

// The decoder's input: a client pointer and nine client callbacks, with a
// 64-bit logical position and seeks to 64-bit targets over a client seek that
// takes a 32-bit offset.

// Seek origins, for the stream and the client alike.
enum JP2KWhence : int32_t { kJP2KSeekRelative = 0, kJP2KSeekAbsolute = 1, kJP2KSeekEnd = 2 };
// Seek results.
inline constexpr int64_t kJP2KSeekFailed = -8;
inline constexpr int64_t kJP2KSeekImpossible = -4;

struct JP2KStreamCallbacks {
  void* (*open)(void* client, int32_t mode);  // handle, null on failure
  int32_t (*close)(void* handle);
  int32_t (*read)(void* handle, void* destination, int32_t count);  // < 0 failure
  int32_t (*write)(void* handle, const void* source, int32_t count);
  int64_t (*seek)(void* handle, int32_t whence, int32_t offset);  // new position, < 0 failure
  int64_t (*tell)(void* handle);
  int32_t (*isSeekable)(void* client);
  int32_t (*canRead)(void* client);
  int32_t (*canWrite)(void* client);
};

class JP2KStream {
 public:
  JP2KStream() = default;
  JP2KStream(const JP2KStream&) = delete;
  JP2KStream& operator=(const JP2KStream&) = delete;
  ~JP2KStream();

  // Opens the client for reading (mode 0) or writing (mode 1). 15 for a null
  // client or table, a missing capability or a failed open; else 0.
  int32_t init(void* client, const JP2KStreamCallbacks* callbacks, int32_t mode,
               bool bufferedWrites);
  // Closes the client; a write window still held is dropped (flush first).
  void close();

  // Bytes delivered (< 0 on failure, the position unchanged).
  int32_t read(void* destination, int32_t count);
  // The new position (>= 0), kJP2KSeekFailed or kJP2KSeekImpossible. A stream
  // that cannot seek moves forward by reading.
  int64_t seek(int32_t whence, int64_t offset);
  [[nodiscard]] int64_t position() const { return m_position; }
  [[nodiscard]] bool isSeekable() const;

  // Writes through a 64 KiB write-behind window (seekable clients) or an
  // in-memory window (others) when buffered. Returns the count taken, or a
  // negative client result; a failed write of a full window is reported.
  int32_t write(const void* source, int32_t count);
  // Writes the window out. The client's result (< 0 on failure), 0 without a
  // window.
  int32_t flush();

  [[nodiscard]] void* client() const { return m_client; }
  [[nodiscard]] const JP2KStreamCallbacks* callbacks() const { return m_callbacks; }

 private:
  int64_t clientSeekTo(int64_t target);
  void releaseWindow();

  void* m_client = nullptr;
  void* m_handle = nullptr;
  const JP2KStreamCallbacks* m_callbacks = nullptr;
  int32_t m_mode = 0;
  int64_t m_position = 0;
  bool m_bufferedWrites = false;
  uint8_t* m_window = nullptr;
  uint32_t m_windowCapacity = 0;
  uint32_t m_windowFill = 0;
};

}  // namespace quorrin::jp2k
