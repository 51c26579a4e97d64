#pragma once

namespace tarn {

// Registers every document kind the engine opens with the document-provider
// registry, each once per process (later calls do nothing). The registry
// asks the last registered kind first, so the order is: the kinds a
// package's entries open as (raster images, then reflow documents), then
// EPUB packages, then PDF. A new kind adds its one registration call here,
// in that order.
void registerDocumentKinds();

}  // namespace tarn
