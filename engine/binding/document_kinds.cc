/*
 * Makes the image, reflow, package and PDF kinds available to document creation through one call
 * into each module.
 */
#include "binding/document_kinds.h"

#include "epub/package_document_provider.h"
#include "pdf/document/pdf_document_provider.h"
#include "reflow/reflow_document.h"
#include "render/image_document_provider.h"

namespace tarn {

// Statement order matters here: swapping two calls changes which of those kinds is asked first
// about a MIME type.
void registerDocumentKinds() {
  image::registerImageDocumentProvider();
  pxf::registerReflowDocumentProvider();
  registerPackageDocumentProvider();
  empdf::registerPDFDocumentProvider();
}

}  // namespace tarn
