#pragma once

#include "foundation/value.h"

namespace xda {

// The input index of a rule's attributes Dict: each input configuration that
// a forwarder of the Dict reads, mapped to a Dict (attribute key to
// forwarder Value) of the entries that read it. Constants give no entries;
// with no entry at all the result is the shared empty Dict. A new reference.
[[nodiscard]] uft::Value buildInputIndex(const uft::Value& attributes);

}  // namespace xda
