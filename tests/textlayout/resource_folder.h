#pragma once

// A stand-in for the host's resource provider: serves "res:///" URLs, and
// "doc:///" URLs standing for a document's own resources, from a folder the
// text layer's set-up script lays out. Installed for the test
// binary's lifetime (the provider slot is process-wide).

#include <memory>
#include <string>
#include <vector>

#include "../test_io.h"
#include "platform/data_string.h"
#include "platform/memory_stream.h"
#include "platform/provider_slots.h"

namespace textlayout_test {

class FolderResources final : public dp::ResourceProvider {
 public:
  explicit FolderResources(std::string folder) : m_folder(std::move(folder)) {}

  dpio::Stream* getResourceStream(const dp::String& url, int) override {
    size_t length = 0;
    const char* text = url.data(&length);
    const std::string path(text, length);
    if ((path.compare(0, 7, "res:///") != 0 && path.compare(0, 7, "doc:///") != 0) ||
        path.find("..") != std::string::npos) {
      return nullptr;
    }
    const std::string bytes = testio::readFile(m_folder + "/" + path.substr(7));
    if (bytes.empty()) return nullptr;
    ++m_requests;
    return dpio::createMemoryStream(dp::String("application/octet-stream"),
                                    dp::Data(bytes.data(), bytes.size()), nullptr, nullptr);
  }

  [[nodiscard]] int requests() const { return m_requests; }

 private:
  std::string m_folder;
  int m_requests = 0;
};

// The folder of the laid-out resources (dictionaries only unless withFonts)
// in the test's working folder, made by the set-up script (which leaves
// what is already there); empty when the script failed (packages missing).
inline std::string resourceFolder(bool withFonts) {
  const std::string folder = withFonts ? "textlayout_resources" : "textlayout_dictionaries";
  const std::string command = "/usr/bin/python3 " BOOKENGINE_TEST_DATA
                              "/../../scripts/text_resources.py " +
                              folder + (withFonts ? "" : " --dictionaries-only") + " >/dev/null 2>&1";
  return testio::runCommand(command).status == 0 ? folder : "";
}

// Installs a provider over the folder; every provider installed lives until
// the process ends, as the slot requires.
inline FolderResources* installFolderResources(const std::string& folder) {
  static std::vector<std::unique_ptr<FolderResources>> installed;
  installed.push_back(std::make_unique<FolderResources>(folder));
  dp::setResourceProvider(installed.back().get());
  return installed.back().get();
}

}  // namespace textlayout_test
