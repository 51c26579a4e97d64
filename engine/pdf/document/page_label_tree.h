#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/store/object.h"

namespace quorrin::pdf {

// Page labels of a document catalog's "PageLabels" number tree (ISO 32000-1
// 12.4.2). Both operations raise runtime code 2 for a damaged tree (wrong
// types, "Kids" nested past the depth limit).

// The label of zero-based page `page`: the prefix and the numeric part of its
// range, or page + 1 in decimal when the catalog has no labels or no range
// holds the page.
[[nodiscard]] std::string pageLabel(const store::Dictionary& catalog, int32_t page);

// The zero-based page whose label is `label`, or -1 (also for a page at or
// past `pageCount`). Without labels the label must be a decimal number from
// 1 to `pageCount` (an optional sign allowed).
[[nodiscard]] int32_t pageForLabel(const store::Dictionary& catalog, std::string_view label,
                                   int32_t pageCount);

}  // namespace quorrin::pdf
