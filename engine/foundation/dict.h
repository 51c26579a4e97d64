#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace uft {

struct StructDescriptor;

// Lookup modes of Dict::lookup and Set::lookup.
enum LookupMode : int {
  kLookupFind = 0,          // find only
  kLookupFindOrInsert = 1,  // find, or insert when absent
  kLookupRemove = 2,        // remove when present
};

// One entry: the key, then the value; a live entry owns a reference on each.
struct DictEntry {
  Value key;
  Value value;
};

// The payload of a "Dict". Small Dicts keep a sorted array (`used` 0): entries
// 0 to count - 1 are live, in ascending key order. Once the sorted array would
// grow beyond 20 entries the Dict becomes an open-addressing hash table for
// the rest of its life: `capacity` is a power of two (at least 16), each slot
// is empty, deleted or live, and `used` is 1 plus the number of live and
// deleted slots, at most 3/4 of the capacity. `entries` may be null (capacity
// 0) in a copy of an empty Dict. Other records may embed this payload.
struct DictPayload {
  DictEntry* entries;
  uint32_t count;
  uint32_t capacity;
  uint32_t used;
};

// Maps Value keys to Values. Keys are compared by their Value word alone:
// atoms, integers and references to one block are the same key; two string
// blocks with equal text are two keys; the integer 5 and the atom "5" differ.
// The sorted order is the unsigned order of the key words, so it says nothing
// about contents and may change from run to run for block keys.
//
// An address of a value word returned by lookup or next stays valid until the
// next insertion into or removal from the same Dict. A caller stores a value
// by lookup in kLookupFindOrInsert followed by assigning into the value word.
// Nothing raises except allocation failure (std::bad_alloc); absent keys give
// null addresses.
class Dict {
 public:
  [[nodiscard]] static const StructDescriptor* descriptor();
  [[nodiscard]] static bool isDict(const Value& value) { return value.isStructOf(descriptor()); }
  [[nodiscard]] static DictPayload* payload(const Value& dict) {
    return static_cast<DictPayload*>(dict.payload());
  }

  // --- Dict values: each maker returns a new Value with one reference ---
  // An empty sorted Dict with room for `capacity` entries (any capacity).
  [[nodiscard]] static Value create(uint32_t capacity);
  // Sorted Dicts of n distinct keys (pairs: key, value, key, value ...).
  [[nodiscard]] static Value fromPairs(const Value* pairs, uint32_t n);
  [[nodiscard]] static Value fromArrays(const Value* keys, const Value* values, uint32_t n);
  // The holder of the shared empty Dict (capacity 1, sorted): read it only; a
  // caller that keeps it takes its own reference.
  [[nodiscard]] static const Value& empty();
  [[nodiscard]] static uint32_t length(const Value& dict) { return payload(dict)->count; }
  // lookup on the Dict in `dict`; an insertion into the shared empty Dict first
  // gives the holder a private copy.
  static Value* lookup(Value& dict, const Value& key, int mode);
  // The value word of `key`, or null when absent (kLookupFind).
  [[nodiscard]] static const Value* find(const Value& dict, const Value& key);
  // Puts every source entry into the destination (kLookupFindOrInsert); the
  // source's value is assigned when `overwrite` is set or the destination's
  // value is null.
  static void merge(Value& destination, const Value& source, bool overwrite);

  // --- Payload operations ---
  // n zero-filled entries, count 0, sorted mode.
  static void init(DictPayload* dict, uint32_t capacity);
  // kLookupFind: the value word of the key, or null. kLookupFindOrInsert: the
  // value word of the existing entry or of a new one whose value is null (the
  // key gets a reference); never null. kLookupRemove: removes the entry;
  // returns null. Must not insert into the shared empty Dict's payload.
  static Value* lookup(DictPayload* dict, const Value& key, int mode);
  // The next live entry at or after position i (0 to start): writes the
  // addresses asked for and returns its position + 1, or 0 at the end.
  // Sorted Dicts iterate in key order, hash tables in slot order.
  static uint32_t next(const DictPayload* dict, uint32_t position, const Value** key,
                       Value** value);
  // Releases every live key and value; keeps the array, capacity and mode.
  static void clear(DictPayload* dict);
  // Fills an uninitialised destination as an independent copy.
  static void copy(DictPayload* destination, const DictPayload* source);
  // Releases every live key and value and gives the array back.
  static void destroy(DictPayload* dict);
  // Re-homes the entries in an array of `capacity` entries; a hash table (and a
  // sorted Dict asked for more than 20, or with `forceHashed`) becomes a table
  // of max(capacity, 2 * count) slots rounded up to a power of two, at least 16.
  static void resize(DictPayload* dict, uint32_t capacity, bool forceHashed = false);
  // count = capacity = n, sorted mode (even above 20), sorted by key; the keys
  // must be distinct.
  static void initFromPairs(DictPayload* dict, const Value* pairs, uint32_t n);
  static void initFromArrays(DictPayload* dict, const Value* keys, const Value* values, uint32_t n);
  // Sorts entries by the key order.
  static void sortEntries(DictEntry* entries, uint32_t n);
  // "key:value" per live entry in storage order, joined by ";".
  [[nodiscard]] static Value toString(const DictPayload* dict);
};

}  // namespace uft
