#pragma once

namespace uft {
class ValueParser;
}

namespace xda {

// The value parser the processor installs on every source DOM it attaches:
// on styling rules and the XSL-FO page-master elements an attribute text in
// curly brackets becomes an expression (xpath::CurlyBracketExpression);
// everything else answers null, so the attribute's own parser reads it.
// One process-wide object, made on first use; it never raises.
[[nodiscard]] uft::ValueParser* sourceExpressionParser();

}  // namespace xda
