#pragma once

#include <cstdint>
#include <string>

#include "runtime/block.h"
#include "platform/stream.h"

namespace empdf {

// The bytes of a document with its changes: the bytes the document was
// read from (`source`, whose length is L) followed by an update appended
// in memory. It answers inside its requests.
class UpdatedDocumentStream final : public dpio::StreamBase {
 public:
  static constexpr size_t kBlockSize = 4096;

  // Keeps `source` (counted) and takes `appended`. The whole must fit the
  // stream's 32-bit offsets; fits() says whether it does.
  UpdatedDocumentStream(quorrin::BlockSource& source, std::string appended);
  [[nodiscard]] bool fits() const { return m_total <= UINT32_MAX; }

  [[nodiscard]] uint32_t getCapabilities() override { return dpio::kStreamCapabilityBasic; }
  // totalLengthReady (L plus the update's length), propertyReady
  // ("Content-Type" "application/pdf"), propertiesReady.
  void requestInfo() override;
  // Every byte from `offset` to the end (the length is not consulted), in
  // blocks of 4096 bytes; the last block, shorter, is marked final (an
  // offset at or past the end gives an empty final block). A source that
  // delivers less than it holds ends the data there.
  void requestBytes(uint32_t offset, uint32_t length) override;
  void reportWriteError(const dp::String&) override {}

 private:
  ~UpdatedDocumentStream() override = default;
  void destroyNow() override { delete this; }
  // Fills `block` with up to kBlockSize bytes at `offset`; answers the count.
  [[nodiscard]] size_t fill(int64_t offset, uint8_t* block);

  quorrin::RCPtr<quorrin::BlockSource> m_source;
  int64_t m_sourceLength;
  std::string m_appended;
  int64_t m_total;
};

}  // namespace empdf
