#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <optional>
#include <string_view>
#include <utility>

#include "runtime/counted.h"
#include "runtime/segmented_stack.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::security {
class ObjectCrypt;
}

namespace quorrin::pdf::store {

class Store;

// Type tag of a value slot.
enum class ObjectType : uint32_t {
  kNull = 0,
  kBoolean = 1,
  kInteger = 2,
  kReal = 3,
  kName = 4,
  kString = 5,
  kArray = 6,
  kDictionary = 7,  // also a stream: a dictionary whose container has data
  kReference = 8,
  kBoxedInteger = 9,
};

// One PDF value: its tag and a word holding a boolean, an integer, a float's
// bits, or the address of a cell or container in the object's heap.
struct Slot {
  ObjectType type;
  uintptr_t value;
};

// Cell of a name (flag 0) or a string (flag 1 when written in hexadecimal).
// The bytes may hold zero bytes; `length` counts them. Cells made here carry a
// terminating zero after the bytes.
struct TextCell {
  int32_t length;
  uint8_t flag;
  char bytes[1];
};
inline constexpr size_t kTextCellHeader = offsetof(TextCell, bytes);
static_assert(kTextCellHeader == 5);

// An indirect reference {object number, generation}.
struct Reference {
  int32_t number;
  int32_t generation;
};
inline bool operator==(Reference a, Reference b) {
  return a.number == b.number && a.generation == b.generation;
}

// Cell of a boxed integer: an integer that did not fit, clamped, or a value
// that must stay a separate cell.
struct BoxedCell {
  int32_t value;
};

// The operand stack of the tokenizer and the slot stack of containers and
// object heaps.
class ObjectStack : public SegmentedStack<Slot> {
 public:
  using SegmentedStack::SegmentedStack;
  // Removes the newest slot, which must be an integer; raises runtime code 2
  // when the stack is empty or the slot is another type.
  int32_t popInteger();
  // Removes the newest slot and answers it as a float: a real as stored, an
  // integer or a boxed integer converted. Raises runtime code 2 when the
  // stack is empty or the slot is of another type.
  float popNumber();
};

// Entry of a dictionary's key index: the key's bytes, the place of its pair
// in stored order and its value slot. Slots never move once pushed; a
// removal moves the later pairs' values down, and their entries' places and
// cursors step back with them.
struct KeyIndexEntry {
  uint32_t length;
  uint32_t pair;
  const char* bytes;
  ObjectStack::Cursor value;
};

// The body of an array, a dictionary or a stream, in the heap of the object
// that holds it. Trivially destructible: everything it points to lives in the
// same heap.
struct Container {
  Container(TransientHeap& heap, int64_t position, int32_t tag)
      : originPosition(position), originTag(tag), slots(heap, 10) {}

  [[nodiscard]] bool isStream() const { return streamDataOffset != 0 || memoryData != nullptr; }

