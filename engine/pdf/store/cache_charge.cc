/*
 * Adds bytes held outside the cache to the context's cache totals, through an entry that is
 * charged but put in no tree. CacheCharges supplies the cache the entries name; a CacheCharge
 * charges one entry when built and discharges it on release.
 */
#include "pdf/store/cache_charge.h"

#include <algorithm>
#include <new>

#include "runtime/app_context.h"
#include "runtime/counted.h"

namespace quorrin::pdf::store {

namespace {

// Never called: the entries are in no tree.
int compareNothing(const void*, const CacheEntry&) { return 0; }
void releaseNothing(AppContext&, void*, CacheEntry*) {}
bool neverPurgeable(const void*) { return false; }

constexpr CacheCallbacks kChargeCallbacks{&compareNothing,    nullptr,         &releaseNothing,
                                          sizeof(CacheEntry), &neverPurgeable, &reorderScore};

}  // namespace

CacheCharges::CacheCharges(AppContext& context) : m_context(context), m_cache(context, kChargeCallbacks) {}

CacheCharge::CacheCharge(CacheCharges& charges, size_t bytes) {
  AppContext& context = charges.context();
  auto* entry = new (allocOrRaise(context, sizeof(CacheEntry))) CacheEntry;
  entry->entrySize = static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX));
  entry->cache = &charges.cache();
  context.caches().charge(*entry);
  // Handed over after charging, because the deleter discharges the entry.
  m_entry = std::unique_ptr<CacheEntry, Release>(entry, Release{&context});
}

void CacheCharge::Release::operator()(CacheEntry* entry) const {
  // Discharging takes the entry itself, so it comes before the destructor and the free.
  context->caches().discharge(*entry);
  entry->~CacheEntry();
  context->memory().free(entry);
}

}  // namespace quorrin::pdf::store
