/*
 * Rewrites a declaration Dict so that shorthands give way to their longhands. One pass over the
 * input collects the shorthands and a second copies everything else; the collected ones are then
 * expanded in rank order into the new Dict. Precedence comes from that order of writes together
 * with a lookup in the input Dict, which is not modified.
 */
#include "vocabulary/shorthand_expansion.h"

#include <algorithm>
#include <vector>

#include "dom/attr_config.h"
#include "foundation/dict.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"

namespace xda {
namespace {

// Earlier ranks expand first, so later ones overwrite what they share.
int rank(int32_t ordinal) {
  // The lowest rank is written first and so loses every longhand it shares with a higher one.
  if (ordinal == kBorderOrdinal) return 0;
  if (ordinal >= kBorderColorOrdinal && ordinal <= kBorderWidthOrdinal) return 1;
  return 2;
}

struct Shorthand {
  int32_t ordinal;
  uft::Value config;
  uft::Value value;
};

}  // namespace

const ShorthandService* ShorthandService::of(uft::ParseContext* context) {
  if (context == nullptr) return nullptr;
  // The cast yields null both for a null companion and for one of another class.
  return dynamic_cast<const ShorthandService*>(uft::ParseContextCompanion::fromHostContext(context->hostContext()));
}

uft::Value expandShorthands(const ShorthandService* service, const uft::Value& declarations,
                            std::vector<uft::Value>* warnings) {
  if (service == nullptr || !uft::Dict::isDict(declarations)) return declarations;
  const ShorthandExpander expander = service->expander();
  std::vector<Shorthand> shorthands;
  const uft::DictPayload* entries = uft::Dict::payload(declarations);
  const uft::Value* key = nullptr;
  uft::Value* value = nullptr;
  for (uint32_t i = uft::Dict::next(entries, 0, &key, &value); i != 0; i = uft::Dict::next(entries, i, &key, &value)) {
    const mdom::AttrConfig* config = mdom::AttrConfig::fromValue(*key);
    if (config != nullptr && (config->flags & kShorthandProperty) != 0) {
      shorthands.push_back({config->ordinal, *key, *value});
    }
  }
  if (shorthands.empty()) return declarations;
  // Stable, so shorthands of equal rank keep the order in which the Dict listed them.
  std::stable_sort(shorthands.begin(), shorthands.end(),
                   [](const Shorthand& a, const Shorthand& b) { return rank(a.ordinal) < rank(b.ordinal); });
  // Allows four longhands per shorthand: 5 declarations, 2 of them shorthands, ask for 13.
  uft::Value expanded = uft::Dict::create(uft::Dict::length(declarations) + 4 * shorthands.size());
  for (uint32_t i = uft::Dict::next(entries, 0, &key, &value); i != 0; i = uft::Dict::next(entries, i, &key, &value)) {
    const mdom::AttrConfig* config = mdom::AttrConfig::fromValue(*key);
    if (config == nullptr || (config->flags & kShorthandProperty) == 0) {
      *uft::Dict::lookup(expanded, *key, uft::kLookupFindOrInsert) = *value;
    }
  }
  for (const Shorthand& shorthand : shorthands) {
    uft::Value longhands;
    if (!expander(shorthand.ordinal, shorthand.value, &longhands, warnings)) {
      *uft::Dict::lookup(expanded, shorthand.config, uft::kLookupFindOrInsert) = shorthand.value;
      continue;
    }
    // The expander knew the shorthand but produced nothing, so the declaration disappears.
    if (!uft::Dict::isDict(longhands)) continue;
    const uft::DictPayload* parts = uft::Dict::payload(longhands);
    for (uint32_t i = uft::Dict::next(parts, 0, &key, &value); i != 0; i = uft::Dict::next(parts, i, &key, &value)) {
      // Looks in the input, not in expanded: an explicit longhand blocks the part, while a part
      // left by an earlier shorthand is overwritten. If a rank 0 and a rank 2 shorthand yield the
      // same longhand, the rank 2 value stays.
      if (uft::Dict::find(declarations, *key) == nullptr) {
        *uft::Dict::lookup(expanded, *key, uft::kLookupFindOrInsert) = *value;
      }
    }
  }
  return expanded;
}

}  // namespace xda
