#pragma once

#include <string>

// The texts of the platform entries of the version information, apart from
// where their inputs come from.
namespace dp {
namespace version_detail {

// "clientOS" for a uname release and machine field.
[[nodiscard]] std::string clientOSText(const char* release, const char* machine);
// "clientLocale" for a LANG value: the part before the first ".".
[[nodiscard]] std::string clientLocaleText(const char* lang);

}  // namespace version_detail
}  // namespace dp
