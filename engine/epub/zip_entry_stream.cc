#include "epub/zip_entry_stream.h"

#include <utility>

#include "epub/font_deobfuscation.h"

namespace zip {

EntryStream::EntryStream(std::shared_ptr<const Archive> archive, const Entry* entry,
                         const dp::String& contentType, std::vector<uint8_t> key)
    : m_archive(std::move(archive)),
      m_entry(entry),
      m_contentType(contentType),
      m_key(std::move(key)) {}

uint32_t EntryStream::getCapabilities() {
  uint32_t capabilities = dpio::kStreamCapabilityBasic;
  if (m_entry->method == kStored) capabilities |= dpio::kStreamCapabilityRandomAccess;
  return capabilities;
}

void EntryStream::requestInfo() {
  BusyScope busy(this);
  // The client is fetched and tested anew before each call, since the callback just made may have
  // cleared it.
  if (client() != nullptr) client()->totalLengthReady(m_entry->size);
  if (client() != nullptr) client()->propertyReady(dp::String("Content-Type"), m_contentType);
  if (client() != nullptr) client()->propertiesReady();
}

bool EntryStream::load() {
  if (!m_loaded) {
    // Set before the read, so a failure is not retried either: m_content stays null and each later
    // request reports the same m_error.
    m_loaded = true;
    m_content = m_archive->read(*m_entry, &m_error);
    if (!m_content.isNull() && !m_key.empty()) {
      m_content = package::deobfuscateFont(m_content, m_key);
    }
  }
  return !m_content.isNull();
}

void EntryStream::requestBytes(uint32_t offset, uint32_t length) {
  BusyScope busy(this);
  if (client() == nullptr) return;
  if (!load()) {
    client()->reportError(dp::String(m_error.c_str()));
    if (client() != nullptr) client()->bytesReady(offset, dp::Data(), true);
    return;
  }
  size_t total = 0;
  const uint8_t* bytes = m_content.data(&total);
  // A request from 0 that covers everything, such as length 5000 for 4000 bytes, passes on
  // m_content itself without going through blockFor.
  if (offset == 0 && length >= total) {
    client()->bytesReady(0, m_content, true);
    return;
  }
  Block block = blockFor(offset, length, total);
  client()->bytesReady(block.offset, dp::Data::overBytes(bytes + block.offset, block.length),
                       block.final);
}

}  // namespace zip
