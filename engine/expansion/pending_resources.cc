/*
 * Keeps raw receiver pointers in a Dict that the first put() creates; until then, and after
 * detachAll(), the set counts as empty.
 */
#include "expansion/pending_resources.h"

#include <utility>

#include "expansion/resource_requests.h"
#include "foundation/dict.h"
#include "foundation/opaque.h"

namespace xda {

ResourceReceiver* PendingResources::find(const uft::Value& key) const {
  const uft::Value* found = uft::Dict::isDict(m_receivers) ? uft::Dict::find(m_receivers, key) : nullptr;
  return found != nullptr ? static_cast<ResourceReceiver*>(uft::OpaqueStruct::unwrap(*found)) : nullptr;
}

void PendingResources::put(const uft::Value& key, ResourceReceiver* receiver) {
  if (!uft::Dict::isDict(m_receivers)) m_receivers = uft::Dict::create(1);
  *uft::Dict::lookup(m_receivers, key, uft::kLookupFindOrInsert) = uft::OpaqueStruct::wrap(receiver);
}

void PendingResources::remove(const uft::Value& key, ResourceReceiver* receiver) {
  // A receiver that put() has since replaced under the same key must not remove its successor, so
  // the stored pointer is compared first.
  if (receiver != nullptr && find(key) == receiver) uft::Dict::lookup(m_receivers, key, uft::kLookupRemove);
}

void PendingResources::detachAll() {
  if (!uft::Dict::isDict(m_receivers)) return;
  // The Dict is moved out before the walk, so a receiver that calls remove() while being detached
  // cannot change the entries being iterated.
  uft::Value pending = std::move(m_receivers);
  uft::Value* value = nullptr;
  const uft::DictPayload* entries = uft::Dict::payload(pending);
  for (uint32_t i = uft::Dict::next(entries, 0, nullptr, &value); i != 0;
       i = uft::Dict::next(entries, i, nullptr, &value)) {
    static_cast<ResourceReceiver*>(uft::OpaqueStruct::unwrap(*value))->detach();
  }
}

}  // namespace xda
