#include "epub/chapter_client.h"

#include <cstring>

#include "epub/package_document.h"

namespace package {

void* ChapterClient::getOptionalInterface(const char* name) {
  if (name != nullptr && std::strcmp(name, "dpdoc::Document_topLevel") == 0) {
    return static_cast<dpdoc::Document*>(m_package);
  }
  if (name != nullptr && std::strcmp(name, dpdoc::kPackageKeyInterface) == 0) {
    return const_cast<char*>(m_package->packageKey());
  }
  return m_package->hostClient()->getOptionalInterface(name);
}

dpio::Stream* ChapterClient::getResourceStream(const dp::String& url, int /*flags*/) {
  return m_package->openResource(url);
}

bool ChapterClient::canContinueProcessing(int kind) {
  return m_package->hostClient()->canContinueProcessing(kind);
}

void ChapterClient::reportDocumentError(const dp::String& error) {
  // The chapter keeps the string in its own list, which the package's group
  // shows; the host hears of it at once.
  m_package->hostClient()->reportDocumentError(error);
}

void ChapterClient::reportDocumentEvent(uintptr_t first, uintptr_t second) {
  m_package->hostClient()->reportDocumentEvent(first, second);
}

}  // namespace package
