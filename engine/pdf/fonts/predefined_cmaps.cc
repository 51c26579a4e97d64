/*
 * Looks up built-in compressed CMaps by collection and name. findIn() scans one collection's list
 * from front to back, the GetCompressed functions choose the list, and findPredefinedCMap() turns
 * a collection number into one of those calls. Callers get pointers straight into the static
 * tables, with nothing to free.
 */
#include "pdf/fonts/predefined_cmaps.h"

#include <cstring>
#include <iterator>

namespace quorrin::pdf::text {

namespace {

struct PredefinedCMap {
  const char* name;
  const char* table;
  // The length is stored because compressed data may contain zero bytes and cannot be measured as
  // a string.
  size_t size;
};

// kJapan1CMaps, kCNS1CMaps, kGB1CMaps and kKorea1CMaps.
#include "cmaps/predefined_cmaps.inc"

struct CollectionList {
  const PredefinedCMap* begin;
  const PredefinedCMap* end;
};

constexpr CollectionList kLists[] = {
    {std::begin(kJapan1CMaps), std::end(kJapan1CMaps)},
    {std::begin(kCNS1CMaps), std::end(kCNS1CMaps)},
    {std::begin(kGB1CMaps), std::end(kGB1CMaps)},
    {std::begin(kKorea1CMaps), std::end(kKorea1CMaps)},
};
// The order must match kLists. It differs from CIDCollection, where GB1 is 2 and CNS1 is 3, so a
// collection number less one is no index: 2 would land on CNS1.
enum ListIndex { kJapan1List, kCNS1List, kGB1List, kKorea1List };

const uint8_t* findIn(ListIndex list, const char* name, unsigned int& size) {
  for (const PredefinedCMap* entry = kLists[list].begin; entry != kLists[list].end; ++entry) {
    if (std::strcmp(entry->name, name) != 0) continue;
    size = static_cast<unsigned int>(entry->size);
    return reinterpret_cast<const uint8_t*>(entry->table);
  }
  return nullptr;
}

}  // namespace

const uint8_t* GetCompressedJapan1CMap(const char* name, unsigned int& size) {
  return findIn(kJapan1List, name, size);
}

const uint8_t* GetCompressedCNSCMap(const char* name, unsigned int& size) {
  return findIn(kCNS1List, name, size);
}

const uint8_t* GetCompressedGB1CMap(const char* name, unsigned int& size) {
  return findIn(kGB1List, name, size);
}

const uint8_t* GetCompressedKorea1CMap(const char* name, unsigned int& size) {
  return findIn(kKorea1List, name, size);
}

const uint8_t* findPredefinedCMap(int32_t collection, const char* name, unsigned int& size) {
  switch (collection) {
    case kCollectionJapan1:
      return GetCompressedJapan1CMap(name, size);
    case kCollectionGB1:
      return GetCompressedGB1CMap(name, size);
    case kCollectionCNS1:
      return GetCompressedCNSCMap(name, size);
    case kCollectionKorea1:
      return GetCompressedKorea1CMap(name, size);
    case kCollectionUnknown:
      // The recursion goes one level deep, since the four values tried are known collections. A
      // name present in several collections resolves to the earliest in this order.
      for (int32_t known : {kCollectionJapan1, kCollectionGB1, kCollectionCNS1, kCollectionKorea1}) {
        if (const uint8_t* table = findPredefinedCMap(known, name, size)) return table;
      }
      return nullptr;
    // Negative numbers end here as well as those above Korea1.
    default:
      return nullptr;
  }
}

const char* collectionOrdering(int32_t collection) {
  switch (collection) {
    case kCollectionJapan1:
      return "Japan1";
    case kCollectionGB1:
      return "GB1";
    case kCollectionCNS1:
      return "CNS1";
    case kCollectionKorea1:
      return "Korea1";
    // The unknown collection has no ordering of its own, unlike in findPredefinedCMap(), where it
    // means a search.
    default:
      return nullptr;
  }
}

}  // namespace quorrin::pdf::text
