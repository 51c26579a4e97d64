/*
 * Keeps the process-wide list of document factories and tries them newest first, so a later
 * provider takes precedence over an earlier one for the same type.
 */
#include "platform/document_provider_registry.h"

#include "platform/pointer_vector.h"

namespace dpdoc {
namespace {

// Built on first use, so registration works even during static initialization.
dp::PointerVector& providers() {
  static dp::PointerVector registry;
  return registry;
}

}  // namespace

void registerDocumentProvider(DocumentProvider* provider) { providers().append(provider); }

Document* createDocument(DocumentClient* client, const dp::String& mimeType) {
  const dp::PointerVector& registry = providers();
  for (int32_t i = registry.count() - 1; i >= 0; --i) {
    auto* provider = static_cast<DocumentProvider*>(registry.at(i));
    if (Document* document = provider->createDocument(client, mimeType)) return document;
  }
  return nullptr;
}

}  // namespace dpdoc
