/*
 * Answers a layout request with a plan that stays on the font, so a repeated request costs only a
 * short scan. plan() gets the font's cache from of() and asks find(); on a miss it builds a plan,
 * which keep() stores with the start glyphs of its lookups. Stored plans belong to the cache and
 * are only lent out, while a plan whose build recorded an error goes to the caller's RequestPlan,
 * which destroys it.
 */
#include "text/font_layout_cache.h"

#include <algorithm>

#include "text/space_separation.h"

namespace mtext::cts {

namespace {

// The feature set and plan of the request; a plan even when errors were
// recorded (as far as it got), none when it could not be built.
LookupPlan* buildPlan(TableWindow* window, const LayoutRequest& request, int32_t* status) {
  ClientMemory* memory = mallocClientMemory();
  FeatureSet* set =
      FeatureSet::create(memory, status, window, request.scriptTag, request.languageTag, request.addVertical);
  LookupPlan* plan = LookupPlan::create(memory, status, window, set, request.tags, request.count);
  FeatureSet::destroy(set);
  return plan;
}

}  // namespace

bool FontLayoutCache::Entry::answers(const LayoutRequest& request) const {
  // Tags must match in order as well as in value. The size test stands before std::equal, which
  // would otherwise read request.tags past its count.
  return tableTag == request.tableTag && scriptTag == request.scriptTag && languageTag == request.languageTag &&
         addVertical == request.addVertical && tags.size() == size_t(std::max(request.count, 0)) &&
         std::equal(tags.begin(), tags.end(), request.tags);
}

FontLayoutCache::~FontLayoutCache() {
  ShapedGroupCache::forgetFont(m_serial);
  for (Entry& entry : m_entries) LookupPlan::destroy(entry.plan);
}

FontLayoutCache* FontLayoutCache::of(const Font* font) {
  auto* cache = static_cast<FontLayoutCache*>(font->layoutCache());
  if (cache == nullptr) {
    cache = new FontLayoutCache();
    font->setLayoutCache(cache);
  }
  return cache;
}

bool FontLayoutCache::separatesWords(const Font* font) {
  FontLayoutCache* cache = of(font);
  if (cache->m_separatesWords == Answer::kUnknown) {
    cache->m_separatesWords = spaceSeparatesWords(font) ? Answer::kYes : Answer::kNo;
  }
  return cache->m_separatesWords == Answer::kYes;
}

RequestPlan FontLayoutCache::plan(const Font* font, TableWindow* window, const LayoutRequest& request,
                                  int32_t* status) {
  FontLayoutCache* cache = of(font);
  if (const LookupPlan* cached = cache->find(request)) return RequestPlan(cached, nullptr);
  // The build gets a status of its own, so that an error already in the caller's word does not
  // make a good build look failed.
  int32_t built = 0;
  LookupPlan* plan = buildPlan(window, request, &built);
  // A build that recorded an error is not kept: every use records it again.
  if (built != 0 || plan == nullptr) {
    setError(status, built);
    return RequestPlan(nullptr, plan);
  }
  return RequestPlan(cache->keep(font, window, request, plan), nullptr);
}

const LookupPlan* FontLayoutCache::find(const LayoutRequest& request) {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (!m_entries[i].answers(request)) continue;
    m_entries[i].lastUse = ++m_uses;
    return m_entries[i].plan;
  }
  return nullptr;
}

const LookupPlan* FontLayoutCache::keep(const Font* font, TableWindow* window, const LayoutRequest& request,
                                        LookupPlan* plan) {
  // Room is made before the new entry goes in, so at most kMaxPlans are held. Eviction frees the
  // plan, so a RequestPlan that still borrows it must not be used afterwards.
  if (m_entries.size() >= kMaxPlans) {
    const auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                         [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    LookupPlan::destroy(oldest->plan);
    m_entries.erase(oldest);
  }
  Entry entry{request.tableTag,
              request.scriptTag,
              request.languageTag,
              request.addVertical,
              std::vector<uint32_t>(request.tags, request.tags + std::max(request.count, 0)),
              plan,
              {},
              ++m_uses};
  LayoutTable table(window);
  for (int32_t k = 0; k < plan->count; ++k) {
    entry.startGlyphs.push_back(startGlyphs(font, &table, request.tableTag, plan->lookupOffsets[k]));
  }
  // Taken once the vector is complete, since a push_back could move its buffer. Moving the entry
  // into or within m_entries hands the buffer over, so the pointer holds as long as the entry
  // does.
  plan->startGlyphs = entry.startGlyphs.data();
  if (request.tableTag == kTagGPOS) {
    plan->pairSetOrder = &m_pairSetOrder;
    plan->pairClasses = &m_pairClasses;
  }
  m_entries.push_back(std::move(entry));
  return plan;
}

const LookupStartGlyphs* FontLayoutCache::startGlyphs(const Font* font, LayoutTable* table, uint32_t tableTag,
                                                      uint32_t lookup) {
  const uint64_t key = uint64_t(tableTag) << 32 | lookup;
  // A null set is stored too, so a lookup without one is not built again. Sets outlast evicted
  // plans and are shared by plans that use the same lookup.
  auto found = m_startGlyphs.find(key);
  if (found == m_startGlyphs.end()) {
    found = m_startGlyphs.emplace(key, LookupStartGlyphs::build(table, tableTag, font->tableWindow(kTableGDEF), lookup))
                .first;
  }
  return found->second.get();
}

}  // namespace mtext::cts
