/*
 * Creates package documents for two exact, case-sensitive MIME types, answering null for anything
 * else so that the registry can go on, and registers one process-wide provider.
 */
#include "epub/package_document_provider.h"

#include <cstring>

#include "epub/package_document.h"
#include "platform/document_provider_registry.h"
#include "platform/never_destroyed.h"

namespace {

class PackageDocumentProvider final : public dpdoc::DocumentProvider {
 public:
  [[nodiscard]] dpdoc::Document* createDocument(dpdoc::DocumentClient* client,
                                                const dp::String& mimeType) override {
    if (client == nullptr || mimeType.isNull()) return nullptr;
    const char* type = mimeType.data();
    if (std::strcmp(type, "application/epub+zip") != 0 &&
        std::strcmp(type, "application/vnd.oasis.opendocument.text") != 0) {
      return nullptr;
    }
    return new package::PackageDocument(client);
  }
};

}  // namespace

void registerPackageDocumentProvider() {
  static dp::NeverDestroyed<PackageDocumentProvider> provider;
  // The comma expression makes registering part of a static's initialisation, which the language
  // runs once, even when first calls coincide.
  static const bool registered = (dpdoc::registerDocumentProvider(&provider.get()), true);
  (void)registered;
}
