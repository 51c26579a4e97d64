/*
 * Picks the handler of a rule element by its name id.
 */
#include "vocabulary/style_rule_source.h"

namespace xda {

StyleRuleSource* StyleRuleSources::forId(NameId id) const {
  if (id == nameIdOf(kKvqStylingRule)) return stylingRule;
  if (id == nameIdOf(kOoStyleStyle)) return officeStyle;
  return nullptr;
}

}  // namespace xda
