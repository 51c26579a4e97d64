/*
 * Gathers a stream's content into one block and reports the outcome through a callback. start
 * hooks the collector to the stream and asks for the content; bytesReady and reportError both end
 * in finish, which sets m_finished, lets the stream go and then calls out.
 */
#include "epub/stream_collector.h"

#include "foundation/buffer.h"
#include "foundation/buffer_manager.h"

namespace package {

StreamCollector::~StreamCollector() {
  if (m_stream != nullptr) {
    m_stream->setStreamClient(nullptr);
    m_stream->release();
  }
}

void StreamCollector::start(dpio::Stream* stream) {
  m_stream = stream;
  stream->setStreamClient(this);
  stream->requestInfo();
  // requestInfo may fail or deliver before it returns; finish has then already released the
  // stream, so bytes are asked for only while m_finished is false.
  if (!m_finished) stream->requestBytes(0, dpio::kStreamWholeLength);
}

void StreamCollector::bytesReady(uint32_t offset, const dp::Data& bytes, bool final) {
  if (m_finished) return;
  if (offset == 0 && final && m_buffer.isNull()) {
    // The whole content in one block: keep it as it is.
    finish(bytes.isNull() ? bytes : dp::Data::fromUftBuffer(dp::Data::uftBuffer(bytes)),
           bytes.isNull() ? "E_PKG_READ" : "");
    return;
  }
  if (!bytes.isNull() && bytes.length() > 0) {
    size_t length = 0;
    const uint8_t* data = bytes.data(&length);
    if (m_buffer.isNull()) {
      m_buffer = uft::Buffer::create(static_cast<uint32_t>(length),
                                     uft::kBufferWritable | uft::kBufferGrowable);
    }
    if (length > UINT32_MAX ||
        !uft::Buffer::appendBytes(&m_buffer, data, static_cast<uint32_t>(length))) {
      finish(dp::Data(), "E_PKG_TOO_LARGE");
      return;
    }
  }
  if (final) {
    if (m_buffer.isNull()) m_buffer = uft::Buffer::create(0, uft::kBufferWritable);
    finish(dp::Data::fromUftBuffer(m_buffer), "");
  }
}

void StreamCollector::reportError(const dp::String& error) {
  if (!m_finished && dp::isFailureError(error)) {
    finish(dp::Data(), std::string(error.data(), error.length()));
  }
}

void StreamCollector::finish(const dp::Data& bytes, const std::string& error) {
  m_finished = true;
  m_buffer = uft::Value();
  dpio::Stream* stream = m_stream;
  m_stream = nullptr;
  if (stream != nullptr) {
    stream->setStreamClient(nullptr);
    stream->release();  // deferred by the stream while it is calling out
  }
  // Moved out and called last: finish uses no member once the callback has started.
  Done done = std::move(m_done);
  done(bytes, error);
}

}  // namespace package
