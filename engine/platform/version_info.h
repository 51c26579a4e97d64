#pragma once

#include "platform/data_string.h"

namespace dp {

// The process-wide version information: named version texts that the host,
// the engine's libraries and the devices publish and read. Kept in one
// dictionary created on first use and held until exit.

// Stores the value under the name (replacing an older one); a null value
// stores nothing readable. A null name is ignored.
void setVersionInfo(const String& name, const String& value);
// The value stored under the name, or the null string.
[[nodiscard]] String getVersionInfo(const String& name);
// Stores "clientOS" (from uname: "Linux ", the release up to its third dot,
// then the machine; 20 characters at most) and "clientLocale" (LANG without
// its ".charset" part). An entry whose source is missing is left alone. May
// run more than once.
void initVersionInfo();

}  // namespace dp
