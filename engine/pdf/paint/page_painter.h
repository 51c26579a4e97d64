#pragma once

#include "base/matrix.h"
#include "raster/page_target.h"

namespace quorrin::pdf::store {
class Dictionary;
class Store;
}  // namespace quorrin::pdf::store

namespace quorrin::pdf::render {

class PaintCaches;

// Paints the content of `page` (its "Contents" under its inherited
// "Resources") into `target`, its user space mapped to the target's pixels by
// `pageToDevice`. `caches` are the document's (null: this paint's own).
// What is painted before an error stays; the error is raised.
void drawPageContent(store::Store& store, const store::Dictionary& page, const imaging::Matrix& pageToDevice,
                     const imaging::PageTarget& target, PaintCaches* caches = nullptr);

}  // namespace quorrin::pdf::render
