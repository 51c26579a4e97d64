#pragma once

#include <cstdint>

#include "platform/data_string.h"
#include "platform/interface.h"

namespace dpio {
class Stream;
class StreamClient;
}  // namespace dpio

namespace dp {

class CryptoProvider;

// The host's network transfers.
class NetProvider : public Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return kInterfaceNetProvider; }

  // A new stream of the transfer (method "GET" or "POST"), owned by the
  // caller; `body` (not owned) is the request body or null.
  [[nodiscard]] virtual dpio::Stream* open(const String& method, const String& url,
                                           dpio::StreamClient* client, uintptr_t reserved,
                                           dpio::Stream* body) = 0;
};

// The host's resources ("data:", "res:///", "file:///" and its own assets).
class ResourceProvider : public Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return kInterfaceResourceProvider; }

  // A new stream of the resource, owned by the caller, or null.
  [[nodiscard]] virtual dpio::Stream* getResourceStream(const String& url, int flags) = 0;
};

// Process-wide slots, null until set. A setter only replaces the pointer: it
// neither deletes nor releases the previous provider, and the provider must
// live until the process ends.
void setNetProvider(NetProvider* provider);
[[nodiscard]] NetProvider* getNetProvider();
void setResourceProvider(ResourceProvider* provider);
[[nodiscard]] ResourceProvider* getResourceProvider();
// Counts the setResourceProvider calls: what was learnt of the resources
// (such as a missing one) holds while it stays the same.
[[nodiscard]] uint32_t resourceProviderGeneration();
void setCryptoProvider(CryptoProvider* provider);
[[nodiscard]] CryptoProvider* getCryptoProvider();

}  // namespace dp