  // Where the data came from: the absolute position after the opening
  // delimiter and the parse's tag, or a serial number and -1 when made in
  // memory.
  int64_t originPosition;
  int32_t originTag;
  // Position of a stream's first data byte, 0 for other containers.
  int64_t streamDataOffset = 0;
  // Elements, or keys and values alternately.
  ObjectStack slots;
  // Replacement stream data held in the object's heap, or null.
  const uint8_t* memoryData = nullptr;
  size_t memoryLength = 0;
  // Key index of large parsed dictionaries, or null; kept right by the
  // setters and removals. Room for keyCapacity entries, keyCount used, each
  // key once. The first keySortedCount entries are sorted; the appended
  // ones after them form sorted runs, one for each set bit of their count,
  // largest first, fewer entries in all than an eighth of the sorted part.
  // Small indexes have no runs: an append goes in sorted place. An append
  // merges only the runs its entry completes (log n moves of an entry,
  // amortised, where a sorted insert would move the later entries); a
  // lookup searches the sorted part, then, unless a filter of the appended
  // keys rules its key out, each run, up to log2 of the appended count plus
  // one searches more; a removal makes the index one sorted run again. The
  // merges' room and the filter follow the capacity's entries in the same
  // block (pdf/store/key_index_internal.h).
  KeyIndexEntry* keyIndex = nullptr;
  uint32_t keyCount = 0;
  uint32_t keyCapacity = 0;
  uint32_t keySortedCount = 0;
  // The slot an indexed read reached last and its index: reads in order
  // step on from it instead of walking the blocks from the bottom, which
  // would make a pass over n elements cost n * n / 10 steps. Slots never
  // move once pushed, so the pair stays right while the slots grow and
  // shrink.
  ObjectStack::Cursor lastRead{nullptr, nullptr};
  uint32_t lastReadIndex = 0;
};

// A cursor on the slot at `index` of `body`, reached from the bottom or from
// the last indexed read, whichever is nearer. Raises runtime code 2 past the
// end.
[[nodiscard]] ObjectStack::Cursor cursorAtIndex(Container& body, uint32_t index);
// The slot at `index` of `body`, as cursorAtIndex reaches it.
[[nodiscard]] inline Slot& slotAtIndex(Container& body, uint32_t index) { return *cursorAtIndex(body, index).position; }

// The memory of one object: a counted block with a transient heap holding the
// object's value slot and every cell and container it reaches.
class ObjectHeap final : public CountedObject {
 public:
  enum ChangeState : uint32_t { kUnchanged = 0, kCreated = 1, kModified = 2 };

  explicit ObjectHeap(AppContext& context)
      : m_heap(context, 1024, 256), m_values(m_heap, 2) {}
  ~ObjectHeap() override;

  [[nodiscard]] AppContext& context() const { return m_heap.context(); }
  [[nodiscard]] TransientHeap& heap() { return m_heap; }
  [[nodiscard]] ObjectStack& values() { return m_values; }
  // The object's own value; raises runtime code 2 when the heap holds none.
  [[nodiscard]] Slot& value() { return m_values.at(0); }

  int32_t number = 0;
  int32_t generation = 0;
  ChangeState changeState = kUnchanged;
  // Set by Store::markDeleted.
  bool deleted = false;
  // How often the object was marked modified: what was derived from it
  // (a parsed content program) is stale once this moves.
  uint32_t editCount = 0;
  bool trailer = false;
  // The decryptor of the object's strings and streams (counted, one
  // reference held), or null.
  security::ObjectCrypt* decryptor = nullptr;

