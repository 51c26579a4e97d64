#pragma once

#include <cstdint>

#include "platform/provider_slots.h"

namespace tarn {

// The host's network transfers over libcurl: every stream it opens runs one
// HTTP GET or POST synchronously on the thread that asks the stream for
// data. Nothing is cached or shared between streams.
class NetProvider final : public dp::NetProvider {
 public:
  // Seconds a whole transfer may take.
  static constexpr long kTransferTimeoutSeconds = 300;

  explicit NetProvider(long timeoutSeconds = kTransferTimeoutSeconds);

  // A new tarn::NetStream owned by the caller (given back with release).
  // Never fails: a stream whose transfer cannot be set up reports an error
  // when asked for data. "POST" (exactly) posts the body stream's content;
  // any other method is a GET. `reserved` is unused.
  [[nodiscard]] dpio::Stream* open(const dp::String& method, const dp::String& url,
                                   dpio::StreamClient* client, uintptr_t reserved,
                                   dpio::Stream* body) override;

 private:
  long m_timeoutSeconds;
};

}  // namespace tarn
