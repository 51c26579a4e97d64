#include "vocabulary/style_rule_source.h"

#include <atomic>

#include "vocabulary/style_rule_handlers_internal.h"

namespace xda {
namespace {

std::atomic<StyleRuleSource*> g_stylingRule{nullptr};
std::atomic<StyleRuleSource*> g_officeStyle{nullptr};

std::atomic<StyleRuleSource*>* slotOf(NameId id) {
  if (id == nameIdOf(kKvqStylingRule)) return &g_stylingRule;
  if (id == nameIdOf(kOoStyleStyle)) return &g_officeStyle;
  return nullptr;
}

}  // namespace

StyleRuleSource* specialHandlerForId(NameId id) {
  std::atomic<StyleRuleSource*>* slot = slotOf(id);
  if (slot == nullptr) return nullptr;
  StyleRuleSource* installed = slot->load(std::memory_order_acquire);
  return installed != nullptr ? installed : builtInStyleRuleSource(id);
}

void installStyleRuleSource(NameId id, StyleRuleSource* handler) {
  if (std::atomic<StyleRuleSource*>* slot = slotOf(id)) {
    slot->store(handler, std::memory_order_release);
  }
}

namespace {
std::atomic<xpath::Resolver*> g_conditionResolver{nullptr};
}  // namespace

void installConditionResolver(xpath::Resolver* resolver) {
  g_conditionResolver.store(resolver, std::memory_order_release);
}

xpath::Resolver* conditionResolver() { return g_conditionResolver.load(std::memory_order_acquire); }

}  // namespace xda
