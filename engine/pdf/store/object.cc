/*
 * Implements the values of parsed PDF objects: typed slots, the cells and containers they point
 * to, and the Object, Dictionary and Array views over them. A view holds a reference on the heap
 * its slot lives in, so the slot stays valid as long as the view does. Lookups find a raw slot
 * first and then pass it to resolve, which follows references through the store and turns a
 * missing entry into a null Object. Values of the wrong type raise malformed data, while the
 * getters with a fallback or optional result accept null.
 */
#include "pdf/store/object.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "pdf/store/key_index_internal.h"
#include "pdf/store/object_crypt.h"
#include "pdf/store/store.h"
#include "pdf/store/tokenizer.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store {

namespace {

// abbreviatedName indexes this table by enum value, so the order must match AbbreviatedName. "I"
// stands for two names, which is no conflict because pairs are chosen by index, not by short form.
constexpr std::array<AbbreviatedNamePair, kAbbreviatedNameCount> kAbbreviatedNames{{
    {"BitsPerComponent", "BPC"}, {"ColorSpace", "CS"}, {"Decode", "D"},
    {"DecodeParms", "DP"}, {"Filter", "F"}, {"Height", "H"}, {"ImageMask", "IM"},
    {"Interpolate", "I"}, {"Width", "W"}, {"DeviceGray", "G"}, {"DeviceRGB", "RGB"},
    {"DeviceCMYK", "CMYK"}, {"Indexed", "I"}, {"ASCIIHexDecode", "AHx"},
    {"ASCII85Decode", "A85"}, {"LZWDecode", "LZW"}, {"FlateDecode", "Fl"},
    {"RunLengthDecode", "RL"}, {"CCITTFaxDecode", "CCF"}, {"DCTDecode", "DCT"},
}};

// A key that is no name raises even when it is only being passed over on the way to another.
bool keyMatches(const Slot& key, std::string_view wanted) {
  if (key.type != ObjectType::kName) raiseMalformedData();
  return cellText(key) == wanted;
}

}  // namespace

// Shorter keys come first and bytes decide only between equal lengths, so "Z" sorts before "AB".
// Whatever is searched with this function must be sorted by the same order.
int compareIndexedKey(const KeyIndexEntry& entry, std::string_view key) {
  if (entry.length != key.size()) return entry.length < key.size() ? -1 : 1;
  return entry.length == 0 ? 0 : std::memcmp(entry.bytes, key.data(), entry.length);
}

const KeyIndexEntry* findInAppendedRuns(const Container& body, std::string_view key) {
  const AppendedKeyBits at = appendedKeyBits(key, keyIndexFilterWords(body.keyCapacity));
  // One missing filter bit proves the key absent and saves the search; all bits present only means
  // it may be there.
  if ((appendedKeyFilter(body)[at.word] & at.bits) != at.bits) return nullptr;
  const KeyIndexEntry* run = body.keyIndex + body.keySortedCount;
  const KeyIndexEntry* found = nullptr;
  // Largest first: one for each set bit of their count.
  for (uint32_t runs = body.keyCount - body.keySortedCount; found == nullptr && runs != 0;) {
    // The run sizes are the binary digits of the appended count: 13 keys lie in runs of 8, 4 and
    // 1. The loop's test for zero also keeps __builtin_clz from getting 0, for which it is
    // undefined.
    const uint32_t size = uint32_t{1} << (31 - __builtin_clz(runs));
    found = findInKeyRun(run, run + size, key);
    run += size;
    runs -= size;
  }
  return found;
}

const AbbreviatedNamePair& abbreviatedName(AbbreviatedName index) {
  return kAbbreviatedNames[static_cast<size_t>(index)];
}

ObjectHeap::~ObjectHeap() {
  if (decryptor != nullptr) decryptor->release(context());
}

// One shared slot stands for "no value". resolve recognises it by address, and moved-from Objects
// point to it, so nothing may write through it.
Slot* nullSlot() {
  static Slot shared{ObjectType::kNull, 0};
  return &shared;
}

