#pragma once

// Registers the EPUB package document provider with the document-provider
// registry the first time it is called (later calls do nothing); the host's
// start-up registers it after the kinds a package's entries open as. The
// provider makes a package::PackageDocument for the MIME types
// "application/epub+zip" and "application/vnd.oasis.opendocument.text".
void registerPackageDocumentProvider();
