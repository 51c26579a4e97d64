#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/data_string.h"
#include "platform/stream.h"

namespace dpio {

class Partition;

// A random-access stream over one file of a partition, answering inside
// each request. The whole file is mapped read-only once and ranges are
// handed over as views into the mapping, which a block being delivered
// keeps alive even when its client detaches (and so closes the stream's
// file) inside the callback; when mapping fails (an empty file always does)
// the file is read through the C library, 4096 bytes a step. Files of 2 GiB
// or more are refused, since offsets are 32-bit.
class FileStream final : public StreamBase {
 public:
  static constexpr size_t kReadStep = 4096;
  // The largest file size: offsets and lengths of requests are below 2^31.
  static constexpr int64_t kMaxFileSize = 2147483647;

  // Opens the file of a "file://" URL inside the partition, reporting to the
  // client (when not null) "E_IO_UNSUPPORTED_URL", "E_IO_CANNOT_OPEN",
  // "E_IO_CANNOT_SEEK", "E_IO_CANNOT_GET_FILE_SIZE" or "E_IO_FILE_TOO_LARGE"
  // (nothing open then; see isOpen), or the warning "W_IO_CANNOT_MEMMAP"
  // when it reads without a mapping. `mapFile` false skips the mapping.
  FileStream(Partition* partition, const dp::String& url, StreamClient* client,
             bool mapFile = true);

  // True when the file was opened.
  [[nodiscard]] bool isOpen() const { return m_file != nullptr || m_mapping != nullptr; }

  // A null client also closes the file: nothing can be delivered afterwards.
  void setStreamClient(StreamClient* client) override;
  [[nodiscard]] uint32_t getCapabilities() override {
    return kStreamCapabilityBasic | kStreamCapabilityRandomAccess;
  }
  // totalLengthReady (the size), propertyReady ("Content-Type" by the file
  // name's extension), propertiesReady.
  void requestInfo() override;
  // Blocks covering the range, in order. A range reaching past the end ends
  // with a final block; one that ends exactly at the end is not final (the
  // next request at the end gives an empty final block). Without a file: one
  // null final block.
  void requestBytes(uint32_t offset, uint32_t length) override;
  void reportWriteError(const dp::String& /*error*/) override {}

 private:
  ~FileStream() override;
  void destroyNow() override { delete this; }

  static FILE* openRegularFile(const char* path);
  bool open(const char* path, bool mapFile);
  void close();
  // Reports an error to the client, if one is bound.
  void report(const char* error);
  void sendBlock(uint32_t offset, const dp::Data& bytes, bool final);
  void requestMappedBytes(uint32_t offset, uint32_t length);
  void requestReadBytes(uint32_t offset, uint32_t length);

  FILE* m_file = nullptr;
  std::shared_ptr<const uint8_t> m_mapping;  // unmapped with its last holder
  uint32_t m_size = 0;
  dp::String m_contentType;
};

}  // namespace dpio
