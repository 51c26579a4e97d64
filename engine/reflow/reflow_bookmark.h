#pragma once

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"

namespace xda {
class Processor;
}

namespace pxf {

class LocationHost;
class ReflowLocation;

// Reflow bookmarks, the persistent text of a position:
//   "#point(/2/4/1:17)"  child numbers from the document node of the source
//                        tree (all child nodes, from 1), then ":" and the
//                        byte offset; an offset above 2^33 (2^32) carries
//                        affinity forward (backward), and a separator and
//                        "f", "b" or "u" may follow it;
//   "#element(/2/4)"     element children only, no offset;
//   "#chapter2"          the element with that ID.
// Paths always run through the source tree, so bookmarks survive a new
// expansion or layout.

// The location of a bookmark (one reference for the caller), or null when
// the text is malformed or names no node that the expanded tree shows.
[[nodiscard]] ReflowLocation* locationFromBookmark(LocationHost* host, const uft::Value& bookmark);

// The "#point(...)" bookmark of a node of the expanded tree and an offset;
// the empty string when the node has no source node or is not found among
// its parent's children.
[[nodiscard]] uft::Value buildBookmark(xda::Processor* processor, const mdom::Node& node, int32_t offset);

}  // namespace pxf
