#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "epub/zip_archive.h"
#include "platform/data_string.h"
#include "platform/stream.h"

namespace zip {

// A stream over one entry of an archive, answering inside each request.
// A stored entry is random access (capabilities 3: its bytes are a window of
// the archive); a deflated one produces its bytes in order (capabilities 1),
// inflated on the first request for bytes. The content is read once and
// checked against the entry's CRC; a failure is reported as the entry's
// error string, followed by a final empty block. Holds the archive, so it may
// outlive the package that made it.
class EntryStream final : public dpio::StreamBase {
 public:
  // `key` (may be empty) is the font deobfuscation key applied to the first
  // kObfuscatedLength bytes of the content.
  EntryStream(std::shared_ptr<const Archive> archive, const Entry* entry,
              const dp::String& contentType, std::vector<uint8_t> key);

  [[nodiscard]] uint32_t getCapabilities() override;
  // totalLengthReady (the entry's uncompressed size), propertyReady
  // ("Content-Type"), propertiesReady.
  void requestInfo() override;
  // One block, as a memory stream over the content answers.
  void requestBytes(uint32_t offset, uint32_t length) override;
  void reportWriteError(const dp::String& /*error*/) override {}

 private:
  ~EntryStream() override = default;
  void destroyNow() override { delete this; }
  // Reads the content once; false (with m_error set) when it cannot be read.
  bool load();

  std::shared_ptr<const Archive> m_archive;
  const Entry* m_entry;
  dp::String m_contentType;
  std::vector<uint8_t> m_key;
  bool m_loaded = false;
  dp::Data m_content;
  std::string m_error;
};

}  // namespace zip
