#include "pdf/document/pdf_document_provider.h"

#include <cstring>

#include "pdf/document/pdf_document.h"
#include "platform/document_provider_registry.h"
#include "platform/never_destroyed.h"

namespace empdf {

namespace {

class PDFDocumentProvider final : public dpdoc::DocumentProvider {
 public:
  // A new document for "application/pdf" (case and parameters matter), else
  // null.
  [[nodiscard]] dpdoc::Document* createDocument(dpdoc::DocumentClient* client,
                                                const dp::String& mimeType) override {
    static constexpr char kType[] = "application/pdf";
    size_t length = 0;
    const char* type = mimeType.data(&length);
    if (type == nullptr || length != sizeof kType - 1 || std::memcmp(type, kType, length) != 0) return nullptr;
    return new PDFDocument(client);
  }
};

}  // namespace

void registerPDFDocumentProvider() {
  // Built and registered once; the registry keeps it until the process ends.
  static dp::NeverDestroyed<PDFDocumentProvider> provider;
  static const bool registered = (dpdoc::registerDocumentProvider(&provider.get()), true);
  (void)registered;
}

}  // namespace empdf
