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
  if (client() != nullptr) client()->totalLengthReady(static_cast<uint32_t>(m_data.length()));
  if (client() != nullptr) client()->propertyReady(dp::String("Content-Type"), m_contentType);
  if (client() != nullptr) client()->propertiesReady();
}

void MemoryStream::requestBytes(uint32_t offset, uint32_t length) {
  BusyScope busy(this);
  if (client() == nullptr) return;
  size_t total = 0;
  const uint8_t* bytes = m_data.data(&total);
  if (offset == 0 && (length >= total || m_data.isNull())) {
    client()->bytesReady(0, m_data, true);
  } else if (offset > total) {
    client()->bytesReady(static_cast<uint32_t>(total), dp::Data::overBytes(bytes + total, 0), true);
  } else if (static_cast<uint64_t>(offset) + length > total) {
    client()->bytesReady(offset, dp::Data::overBytes(bytes + offset, total - offset), true);
  } else {
    client()->bytesReady(offset, dp::Data::overBytes(bytes + offset, length), false);
  }
}

void MemoryStream::reportWriteError(const dp::String& error) {
  BusyScope busy(this);
  if (m_listener != nullptr) m_listener->reportError(error);
}

void MemoryStream::destroyNow() {
  if (m_listener != nullptr) m_listener->finished(nullptr);
  delete this;
}

Stream* createMemoryStream(const dp::String& contentType, const dp::Data& data,
                           StreamClient* client, OperationListener* listener) {
  return new MemoryStream(contentType, data, client, listener);
}

}  // namespace dpio
