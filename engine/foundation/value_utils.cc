/*
 * Gives code that keeps Values as raw words the operations of the Value classes, and allocates
 * memory that remembers its size. A word passed in is examined through a temporary Value, whose
 * own reference is dropped again on return. A word passed out is leaked from a Value or given an
 * extra reference, so the caller must release it. The sized allocations are separate and share one
 * layout, with the size in front of the address handed out.
 */
#include "foundation/value_utils.h"

#include <cstddef>

#include "foundation/opaque.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/tuple.h"

namespace uft {

namespace {

// A Value for a word the caller keeps owning (one reference of our own).
Value borrow(uintptr_t word) { return Value::fromWord(word); }

// The size prefix of sized storage: room for the size, keeping the alignment.
constexpr size_t kSizePrefix = alignof(std::max_align_t);
static_assert(kSizePrefix >= sizeof(size_t), "the prefix holds the size");

}  // namespace

// --- Word forms ---

uintptr_t ValueWord::opaqueWord(const void* pointer) { return OpaqueStruct::wrap(pointer).leakWord(); }

bool ValueWord::isOpaqueWord(uintptr_t word) { return OpaqueStruct::isOpaque(borrow(word)); }

void* ValueWord::pointerOfOpaqueWord(uintptr_t word) { return OpaqueStruct::unwrap(borrow(word)); }

// --- Strings and atoms ---

uintptr_t ValueWord::stringWordFromCString(const char* text) {
  return String::fromCString(text).leakWord();
}

bool ValueWord::isStringWord(uintptr_t word) { return borrow(word).isString(); }

bool ValueWord::isTextWord(uintptr_t word) {
  Value value = borrow(word);
  return value.isString() || StringBuffer::isStringBuffer(value);
}

uintptr_t ValueWord::toStringWord(uintptr_t word) { return borrow(word).toString().leakWord(); }

uintptr_t ValueWord::textWord(uintptr_t word) {
  // Both paths hand over one reference: that of the string form, or one added to the word passed
  // in.
  if (!isTextWord(word)) return toStringWord(word);
  Value::addRefWord(word);
  return word;
}

// The local Value drops its reference on return, so the bytes last only while the caller keeps its
// own. Null sets a non-text word apart from an empty text.
const char* ValueWord::textBytesOfWord(uintptr_t word) {
  Value value = borrow(word);
  if (value.isString()) return String::data(value);
  if (StringBuffer::isStringBuffer(value)) return StringBuffer::chars(value);
  return nullptr;
}

size_t ValueWord::textLengthOfWord(uintptr_t word) {
  Value value = borrow(word);
  if (value.isString()) return String::length(value);
  if (StringBuffer::isStringBuffer(value)) return StringBuffer::length(value);
  return 0;
}

int32_t ValueWord::indexOfByteInWord(uintptr_t word, uint32_t start, char byte) {
  Value value = borrow(word);
  if (value.isString()) return String::indexOfChar(value, byte, start);
  if (StringBuffer::isStringBuffer(value)) return StringBuffer::indexOfChar(value, byte, start);
  return -1;
}

// Unlike textWord, this makes no string form: the integer 12 gives the null word, not a view of
// "12".
uintptr_t ValueWord::viewOfWord(uintptr_t word, uint32_t from, uint32_t to) {
  Value value = borrow(word);
  if (value.isString()) return StringBuffer::substring(value, from, to).leakWord();
  if (StringBuffer::isStringBuffer(value)) return StringBuffer::substringUTF8(value, from, to).leakWord();
  return Value::kNullWord;
}

// The integer 12 and the string "12" give the same atom, since both go through the string form.
uintptr_t ValueWord::atomOfWord(uintptr_t word) { return borrow(word).toString().atomize().leakWord(); }

uint32_t ValueWord::atomIndexOfWord(uintptr_t word) { return borrow(word).toString().atomIndex(); }

uintptr_t ValueWord::atomWordByIndex(uint32_t index) { return Value::atomByIndex(index).leakWord(); }

uintptr_t ValueWord::predefinedAtomWord(uint32_t id) { return predefinedAtom(id).leakWord(); }

uintptr_t ValueWord::atomWordFromCString(const char* text) {
  return String::atomFromCString(text).leakWord();
}

uint32_t ValueWord::atomIndexOfCString(const char* text) {
  return String::atomFromCString(text).atomIndex();
}

// --- Tuples ---

bool ValueWord::isTupleWord(uintptr_t word) { return Tuple::isTuple(borrow(word)); }

size_t ValueWord::tupleCountOfWord(uintptr_t tupleWord) { return Tuple::length(borrow(tupleWord)); }

uintptr_t ValueWord::tupleElementOfWord(uintptr_t tupleWord, size_t index) {
  // The copy takes a reference of its own, and that is the one leaked; the tuple keeps its
  // reference to the element.
  return Value(Tuple::at(borrow(tupleWord), index)).leakWord();
}

// --- Struct values ---

uintptr_t ValueWord::newStructWord(const StructDescriptor* descriptor) {
  Value value;
  value.newStruct(descriptor);
  // Leaking hands the only reference to the caller; otherwise the struct would be released as
  // value goes out of scope.
  return value.leakWord();
}

const StructDescriptor* ValueWord::descriptorOfWord(uintptr_t word) { return borrow(word).descriptor(); }

void* ValueWord::payloadOfWord(uintptr_t word) { return borrow(word).payload(); }

uintptr_t ValueWord::wordFromPayload(void* payload) { return Value::fromPayload(payload).leakWord(); }

// --- Sized memory ---

void* SizedMemory::allocSized(size_t size) {
  return allocSizedNamed(size, nullptr, 0);
}

void* SizedMemory::allocSizedNamed(size_t size, const char* name, int number) {
  // With a 16-byte prefix, a request for 100 bytes allocates 116, stores 100 at the start and
  // returns the address 16 bytes in.
  char* storage = static_cast<char*>(Memory::allocNamed(checkedSizeAdd(size, kSizePrefix), name, number));
  *reinterpret_cast<size_t*>(storage) = size;
  return storage + kSizePrefix;
}

size_t SizedMemory::sizeOf(const void* address) {
  // Valid only for an address from allocSized or allocSizedNamed, since it reads the bytes in
  // front of it; null is not allowed.
  return *reinterpret_cast<const size_t*>(static_cast<const char*>(address) - kSizePrefix);
}

void SizedMemory::freeSized(void* address) {
  // Memory::free needs the full size and the true start, so the prefix is added to one and taken
  // off the other: 100 becomes 116 again.
  Memory::free(sizeOf(address) + kSizePrefix, static_cast<char*>(address) - kSizePrefix);
}

}  // namespace uft
