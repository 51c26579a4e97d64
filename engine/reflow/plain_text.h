#pragma once

#include "platform/data_string.h"

namespace pxf {

class ReflowLocation;

// The longest text getText answers; a longer range answers null.
constexpr size_t kMaxPlainTextBytes = 100000;

// The text between two locations of one reflow document: the text nodes of
// the expanded tree in document order outside non-content elements, from the
// start offset in the first to the end offset in the last (UTF-8), a line
// break between the texts of two blocks (paragraphs, headings, list items,
// table cells), white space alone between blocks left out. Null
// when either is missing, the start has no node or does not come strictly
// first, the end is never reached (and is not the document's end), or the
// text exceeds kMaxPlainTextBytes.
[[nodiscard]] dp::String plainText(ReflowLocation* start, ReflowLocation* end);

}  // namespace pxf
