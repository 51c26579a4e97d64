#pragma once

#include <cstdint>

#include "pdf/store/object.h"

namespace quorrin::pdf::store {
class Store;
}

namespace empdf {

// Destinations as far as the outline needs them (ISO 32000-1 12.3.2): the
// page an explicit destination array names, named destinations of the
// catalog's "Dests" dictionary and of the "Dests" name tree, and the "GoTo"
// action. Each raises runtime code 2 for malformed data.

// The destination of an outline item: its "Dest", else the "D" of a "GoTo"
// action "A"; the null object when it has neither.
[[nodiscard]] quorrin::pdf::store::Object outlineItemDestination(const quorrin::pdf::store::Dictionary& item);

// The explicit destination array of a destination (followed through a name
// or string and a dictionary's "D"), or the null object when a name is not
// defined.
[[nodiscard]] quorrin::pdf::store::Object explicitDestination(quorrin::pdf::store::Store& store,
                                                             const quorrin::pdf::store::Object& destination);

// The zero-based page of an explicit destination array: its first element
// is a page reference, or (as some writers put it) a page number. -1 when
// that page is not in the document.
[[nodiscard]] int32_t destinationPage(quorrin::pdf::store::Store& store,
                                      const quorrin::pdf::store::Object& destination);

// The index of a page object in the page tree: the pages before it, counted
// up its "Parent" chain from the "Count" of the siblings before each node (a
// kid without "Count" counts 1). Raises runtime code 2 when the page is not
// among its parent's kids or the chain passes 999 levels.
[[nodiscard]] int32_t pageIndexByTreeWalk(quorrin::pdf::store::Store& store,
                                          quorrin::pdf::store::Reference page);

}  // namespace empdf
