#pragma once

#include <cstdint>

#include "dom/node.h"

// Pages of a laid-out reflow document are grouped into page sets, one per
// section; a page is named by its page set's number (the set's integer
// "xda:chunks" attribute, 0 when it is no integer) and its index in the set.
namespace pxf {

// The page of that number and index below start (which the walk takes as its
// root), or the null node. Page sets are looked for among start's
// descendants through containers only; the first set of the number wins,
// and its pages are counted in document order, also inside containers.
[[nodiscard]] mdom::Node findNodeByNumberAndIndex(const mdom::Node& start, int32_t number, int32_t index);

// The index of a page (its preceding sibling pages) and the number of its
// nearest page set; *number keeps its value when no page set holds the node.
void getNodeNumberAndIndex(const mdom::Node& node, int32_t* number, int32_t* index);

}  // namespace pxf
