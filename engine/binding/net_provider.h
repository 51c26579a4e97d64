#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/provider_slots.h"

namespace tarn {

// The URL without the password of its user information, for traces, logs and
// messages.
[[nodiscard]] std::string withoutPassword(const std::string& url);

// Told of a transfer's progress; answers whether it may go on (false aborts
// it, and the stream ends in "E_STREAM_ERROR: CURL returned 42 (2A)").
class NetProgressListener {
 public:
  virtual ~NetProgressListener() = default;
  [[nodiscard]] virtual bool canContinue(double downloadTotal, double downloadNow,
                                         double uploadTotal, double uploadNow) = 0;
};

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

  // Trace output of the streams opened from now on: null (the start-up
  // state) turns it off. Each stream writes its creation, the response
  // headers and the bytes sent and received; URLs appear without their
  // password. libcurl's verbose mode stays off: it would print the
  // credentials of a URL's user information (as an Authorization header).
  void setTraceOutput(std::FILE* out) { m_traceOutput = out; }
  // The listener (not owned) that the streams opened from now on ask while
  // they transfer; null (the start-up state) for none.
  void setProgressListener(NetProgressListener* listener) { m_progressListener = listener; }

 private:
  long m_timeoutSeconds;
  std::FILE* m_traceOutput = nullptr;
  NetProgressListener* m_progressListener = nullptr;
};

}  // namespace tarn