TextCell* newTextCell(TransientHeap& heap, const void* bytes, size_t length, uint8_t flag) {
  // Keeps the length within the cell's signed 32-bit field. The terminating zero below is extra
  // and not counted in the length.
  if (length > 0x7ffffff0u) raiseMalformedData();
  auto* cell = static_cast<TextCell*>(heap.alloc(kTextCellHeader + length + 1));
  cell->length = static_cast<int32_t>(length);
  cell->flag = flag;
  if (length != 0) std::memcpy(cell->bytes, bytes, length);
  cell->bytes[length] = 0;
  return cell;
}

// Walks from the bottom or from the last slot read, whichever is nearer, so reading in sequence
// costs one step each. After index 100, index 103 takes 3 steps and index 98 takes 2 backwards,
// while index 10 starts at the bottom, since 90 steps back would be longer.
ObjectStack::Cursor cursorAtIndex(Container& body, uint32_t index) {
  if (index >= body.slots.count()) raiseMalformedData();
  ObjectStack::Cursor cursor = body.slots.bottom();
  ptrdiff_t step = index;
  const ptrdiff_t fromLast = static_cast<ptrdiff_t>(index) - static_cast<ptrdiff_t>(body.lastReadIndex);
  if (body.lastRead.position != nullptr && std::abs(fromLast) < step) {
    cursor = body.lastRead;
    step = fromLast;
  }
  cursor.advance(step);
  body.lastRead = cursor;
  body.lastReadIndex = index;
  return cursor;
}

Container* newContainer(TransientHeap& heap, int64_t position, int32_t tag) {
  return new (heap.alloc(sizeof(Container))) Container(heap, position, tag);
}

Slot integerSlot(int32_t value) {
  // The cast through uint32_t prevents sign extension: -1 is stored as 0xFFFFFFFF, and slotInteger
  // turns it back into -1.
  return Slot{ObjectType::kInteger, static_cast<uintptr_t>(static_cast<uint32_t>(value))};
}

Slot realSlot(float value) {
  uint32_t bits;
  // The float's bit pattern is kept, not its value converted: 1.0 is stored as 0x3F800000 and
  // restored by slotReal.
  std::memcpy(&bits, &value, sizeof bits);
  return Slot{ObjectType::kReal, bits};
}

int32_t slotInteger(const Slot& slot) {
  return static_cast<int32_t>(static_cast<uint32_t>(slot.value));
}

