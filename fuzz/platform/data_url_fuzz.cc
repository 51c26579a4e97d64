// data: URLs, percent decoding and base64 decoding on arbitrary text: the
// decoders' measuring passes agree with what they write, and opening a data:
// URL stream never fails except with its errors.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/data_string.h"
#include "platform/data_url_stream.h"
#include "platform/stream.h"
#include "platform/text_helpers.h"

namespace {

void checkDecoder(const char* text, dp::TextDecoder decoder) {
  ptrdiff_t count = decoder(text, nullptr, 0);
  if (count < 0) return;
  std::vector<uint8_t> buffer(static_cast<size_t>(count) + 1);
  if (decoder(text, buffer.data(), static_cast<size_t>(count)) != count) abort();
  if (count > 0 && decoder(text, buffer.data(), static_cast<size_t>(count) - 1) != count) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* terminated = text.c_str();  // stops at the first NUL
  checkDecoder(terminated, dp::percentDecodeInto);
  checkDecoder(terminated, dp::base64DecodeInto);
  dp::String string(terminated);
  (void)dp::urlDecode(string);
  (void)dp::urlEncode(string);
  (void)dp::base64Decode(string);
  std::string url = "data:" + std::string(terminated);
  if (dpio::Stream* stream = dpio::openDataUrlStream(dp::String(url.c_str()), nullptr, nullptr)) {
    stream->requestInfo();
    stream->release();
  }
  return 0;
}
