#include "foundation/buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/buffer_internal.h"
#include "foundation/runtime.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"

namespace uft {

using buffer_internal::ScopedPin;

namespace {

constexpr uint32_t kFreshFlags = kBufferWritable | kBufferGrowable;
constexpr uint64_t kMaxBufferLength = std::numeric_limits<uint32_t>::max();

constexpr StructDescriptor kBufferDescriptor = {
    sizeof(BufferStruct),
    "BufferStruct",
    &Buffer::destroyPayload,
    &Buffer::copyPayload,
    &Buffer::toStringPayload,
    &Buffer::queryPayload,
    &StructDescriptor::defaultWeakSlot,
    nullptr,
    0,
};

// A new buffer value whose payload is cleared, for the caller to fill.
Value newClearedBuffer(BufferStruct** payload) {
  Value buffer;
  *payload = static_cast<BufferStruct*>(buffer.allocStruct(&kBufferDescriptor));
  Buffer::clearPayload(*payload);
  return buffer;
}

// A window over [from, to) of `buffer` with the given flags (plus window).
Value makeWindow(const Value& buffer, uint32_t from, uint32_t to, uint32_t flags) {
  BufferStruct* payload = nullptr;
  Value window = newClearedBuffer(&payload);
  Buffer::initWindow(payload, buffer, from, to, flags);
  return window;
}

// Replaces *buffer by a default-manager buffer of exactly `capacity` bytes
// (writable, growable) that starts with a copy of the old bytes.
void replaceByLargerCopy(Value* buffer, uint32_t capacity) {
  Value fresh = Buffer::create(capacity, kFreshFlags);
  BufferStruct* target = Buffer::payload(fresh);
  {
    ScopedPin oldPin(Buffer::payload(*buffer));
    if (oldPin.length() != 0) std::memcpy(target->data, oldPin.data(), oldPin.length());
    target->length = oldPin.length();
  }
  *buffer = std::move(fresh);
}

// Replaces *buffer by its manager's derive with the flags.
void replaceByDerived(Value* buffer, uint32_t flags) {
  BufferStruct* source = Buffer::payload(*buffer);
  BufferStruct* payload = nullptr;
  Value derived = newClearedBuffer(&payload);
  source->manager->derive(source, payload, flags);
  *buffer = std::move(derived);
}

// Gives *buffer room for `newLength` bytes, writable, and sets its length.
// The old bytes stay readable up to the old length. A growable buffer grows
// in place to at least twice its capacity; one that must be written but is
// not writable is replaced by its manager's writable derive. Whatever is
// still too small or not writable after that (a derive holds only the old
// length; a manager may not grow) is replaced by a default-manager copy of
// exactly the needed capacity. A length beyond 32 bits is refused.
bool makeRoom(Value* buffer, uint64_t newLength) {
  if (newLength > kMaxBufferLength) return false;
  const uint32_t needed = static_cast<uint32_t>(newLength);
  BufferStruct* payload = Buffer::payload(*buffer);
  if (payload->capacity < needed && (payload->flags & kBufferGrowable) != 0) {
    // Doubling saturates instead of wrapping.
    const uint64_t doubled = std::min<uint64_t>(2 * uint64_t{payload->capacity}, kMaxBufferLength);
    payload->manager->grow(payload, static_cast<uint32_t>(std::max<uint64_t>(doubled, needed)));
  }
  if (payload->capacity >= needed && (payload->flags & kBufferWritable) == 0) {
    replaceByDerived(buffer, kBufferWritable);
    payload = Buffer::payload(*buffer);
  }
  if (payload->capacity < needed || (payload->flags & kBufferWritable) == 0) {
    replaceByLargerCopy(buffer, needed);
    payload = Buffer::payload(*buffer);
  }
  payload->length = needed;
  return true;
}

// Replaces bytes [from, to) of *buffer by `count` bytes (the core of append,
// insert and replace).
bool replaceRange(Value* buffer, uint32_t from, uint32_t to, const void* bytes, uint32_t count) {
  const uint32_t oldLength = Buffer::length(*buffer);
  if (!makeRoom(buffer, uint64_t{oldLength} + count - (to - from))) return false;
  ScopedPin pin(Buffer::payload(*buffer));
  if (oldLength != to) std::memmove(pin.data() + from + count, pin.data() + to, oldLength - to);
  if (count != 0) std::memcpy(pin.data() + from, bytes, count);
  return true;
}

// The same with another buffer's bytes as the source, pinned meanwhile.
bool replaceRangeWithBuffer(Value* buffer, uint32_t from, uint32_t to, const Value& other) {
  ScopedPin source(Buffer::payload(other));
  return replaceRange(buffer, from, to, source.data(), source.length());
}

}  // namespace

const StructDescriptor* Buffer::descriptor() { return &kBufferDescriptor; }

bool Buffer::isBuffer(const Value& value) { return value.isStructOf(&kBufferDescriptor); }

// --- Creation ---

Value Buffer::create(uint32_t size, uint32_t flags) {
  return createWithManager(size, defaultManager(), flags);
}

Value Buffer::createWithManager(uint32_t size, BufferManager* manager, uint32_t flags) {
  BufferStruct* payload = nullptr;
  Value buffer = newClearedBuffer(&payload);
  initPayload(payload, size, manager, flags);
  return buffer;
}

Value Buffer::fromBytes(const void* bytes, uint32_t length) {
  Value buffer = create(std::max<uint32_t>(length, 1), kFreshFlags);
  BufferStruct* payload = Buffer::payload(buffer);
  if (length != 0) std::memcpy(payload->data, bytes, length);
  payload->length = length;
  return buffer;
}

Value Buffer::fromString(const Value& string) {
  return fromBytes(String::data(string), static_cast<uint32_t>(String::length(string)));
}

Value Buffer::fromStringRange(const Value& string, uint32_t from, uint32_t to) {
  return fromBytes(String::data(string) + from, to - from);
}

Value Buffer::copy(const Value& buffer) {
  BufferStruct* payload = nullptr;
  Value copied = newClearedBuffer(&payload);
  copyPayload(&kBufferDescriptor, payload, Buffer::payload(buffer));
  return copied;
}

// --- Windows ---

Value Buffer::slice(const Value& buffer, uint32_t from, uint32_t to) {
  const BufferStruct* source = payload(buffer);
  if (from == 0 && to == source->length) return buffer;
  return makeWindow(buffer, from, to, source->flags & ~kBufferGrowable);
}

Value Buffer::tail(const Value& buffer, uint32_t offset) {
  const BufferStruct* source = payload(buffer);
  if (offset == 0) return buffer;
  return makeWindow(buffer, offset, source->length, source->flags & ~kBufferGrowable);
}

Value Buffer::readOnlyView(const Value& buffer) {
  const BufferStruct* source = payload(buffer);
  if ((source->flags & kBufferWritable) == 0) return buffer;
  return makeWindow(buffer, 0, source->length,
                    source->flags & ~(kBufferWritable | kBufferGrowable));
}

void Buffer::initWindow(BufferStruct* payload, const Value& parent, uint32_t from, uint32_t to,
                        uint32_t flags) {
  const BufferStruct* source = Buffer::payload(parent);
  if ((source->flags & kBufferWindow) != 0) {
    // A window of a window refers to the first parent directly.
    const auto* outer = static_cast<const SubBufferManager*>(source->manager);
    payload->manager = new SubBufferManager(outer->parent(), outer->offset() + from);
  } else {
    payload->manager = new SubBufferManager(parent, from);
  }
  payload->data = nullptr;
  payload->length = to - from;
  payload->capacity = to - from;
  payload->flags = flags | kBufferWindow;
  payload->pins = 0;
}

// --- Access ---

void Buffer::pin(const Value& buffer) {
  BufferStruct* p = payload(buffer);
  p->manager->pin(p);
}

void Buffer::unpin(const Value& buffer) {
  BufferStruct* p = payload(buffer);
  p->manager->unpin(p);
}

uint32_t Buffer::length(const Value& buffer) { return payload(buffer)->length; }

const uint8_t* Buffer::data(const Value& buffer) { return payload(buffer)->data; }

uint8_t* Buffer::writableData(const Value& buffer) { return payload(buffer)->data; }

bool Buffer::isWritable(const Value& buffer) { return (payload(buffer)->flags & kBufferWritable) != 0; }

bool Buffer::isGrowable(const Value& buffer) { return (payload(buffer)->flags & kBufferGrowable) != 0; }

BufferStruct* Buffer::payload(const Value& buffer) {
  return static_cast<BufferStruct*>(buffer.payload());
}

void Buffer::clearPayload(BufferStruct* payload) { *payload = BufferStruct{}; }

void Buffer::initPayload(BufferStruct* payload, uint32_t size, BufferManager* manager,
                         uint32_t flags) {
  clearPayload(payload);
  manager->init(payload, size == 0 ? 1 : size, flags);
}

BufferManager* Buffer::defaultManager() { return Runtime::instance()->bufferManager(); }

// --- Changing ---

bool Buffer::resize(Value* buffer, uint32_t newLength) { return makeRoom(buffer, newLength); }

void Buffer::ensureFlags(Value* buffer, uint32_t flags) {
  if ((payload(*buffer)->flags & flags) == flags) return;
  replaceByDerived(buffer, flags);
}

bool Buffer::appendBuffer(Value* buffer, const Value& other) {
  const uint32_t end = length(*buffer);
  return replaceRangeWithBuffer(buffer, end, end, other);
}

bool Buffer::appendBytes(Value* buffer, const void* bytes, uint32_t count) {
  const uint32_t end = length(*buffer);
  return replaceRange(buffer, end, end, bytes, count);
}

bool Buffer::insertBuffer(Value* buffer, uint32_t position, const Value& other) {
  return replaceRangeWithBuffer(buffer, position, position, other);
}

bool Buffer::insertBytes(Value* buffer, uint32_t position, const void* bytes, uint32_t count) {
  return replaceRange(buffer, position, position, bytes, count);
}

bool Buffer::replaceWithBuffer(Value* buffer, uint32_t from, uint32_t to, const Value& other) {
  return replaceRangeWithBuffer(buffer, from, to, other);
}

bool Buffer::replaceWithBytes(Value* buffer, uint32_t from, uint32_t to, const void* bytes,
                              uint32_t count) {
  return replaceRange(buffer, from, to, bytes, count);
}

// --- The descriptor's callbacks ---

void Buffer::destroyPayload(const StructDescriptor*, void* payload) {
  auto* buffer = static_cast<BufferStruct*>(payload);
  if (buffer->manager != nullptr) buffer->manager->release(buffer);
}

void Buffer::copyPayload(const StructDescriptor*, void* destination, const void* source) {
  auto* target = static_cast<BufferStruct*>(destination);
  // Deriving pins the source for a moment; the pin count is bookkeeping, not
  // a change of the buffer, so a const source may take it.
  auto* from = const_cast<BufferStruct*>(static_cast<const BufferStruct*>(source));
  clearPayload(target);
  if (from->manager != nullptr) from->manager->derive(from, target, from->flags);
}

bool Buffer::queryPayload(const StructDescriptor*, void*, const Value&, void*) { return false; }

Value Buffer::toStringPayload(const StructDescriptor*, void* payload) {
  const auto* buffer = static_cast<const BufferStruct*>(payload);
  if (buffer->manager == nullptr) return String::fromCString("uft::BufferStruct[BLANK]");
  return buffer->manager->typeName();
}

}  // namespace uft