 private:
  TransientHeap m_heap;
  ObjectStack m_values;
};

// Abbreviated names of inline images: keys 0-8, name values 9-19.
enum class AbbreviatedName : uint8_t {
  kBitsPerComponent, kColorSpace, kDecode, kDecodeParms, kFilter, kHeight, kImageMask,
  kInterpolate, kWidth, kDeviceGray, kDeviceRGB, kDeviceCMYK, kIndexed, kASCIIHexDecode,
  kASCII85Decode, kLZWDecode, kFlateDecode, kRunLengthDecode, kCCITTFaxDecode, kDCTDecode,
};
struct AbbreviatedNamePair {
  std::string_view full;
  std::string_view abbreviation;
};
[[nodiscard]] const AbbreviatedNamePair& abbreviatedName(AbbreviatedName index);
inline constexpr size_t kAbbreviatedNameCount = 20;

// The shared null slot that lookups answer when they find nothing.
[[nodiscard]] Slot* nullSlot();

// New cells in `heap`.
[[nodiscard]] TextCell* newTextCell(TransientHeap& heap, const void* bytes, size_t length,
                                    uint8_t flag);
[[nodiscard]] Container* newContainer(TransientHeap& heap, int64_t position, int32_t tag);
[[nodiscard]] inline Slot textSlot(ObjectType type, TextCell* cell) {
  return Slot{type, reinterpret_cast<uintptr_t>(cell)};
}
[[nodiscard]] inline TextCell* textCell(const Slot& slot) {
  return reinterpret_cast<TextCell*>(slot.value);
}
[[nodiscard]] inline Container* container(const Slot& slot) {
  return reinterpret_cast<Container*>(slot.value);
}
[[nodiscard]] inline std::string_view cellText(const Slot& slot) {
  const TextCell* cell = textCell(slot);
  return std::string_view(cell->bytes, static_cast<size_t>(cell->length));
}
// A deep copy of `slot` whose cells and containers live in `heap`: null,
// booleans, numbers, references and boxed integers by value, names and
// strings with their bytes and flag, arrays and dictionaries element by
// element. Nesting deeper than the tokenizer's limit raises runtime code 2.
[[nodiscard]] Slot copyObjectToHeap(TransientHeap& heap, const Slot& slot);
[[nodiscard]] Slot integerSlot(int32_t value);
[[nodiscard]] Slot realSlot(float value);
[[nodiscard]] int32_t slotInteger(const Slot& slot);
[[nodiscard]] float slotReal(const Slot& slot);
// A number slot as a float (integers and boxed integers converted); false,
// leaving `value` alone, for any other type.
[[nodiscard]] bool slotNumber(const Slot& slot, float& value);

// A counted handle on one value slot: it holds a reference on the heap that
// owns the slot (none for the shared null slot) and the store that resolves
// references found inside. Copying shares; destroying releases, and the last
// release frees the heap.
class Object {
 public:
  // The null object.
  Object() = default;
  // A handle on `slot` inside `heap` (may be null), adding a reference.
  Object(Slot* slot, ObjectHeap* heap, Store* store);
  Object(const Object& other) : Object(other.m_slot, other.m_heap, other.m_store) {}
  Object(Object&& other) noexcept
      : m_slot(std::exchange(other.m_slot, nullSlot())),
        m_heap(std::exchange(other.m_heap, nullptr)),
        m_store(other.m_store) {}
  Object& operator=(const Object& other);
  Object& operator=(Object&& other) noexcept;
  ~Object();

  [[nodiscard]] ObjectType type() const { return m_slot->type; }
  [[nodiscard]] bool isNull() const { return m_slot->type == ObjectType::kNull; }
  [[nodiscard]] bool is(ObjectType type) const { return m_slot->type == type; }
  [[nodiscard]] bool isNumber() const {
    return type() == ObjectType::kInteger || type() == ObjectType::kReal;
  }
  [[nodiscard]] Slot* slot() const { return m_slot; }
  [[nodiscard]] ObjectHeap* heap() const { return m_heap; }
  [[nodiscard]] Store* store() const { return m_store; }

  // Typed values; each raises runtime code 2 for another tag.
  [[nodiscard]] bool booleanValue() const;
  // Integers and boxed integers.
  [[nodiscard]] int32_t integerValue() const;
  // Integers converted, reals as stored.
  [[nodiscard]] float numberValue() const;
  // Bytes of a name or a string.
  [[nodiscard]] std::string_view text() const;
  // Bytes of a name; raises for every other tag.
  [[nodiscard]] std::string_view nameText() const;
  // Bytes of a string; raises for every other tag.
  [[nodiscard]] std::string_view stringBytes() const;
  [[nodiscard]] bool isHexString() const;
  [[nodiscard]] Reference reference() const;
  // True for a name equal to `text`.
  [[nodiscard]] bool isName(std::string_view text) const;

  // Replaces the name of this name slot; raises runtime code 2 for another
  // tag. Marks the object modified.
  void setName(std::string_view text);
  // Marks the object that holds this slot changed.
  void markModified() const;

 protected:
  // A copy of `object` after checking its tag (runtime code 2 otherwise).
  Object(const Object& object, ObjectType expected);

