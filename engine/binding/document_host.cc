#include "binding/document_host.h"

#include "platform/document.h"

namespace tarn {

DocumentHost::~DocumentHost() {
  if (m_document) m_document->release();
}

}  // namespace tarn
