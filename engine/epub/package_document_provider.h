#pragma once

// Registers the raster-image document provider and then the EPUB package
// document provider with the document-provider registry the first time it is
// called (later calls do nothing). The
// provider makes a package::PackageDocument for the MIME types
// "application/epub+zip" and "application/vnd.oasis.opendocument.text".
void registerPackageDocumentProvider();