float slotReal(const Slot& slot) {
  auto bits = static_cast<uint32_t>(slot.value);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The type is checked before the pop, so a slot of another type is still on the stack when the
// error is raised.
int32_t ObjectStack::popInteger() {
  if (empty()) raiseMalformedData();
  Slot slot = newest();
  if (slot.type != ObjectType::kInteger) raiseMalformedData();
  pop();
  return slotInteger(slot);
}

// Reports failure instead of raising, and accepts boxed integers, which Object::numberValue does
// not. Integers beyond 24 bits may be rounded: 16777217 becomes 16777216.
bool slotNumber(const Slot& slot, float& value) {
  switch (slot.type) {
    case ObjectType::kReal: value = slotReal(slot); return true;
    case ObjectType::kInteger: value = static_cast<float>(slotInteger(slot)); return true;
    case ObjectType::kBoxedInteger:
      value = static_cast<float>(reinterpret_cast<const BoxedCell*>(slot.value)->value);
      return true;
    default: return false;
  }
}

float ObjectStack::popNumber() {
  float value;
  if (empty() || !slotNumber(newest(), value)) raiseMalformedData();
  pop();
  return value;
}

namespace {

// Makes a deep copy whose cells all lie in the target heap, so it does not depend on the source
// heap. References are copied as references and not followed, which keeps the copy within one
// object.
Slot copySlot(TransientHeap& heap, const Slot& slot, int depth) {
  switch (slot.type) {
    case ObjectType::kName:
    case ObjectType::kString: {
      const TextCell* cell = textCell(slot);
      return textSlot(slot.type, newTextCell(heap, cell->bytes, static_cast<size_t>(cell->length), cell->flag));
    }
    case ObjectType::kBoxedInteger: {
      auto* cell = static_cast<BoxedCell*>(heap.alloc(sizeof(BoxedCell)));
      *cell = *reinterpret_cast<const BoxedCell*>(slot.value);
      return Slot{slot.type, reinterpret_cast<uintptr_t>(cell)};
    }
    case ObjectType::kReference: {
      auto* cell = static_cast<Reference*>(heap.alloc(sizeof(Reference)));
      *cell = *reinterpret_cast<const Reference*>(slot.value);
      return Slot{slot.type, reinterpret_cast<uintptr_t>(cell)};
    }
    case ObjectType::kArray:
    case ObjectType::kDictionary: {
      // Bounds the recursion, and with it the use of the call stack, for deeply nested containers.
      if (depth >= Tokenizer::kMaxNesting) raiseMalformedData();
      const Container& from = *container(slot);
      Container* to = newContainer(heap, from.originPosition, from.originTag);
      from.slots.forEach([&](const Slot& element) { to->slots.push(copySlot(heap, element, depth + 1)); });
      // Built only after all elements are pushed, because the index refers to the slots of the new
      // container, not to those of the source.
      if (slot.type == ObjectType::kDictionary) Dictionary::buildKeyIndex(heap, *to);
      return Slot{slot.type, reinterpret_cast<uintptr_t>(to)};
    }
    // The remaining types hold their value in the slot itself, so copying the slot is enough.
    default: return slot;
  }
}

}  // namespace

Slot copyObjectToHeap(TransientHeap& heap, const Slot& slot) { return copySlot(heap, slot, 0); }

// ---- Object ----

Object::Object(Slot* slot, ObjectHeap* heap, Store* store)
    : m_slot(slot), m_heap(heap), m_store(store) {
  if (m_heap != nullptr) m_heap->addRef();
}

Object::Object(const Object& object, ObjectType expected) : Object(object) {
  if (m_slot->type != expected) raiseMalformedData();
}

Object& Object::operator=(const Object& other) {
  // The new reference is taken before the old one is dropped; in the other order, assigning a view
  // to itself could free the heap it still needs.
  if (other.m_heap != nullptr) other.m_heap->addRef();
  ObjectHeap* old = std::exchange(m_heap, other.m_heap);
  m_slot = other.m_slot;
  m_store = other.m_store;
  if (old != nullptr) old->release(old->context());
  return *this;
}

Object& Object::operator=(Object&& other) noexcept {
  if (this == &other) return *this;
  ObjectHeap* old = std::exchange(m_heap, std::exchange(other.m_heap, nullptr));
  // The source is left without a heap and reads as null, so its destructor has nothing to release.
  m_slot = std::exchange(other.m_slot, nullSlot());
  m_store = other.m_store;
  if (old != nullptr) old->release(old->context());
  return *this;
}

Object::~Object() {
  if (ObjectHeap* heap = std::exchange(m_heap, nullptr)) heap->release(heap->context());
}

bool Object::booleanValue() const {
  if (type() != ObjectType::kBoolean) raiseMalformedData();
  return m_slot->value != 0;
}

// Accepts boxed integers as well as direct ones; getInteger and integerAt take only the direct
// kind.
int32_t Object::integerValue() const {
  if (type() == ObjectType::kInteger) return slotInteger(*m_slot);
  if (type() == ObjectType::kBoxedInteger) return reinterpret_cast<BoxedCell*>(m_slot->value)->value;
  raiseMalformedData();
}

float Object::numberValue() const {
  if (type() == ObjectType::kInteger) return static_cast<float>(slotInteger(*m_slot));
  if (type() == ObjectType::kReal) return slotReal(*m_slot);
  raiseMalformedData();
}

// The returned view points into the text cell, so it must not be used after the heap is gone.
std::string_view Object::text() const {
  if (type() != ObjectType::kName && type() != ObjectType::kString) raiseMalformedData();
  return cellText(*m_slot);
}

std::string_view Object::nameText() const {
  if (type() != ObjectType::kName) raiseMalformedData();
  return cellText(*m_slot);
}

std::string_view Object::stringBytes() const {
  if (type() != ObjectType::kString) raiseMalformedData();
  return cellText(*m_slot);
}

bool Object::isHexString() const {
  if (type() != ObjectType::kString) raiseMalformedData();
  return textCell(*m_slot)->flag != 0;
}

Reference Object::reference() const {
  if (type() != ObjectType::kReference) raiseMalformedData();
  return *reinterpret_cast<Reference*>(m_slot->value);
}

bool Object::isName(std::string_view text) const {
  return type() == ObjectType::kName && cellText(*m_slot) == text;
}

void Object::markModified() const {
  // A view without a heap belongs to no stored object, so there is no change to record.
  if (m_heap == nullptr) return;
  if (m_store != nullptr) {
    m_store->markModified(*m_heap);
  } else {
    ++m_heap->editCount;
    // Only an unchanged heap becomes modified; a different state already set is kept.
    if (m_heap->changeState == ObjectHeap::kUnchanged) m_heap->changeState = ObjectHeap::kModified;
  }
}

// The slot itself is redirected to a new cell, so other views of the same slot see the new name
// too.
void Object::setName(std::string_view text) {
  if (type() != ObjectType::kName || m_heap == nullptr) raiseMalformedData();
  *m_slot = textSlot(ObjectType::kName, newTextCell(m_heap->heap(), text.data(), text.size(), 0));
  markModified();
}

// With `follow`, a reference is looked up in the store, and without a store it reads as null.
// Otherwise the result shares the heap of `view` and keeps it alive by itself.
Object resolve(const Object& view, Slot* slot, bool follow) {
  if (slot == nullSlot()) return Object();
  if (follow && slot->type == ObjectType::kReference) {
    if (view.store() == nullptr) return Object();
    return view.store()->resolveReference(*reinterpret_cast<Reference*>(slot->value));
  }
  return Object(slot, view.heap(), view.store());
}

// ---- Dictionary lookups ----

Slot* Dictionary::findSlot(std::string_view key) const {
  Container& body = this->body();
  // With a key index the search goes through it; otherwise the pairs are walked in order and the
  // first match wins. Either way the slot comes back raw, with a reference not yet followed.
  if (body.keyIndex != nullptr) {
    const KeyIndexEntry* entry = findKeyIndexEntry(body, key);
    return entry != nullptr ? entry->value.position : nullSlot();
  }
  auto cursor = body.slots.bottom();
  uint32_t n = body.slots.count();
  for (uint32_t i = 0; i < n; i += 2) {
    Slot* keySlot = cursor.position;
    bool match = keyMatches(*keySlot, key);
    // Raises before stepping past the end when the last key has no value: with 5 elements, the key
    // at 4 fails here even if it matches.
    if (i + 1 >= n) raiseMalformedData();
    cursor.advance(1);
    if (match) return cursor.position;
    cursor.advance(1);
  }
  return nullSlot();
}

// Both spellings are tried at each key, so position decides and not spelling: with abbreviations
// accepted, /W 5 /Width 7 gives 5. keyMatches comes first because it makes sure the key is a name
// before its text is read.
Slot* Dictionary::lookupSlot(AbbreviatedName key, bool acceptAbbreviation) const {
  const AbbreviatedNamePair& names = abbreviatedName(key);
  Container& body = this->body();
  auto cursor = body.slots.bottom();
  uint32_t n = body.slots.count();
  for (uint32_t i = 0; i < n; i += 2) {
    Slot* keySlot = cursor.position;
    bool match = keyMatches(*keySlot, names.full) ||
                 (acceptAbbreviation && cellText(*keySlot) == names.abbreviation);
    if (i + 1 >= n) raiseMalformedData();
    cursor.advance(1);
    if (match) return cursor.position;
    cursor.advance(1);
  }
  return nullSlot();
}

Object Dictionary::get(std::string_view key) const { return resolve(*this, findSlot(key), true); }

Object Dictionary::getByKeyIndex(AbbreviatedName key, bool acceptAbbreviation) const {
  return resolve(*this, lookupSlot(key, acceptAbbreviation), true);
}

Object Dictionary::getRequired(std::string_view key) const {
  Object value = get(key);
  // An absent key, an explicit null and a reference that resolves to null are all refused alike.
  if (value.isNull()) raiseMalformedData();
  return value;
}

bool Dictionary::getBoolean(std::string_view key, bool fallback) const {
  Object value = get(key);
  // The fallback replaces only null; a value that is no boolean raises.
  return value.isNull() ? fallback : value.booleanValue();
}

int32_t Dictionary::getInteger(std::string_view key) const {
  Object value = get(key);
  if (!value.is(ObjectType::kInteger)) raiseMalformedData();
  return slotInteger(*value.slot());
}

int32_t Dictionary::getIntegerOrDefault(std::string_view key, int32_t fallback) const {
  Object value = get(key);
  if (value.isNull()) return fallback;
  if (!value.is(ObjectType::kInteger)) raiseMalformedData();
  return slotInteger(*value.slot());
}

float Dictionary::getNumber(std::string_view key, float fallback) const {
  Object value = get(key);
  return value.isNull() ? fallback : value.numberValue();
}

Object Dictionary::getName(std::string_view key) const {
  Object value = get(key);
  if (!value.is(ObjectType::kName)) raiseMalformedData();
  return value;
}

Object Dictionary::getString(std::string_view key) const {
  Object value = get(key);
  if (!value.is(ObjectType::kString)) raiseMalformedData();
  return value;
}

Array Dictionary::getArray(std::string_view key) const { return Array(get(key)); }

Dictionary Dictionary::getDictionary(std::string_view key) const { return Dictionary(get(key)); }

namespace {

template <typename View>
OptionalObject<View> optionalOf(const Object& value, ObjectType type) {
  // Null becomes an empty result, but a value of the wrong type raises, so a caller can tell
  // absent from malformed.
  if (value.isNull()) return std::nullopt;
  if (!value.is(type)) raiseMalformedData();
  return View(value);
}

}  // namespace

OptionalObject<Object> Dictionary::getOptionalName(std::string_view key) const {
  return optionalOf<Object>(get(key), ObjectType::kName);
}

OptionalObject<Object> Dictionary::getOptionalString(std::string_view key) const {
  return optionalOf<Object>(get(key), ObjectType::kString);
}

OptionalObject<Array> Dictionary::getOptionalArray(std::string_view key) const {
  return optionalOf<Array>(get(key), ObjectType::kArray);
}

OptionalObject<Dictionary> Dictionary::getOptionalDictionary(std::string_view key) const {
  return optionalOf<Dictionary>(get(key), ObjectType::kDictionary);
}

bool Dictionary::isLinkOrAction() const {
  Object subtype = get("Subtype");
  // A name in "Subtype" settles the matter: /Subtype /Widget gives false even if "S" is a name.
  // Only without one does "S" decide.
  if (subtype.is(ObjectType::kName)) return subtype.isName("Link");
  return get("S").is(ObjectType::kName);
}

std::pair<std::string_view, Object> Dictionary::entryAt(uint32_t i) const {
  Container& body = this->body();
  if (i >= count()) raiseMalformedData();
  // `i` counts pairs, and keys and values alternate: pair 3 has its key at element 6 and its value
  // at 7.
  const Slot& key = slotAtIndex(body, i * 2);
  if (key.type != ObjectType::kName) raiseMalformedData();
  return {cellText(key), resolve(*this, &slotAtIndex(body, i * 2 + 1), true)};
}

// ---- Arrays ----

Slot* Array::slotAt(uint32_t index) const { return &slotAtIndex(body(), index); }

Object Array::get(uint32_t index) const { return resolve(*this, slotAt(index), true); }

float Array::getNumber(uint32_t index) const { return get(index).numberValue(); }

std::vector<float> Array::numbers() const {
  Container& body = this->body();
  const uint32_t n = body.slots.count();
  std::vector<float> out;
  out.reserve(n);
  auto cursor = body.slots.bottom();
  for (uint32_t i = 0; i < n; ++i) {
    // Advancing before each read except the first keeps the cursor from stepping beyond the last
    // element. One pass with a local cursor also spares a fresh positioning for each element.
    if (i > 0) cursor.advance(1);
    out.push_back(resolve(*this, cursor.position, true).numberValue());
  }
  return out;
}

int32_t ArrayReader::integerAt(uint32_t i) const {
  Object value = m_array.get(i);
  if (!value.is(ObjectType::kInteger)) raiseMalformedData();
  return slotInteger(*value.slot());
}

}  // namespace quorrin::pdf::store
