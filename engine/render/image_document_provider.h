#pragma once

namespace image {

// Registers the provider of image documents with the document-provider
// registry on the first call; later calls do nothing. The provider answers
// exactly "image/jpeg", "image/png", "image/gif" and "image/bmp". Host
// start-up calls this before it registers the other document kinds, so that
// image documents are asked last.
void registerImageDocumentProvider();

}  // namespace image
