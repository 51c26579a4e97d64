#pragma once

#include <cstdint>

#include "codecs/jpeg2000/jp2k_memory_funcs.h"

namespace quorrin::jp2k {

// A byte buffer that grows in fixed steps (the initial size), with room for
// a caller's pending bits (bitBuffer/bitCount) while it packs samples into
// bytes. The record does nothing on its own: init, initWith or wrap set it
// up, and the block belongs to whoever supplied or allocated it (release()
// frees an allocated one).
struct JP2KByteBuffer {
  int32_t length = 0;
  uint8_t bitBuffer = 0;
  uint8_t bitCount = 0;
  uint8_t* data = nullptr;
  int32_t capacity = 0;
  int32_t growStep = 0;
  JP2KBlockAllocator* allocator = nullptr;
  bool wrapped = false;  // data is the caller's block

  // A block of `size` bytes from the memory functions (which throw 8 when
  // they fail). 0, or 8 for a null block or a negative size.
  int32_t init(int32_t size);
  // The same from `allocator` (null: the memory functions). 0, or 8.
  int32_t initWith(int32_t size, JP2KBlockAllocator* with);
  // Uses the caller's block of `size` bytes; nothing is allocated.
  void wrap(int32_t size, uint8_t* block);
  // Appends the `count` low-order bytes of `value`, most significant first
  // (only the low 8 bits of count matter; above 4 the extra leading bytes
  // are 0; 0 and 129..255 append nothing). 0, or 8 when growing fails (the
  // bytes appended before stay).
  int32_t appendUInt(uint32_t value, int32_t count);
  // Appends `n` bytes (n <= 0: nothing). 0, or 8.
  int32_t appendBytes(const uint8_t* source, int32_t n);
  // Frees a block the buffer allocated (not a wrapped one).
  void release();

 private:
  int32_t appendByte(uint8_t byte);
};

}  // namespace quorrin::jp2k
