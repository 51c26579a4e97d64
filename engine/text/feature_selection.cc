// The feature set of one script and language, and the lookup plan of a list
// of requested feature tags.

#include <algorithm>
#include <new>
#include <vector>

#include "text/opentype_layout.h"

namespace mtext::cts {

namespace {

// The two defaults differ in case and in use: 'DFLT' is searched for among the script records,
// while 'dflt' asks for the default language system and is not searched for.
constexpr uint32_t kTagDFLT = makeTag('D', 'F', 'L', 'T');
constexpr uint32_t kTagDflt = makeTag('d', 'f', 'l', 't');
constexpr uint32_t kTagVert = makeTag('v', 'e', 'r', 't');

// The LangSys offset selected by the script and language, 0 for none.
uint32_t selectLanguageSystem(int32_t* status, TableWindow* window, uint32_t scriptTag, uint32_t languageTag) {
  // The GSUB and GPOS headers share this layout: the ScriptList offset is at byte 4, the
  // FeatureList at 6 and the LookupList at 8.
  uint32_t scriptList = resolveOffset16(window, status, 0, 4);
  if (scriptList == 0) return 0;
  uint32_t scriptCount = cappedCount(window, status, scriptList, scriptList + 2, 6);
  if (scriptCount == 0) return 0;
  uint32_t taken = 0;
  bool found = false;
  uint32_t defaultScript = 0;
  for (uint32_t i = 0; i < scriptCount; ++i) {
    uint32_t record = scriptList + 2 + 6 * i;
    uint32_t tag = window->readU32(status, record);
    uint32_t offset = window->readU16(status, record + 4);
    if (tag == scriptTag) {
      taken = offset;
      // Tells a missing script from one whose record has offset 0. The latter ends with no
      // language system and does not fall back to 'DFLT'.
      found = true;
      break;
    }
    // The default may stand before the wanted script, so it is noted on the way and used once the
    // whole list has been read without a match.
    if (tag == kTagDFLT) defaultScript = offset;
  }
  if (!found) taken = defaultScript;
  if (taken == 0) return 0;
  uint32_t script = scriptList + taken;
  // A script table starts with its default LangSys offset at byte 0, then the record count at byte
  // 2 and the records from byte 4.
  uint32_t defaultLangSys = window->readU16(status, script);
  uint32_t langSys = 0;
  if (languageTag != kTagDflt) {
    uint32_t count = cappedCount(window, status, script + 2, script + 4, 6);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t record = script + 4 + 6 * i;
      if (window->readU32(status, record) == languageTag) {
        langSys = window->readU16(status, record + 4);
        break;
      }
    }
  }
  // Covers a 'dflt' request, a language that is not listed and a listed language whose offset is
  // 0.
  if (langSys == 0) langSys = defaultLangSys;
  return langSys == 0 ? 0 : script + langSys;
}

// Fills the entry from FeatureRecord `index` of the FeatureList: its tag and
// a sorted copy of its lookup indices.
void fillEntry(ClientMemory* memory, int32_t* status, TableWindow* window, uint32_t featureList, uint32_t index,
               FeatureEntry* entry) {
  // The list starts with a two-byte count, and each record has a four-byte tag and a two-byte
  // offset. Index 3 is therefore at 2 + 18 = 20 bytes, with its offset field at 24.
  uint32_t record = featureList + 2 + 6 * index;
  entry->tag = window->readU32(status, record);
  uint32_t feature = resolveOffset16(window, status, featureList, 2 + 6 * index + 4);
  if (feature == 0) return;
  uint32_t count = cappedCount(window, status, feature + 2, feature + 4, 2);
  if (count == 0) return;
  auto* indices = static_cast<uint16_t*>(memory->alloc(memory, sizeof(uint16_t) * count));
  if (indices == nullptr) {
    setError(status, kOtSetLookupIndices);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) indices[i] = uint16_t(window->readU16(status, feature + 4 + 2 * i));
  // LookupPlan::create depends on this order: it does not sort when a single feature contributes.
  std::sort(indices, indices + count);
  entry->lookupIndices = indices;
  entry->lookupCount = uint16_t(count);
}

}  // namespace

