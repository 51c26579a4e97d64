#include "platform/version_info.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/dict.h"
#include "foundation/string.h"
#include "platform/version_info_internal.h"

namespace dp {

namespace {

constexpr size_t kClientOSLength = 20;
constexpr size_t kReleaseLength = 14;  // what fits after "Linux "
constexpr size_t kLocaleLength = 63;

// Name atom -> foundation string.
uft::Value& versionDict() {
  static uft::Value dict = uft::Dict::create(1);
  return dict;
}

uft::Value nameAtom(const String& name) {
  size_t length = 0;
  const char* bytes = name.data(&length);
  return uft::String::atomFromBytes(bytes, length);
}

}  // namespace

namespace version_detail {

std::string clientOSText(const char* release, const char* machine) {
  std::string text = "Linux ";
  int dots = 0;
  size_t i = 0;
  for (; i < kReleaseLength && release[i] != '\0'; ++i) {
    if (release[i] == '.' && ++dots == 3) break;
    text.push_back(release[i]);
  }
  // A release cut at its third dot names only the version: add the machine.
  if (dots == 3 && text.size() < kClientOSLength) {
    text.push_back(' ');
    text.append(machine, strnlen(machine, kClientOSLength - text.size()));
  }
  return text;
}

std::string clientLocaleText(const char* lang) {
  const char* dot = std::strchr(lang, '.');
  if (dot == nullptr) return lang;
  return std::string(lang, std::min<size_t>(static_cast<size_t>(dot - lang), kLocaleLength));
}

}  // namespace version_detail

void setVersionInfo(const String& name, const String& value) {
  if (name.isNull()) return;
  uft::Value* slot = uft::Dict::lookup(versionDict(), nameAtom(name), uft::kLookupFindOrInsert);
  *slot = String::uftString(value);
}

String getVersionInfo(const String& name) {
  if (name.isNull()) return String();
  const uft::Value* value = uft::Dict::find(versionDict(), nameAtom(name));
  if (value == nullptr || value->isNull()) return String();
  return String::fromUftString(*value);
}

void initVersionInfo() {
  struct utsname names;
  if (uname(&names) == 0) {
    std::string os = version_detail::clientOSText(names.release, names.machine);
    setVersionInfo(String("clientOS"), String::fromBytes(os.data(), os.size()));
  }
  if (const char* lang = std::getenv("LANG")) {
    std::string locale = version_detail::clientLocaleText(lang);
    setVersionInfo(String("clientLocale"), String::fromBytes(locale.data(), locale.size()));
  }
}

}  // namespace dp
