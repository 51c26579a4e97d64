#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/data_string.h"
#include "platform/interface.h"

namespace dpio {

class StreamClient;

// Capability bits of a stream (getCapabilities).
constexpr uint32_t kStreamCapabilityBasic = 1;         // set by every stream
constexpr uint32_t kStreamCapabilityRandomAccess = 2;  // any range, at any time

// The length a consumer asks for when it wants everything.
constexpr uint32_t kStreamWholeLength = 2147483647;

// An asynchronous byte source. The consumer binds a client, asks for the
// information or for byte ranges, and the stream answers through the client's
// callbacks, inside the request or later. The consumer owns the stream and
// ends it with release, which it may also call from inside a callback.
// Operations never throw.
class Stream : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceStream; }

  // The consumer is done: no callback follows, and the stream is destroyed
  // (at once, or when the stream operation that is calling out returns).
  virtual void release() = 0;
  // Binds the receiver of all callbacks (not owned); null detaches.
  virtual void setStreamClient(StreamClient* client) = 0;
  // kStreamCapability* bits.
  [[nodiscard]] virtual uint32_t getCapabilities() = 0;
  // Announces the total length and the properties to the client.
  virtual void requestInfo() = 0;
  // Asks for the bytes [offset, offset + length).
  virtual void requestBytes(uint32_t offset, uint32_t length) = 0;
  // The consumer could not use the bytes (for example "E_IO_WRITE").
  virtual void reportWriteError(const dp::String& error) = 0;
  // A further view of the stream for extended protocols; no stream of the
  // engine has one, so the answer is null.
  [[nodiscard]] virtual dp::Interface* getStreamExtension() { return nullptr; }
};

// The receiver of a stream's callbacks.
class StreamClient : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceStreamClient; }

  // One property of the stream; every stream gives "Content-Type".
  virtual void propertyReady(const dp::String& name, const dp::String& value) = 0;
  // The total number of bytes.
  virtual void totalLengthReady(uint32_t length) = 0;
  // The information asked for by requestInfo is complete.
  virtual void propertiesReady() = 0;
  // One block of bytes starting at offset; `final` marks the block that ends
  // the data. The bytes may be a view valid only during the call: copy the
  // Data to keep it.
  virtual void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) = 0;
  // An error string: "E_" or "F_" means the stream failed, "W_" is a warning
  // and the stream goes on.
  virtual void reportError(const dp::String& error) = 0;
};

// The base of streams that answer inside the request. It defers destruction
// while the stream is calling out, so that a client may release the stream
// from inside any callback: the stream then sends nothing more and is
// destroyed when its outermost operation returns.
class StreamBase : public Stream {
 public:
  StreamBase(const StreamBase&) = delete;
  StreamBase& operator=(const StreamBase&) = delete;

  // Detaches the client and destroys the stream unless it is calling out.
  // A second release is ignored.
  void release() override;
  void setStreamClient(StreamClient* client) override { m_client = client; }

 protected:
  StreamBase() = default;
  ~StreamBase() override = default;

  // Destroys the stream now (the destroy hook): called exactly once, when
  // the stream is released and no operation is calling out.
  virtual void destroyNow() = 0;

  // The one block that a stream over `total` bytes in memory answers for
  // requestBytes: an offset past the end gives an empty final block at the
  // end; a range reaching past the end the rest of the bytes, final; any
  // other range exactly its bytes, not final (even when it ends at the end).
  struct Block {
    uint32_t offset;
    size_t length;
    bool final;
  };
  [[nodiscard]] static Block blockFor(uint32_t offset, uint32_t length, size_t total);

  // The bound client, or null; read again before every callback.
  [[nodiscard]] StreamClient* client() const { return m_client; }

  // Held by every operation that calls out. When the outermost scope ends on
  // a released stream, the stream is destroyed: nothing of the stream may be
  // touched after the scope.
  class BusyScope {
   public:
    explicit BusyScope(StreamBase* stream) : m_stream(stream) { ++m_stream->m_busy; }
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    StreamBase* m_stream;
  };

 private:
  int32_t m_busy = 0;
  bool m_released = false;
  StreamClient* m_client = nullptr;
};

// The whole content of a stream that delivers inside its requests, or the
// null value: when the stream is null, reports an "E_" or "F_" error, does
// not finish inside the request, or announces no length and sends no bytes.
// An empty content gives an empty, non-null Data. The stream is released in
// every case (the caller gives up its ownership).
[[nodiscard]] dp::Data readStreamFully(Stream* stream);

}  // namespace dpio
