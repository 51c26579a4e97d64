#include "platform/stream.h"

#include <algorithm>

#include "foundation/buffer.h"
#include "foundation/buffer_manager.h"

namespace dpio {

void StreamBase::release() {
  if (m_released) return;
  m_client = nullptr;
  m_released = true;
  if (m_busy == 0) destroyNow();
}

StreamBase::Block StreamBase::blockFor(uint32_t offset, uint32_t length, size_t total) {
  if (offset > total) return {static_cast<uint32_t>(total), 0, true};
  if (static_cast<uint64_t>(offset) + length > total) return {offset, total - offset, true};
  return {offset, length, false};
}

StreamBase::BusyScope::~BusyScope() {
  if (--m_stream->m_busy == 0 && m_stream->m_released) m_stream->destroyNow();
}

namespace {

// The most a receiver reserves on the word of an announced length alone;
// beyond it the buffer grows with the bytes that really arrive, so a stream
// that announces more than it sends cannot make the read allocate for it.
constexpr uint32_t kMaxReservedLength = 1u << 20;

// Collects everything a stream delivers, in arrival order; the offsets are
// not looked at. Only the last error counts: a warning after an error passes.
class DataStreamReceiver final : public StreamClient {
 public:
  void propertyReady(const dp::String& /*name*/, const dp::String& /*value*/) override {}
  void totalLengthReady(uint32_t length) override {
    if (m_buffer.isNull()) createBuffer(std::min(length, kMaxReservedLength));
  }
  void propertiesReady() override {}
  void bytesReady(uint32_t /*offset*/, const dp::Data& bytes, bool final) override {
    if (!bytes.isNull()) append(bytes);
    if (final) m_done = true;
  }
  void reportError(const dp::String& error) override { m_failed = dp::isFailureError(error); }

  // The collected bytes; null unless the stream finished without failing.
  [[nodiscard]] dp::Data result() const {
    if (!m_done || m_overflow || m_failed) return dp::Data();
    return dp::Data::fromUftBuffer(m_buffer);
  }

 private:
  // The block's bytes have arrived, so they may size a first buffer.
  void append(const dp::Data& bytes) {
    size_t length = 0;
    const uint8_t* data = bytes.data(&length);
    // A content past 32 bits is refused by the buffer: the read fails.
    if (length > UINT32_MAX) {
      m_overflow = true;
      return;
    }
    uint32_t count = static_cast<uint32_t>(length);
    if (m_buffer.isNull()) createBuffer(count);
    if (!uft::Buffer::appendBytes(&m_buffer, data, count)) m_overflow = true;
  }
  void createBuffer(uint32_t capacity) {
    m_buffer = uft::Buffer::create(capacity, uft::kBufferWritable | uft::kBufferGrowable);
  }

  uft::Value m_buffer;  // created by the announced length or the first block
  bool m_done = false;
  bool m_overflow = false;  // the content passed 32 bits
  bool m_failed = false;    // the last error was a failure
};

}  // namespace

dp::Data readStreamFully(Stream* stream) {
  if (stream == nullptr) return dp::Data();
  DataStreamReceiver receiver;
  stream->setStreamClient(&receiver);
  stream->requestInfo();
  stream->requestBytes(0, kStreamWholeLength);
  dp::Data result = receiver.result();
  // Detach before releasing: a stream that answers later must never reach
  // the receiver once it is gone.
  stream->setStreamClient(nullptr);
  stream->release();
  return result;
}

}  // namespace dpio
