#pragma once

#include "runtime/block.h"

namespace quorrin::fonts {

// Font files the host's resource provider delivers ("res:///fonts/...").

// A block source over the whole file of `url`, or null for a missing
// provider or resource, a failed read or an empty file; `delivered`, when
// given, tells whether the provider delivered the resource at all. The
// source holds the bytes. Raises runtime code 0 when memory runs out.
[[nodiscard]] RCPtr<BlockSource> openFontResource(AppContext& context, const char* url,
                                                       bool* delivered = nullptr);

}  // namespace quorrin::fonts
