/*
 * Provides the two kinds of storage behind byte buffers: heap blocks owned by the payload, and
 * windows that borrow a parent's bytes. Heap pins are only counted, while a window's first pin
 * passes to the parent and its last unpin gives that back. Deriving from a window yields another
 * window on the same parent, or a heap copy made by the default manager.
 */
#include "foundation/buffer_manager.h"

#include <algorithm>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/buffer_internal.h"
#include "foundation/runtime.h"
#include "foundation/string.h"

namespace uft {

using buffer_internal::ScopedPin;

// --- StdBufferManager: heap storage ---

void StdBufferManager::init(BufferStruct* payload, uint32_t size, uint32_t flags) {
  // Storage first: should it fail, the payload stays cleared.
  payload->data = static_cast<uint8_t*>(Memory::alloc(size));
  payload->manager = this;
  payload->capacity = size;
  payload->length = 0;
  payload->flags = flags;
  payload->pins = 0;
}

void StdBufferManager::grow(BufferStruct* payload, uint32_t newCapacity) {
  // The new block is obtained before the old one is touched, so a throwing allocation leaves the
  // payload intact.
  uint8_t* data = static_cast<uint8_t*>(Memory::alloc(newCapacity));
  payload->length = std::min(payload->length, newCapacity);
  if (payload->length != 0) std::memcpy(data, payload->data, payload->length);
  // Needs the old capacity, so it must run before the field is overwritten.
  Memory::free(payload->capacity, payload->data);
  payload->data = data;
  payload->capacity = newCapacity;
}

void StdBufferManager::derive(BufferStruct* source, BufferStruct* destination, uint32_t flags) {
  // The source may be a window handed over by SubBufferManager::derive, whose data is null until
  // pinned.
  ScopedPin sourcePin(source);
  const uint32_t length = sourcePin.length();
  init(destination, std::max<uint32_t>(length, 1), flags);
  if (length != 0) std::memcpy(destination->data, sourcePin.data(), length);
  destination->length = length;
}

void StdBufferManager::pin(BufferStruct* payload) { ++payload->pins; }

void StdBufferManager::unpin(BufferStruct* payload) { --payload->pins; }

void StdBufferManager::release(BufferStruct* payload) {
  Memory::free(payload->capacity, payload->data);
  payload->data = nullptr;
  payload->length = 0;
  payload->capacity = 0;
}

Value StdBufferManager::typeName() const { return String::fromCString("uft::StdBufferManager"); }

// --- SubBufferManager: a window onto a parent buffer ---

SubBufferManager::SubBufferManager(const Value& parent, uint32_t offset)
    : m_parent(parent), m_offset(offset) {}

void SubBufferManager::init(BufferStruct*, uint32_t, uint32_t) {}

void SubBufferManager::grow(BufferStruct*, uint32_t) {}

void SubBufferManager::derive(BufferStruct* source, BufferStruct* destination, uint32_t flags) {
  const uint32_t sourceFlags = source->flags;
  // A window cannot grow, nor gain a writable or immutable bit its source lacks. From source flags
  // 0x101, a request for 0 gives a window; 0x2 or 0x5 gives a copy.
  const bool windowAllowed = (flags & kBufferGrowable) == 0 &&
                             ((flags & kBufferWritable) == 0 || (sourceFlags & kBufferWritable) != 0) &&
                             ((flags & kBufferImmutable) == 0 || (sourceFlags & kBufferImmutable) != 0);
  if (!windowAllowed) {
    Buffer::defaultManager()->derive(source, destination, flags);
    return;
  }
  // Each window needs its own manager object, because release deletes it.
  destination->manager = new SubBufferManager(m_parent, m_offset);
  destination->data = nullptr;
  destination->length = source->length;
  destination->capacity = source->length;
  destination->flags = flags | kBufferWindow;
  destination->pins = 0;
}

void SubBufferManager::pin(BufferStruct* payload) {
  if (payload->pins++ == 0) {
    BufferStruct* parent = Buffer::payload(m_parent);
    parent->manager->pin(parent);
    // Recomputed at each first pin, since the parent's block may have moved when it grew.
    payload->data = parent->data + m_offset;
  }
}

void SubBufferManager::unpin(BufferStruct* payload) {
  if (--payload->pins == 0) {
    BufferStruct* parent = Buffer::payload(m_parent);
    parent->manager->unpin(parent);
    payload->data = nullptr;
  }
}

void SubBufferManager::release(BufferStruct* payload) {
  payload->manager = nullptr;
  // Destroys m_parent too, dropping the reference to the parent; no member may be used after this.
  delete this;
}

Value SubBufferManager::typeName() const { return String::fromCString("uft::SubBufferManager"); }

}  // namespace uft
