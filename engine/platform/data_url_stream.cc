#include "platform/data_url_stream.h"

#include <string_view>

#include "foundation/string.h"
#include "platform/memory_stream.h"
#include "platform/text_helpers.h"

namespace dpio {

namespace {

constexpr std::string_view kScheme = "data:";
constexpr std::string_view kBase64Suffix = ";base64";
constexpr char kDefaultMediaType[] = "text/plain;charset=US-ASCII";

Stream* fail(StreamClient* client, const char* error) {
  if (client != nullptr) client->reportError(dp::String(error));
  return nullptr;
}

}  // namespace

const char* decodeDataUrl(const dp::String& url, dp::String* mediaTypeOut, dp::Data* dataOut) {
  if (url.isNull()) return "E_IO_NOT_DATA_URL";
  // The foundation string of the URL (shared, not copied, for the usual
  // provider) ends in a NUL, which the decoders need.
  uft::Value urlString = dp::String::uftString(url);
  const char* bytes = uft::String::data(urlString);
  std::string_view text(bytes, uft::String::length(urlString));
  if (text.substr(0, kScheme.size()) != kScheme) return "E_IO_NOT_DATA_URL";
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return "E_IO_DATA_URL_SYNTAX";
  std::string_view mediaType = text.substr(kScheme.size(), comma - kScheme.size());
  bool base64 = mediaType.size() >= kBase64Suffix.size() &&
                mediaType.substr(mediaType.size() - kBase64Suffix.size()) == kBase64Suffix;
  if (base64) mediaType.remove_suffix(kBase64Suffix.size());
  // A media type of parameters only loses them with the missing type.
  if (mediaType.empty() || mediaType.front() == ';') mediaType = kDefaultMediaType;
  // The payload runs to the end of the text.
  dp::Data data = dp::decodeText(bytes + comma + 1,
                                 base64 ? dp::base64DecodeInto : dp::percentDecodeInto);
  if (data.isNull()) return "E_IO_DATA_URL_SYNTAX";
  *mediaTypeOut = dp::String::fromBytes(mediaType.data(), mediaType.size());
  *dataOut = data;
  return nullptr;
}

Stream* openDataUrlStream(const dp::String& url, StreamClient* client,
                          OperationListener* listener) {
  dp::String mediaType;
  dp::Data data;
  if (const char* error = decodeDataUrl(url, &mediaType, &data)) return fail(client, error);
  return createMemoryStream(mediaType, data, client, listener);
}

}  // namespace dpio
