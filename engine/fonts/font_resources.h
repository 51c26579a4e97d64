#pragma once

#include "runtime/block.h"

namespace quorrin::fonts {

// Font files the host's resource provider delivers ("res:///fonts/...").

// True when the provider delivers `url`.
[[nodiscard]] bool hasFontResource(const char* url);

// A block source over the whole file of `url`, or null for a missing
// provider or resource, a failed read or an empty file. The source holds
// the bytes. Raises runtime code 0 when memory runs out.
[[nodiscard]] RCPtr<pdf::BlockSource> openFontResource(AppContext& context, const char* url);

}  // namespace quorrin::fonts
