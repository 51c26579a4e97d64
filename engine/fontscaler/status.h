#pragma once

#include <cstddef>
#include <cstdint>

#include "fontscaler/fixed_math_internal.h"
#include "fontscaler/status_codes.h"

// Status words, client memory and 16.16 arithmetic shared by every part of the
// font scaler and by the text shaping code that calls it.
//
// The font scaler never throws: every operation that can fail receives a
// pointer to the caller's status word and records a code in it. A code is
// site << 16 | module << 8 | kind; the first code recorded wins.
namespace mtext::cts {

// Stores `code` in `*status` only while the word is still 0. Storing 0 does
// nothing. Never fails.
void setError(int32_t* status, int32_t code);

// Kinds (bits 0-7 of a code).
enum StatusKind : int32_t {
  kKindOutOfMemory = 1,
  kKindIndexRange = 2,
  kKindInvalidCall = 3,
  kKindUnsupported = 4,
  kKindTableMissing = 5,
  kKindReadOutside = 6,
  kKindMalformed = 7,
  kKindNoClientBuffer = 14,
  kKindCapacity = 15,
  kKindNumericRange = 17,
};

// The allocator the client hands to every creating operation. Each record of
// the font scaler keeps the interface it was allocated through and is freed
// through it. realloc failing leaves the old block valid.
struct ClientMemory {
  void* (*alloc)(ClientMemory* self, size_t size);
  void* (*realloc)(ClientMemory* self, void* block, size_t size);
  void (*free)(ClientMemory* self, void* block);
};

// The engine's instance over the C library's malloc, realloc and free.
ClientMemory* mallocClientMemory();

// Allocates `size` zeroed bytes through `memory`; none when out of memory.
void* allocZeroed(ClientMemory* memory, size_t size);

// Sums of coordinates taken from font data: wrapping (two's complement) or
// saturating, never undefined.
inline int32_t wrappingAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t saturatingAdd(int32_t a, int32_t b) {
  int64_t s = int64_t(a) + b;
  return s > 0x7FFFFFFF ? 0x7FFFFFFF : s < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : int32_t(s);
}
inline int32_t saturatingSub(int32_t a, int32_t b) {
  int64_t s = int64_t(a) - b;
  return s > 0x7FFFFFFF ? 0x7FFFFFFF : s < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : int32_t(s);
}

// 16.16 multiply: (a·b + 0x8000) >> 16 from the 64-bit product, saturated.
// Inline: the glyph loader maps every point of every glyph through it.
inline int32_t fixedMul(int32_t a, int32_t b) { return fixedmath::roundedProduct(a, b, 16); }

// 16.16 divide, rounded to nearest with halves upward; b = 0 and quotients
// beyond 32 bits saturate by the quotient's sign.
int32_t fixedDiv(int32_t a, int32_t b);

}  // namespace mtext::cts
