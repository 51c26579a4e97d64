#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/data_string.h"
#include "platform/stream.h"

namespace tarn {

// The most bytes one block of a JavaArrayStream carries.
constexpr size_t kJavaArrayBlockBytes = size_t{64} << 10;

// A random-access stream over a byte array that stays in the Java heap (an
// asset an application answered). Nothing is copied up front: a request
// copies the bytes it delivers, one block of at most kJavaArrayBlockBytes at
// a time, into one buffer the stream keeps, so a consumer that stops early
// (a decoder that refuses what it has read and releases the stream) costs
// only what it read. Requests answer inside the call, on any thread (one the
// VM does not know is attached for the request). Not for concurrent use.
class JavaArrayStream final : public dpio::StreamBase {
 public:
  // Holds a global reference to `array` until destroyed; the content is its
  // first `length` bytes (at most the array's length).
  JavaArrayStream(JNIEnv* env, jbyteArray array, uint32_t length, const dp::String& contentType);

  [[nodiscard]] uint32_t getCapabilities() override {
    return dpio::kStreamCapabilityBasic | dpio::kStreamCapabilityRandomAccess;
  }
  // totalLengthReady, propertyReady ("Content-Type"), propertiesReady.
  void requestInfo() override;
  // The range a memory stream would answer in one block (the whole content
  // for offset 0 and a length reaching its end, else as
  // StreamBase::blockFor), delivered in order in blocks of at most
  // kJavaArrayBlockBytes; only the last may be final. Stops when the client
  // releases the stream or detaches; "E_IO_READ" when the array cannot be
  // read (no VM, a pending Java exception).
  void requestBytes(uint32_t offset, uint32_t length) override;
  // Nothing listens for write errors of an asset.
  void reportWriteError(const dp::String&) override {}

 private:
  ~JavaArrayStream() override;
  void destroyNow() override { delete this; }
  // Copies `count` bytes from `offset` into the buffer; false on a JNI failure.
  bool copyBlock(JNIEnv* env, uint32_t offset, size_t count);

  jbyteArray m_array;  // a global reference
  uint32_t m_length;
  dp::String m_contentType;
  std::vector<uint8_t> m_block;
};

}  // namespace tarn
