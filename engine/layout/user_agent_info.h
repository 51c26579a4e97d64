#pragma once

#include "foundation/value.h"

namespace layout {

// The text an atf:user-agent-info element shows for the version entry it
// names: only the product and its version are shown to documents; any
// other name, or an entry never set, gives null (no text).
[[nodiscard]] uft::Value userAgentInfo(const uft::Value& name);

}  // namespace layout
