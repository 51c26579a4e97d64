#include "binding/net_stream.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "binding/jni_bridge.h"

namespace tarn {
namespace {

// Redirects followed before a transfer fails (a redirect loop ends here).
constexpr long kMaxRedirects = 20;
// Bytes of a block that the trace shows.
constexpr size_t kTracedBytes = 4096;

}  // namespace

std::string withoutPassword(const std::string& url) {
  size_t authority = url.find("://");
  if (authority == std::string::npos) return url;
  authority += 3;
  size_t end = url.find_first_of("/?#", authority);
  if (end == std::string::npos) end = url.size();
  size_t at = url.rfind('@', end - 1);
  if (at == std::string::npos || at < authority) return url;
  size_t colon = url.find(':', authority);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon) + url.substr(at);
}

namespace {

std::string textOf(const dp::String& string) {
  size_t length = 0;
  const char* text = string.data(&length);
  return text ? std::string(text, length) : std::string();
}

// The positive value of a "Content-Length" header, or 0.
uint32_t contentLength(const char* value) {
  errno = 0;
  char* end = nullptr;
  long long length = std::strtoll(value, &end, 10);
  if (end == value || errno == ERANGE || length <= 0 || length > UINT32_MAX) return 0;
  return static_cast<uint32_t>(length);
}

}  // namespace

NetStream::NetStream(const dp::String& method, const dp::String& url, dpio::StreamClient* client,
                     dpio::Stream* body, const Options& options)
    : m_trace(options.traceOutput), m_progressListener(options.progressListener) {
  setStreamClient(client);
  std::string urlText = textOf(url);
  if (m_trace) logMessage(kLogInfo, "%s\n", withoutPassword(urlText).c_str());
  m_curl = curl_easy_init();
  if (!m_curl) return;
  std::string methodText = textOf(method);
  if (m_trace) {
    std::fprintf(m_trace, "Created stream %08" PRIxPTR ", %s %s\n", reinterpret_cast<uintptr_t>(this),
                 methodText.c_str(), withoutPassword(urlText).c_str());
  }
  bool post = methodText == "POST";
  if (post && body) collectBody(body);
  configure(urlText, post, options.timeoutSeconds);
}

NetStream::~NetStream() {
  if (m_curl) curl_easy_cleanup(m_curl);
  curl_slist_free_all(m_headerList);
}

void NetStream::collectBody(dpio::Stream* body) {
  body->setStreamClient(&m_bodyCollector);
  body->requestInfo();
  body->requestBytes(0, dpio::kStreamWholeLength);
  // Whatever the body stream sends later has nowhere to go.
  body->setStreamClient(nullptr);
}

void NetStream::configure(const std::string& url, bool post, long timeoutSeconds) {
  curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
  // Only the web: libcurl also knows file://, dict://, ftp:// and more, which
  // would let a document's URL read local files or reach other services.
  curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(m_curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  if (post) {
    curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
    if (!m_bodyContentType.empty() && !m_body.empty()) {
      std::string header = "Content-type: " + m_bodyContentType;
      m_headerList = curl_slist_append(nullptr, header.c_str());
      // No "100 Continue" block before the response: sending pauses when the
      // first header block ends, which would stall a body not yet sent.
      if (m_headerList) m_headerList = curl_slist_append(m_headerList, "Expect:");
      curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headerList);
      curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, &NetStream::readCallback);
      curl_easy_setopt(m_curl, CURLOPT_READDATA, this);
      curl_easy_setopt(m_curl, CURLOPT_SEEKFUNCTION, &NetStream::seekCallback);
      curl_easy_setopt(m_curl, CURLOPT_SEEKDATA, this);
      curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size()));
    } else {
      // No body data: post an empty body (libcurl would otherwise read the
      // process's standard input).
      curl_easy_setopt(m_curl, CURLOPT_HEADER, 0L);
      curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, "");
      curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE, 0L);
    }
  }
  curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &NetStream::headerCallback);
  curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &NetStream::writeCallback);
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, timeoutSeconds);
  // An error status fails the transfer instead of passing the error page
  // off as the resource.
  curl_easy_setopt(m_curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &NetStream::progressCallback);
  curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
}

void NetStream::requestInfo() {
  if (m_state != State::kIdle) return;
  m_state = State::kInfoRequested;
  performTransfer();
}

void NetStream::requestBytes(uint32_t /*offset*/, uint32_t /*length*/) {
  State previous = m_state;
  m_state = State::kStreaming;
  // Once the transfer runs, the bytes reach the client as they come.
  if (previous == State::kIdle) performTransfer();
  if (previous == State::kHeadersComplete) resumeSending();
}