// Returns null for missing arguments or when the set itself cannot be allocated. Later allocation
// failures set the status and still return the set with what it holds so far, so the caller must
// check the status and destroy the set in either case.
FeatureSet* FeatureSet::create(ClientMemory* memory, int32_t* status, TableWindow* window, uint32_t scriptTag,
                               uint32_t languageTag, int32_t addVertical) {
  if (memory == nullptr || window == nullptr) {
    setError(status, kOtSetArguments);
    return nullptr;
  }
  auto* set = static_cast<FeatureSet*>(memory->alloc(memory, sizeof(FeatureSet)));
  if (set == nullptr) {
    setError(status, kOtSetRecord);
    return nullptr;
  }
  new (set) FeatureSet();
  set->memory = memory;
  set->scriptTag = scriptTag;
  set->languageTag = languageTag;
  // Kept for LookupPlan::create, which turns lookup indices into offsets through it.
  set->lookupList = resolveOffset16(window, status, 0, 8);
  uint32_t featureList = resolveOffset16(window, status, 0, 6);
  uint32_t featureCount = featureList == 0 ? 0 : cappedCount(window, status, featureList, featureList + 2, 6);

  uint32_t langSys = selectLanguageSystem(status, window, scriptTag, languageTag);
  bool hasVertical = false;
  if (langSys != 0) {
    uint32_t count = cappedCount(window, status, langSys + 4, langSys + 6, 2);
    if (count != 0) {
      // Zeroed memory matters for feature indices outside the FeatureList: their entries keep tag
      // 0, which no plan matches because zero tags are skipped there.
      set->entries = static_cast<FeatureEntry*>(allocZeroed(memory, sizeof(FeatureEntry) * count));
      if (set->entries == nullptr) {
        setError(status, kOtSetEntries);
        return set;
      }
      set->entryCount = uint16_t(count);
      // A feature listed again keeps its tag but copies no lookups: plans
      // take the first entry of a tag, and copying the same list once per
      // repetition made the work grow with the square of the table.
      std::vector<bool> filled(featureCount);
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = window->readU16(status, langSys + 6 + 2 * i);
        if (index < featureCount && filled[index]) {
          set->entries[i].tag = window->readU32(status, featureList + 2 + 6 * index);
        } else if (index < featureCount) {
          fillEntry(memory, status, window, featureList, index, &set->entries[i]);
          filled[index] = true;
        }
        if (set->entries[i].tag == kTagVert) hasVertical = true;
      }
    }
  }
  // Adds 'vert' from the FeatureList although the chosen language system does not list it. This
  // also runs when no language system was found, and then 'vert' becomes the sole entry.
  if (addVertical != 0 && featureList != 0 && !hasVertical) {
    for (uint32_t index = 0; index < featureCount; ++index) {
      if (window->readU32(status, featureList + 2 + 6 * index) != kTagVert) continue;
      auto* grown = static_cast<FeatureEntry*>(
          memory->realloc(memory, set->entries, sizeof(FeatureEntry) * (uint32_t(set->entryCount) + 1)));
      // The result is held apart from set->entries, so a failed growth leaves the old entries and
      // their count in place for destroy.
      if (grown == nullptr) {
        setError(status, kOtSetVerticalEntry);
        return set;
      }
      set->entries = grown;
      // The grown part of the block is not initialized, and fillEntry needs a blank entry, so the
      // new slot is cleared first.
      FeatureEntry* entry = &set->entries[set->entryCount];
      *entry = FeatureEntry();
      ++set->entryCount;
      fillEntry(memory, status, window, featureList, index, entry);
      break;
    }
  }
  return set;
}

void FeatureSet::destroy(FeatureSet* set) {
  if (set == nullptr) return;
  // Read out first, because the set that holds the pointer is freed last through it.
  ClientMemory* memory = set->memory;
  for (uint32_t i = 0; i < set->entryCount; ++i) memory->free(memory, set->entries[i].lookupIndices);
  memory->free(memory, set->entries);
  memory->free(memory, set);
}

