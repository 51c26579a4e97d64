#include "layout/user_agent_info.h"

#include "foundation/string.h"
#include "platform/data_string.h"
#include "platform/version_info.h"

namespace layout {

uft::Value userAgentInfo(const uft::Value& name) {
  if (name.isNull()) return uft::Value();
  const uft::Value text = name.toString();
  // The version dictionary also holds what the host and the libraries
  // publish about themselves (the system, the locale, library versions):
  // a document sees only the entries made for it.
  if (!uft::String::equalsCString(text, "product") && !uft::String::equalsCString(text, "clientVersion")) {
    return uft::Value();
  }
  const dp::String value = dp::getVersionInfo(dp::String::fromUftString(text));
  return value.isNull() ? uft::Value() : dp::String::uftString(value);
}

}  // namespace layout