 private:
  Slot* m_slot = nullSlot();
  ObjectHeap* m_heap = nullptr;
  Store* m_store = nullptr;
};

// A handle on the value in `slot` of `view`'s heap, or (when `follow` is set
// and the slot is a reference) the referenced object through the store.
[[nodiscard]] Object resolve(const Object& view, Slot* slot, bool follow);

template <typename T>
using OptionalObject = std::optional<T>;

class Array;

// Dictionary (and stream) view of a handle.
class Dictionary : public Object {
 public:
  // Raises runtime code 2 when `object` is not a dictionary.
  explicit Dictionary(const Object& object) : Object(object, ObjectType::kDictionary) {}

  [[nodiscard]] Container& body() const { return *container(*slot()); }
  [[nodiscard]] bool isStream() const { return body().isStream(); }
  // Key/value pairs.
  [[nodiscard]] uint32_t count() const { return body().slots.count() / 2; }

  // The value slot of `key` (references not resolved), or the null slot.
  [[nodiscard]] Slot* findSlot(std::string_view key) const;
  // The value slot of an abbreviated-name key, also under its abbreviation
  // when `acceptAbbreviation` is set.
  [[nodiscard]] Slot* lookupSlot(AbbreviatedName key, bool acceptAbbreviation) const;

  // Getters: references resolved; an absent key and an explicit null alike.
  [[nodiscard]] Object get(std::string_view key) const;
  [[nodiscard]] Object getByKeyIndex(AbbreviatedName key, bool acceptAbbreviation) const;
  [[nodiscard]] Object getRequired(std::string_view key) const;
  [[nodiscard]] bool getBoolean(std::string_view key, bool fallback) const;
  [[nodiscard]] int32_t getInteger(std::string_view key) const;
  [[nodiscard]] int32_t getIntegerOrDefault(std::string_view key, int32_t fallback) const;
  [[nodiscard]] float getNumber(std::string_view key, float fallback) const;
  [[nodiscard]] Object getName(std::string_view key) const;
  [[nodiscard]] Object getString(std::string_view key) const;
  [[nodiscard]] Array getArray(std::string_view key) const;
  [[nodiscard]] Dictionary getDictionary(std::string_view key) const;
  [[nodiscard]] OptionalObject<Object> getOptionalName(std::string_view key) const;
  [[nodiscard]] OptionalObject<Object> getOptionalString(std::string_view key) const;
  [[nodiscard]] OptionalObject<Array> getOptionalArray(std::string_view key) const;
  [[nodiscard]] OptionalObject<Dictionary> getOptionalDictionary(std::string_view key) const;

  // True for a link annotation or an action: a "Subtype" name equal to
  // "Link", or without "Subtype" an "S" name.
  [[nodiscard]] bool isLinkOrAction() const;

  // Pair `i` in stored order: the key's bytes and the value, resolved. Raises
  // runtime code 2 when the key slot is not a name or `i` is out of range.
  [[nodiscard]] std::pair<std::string_view, Object> entryAt(uint32_t i) const;
  // Calls `visit(key, value)` for every pair in stored order.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (uint32_t i = 0, n = count(); i < n; ++i) {
      auto [key, value] = entryAt(i);
      visit(key, value);
    }
  }

  // Setters. Each checks the present value first (a rejected set changes
  // nothing) and marks the changed object modified.
  void setString(std::string_view key, const void* bytes, size_t length);
  void setInteger(std::string_view key, int32_t value);
  void setName(std::string_view key, std::string_view name);
  void setReference(std::string_view key, Reference reference);
  // Sets "Prev" to a boxed integer.
  void setPrev(int32_t value);
  // Replaces the data of this stream by a copy of `bytes` and sets "Length".
  void setStreamData(const void* bytes, size_t length);
  // A present value must be a boolean (a real or an integer for setReal,
  // which then becomes a real); otherwise runtime code 2.
  void setBoolean(std::string_view key, bool value);
  void setReal(std::string_view key, float value);
  // Takes the pair of `key` out, later pairs moving down in order; marks the
  // dictionary modified also when no pair matched. Raises runtime code 2 for
  // a key slot that is not a name or a key without its value.
  void remove(std::string_view key);
  // The dictionary under `key`, made (direct and empty) when absent.
  [[nodiscard]] Dictionary getOrCreateDictionary(std::string_view key);
  // The array under `key`, made (direct and empty) when absent; runtime
  // code 2 when the value is not an array.
  [[nodiscard]] Array getOrCreateArray(std::string_view key);

  // Builds the key index of a dictionary of 10 pairs or more (the last of
  // equal keys wins there); raises runtime code 2 for a non-name key or an
  // odd slot count. Whether a dictionary has an index is settled here:
  // edits keep an index (and the answers it gives) but make none.
  static void buildKeyIndex(TransientHeap& heap, Container& body);

 private:
  // The value slot of `key` in place, or null when absent or null; appends a
  // new pair for `key` when `append` is set and answers its value slot.
  Slot* settableSlot(std::string_view key, ObjectType type, Object& holder, bool resolveFirst);
};

