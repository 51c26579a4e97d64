#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace mtext {

// The whole content of a resource of the host ("res:///..." and the other
// URLs its resource provider serves) as a buffer Value; null when there is
// no provider, no stream, the read fails, or the content is longer than
// maxBytes.
[[nodiscard]] uft::Value loadResourceBytes(const uft::Value& url, uint32_t maxBytes);

}  // namespace mtext