void NetStream::endHeaderBlock() {
  // Sending pauses while the client hears of the headers; asking for the
  // body (requestBytes) resumes it. A client that does not ask must not
  // stall the transfer (libcurl would wait for the resume until the
  // time-out): the pause ends when the callback returns, and the body then
  // comes as pending bytes.
  curl_easy_pause(m_curl, CURLPAUSE_SEND);
  m_state = State::kHeadersComplete;
  client()->propertiesReady();
  if (m_state == State::kHeadersComplete) resumeSending();
}

void NetStream::resumeSending() {
  if (m_curl) curl_easy_pause(m_curl, CURLPAUSE_CONT);
}

void NetStream::reportWriteError(const dp::String& error) {
  BusyScope busy(this);
  if (dpio::StreamClient* target = client()) target->reportError(error);
}

void NetStream::reportToClient(const char* error) {
  if (dpio::StreamClient* target = client()) target->reportError(dp::String(error));
}

void NetStream::deliver(const uint8_t* bytes, size_t length, bool final) {
  dpio::StreamClient* target = client();
  if (!target) return;
  uint32_t offset = m_deliveredOffset;
  m_deliveredOffset += static_cast<uint32_t>(length);
  static const uint8_t kNoBytes = 0;
  target->bytesReady(offset, dp::Data::overBytes(length ? bytes : &kNoBytes, length), final);
}

void NetStream::performTransfer() {
  BusyScope busy(this);
  // A null handle makes libcurl answer CURLE_BAD_FUNCTION_ARGUMENT.
  CURLcode code = curl_easy_perform(m_curl);
  if (code != CURLE_OK) {
    char message[64];
    std::snprintf(message, sizeof message, "E_STREAM_ERROR: CURL returned %d (%X)",
                  static_cast<int>(code), static_cast<unsigned>(code));
    reportToClient(message);
    return;
  }
  std::vector<uint8_t> pending;
  pending.swap(m_pending);
  deliver(pending.data(), pending.size(), true);
}

size_t NetStream::onHeaderLine(const char* line, size_t length) {
  BusyScope busy(this);
  if (!client()) return 0;
  // Only the first header block is reported (after a followed redirect the
  // client keeps the redirect's properties).
  if (m_state == State::kHeadersComplete || m_state == State::kStreaming) return length;
  // Trailing blanks and control characters go; bytes of 0x80 and above are
  // text (UTF-8 or Latin-1) and stay.
  size_t textLength = length;
  while (textLength > 0 && static_cast<unsigned char>(line[textLength - 1]) <= 0x20) --textLength;
  if (textLength == 0) {
    endHeaderBlock();
  } else {
    reportHeader(std::string(line, textLength));
  }
  return client() ? length : 0;
}

void NetStream::reportHeader(const std::string& text) {
  // Lines without a colon (the status line) carry no property.
  size_t colon = text.find(':');
  if (colon == std::string::npos) return;
  std::string name = text.substr(0, colon);
  size_t valueStart = text.find_first_not_of(' ', colon + 1);
  std::string value = valueStart == std::string::npos ? std::string() : text.substr(valueStart);
  if (name == "Content-Length") {
    uint32_t total = contentLength(value.c_str());
    if (total > 0) client()->totalLengthReady(total);
    return;
  }
  if (m_trace) {
    std::fprintf(m_trace, "Stream %08" PRIxPTR " header: %s: %s\n",
                 reinterpret_cast<uintptr_t>(this), name.c_str(), value.c_str());
  }
  client()->propertyReady(dp::String::fromBytes(name.data(), name.size()),
                          dp::String::fromBytes(value.data(), value.size()));
}

size_t NetStream::onBodyBlock(const uint8_t* block, size_t length) {
  BusyScope busy(this);
  if (!client()) return 0;
  bool final = length == 0;
  switch (m_state) {
    case State::kIdle:
      return 0;
    case State::kInfoRequested:
      m_pending.insert(m_pending.end(), block, block + length);
      endHeaderBlock();
      break;
    case State::kHeadersComplete: {
      m_pending.insert(m_pending.end(), block, block + length);
      std::vector<uint8_t> pending;
      pending.swap(m_pending);
      m_state = State::kStreaming;
      deliver(pending.data(), pending.size(), final);
      break;
    }
    case State::kStreaming:
      if (m_trace) traceBlock("in", m_deliveredOffset, block, length);
      deliver(block, length, final);
      break;
  }
  return client() ? length : 0;
}