// Collects the lookups of the requested features, orders them by lookup index and stores each as
// an offset beside the position of its tag. If tag 0 names lookups 3 and 7 and tag 1 names 3 and
// 5, the steps are (3,0), (3,1), (5,1), (7,0). A plan without steps is a valid result; null means
// failure.
LookupPlan* LookupPlan::create(ClientMemory* memory, int32_t* status, TableWindow* window, const FeatureSet* set,
                               const uint32_t* tags, int32_t tagCount) {
  if (memory == nullptr || set == nullptr) {
    setError(status, kOtPlanArguments);
    return nullptr;
  }
  auto* plan = static_cast<LookupPlan*>(memory->alloc(memory, sizeof(LookupPlan)));
  if (plan == nullptr) {
    setError(status, kOtPlanRecord);
    return nullptr;
  }
  new (plan) LookupPlan();
  plan->memory = memory;

  // Pairs of (lookup index, requested tag position).
  struct Pair {
    uint32_t lookup;
    int32_t feature;
  };
  Pair* pairs = nullptr;
  int32_t pairCount = 0;
  int32_t contributors = 0;
  for (int32_t i = 0; i < tagCount; ++i) {
    // Zero marks a feature that the settings ruled out. Its position i is still used up, so later
    // positions go on matching the caller's records.
    if (tags[i] == 0) continue;
    const FeatureEntry* entry = nullptr;
    for (uint32_t e = 0; e < set->entryCount; ++e) {
      if (set->entries[e].tag == tags[i]) {
        entry = &set->entries[e];
        // The first entry of a tag wins, which is the one that FeatureSet::create filled when a
        // feature is listed twice.
        break;
      }
    }
    if (entry == nullptr || entry->lookupCount == 0) continue;
    auto* grown = static_cast<Pair*>(
        memory->realloc(memory, pairs, sizeof(Pair) * (size_t(pairCount) + entry->lookupCount)));
    if (grown == nullptr) {
      setError(status, kOtPlanList);
      memory->free(memory, pairs);
      // Freeing the record alone is enough here, as the plan's arrays are not allocated yet.
      memory->free(memory, plan);
      return nullptr;
    }
    pairs = grown;
    for (uint32_t k = 0; k < entry->lookupCount; ++k) pairs[pairCount++] = Pair{entry->lookupIndices[k], i};
    ++contributors;
  }
  // The indices of one feature are already sorted by fillEntry, so sorting is needed from two
  // contributors on.
  if (contributors > 1 && pairCount > 1) {
    // Pairs were appended in requested order: a lookup named by several
    // features stays in that order.
    std::sort(pairs, pairs + pairCount, [](const Pair& a, const Pair& b) {
      return a.lookup != b.lookup ? a.lookup < b.lookup : a.feature < b.feature;
    });
  }
  // Without pairs nothing was allocated for them, so there is nothing to release.
  if (pairCount == 0) return plan;

  plan->lookupOffsets = static_cast<uint32_t*>(memory->alloc(memory, sizeof(uint32_t) * size_t(pairCount)));
  plan->featureIndices = static_cast<int32_t*>(memory->alloc(memory, sizeof(int32_t) * size_t(pairCount)));
  if (plan->lookupOffsets == nullptr || plan->featureIndices == nullptr) {
    setError(status, kOtPlanArrays);
    memory->free(memory, pairs);
    destroy(plan);
    return nullptr;
  }
  // A lookup index beyond the LookupList names no lookup: its steps are left
  // out of the plan.
  uint32_t lookupCount = set->lookupList == 0 ? 0 : cappedCount(window, status, set->lookupList, set->lookupList + 2, 2);
  for (int32_t i = 0; i < pairCount; ++i) {
    if (pairs[i].lookup >= lookupCount) {
      // The status records the bad index, but the loop goes on and the plan is still returned with
      // its valid steps.
      setError(status, kOtIndexOutOfRange);
      continue;
    }
    uint32_t lookup = resolveOffset16(window, status, set->lookupList, 2 + 2 * pairs[i].lookup);
    if (lookup == 0) continue;
    // Writes at plan->count and not at i, so skipped pairs leave no gaps and the two arrays stay
    // parallel. They may end up shorter than their allocation.
    plan->lookupOffsets[plan->count] = lookup;
    plan->featureIndices[plan->count] = pairs[i].feature;
    ++plan->count;
  }
  memory->free(memory, pairs);
  return plan;
}

// An empty plan gives false without an error, while missing arguments give false and set the
// status.
bool LookupPlan::hasLookups(ClientMemory* memory, int32_t* status, const LookupPlan* plan) {
  if (memory == nullptr || plan == nullptr) {
    setError(status, kOtPlanQueryArguments);
    return false;
  }
  return plan->count != 0;
}

void LookupPlan::destroy(LookupPlan* plan) {
  if (plan == nullptr) return;
  ClientMemory* memory = plan->memory;
  memory->free(memory, plan->lookupOffsets);
  memory->free(memory, plan->featureIndices);
  memory->free(memory, plan);
}

}  // namespace mtext::cts
