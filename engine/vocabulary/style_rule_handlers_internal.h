#pragma once

#include "vocabulary/style_rule_source.h"

namespace xda {

// The vocabulary's own handler of kvq:styling-rule or ooStyle:style, made on
// first use and living as long as the process; null for other ids.
[[nodiscard]] StyleRuleSource* builtInStyleRuleSource(NameId id);

}  // namespace xda
