#include "platform/mime_types.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/dict.h"
#include "foundation/string.h"
#include "platform/file_operations.h"

namespace dpio {

namespace {

constexpr char kDefaultMimeType[] = "application/octet-stream";

struct Extension {
  const char* extension;  // lower case
  const char* mimeType;
};
constexpr std::array<Extension, 14> kExtensions = {{
    {"xhtml", "application/xhtml+xml"},
    {"epub", "application/epub+zip"},
    {"pdf", "application/pdf"},
    {"html", "text/html"},
    // Reflow documents open DTBook and other XML files and short-named
    // HTML files too, so these must not read as unknown bytes.
    {"htm", "text/html"},
    {"xml", "application/xml"},
    {"dtb", "application/x-dtbook+xml"},
    {"opf", "application/oebps-package+xml"},
    {"svg", "image/svg+xml"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    // Image documents open BMP pictures too, so a .bmp file must not read
    // as unknown bytes.
    {"bmp", "image/bmp"},
}};

// Extension atom -> MIME type string, filled on first use, kept until exit.
const uft::Value& extensionTable() {
  static const uft::Value table = [] {
    uft::Value dict = uft::Dict::create(20);
    for (const Extension& entry : kExtensions) {
      *uft::Dict::lookup(dict, uft::String::atomFromCString(entry.extension),
                         uft::kLookupFindOrInsert) = uft::String::fromCString(entry.mimeType);
    }
    return dict;
  }();
  return table;
}

}  // namespace

dp::String guessMimeType(const char* name) {
  const char* dot = name == nullptr ? nullptr : std::strrchr(name, '.');
  if (dot == nullptr) return dp::String(kDefaultMimeType);
  std::string extension(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const uft::Value* mimeType = uft::Dict::find(
      extensionTable(), uft::String::atomFromBytes(extension.data(), extension.size()));
  if (mimeType == nullptr) return dp::String(kDefaultMimeType);
  return dp::String::fromUftString(*mimeType);
}

dp::String getTemporaryFolder() {
  const char* folder = std::getenv("TEMP");
  dp::String folderUrl = fileUrlForPath(folder != nullptr ? folder : "/sdcard");
  size_t length = 0;
  const char* text = folderUrl.data(&length);
  std::string url(text, length);
  if (const char* user = std::getenv("USER")) {
    url.append("/kelvane-aq-");
    url.append(user);
  }
  return dp::String::fromBytes(url.data(), url.size());
}

}  // namespace dpio
