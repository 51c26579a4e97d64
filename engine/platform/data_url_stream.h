#pragma once

#include "platform/data_string.h"

namespace dpio {

class OperationListener;
class Stream;
class StreamClient;

// A memory stream over the payload of a "data:" URL: the content type is the
// URL's media type ("text/plain;charset=US-ASCII" when it has none), the data
// the decoded payload (base64 after ";base64", else percent-encoded). The
// client (bound when not null) and the listener are not owned; the caller
// owns the stream and ends it with release. On failure answers null after
// reporting "E_IO_NOT_DATA_URL" or "E_IO_DATA_URL_SYNTAX" to the client, when
// there is one.
// Decodes a "data:" URL into its media type and payload, as above; answers
// null, or the error code (outputs untouched).
[[nodiscard]] const char* decodeDataUrl(const dp::String& url, dp::String* mediaType,
                                        dp::Data* data);

[[nodiscard]] Stream* openDataUrlStream(const dp::String& url, StreamClient* client,
                                        OperationListener* listener);

}  // namespace dpio
