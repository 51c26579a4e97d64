#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "binding/net_provider.h"
#include "platform/stream.h"

namespace tarn {

// One libcurl transfer as a stream. The client hears, in order: one
// propertyReady per header line of the first header block (except
// "Content-Length", which gives totalLengthReady when positive),
// propertiesReady, the body as bytesReady blocks from offset 0, and at the
// end a final bytesReady with the end flag, or reportError with
// "E_STREAM_ERROR: CURL returned <code> (<CODE in hex>)". A response with an
// HTTP error status (400 and above) delivers no body and ends in that error.
class NetStream final : public dpio::StreamBase {
 public:
  // What the provider hands each stream.
  struct Options {
    long timeoutSeconds;
    std::FILE* traceOutput;  // null: no trace
    NetProgressListener* progressListener;  // null: none
  };

  // Sets the transfer up; `body` (not owned) is read completely here when
  // the method is "POST".
  NetStream(const dp::String& method, const dp::String& url, dpio::StreamClient* client,
            dpio::Stream* body, const Options& options);

  [[nodiscard]] uint32_t getCapabilities() override { return dpio::kStreamCapabilityBasic; }
  // Runs the transfer when nothing was asked yet.
  void requestInfo() override;
  // The whole body is always delivered from offset 0: the arguments are
  // ignored. Runs the transfer when it has not run yet.
  void requestBytes(uint32_t offset, uint32_t length) override;
  // Passed on to the client.
  void reportWriteError(const dp::String& error) override;

 private:
  enum class State { kIdle, kInfoRequested, kHeadersComplete, kStreaming };

  // Gathers the request body from the body stream.
  class BodyCollector final : public dpio::StreamClient {
   public:
    explicit BodyCollector(NetStream* owner) : m_owner(owner) {}
    void propertyReady(const dp::String& name, const dp::String& value) override;
    void totalLengthReady(uint32_t length) override;
    void propertiesReady() override {}
    void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override;
    void reportError(const dp::String& error) override;

   private:
    NetStream* m_owner;
  };

  ~NetStream() override;
  void destroyNow() override { delete this; }

  void collectBody(dpio::Stream* body);
  void configure(const std::string& url, bool post, long timeoutSeconds);
  // The header block ended: the client hears propertiesReady.
  void endHeaderBlock();
  // Ends the pause of sending that the end of the header block started.
  void resumeSending();
  void traceBlock(const char* direction, uint32_t offset, const uint8_t* bytes, size_t length);
  [[nodiscard]] int onProgress(curl_off_t downloadTotal, curl_off_t downloadNow,
                               curl_off_t uploadTotal, curl_off_t uploadNow);
  void performTransfer();
  void reportToClient(const char* error);
  void deliver(const uint8_t* bytes, size_t length, bool final);

  size_t onHeaderLine(const char* line, size_t length);
  void reportHeader(const std::string& text);
  size_t onBodyBlock(const uint8_t* block, size_t length);
  size_t readBody(char* buffer, size_t capacity);
  int seekBody(curl_off_t offset);

  template <typename Result, typename Work>
  static Result guardCallback(Result abort, Work&& work) noexcept;
  static size_t headerCallback(char* buffer, size_t size, size_t count, void* stream);
  static size_t writeCallback(char* buffer, size_t size, size_t count, void* stream);
  static size_t readCallback(char* buffer, size_t size, size_t count, void* stream);
  static int seekCallback(void* stream, curl_off_t offset, int origin);
  static int progressCallback(void* stream, curl_off_t downloadTotal, curl_off_t downloadNow,
                              curl_off_t uploadTotal, curl_off_t uploadNow);

  BodyCollector m_bodyCollector{this};
  State m_state = State::kIdle;
  CURL* m_curl = nullptr;
  curl_slist* m_headerList = nullptr;
  std::string m_bodyContentType;
  std::vector<uint8_t> m_body;
  size_t m_bodyReadOffset = 0;
  std::vector<uint8_t> m_pending;  // body bytes that came before streaming began
  uint32_t m_deliveredOffset = 0;
  std::FILE* m_trace = nullptr;
  NetProgressListener* m_progressListener = nullptr;
};

}  // namespace tarn
