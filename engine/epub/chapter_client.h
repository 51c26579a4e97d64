#pragma once

#include "platform/document.h"

namespace package {

class PackageDocument;

// The client of one chapter: resources come from the package, the
// top-level document is the package, and everything else goes to the
// package's own client.
class ChapterClient final : public dpdoc::DocumentClient {
 public:
  explicit ChapterClient(PackageDocument* package) : m_package(package) {}

  // "dpdoc::Document_topLevel" answers the package (as a dpdoc::Document*),
  // dpdoc::kPackageKeyInterface its key (a const char*); other names are
  // asked of the package's client.
  [[nodiscard]] void* getOptionalInterface(const char* name) override;
  [[nodiscard]] int interfaceVersion() override { return 1; }
  [[nodiscard]] dpio::Stream* getResourceStream(const dp::String& url, int flags) override;
  [[nodiscard]] bool canContinueProcessing(int kind) override;
  // The package reports its own loading state.
  void reportLoadingState(int /*state*/, uintptr_t /*word*/) override {}
  void reportDocumentError(const dp::String& error) override;
  void reportDocumentEvent(uintptr_t first, uintptr_t second) override;
  void requestDocumentPassword() override {}
  void notifyDocumentHost(uintptr_t /*word*/) override {}

 private:
  PackageDocument* m_package;
};

}  // namespace package