// Array view of a handle.
class Array : public Object {
 public:
  // Raises runtime code 2 when `object` is not an array.
  explicit Array(const Object& object) : Object(object, ObjectType::kArray) {}

  [[nodiscard]] Container& body() const { return *container(*slot()); }
  [[nodiscard]] uint32_t count() const { return body().slots.count(); }
  // Element `index`, references resolved; runtime code 2 when out of range.
  [[nodiscard]] Object get(uint32_t index) const;
  // Element `index` without resolving references.
  [[nodiscard]] Slot* slotAt(uint32_t index) const;
  // A number element as a float; runtime code 2 for other tags.
  [[nodiscard]] float getNumber(uint32_t index) const;
  // Every element as a float, read in one walk: reaching an element by its
  // index walks the storage from the start, so loops over long arrays use
  // this. Runtime code 2 for an element that is no number.
  [[nodiscard]] std::vector<float> numbers() const;
  // Sets element `index` (appends at index == count) to a string.
  void setString(uint32_t index, const void* bytes, size_t length);
  // Sets element `index` (appends at index == count) to a real; a present
  // element must be a number. Runtime code 2 otherwise or beyond the count.
  void setReal(uint32_t index, float value);
  // Sets element `index` (appends at index == count) to a name; a present
  // element must be a name.
  void setName(uint32_t index, std::string_view name);
  // Appends a reference.
  void appendReference(Reference reference);
  // Removes element `index` (runtime code 2 at or beyond the count); later
  // elements move down.
  void removeAt(uint32_t index);
  // A new empty direct array at `index` (at most the count), later elements
  // moving up.
  [[nodiscard]] Array insertArrayAt(uint32_t index);
};

// Typed reader over an array: what colour-space, image and shading code reads
// array operands through. Every access raises runtime code 2 for an index out
// of range or a wrong type.
class ArrayReader {
 public:
  explicit ArrayReader(Array array) : m_array(std::move(array)) {}

  [[nodiscard]] std::string_view nameAt(uint32_t i) const { return m_array.get(i).nameText(); }
  [[nodiscard]] int32_t integerAt(uint32_t i) const;
  [[nodiscard]] ArrayReader arrayAt(uint32_t i) const { return ArrayReader(Array(m_array.get(i))); }
  [[nodiscard]] std::string_view nameInArrayAt(uint32_t i, uint32_t j) const {
    return arrayAt(i).nameAt(j);
  }
  [[nodiscard]] uint32_t countOfArrayAt(uint32_t i) const { return Array(m_array.get(i)).count(); }
  [[nodiscard]] ObjectType typeAt(uint32_t i) const { return m_array.get(i).type(); }
  [[nodiscard]] uint32_t count() const { return m_array.count(); }
  [[nodiscard]] Object objectAt(uint32_t i) const { return m_array.get(i); }
  [[nodiscard]] const Array& array() const { return m_array; }
  [[nodiscard]] std::string_view stringAt(uint32_t i) const { return m_array.get(i).stringBytes(); }

 private:
  Array m_array;
};

}  // namespace quorrin::pdf::store
