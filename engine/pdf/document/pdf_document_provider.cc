#include "pdf/document/pdf_document_provider.h"

#include <cstring>

#include "pdf/document/pdf_document.h"
#include "platform/document_provider_registry.h"
#include "platform/never_destroyed.h"
#include "runtime/app_context.h"

namespace empdf {

namespace {

class PDFDocumentProvider final : public dpdoc::DocumentProvider {
 public:
  explicit PDFDocumentProvider(quorrin::AppContext& context) : m_context(context) {}

  // A new document in the provider's context for "application/pdf" (case
  // and parameters matter), else null.
  [[nodiscard]] dpdoc::Document* createDocument(dpdoc::DocumentClient* client,
                                                const dp::String& mimeType) override {
    static constexpr char kType[] = "application/pdf";
    size_t length = 0;
    const char* type = mimeType.data(&length);
    if (type == nullptr || length != sizeof kType - 1 || std::memcmp(type, kType, length) != 0) return nullptr;
    return new PDFDocument(client, m_context);
  }

 private:
  quorrin::AppContext& m_context;
};

}  // namespace

void registerPDFDocumentProvider() {
  // Built and registered once; the registry keeps it until the process ends,
  // so its documents run in the process's context.
  static dp::NeverDestroyed<PDFDocumentProvider> provider(quorrin::defaultAppContext());
  static const bool registered = (dpdoc::registerDocumentProvider(&provider.get()), true);
  (void)registered;
}

}  // namespace empdf
