/*
 * Small helpers that build Dicts and derive the name a configuration is keyed by.
 */
#include "vocabulary/dict_helpers.h"

#include "dom/attr_config.h"
#include "foundation/dict.h"
#include "foundation/qname.h"

namespace xda {

// A capacity of 0 is raised to 1.
uft::Value newDict(uint32_t capacity) { return uft::Dict::create(capacity == 0 ? 1 : capacity); }

uft::Value dictFromPairs(const uft::Value* pairs, uint32_t n) {
  return uft::Dict::fromPairs(pairs, n);
}

uft::Value attributeNameOf(const uft::Value& config) {
  const mdom::AttrConfig* payload = mdom::AttrConfig::fromValue(config);
  // Null when the Value is no configuration or has no name.
  if (payload == nullptr || payload->name.isNull()) return uft::Value();
  return uft::QName::qualifiedName(payload->name);
}

}  // namespace xda
