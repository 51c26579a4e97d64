/*
 * Serves bytes already in memory as a stream, answering through client callbacks before the
 * request returns. An info request sends the length, the content type and an end mark; a byte
 * request sends one block. The listener hears of write errors and of the stream's end.
 */
#include "platform/memory_stream.h"

#include "platform/operation_listener.h"

namespace dpio {

MemoryStream::MemoryStream(const dp::String& contentType, const dp::Data& data,
                           StreamClient* client, OperationListener* listener)
    : m_listener(listener), m_contentType(contentType), m_data(data) {
  if (client != nullptr) setStreamClient(client);
}

void MemoryStream::requestInfo() {
  BusyScope busy(this);
  // The client is looked up again before each call, since a callback may change it.
  if (client() != nullptr) client()->totalLengthReady(static_cast<uint32_t>(m_data.length()));
  if (client() != nullptr) client()->propertyReady(dp::String("Content-Type"), m_contentType);
  if (client() != nullptr) client()->propertiesReady();
}

void MemoryStream::requestBytes(uint32_t offset, uint32_t length) {
  BusyScope busy(this);
  if (client() == nullptr) return;
  size_t total = 0;
  const uint8_t* bytes = m_data.data(&total);
  // Null data goes out as it is, whatever length was asked for at offset 0.
  if (offset == 0 && (length >= total || m_data.isNull())) {
    client()->bytesReady(0, m_data, true);
    return;
  }
  Block block = blockFor(offset, length, total);
  client()->bytesReady(block.offset, dp::Data::overBytes(bytes + block.offset, block.length),
                       block.final);
}

void MemoryStream::reportWriteError(const dp::String& error) {
  BusyScope busy(this);
  if (m_listener != nullptr) m_listener->reportError(error);
}

void MemoryStream::destroyNow() {
  // The listener is told first; after the delete no member may be touched.
  if (m_listener != nullptr) m_listener->finished(nullptr);
  delete this;
}

Stream* createMemoryStream(const dp::String& contentType, const dp::Data& data,
                           StreamClient* client, OperationListener* listener) {
  return new MemoryStream(contentType, data, client, listener);
}

}  // namespace dpio
