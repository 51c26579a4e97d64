#pragma once

// Stand-ins for reflow tests: a document client that serves URLs from a
// table of entries (bytes and content type), "file://" URLs from the disk
// when asked to, and "res:///" URLs from the engine's laid-out resources,
// recording what it was asked and told; and an RGBA surface.

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../test_io.h"
#include "../test_release.h"
#include "../test_surfaces.h"
#include "../textlayout/resource_folder.h"
#include "epub/zip_archive.h"
#include "platform/data_string.h"
#include "platform/document.h"
#include "platform/memory_stream.h"
#include "platform/renderer.h"

namespace reflow_test {

class DocumentClient final : public dpdoc::DocumentClient {
 public:
  struct Entry {
    std::string type;
    std::string bytes;
  };

  void add(const std::string& url, const std::string& type, const std::string& bytes) {
    m_entries[url] = Entry{type, bytes};
  }
  // Every URL that begins with prefix and has no entry of its own.
  void addUnder(const std::string& prefix, const std::string& type, const std::string& bytes) {
    m_prefixed.emplace_back(prefix, Entry{type, bytes});
  }
  void serveFiles() { m_files = true; }

  // The top-level document, when one is set, is the only interface offered.
  void* getOptionalInterface(const char* name) override {
    return topLevel != nullptr && std::string(name) == "dpdoc::Document_topLevel" ? topLevel : nullptr;
  }
  int interfaceVersion() override { return 1; }
  dpio::Stream* getResourceStream(const dp::String& url, int) override {
    const std::string text = url.data() != nullptr ? url.data() : "";
    requests.push_back(text);
    const Entry* entry = nullptr;
    auto found = m_entries.find(text);
    if (found != m_entries.end()) entry = &found->second;
    for (const auto& [prefix, under] : m_prefixed) {
      if (entry == nullptr && text.compare(0, prefix.size(), prefix) == 0) entry = &under;
    }
    if (entry != nullptr) {
      return dpio::createMemoryStream(dp::String(entry->type.c_str()),
                                      dp::Data(entry->bytes.data(), entry->bytes.size()), nullptr, nullptr);
    }
    if (m_files && text.compare(0, 7, "file://") == 0) {
      const std::string bytes = testio::readFile(text.substr(7));
      if (bytes.empty()) return nullptr;
      return dpio::createMemoryStream(dp::String("application/octet-stream"), dp::Data(bytes.data(), bytes.size()),
                                      nullptr, nullptr);
    }
    if (text.compare(0, 7, "res:///") == 0 && resources() != nullptr) return resources()->getResourceStream(url, 0);
    return nullptr;
  }
  bool canContinueProcessing(int) override { return true; }
  void reportLoadingState(int state, uintptr_t) override { states.push_back(state); }
  void reportDocumentError(const dp::String& error) override {
    errors.push_back(error.data() != nullptr ? error.data() : "");
  }
  void reportDocumentEvent(uintptr_t, uintptr_t) override { ++errorListChanges; }
  void requestDocumentPassword() override {}
  void notifyDocumentHost(uintptr_t) override {}

  // The engine's faces and the reader's style sheet, laid out once; null
  // when the set-up script could not lay them out.
  static textlayout_test::FolderResources* resources() {
    static textlayout_test::FolderResources* installed = [] {
      const std::string folder = textlayout_test::resourceFolder(true);
      return folder.empty() ? nullptr : textlayout_test::installFolderResources(folder);
    }();
    return installed;
  }

  dpdoc::Document* topLevel = nullptr;  // not owned
  std::vector<std::string> requests;
  std::vector<int> states;
  std::vector<std::string> errors;
  int errorListChanges = 0;

 private:
  std::map<std::string, Entry> m_entries;
  std::vector<std::pair<std::string, Entry>> m_prefixed;
  bool m_files = false;
};

// Documents and renderers released when they go out of scope.
using DocumentRef = testrelease::Held<dpdoc::Document>;
using RendererRef = testrelease::Held<dpdoc::Renderer>;

// The bytes of an archive entry; empty when it is missing.
inline std::string entryText(const zip::Archive& archive, const char* name) {
  std::string error;
  const zip::Entry* entry = archive.find(name);
  if (entry == nullptr) return std::string();
  const dp::Data data = archive.read(*entry, &error);
  size_t length = 0;
  const uint8_t* bytes = data.data(&length);
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

using testsurface::PixelSurface;

}  // namespace reflow_test
