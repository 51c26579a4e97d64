#include "render/image_document_provider.h"

#include <cstring>

#include "platform/document_provider_registry.h"
#include "platform/never_destroyed.h"
#include "render/image_document.h"
#include "runtime/app_context.h"

namespace image {

namespace {

class ImageDocumentProvider final : public dpdoc::DocumentProvider {
 public:
  explicit ImageDocumentProvider(quorrin::AppContext& context) : m_context(context) {}

  // A new document in the provider's context for the picture types, else
  // null.
  [[nodiscard]] dpdoc::Document* createDocument(dpdoc::DocumentClient* client,
                                                const dp::String& mimeType) override {
    static constexpr const char* kTypes[] = {"image/jpeg", "image/png", "image/gif", "image/bmp"};
    size_t length = 0;
    const char* type = mimeType.data(&length);
    if (!type) return nullptr;
    for (const char* accepted : kTypes) {
      if (length == std::strlen(accepted) && std::memcmp(type, accepted, length) == 0) {
        return new ImageDocument(client, mimeType, m_context);
      }
    }
    return nullptr;
  }

 private:
  quorrin::AppContext& m_context;
};

}  // namespace

void registerImageDocumentProvider() {
  // Built and registered once; the registry keeps it until the process ends,
  // so its documents run in the process's context.
  static dp::NeverDestroyed<ImageDocumentProvider> provider(quorrin::defaultAppContext());
  static const bool registered = (dpdoc::registerDocumentProvider(&provider.get()), true);
  (void)registered;
}

}  // namespace image
