/*
 * Installs itself as the resource provider for as long as the object lives. The constructor loads
 * the font files into a map keyed by URL before it takes over, lookups then read only that map,
 * and the destructor puts the earlier provider back. Nested instances must therefore end in the
 * reverse order of their creation.
 */
#pragma once

// Serves the standard fonts' resource URLs from the host's URW base 35
// files, for the tests of pages whose fonts are not embedded.

#include <map>
#include <string>

#include "../../test_io.h"
#include "pdf/fonts/standard_fonts.h"
#include "platform/data_string.h"
#include "platform/memory_stream.h"
#include "platform/provider_slots.h"

namespace quorrin::pdf::text::testing {

class StandardFontFiles final : public dp::ResourceProvider {
 public:
  // The files of the standard fonts in their index order.
  StandardFontFiles() {
    // The position picks the URL: entry 4, NimbusSans-Regular, is served for standardFontUrl(4),
    // so reordering the names would swap fonts.
    static const char* const kFiles[] = {
        "NimbusMonoPS-Regular", "NimbusMonoPS-Bold", "NimbusMonoPS-Italic", "NimbusMonoPS-BoldItalic",
        "NimbusSans-Regular",   "NimbusSans-Bold",   "NimbusSans-Italic",   "NimbusSans-BoldItalic",
        "NimbusRoman-Regular",  "NimbusRoman-Bold",  "NimbusRoman-Italic",  "NimbusRoman-BoldItalic",
        "StandardSymbolsPS",    "D050000L"};
    for (int32_t i = 0; i < 14; ++i) {
      m_files[standardFontUrl(i)] =
          testio::readFile(std::string("/usr/share/fonts/opentype/urw-base35/") + kFiles[i] + ".otf");
    }
    // Must be read before the switch, or the destructor would restore this object instead of the
    // earlier provider.
    m_previous = dp::getResourceProvider();
    dp::setResourceProvider(this);
  }
  ~StandardFontFiles() override { dp::setResourceProvider(m_previous); }
  StandardFontFiles(const StandardFontFiles&) = delete;
  StandardFontFiles& operator=(const StandardFontFiles&) = delete;

  dpio::Stream* getResourceStream(const dp::String& url, int) override {
    size_t length = 0;
    const char* text = url.data(&length);
    const auto file = m_files.find(std::string(text, length));
    // A file that was read as empty gets the same null as an unknown URL.
    if (file == m_files.end() || file->second.empty()) return nullptr;
    return dpio::createMemoryStream(dp::String("font/otf"), dp::Data(file->second.data(), file->second.size()),
                                    nullptr, nullptr);
  }

 private:
  std::map<std::string, std::string> m_files;
  dp::ResourceProvider* m_previous = nullptr;
};

}  // namespace quorrin::pdf::text::testing
