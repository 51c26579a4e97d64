#pragma once

#include "platform/data_string.h"

namespace dpio {

// The MIME type of a file by the extension after the last "." of the name
// or path (letters compared without case): one of the engine's document and
// image types, else "application/octet-stream". Never null.
[[nodiscard]] dp::String guessMimeType(const char* name);

// The "file://" URL of the folder for temporary files: the folder named by
// the environment variable TEMP (default "/sdcard"), percent-encoded, then
// "/kelvane-aq-" and the value of USER when that is set. The folder is
// neither created nor checked.
[[nodiscard]] dp::String getTemporaryFolder();

}  // namespace dpio
