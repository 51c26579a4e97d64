#pragma once

#include <cstdint>

#include "platform/data_string.h"
#include "platform/stream.h"

namespace dpio {

class OperationListener;

// A random-access stream over bytes already in memory, answering inside each
// request. Whole-content requests hand over the stream's own Data, partial
// ones views into its bytes: nothing is copied.
class MemoryStream final : public StreamBase {
 public:
  // Copies both values (the data shares the caller's buffer); the client
  // and the listener (both may be null) are not owned.
  MemoryStream(const dp::String& contentType, const dp::Data& data, StreamClient* client,
               OperationListener* listener);

  [[nodiscard]] uint32_t getCapabilities() override {
    return kStreamCapabilityBasic | kStreamCapabilityRandomAccess;
  }
  // totalLengthReady (the data's length), propertyReady ("Content-Type"),
  // propertiesReady.
  void requestInfo() override;
  // One block: the whole data (offset 0 and a length reaching its end), an
  // empty final block at the end (an offset past the end), the rest of the
  // data as a final block (a range past the end), or exactly the range (not
  // final, even when it ends at the end).
  void requestBytes(uint32_t offset, uint32_t length) override;
  // Passed on to the listener's reportError.
  void reportWriteError(const dp::String& error) override;

 private:
  ~MemoryStream() override = default;
  // Tells the listener finished (null), then deletes the stream.
  void destroyNow() override;

  OperationListener* m_listener;
  dp::String m_contentType;
  dp::Data m_data;
};

// A new memory stream (see MemoryStream), owned by the caller, who ends it
// with release.
[[nodiscard]] Stream* createMemoryStream(const dp::String& contentType, const dp::Data& data,
                                         StreamClient* client, OperationListener* listener);

}  // namespace dpio
