#include "binding/net_provider.h"

#include "binding/net_stream.h"

namespace tarn {

NetProvider::NetProvider(long timeoutSeconds) : m_timeoutSeconds(timeoutSeconds) {
  // libcurl's process-wide set-up, before any thread can create a handle.
  static const CURLcode s_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT);
  static_cast<void>(s_curlReady);
}

dpio::Stream* NetProvider::open(const dp::String& method, const dp::String& url,
                                dpio::StreamClient* client, uintptr_t /*reserved*/,
                                dpio::Stream* body) {
  NetStream::Options options{m_timeoutSeconds, m_traceOutput, m_progressListener};
  return new NetStream(method, url, client, body, options);
}

}  // namespace tarn
