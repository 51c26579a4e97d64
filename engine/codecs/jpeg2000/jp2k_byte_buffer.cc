/*
 * Keeps a growing run of bytes whose block comes from the memory functions, a given allocator or
 * the caller. Each append goes through appendByte, which is the one place that checks room and
 * replaces the block. Setting the record up again overwrites its pointer without freeing, so a
 * block it owns needs release() first. Growth can move the block, so a copy of `data` must not be
 * kept across appends.
 */
#include "codecs/jpeg2000/jp2k_byte_buffer.h"

#include <cstring>
#include <limits>

namespace quorrin::jp2k {

namespace {

constexpr int32_t kNoMemory = 8;

}  // namespace

int32_t JP2KByteBuffer::init(int32_t size) {
  if (size < 0) return kNoMemory;
  *this = JP2KByteBuffer{};
  data = static_cast<uint8_t*>(JP2KMalloc(size));
  if (data == nullptr) return kNoMemory;
  capacity = growStep = size;
  return 0;
}

int32_t JP2KByteBuffer::initWith(int32_t size, JP2KBlockAllocator* with) {
  if (size < 0) return kNoMemory;
  *this = JP2KByteBuffer{};
  allocator = with;
  // Size 0 still asks for one byte, while capacity stays 0, so the first append grows.
  data = static_cast<uint8_t*>(JP2KCallocWith(1, static_cast<uint32_t>(size == 0 ? 1 : size), with));
  if (data == nullptr) return kNoMemory;
  capacity = growStep = size;
  return 0;
}

void JP2KByteBuffer::wrap(int32_t size, uint8_t* block) {
  *this = JP2KByteBuffer{};
  data = block;
  capacity = growStep = size < 0 ? 0 : size;
  wrapped = true;
}

void JP2KByteBuffer::release() {
  if (!wrapped && data != nullptr) JP2KFreeWith(data, allocator);
  data = nullptr;
  capacity = length = 0;
}

int32_t JP2KByteBuffer::appendByte(uint8_t byte) {
  if (length >= capacity) {
    // A buffer of initial size 0 still grows, one byte at a time.
    int32_t step = growStep > 0 ? growStep : 1;
    // Tested by subtraction because capacity + step itself could overflow.
    if (capacity > std::numeric_limits<int32_t>::max() - step) return kNoMemory;
    int32_t grown = capacity + step;
    auto* block = static_cast<uint8_t*>(JP2KCallocWith(1, static_cast<uint32_t>(grown), allocator));
    // The old block is still in place here, so a failed growth loses no bytes.
    if (block == nullptr) return kNoMemory;
    if (length != 0) std::memcpy(block, data, static_cast<size_t>(length));
    // A wrapped block is the caller's: it is never freed here.
    if (!wrapped && data != nullptr) JP2KFreeWith(data, allocator);
    // The new block belongs to the buffer even if the old one was the caller's, so release() must
    // now free it.
    wrapped = false;
    data = block;
    capacity = grown;
  }
  data[length++] = byte;
  return 0;
}

int32_t JP2KByteBuffer::appendUInt(uint32_t value, int32_t count) {
  int32_t n = count & 0xff;
  if (n == 0 || n > 128) return 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t shift = 8 * (n - 1 - i);
    // Shifting a 32-bit value by 32 or more is undefined, hence the test. Value 0x1234 with count
    // 3 uses shifts 16, 8 and 0 and appends 00 12 34.
    uint8_t byte = shift >= 32 ? 0 : static_cast<uint8_t>(value >> shift);
    if (appendByte(byte) != 0) return kNoMemory;
  }
  return 0;
}

int32_t JP2KByteBuffer::appendBytes(const uint8_t* source, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (appendByte(source[i]) != 0) return kNoMemory;
  }
  return 0;
}

}  // namespace quorrin::jp2k
