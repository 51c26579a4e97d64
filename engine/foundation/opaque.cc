/*
 * Turns native pointers into Values and back. wrap picks one of two forms by the pointer's low
 * bits, unwrap tells them apart by the integer tag, and the descriptor lets a box be copied as
 * plain bytes, destroyed without touching the pointee and printed as a number.
 */
#include "foundation/opaque.h"

#include "foundation/number_format.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"

namespace uft {

namespace {

void* pointerOf(const void* payload) { return *static_cast<void* const*>(payload); }

// The pointer as an unsigned decimal number.
Value opaqueToString(const StructDescriptor*, void* payload) {
  uint64_t address = reinterpret_cast<uintptr_t>(pointerOf(payload));
  return String::fromCString(formatInteger(static_cast<int64_t>(address)).text);
}

constexpr StructDescriptor kOpaqueDescriptor = {sizeof(void*),
                                                "uft::OpaqueStruct",
                                                &StructDescriptor::destroyNothing,
                                                &StructDescriptor::copyBytes,
                                                &opaqueToString,
                                                &StructDescriptor::defaultQuery,
                                                &StructDescriptor::defaultWeakSlot,
                                                nullptr,
                                                0};

}  // namespace

const StructDescriptor* OpaqueStruct::descriptor() { return &kOpaqueDescriptor; }

Value OpaqueStruct::wrap(const void* pointer) {
  uintptr_t word = reinterpret_cast<uintptr_t>(pointer);
  // Both low bits must be free for the tag: 0x1000 becomes the word 0x1003, and a null pointer
  // becomes 3, an integer word and not the null Value.
  if ((word & 3) == 0) return Value::adoptWord(word | 3);
  Value boxed;
  *static_cast<const void**>(boxed.allocStruct(&kOpaqueDescriptor)) = pointer;
  return boxed;
}

void* OpaqueStruct::unwrap(const Value& value) {
  // Clearing the tag turns 0x1003 back into 0x1000. A Value without the tag must be a box, since
  // its payload is read as a pointer.
  if (value.isInt()) return reinterpret_cast<void*>(value.word() & ~uintptr_t{3});
  return pointerOf(value.payload());
}

bool OpaqueStruct::isOpaque(const Value& value) {
  return value.isInt() || value.isStructOf(&kOpaqueDescriptor);
}

}  // namespace uft
