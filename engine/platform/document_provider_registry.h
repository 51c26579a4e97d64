#pragma once

#include "platform/data_string.h"
#include "platform/document.h"
#include "platform/interface.h"

namespace dpdoc {

// A document kind's factory.
class DocumentProvider : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceDocumentProvider; }

  // A new document reporting to the client when the kind handles the MIME
  // type (owned by the caller), else null.
  [[nodiscard]] virtual Document* createDocument(DocumentClient* client,
                                                 const dp::String& mimeType) = 0;
};

// Appends a provider to the process-wide registry (never removed, never
// deleted; registering one twice lists it twice).
void registerDocumentProvider(DocumentProvider* provider);

// Asks the providers from the last registered to the first; the first
// document made is the answer. Null when none accepts the type.
[[nodiscard]] Document* createDocument(DocumentClient* client, const dp::String& mimeType);

}  // namespace dpdoc
