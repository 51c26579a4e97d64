#pragma once

#include <string_view>

#include "runtime/block.h"

namespace quorrin::pdf::text {

// The built-in fonts that draw CID-keyed fonts of the four CJK collections
// when a PDF file embeds none, delivered by the host's resource provider
// under "res:///fonts/". Keys are the collection and a style:
// "Japan1_Gothic", "Japan1_Mincho", "GB1_Gothic", ..., "Korea1_Mincho"; the
// two styles of a collection share one font.

// True when `key` is known and the resource provider delivers its font.
[[nodiscard]] bool hasCJKFallbackFont(std::string_view key);

// The resource URL of `key` (static text), or null for an unknown key.
[[nodiscard]] const char* cjkFallbackFontUrl(std::string_view key);

// A block source over the whole font file of `key`, or null for an unknown
// key, a missing provider or resource, a failed read or an empty file. The
// source holds the bytes. Raises runtime code 0 when memory runs out.
[[nodiscard]] RCPtr<BlockSource> openCJKFallbackFont(AppContext& context, std::string_view key);

}  // namespace quorrin::pdf::text
