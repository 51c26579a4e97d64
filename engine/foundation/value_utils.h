#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

namespace uft {

struct StructDescriptor;

// The flat API over bare Value words, for code that keeps Values as raw words
// (uintptr_t) rather than Value objects. The counting pair is
// Value::addRefWord / Value::releaseWord.
//
// Ownership is explicit: a function here that returns a Value word hands the
// caller one reference, which the caller gives back with Value::releaseWord;
// a function that only looks at a word neither takes nor gives a reference.
// Words of an unexpected form give the neutral results (false, null, 0, -1);
// the tuple functions and predefinedAtomWord trust their arguments. Nothing
// raises except allocation failure (std::bad_alloc).
class ValueWord {
 public:
  // --- Word forms and numbers ---
  // The integer word i * 4 + 3 (i must fit 30 bits).
  [[nodiscard]] static uintptr_t intWord(int32_t i) { return Value::fromInt(i).word(); }
  [[nodiscard]] static bool isIntWord(uintptr_t word) { return (word & 3) == 3; }
  [[nodiscard]] static int32_t intOfWord(uintptr_t word) {
    return static_cast<int32_t>(static_cast<intptr_t>(word) >> 2);
  }
  // The float word of a float's 32 bits: bit 0 cleared.
  [[nodiscard]] static uintptr_t floatWord(uint32_t bits) { return bits & ~uint32_t{1}; }
  [[nodiscard]] static bool isFloatWord(uintptr_t word) { return (word & 1) == 0; }
  [[nodiscard]] static uint32_t floatOfWord(uintptr_t word) { return static_cast<uint32_t>(word); }
  [[nodiscard]] static uintptr_t opaqueWord(const void* pointer);
  [[nodiscard]] static bool isOpaqueWord(uintptr_t word);
  [[nodiscard]] static void* pointerOfOpaqueWord(uintptr_t word);

  // --- Strings and atoms ---
  // A new UTF-8 string; null for a null pointer.
  [[nodiscard]] static uintptr_t stringWordFromCString(const char* text);
  // A UTF-8 string block (kind 0 or 1).
  [[nodiscard]] static bool isStringWord(uintptr_t word);
  // A UTF-8 string or a "StringBuffer".
  [[nodiscard]] static bool isTextWord(uintptr_t word);
  // The string form (Value::toString).
  [[nodiscard]] static uintptr_t toStringWord(uintptr_t word);
  // A UTF-8 string or a "StringBuffer" itself, else its string form.
  [[nodiscard]] static uintptr_t textWord(uintptr_t word);
  // The bytes of a UTF-8 string or the content of a "StringBuffer"; null for
  // any other word.
  [[nodiscard]] static const char* textBytesOfWord(uintptr_t word);
  // Their byte length; 0 for any other word.
  [[nodiscard]] static size_t textLengthOfWord(uintptr_t word);
  // The index of the first `byte` at or after `start`, or -1.
  [[nodiscard]] static int32_t indexOfByteInWord(uintptr_t word, uint32_t start, char byte);
  // A string buffer viewing bytes [from, to) of a UTF-8 string or (cut at
  // character boundaries) of a "StringBuffer"; null for any other word.
  [[nodiscard]] static uintptr_t viewOfWord(uintptr_t word, uint32_t from, uint32_t to);
  // The atom of the word's string form.
  [[nodiscard]] static uintptr_t atomOfWord(uintptr_t word);
  // The atom index of the word's string form (0 when that is not an atom).
  [[nodiscard]] static uint32_t atomIndexOfWord(uintptr_t word);
  // The atom with that index, or null.
  [[nodiscard]] static uintptr_t atomWordByIndex(uint32_t index);
  // The predefined atom with identifier `id` (1 to the table size).
  [[nodiscard]] static uintptr_t predefinedAtomWord(uint32_t id);
  [[nodiscard]] static uintptr_t atomWordFromCString(const char* text);
  [[nodiscard]] static uint32_t atomIndexOfCString(const char* text);

  // --- Tuples ---
  [[nodiscard]] static bool isTupleWord(uintptr_t word);
  [[nodiscard]] static size_t tupleCountOfWord(uintptr_t tupleWord);
  // Element `index` (below the count), with one reference for the caller.
  [[nodiscard]] static uintptr_t tupleElementOfWord(uintptr_t tupleWord, size_t index);

  // --- Struct values ---
  // A new struct value of the descriptor; its payload is left to the caller.
  [[nodiscard]] static uintptr_t newStructWord(const StructDescriptor* descriptor);
  // The descriptor / payload of a struct value; null for any other word.
  [[nodiscard]] static const StructDescriptor* descriptorOfWord(uintptr_t word);
  [[nodiscard]] static void* payloadOfWord(uintptr_t word);
  // The struct value of a payload, with one reference for the caller.
  [[nodiscard]] static uintptr_t wordFromPayload(void* payload);
};

// Untyped storage with its size kept in front of it (the plain forms are
// Memory::alloc / Memory::free). The prefix is alignof(std::max_align_t)
// bytes long, so the address keeps the alignment of the runtime's storage.
class SizedMemory {
 public:
  [[nodiscard]] static void* allocSized(size_t size);
  [[nodiscard]] static void* allocSizedNamed(size_t size, const char* name, int number);
  // The size given to allocSized.
  [[nodiscard]] static size_t sizeOf(const void* address);
  // Gives the storage of a pointer from allocSized back.
  static void freeSized(void* address);
};

}  // namespace uft
