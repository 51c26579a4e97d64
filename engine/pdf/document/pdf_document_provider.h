#pragma once

namespace empdf {

// Registers the provider of PDF documents ("application/pdf" exactly) with
// the document-provider registry on the first call; later calls do nothing.
void registerPDFDocumentProvider();

}  // namespace empdf