int NetStream::onProgress(curl_off_t downloadTotal, curl_off_t downloadNow,
                          curl_off_t uploadTotal, curl_off_t uploadNow) {
  if (!m_progressListener) return 0;
  bool goOn = m_progressListener->canContinue(
      static_cast<double>(downloadTotal), static_cast<double>(downloadNow),
      static_cast<double>(uploadTotal), static_cast<double>(uploadNow));
  return goOn ? 0 : 1;
}

void NetStream::traceBlock(const char* direction, uint32_t offset, const uint8_t* bytes,
                           size_t length) {
  std::fprintf(m_trace, "Stream %08" PRIxPTR " %s offset=%u\n", reinterpret_cast<uintptr_t>(this),
               direction, offset);
  size_t shown = std::min(length, kTracedBytes);
  for (size_t i = 0; i < shown; ++i) {
    unsigned char c = bytes[i];
    std::fputc(c == '\t' || c == '\n' || (c >= 0x20 && c <= 0x7E) ? c : '.', m_trace);
  }
  if (shown < length) std::fprintf(m_trace, "...[%zu bytes]...", length - shown);
  std::fputc('\n', m_trace);
}

size_t NetStream::readBody(char* buffer, size_t capacity) {
  size_t count = std::min(capacity, m_body.size() - m_bodyReadOffset);
  std::memcpy(buffer, m_body.data() + m_bodyReadOffset, count);
  m_bodyReadOffset += count;
  return count;
}

int NetStream::seekBody(curl_off_t offset) {
  // libcurl rewinds the body when it must send it again (after a redirect).
  if (offset < 0 || static_cast<uint64_t>(offset) > m_body.size()) return CURL_SEEKFUNC_FAIL;
  m_bodyReadOffset = static_cast<size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// libcurl is C: no exception may cross it. A callback whose work throws
// (the client's, or running out of memory) aborts the transfer, which then
// ends in the client's reportError.
template <typename Result, typename Work>
Result NetStream::guardCallback(Result abort, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return abort;
  }
}

size_t NetStream::headerCallback(char* buffer, size_t size, size_t count, void* stream) {
  return guardCallback(size_t{0}, [&] {
    return static_cast<NetStream*>(stream)->onHeaderLine(buffer, size * count);
  });
}

size_t NetStream::writeCallback(char* buffer, size_t size, size_t count, void* stream) {
  return guardCallback(size_t{0}, [&] {
    return static_cast<NetStream*>(stream)->onBodyBlock(reinterpret_cast<const uint8_t*>(buffer),
                                                        size * count);
  });
}

size_t NetStream::readCallback(char* buffer, size_t size, size_t count, void* stream) {
  return guardCallback(size_t{CURL_READFUNC_ABORT}, [&] {
    return static_cast<NetStream*>(stream)->readBody(buffer, size * count);
  });
}

int NetStream::progressCallback(void* stream, curl_off_t downloadTotal, curl_off_t downloadNow,
                                curl_off_t uploadTotal, curl_off_t uploadNow) {
  return guardCallback(1, [&] {
    return static_cast<NetStream*>(stream)->onProgress(downloadTotal, downloadNow, uploadTotal,
                                                       uploadNow);
  });
}

int NetStream::seekCallback(void* stream, curl_off_t offset, int origin) {
  return guardCallback(int{CURL_SEEKFUNC_FAIL}, [&] {
    return origin == SEEK_SET ? static_cast<NetStream*>(stream)->seekBody(offset)
                              : CURL_SEEKFUNC_CANTSEEK;
  });
}

void NetStream::BodyCollector::propertyReady(const dp::String& name, const dp::String& value) {
  if (textOf(name) == "Content-Type") m_owner->m_bodyContentType = textOf(value);
}

void NetStream::BodyCollector::totalLengthReady(uint32_t /*length*/) {
  // The body grows with the bytes that actually arrive.
}

void NetStream::BodyCollector::bytesReady(uint32_t offset, const dp::Data& bytes, bool /*final*/) {
  std::vector<uint8_t>& body = m_owner->m_body;
  if (offset != body.size()) {
    m_owner->reportToClient("Stream received non-sequentially");
    return;
  }
  size_t length = 0;
  const uint8_t* data = bytes.data(&length);
  if (!data) return;
  if (m_owner->m_trace) m_owner->traceBlock("out", offset, data, length);
  body.insert(body.end(), data, data + length);
}

void NetStream::BodyCollector::reportError(const dp::String& error) {
  if (dpio::StreamClient* target = m_owner->client()) target->reportError(error);
}

}  // namespace tarn
