#pragma once

#include "foundation/value.h"

namespace css {

// Puts the page margins that the css::PageRule records among rules (a
// uft::Vector) declare into the Dict in *data, under "margin-top",
// "margin-right", "margin-bottom" and "margin-left". The "margin"
// shorthand takes one to four values in the CSS order.
void copyPageMargins(const uft::Value& rules, uft::Value* data);

}  // namespace css
