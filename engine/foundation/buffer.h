#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/buffer_manager.h"
#include "foundation/value.h"

namespace uft {

struct StructDescriptor;

// Operations on byte-buffer values (struct type "BufferStruct", payload
// BufferStruct). A buffer's bytes are reached only between pin() and unpin();
// take the data pointer after pinning. Growing may move the bytes, and a
// buffer with pinned windows on it must not be grown.
//
// The changing operations take the address of the value that holds the
// buffer: they may replace it by a new buffer (a writable or larger copy);
// other values that held the old buffer still see it unchanged. Offsets and
// ranges are not checked: callers keep them within the length, and the source
// of an append, insert or replace is neither the target nor a window onto it.
// A change whose resulting length would not fit 32 bits is refused: it
// answers false and changes nothing. Nothing raises except allocation failure
// (std::bad_alloc).
class Buffer {
 public:
  [[nodiscard]] static const StructDescriptor* descriptor();
  [[nodiscard]] static bool isBuffer(const Value& value);

  // --- Creation: each returns a new buffer value ---
  // From the default manager: capacity size (0 taken as 1), length 0.
  [[nodiscard]] static Value create(uint32_t size, uint32_t flags);
  [[nodiscard]] static Value createWithManager(uint32_t size, BufferManager* manager,
                                               uint32_t flags);
  // Writable growable copies (capacity max(length, 1)) of bytes, of a UTF-8
  // string's bytes (not null, without its NUL) or of its bytes [from, to).
  [[nodiscard]] static Value fromBytes(const void* bytes, uint32_t length);
  [[nodiscard]] static Value fromString(const Value& string);
  [[nodiscard]] static Value fromStringRange(const Value& string, uint32_t from, uint32_t to);
  // The descriptor copy: a deep copy of a default-manager buffer, a new
  // window over the same bytes for a window.
  [[nodiscard]] static Value copy(const Value& buffer);

  // --- Windows (no bytes copied; a window of a window refers to the first
  // parent with the offsets added; windows are never growable) ---
  // The same buffer when [from, to) is all of it.
  [[nodiscard]] static Value slice(const Value& buffer, uint32_t from, uint32_t to);
  // The same buffer when offset is 0.
  [[nodiscard]] static Value tail(const Value& buffer, uint32_t offset);
  // The same buffer when it is not writable; else a window without writable.
  [[nodiscard]] static Value readOnlyView(const Value& buffer);
  // Fills a cleared payload as a window over [from, to) of parent, with the
  // flags plus kBufferWindow.
  static void initWindow(BufferStruct* payload, const Value& parent, uint32_t from, uint32_t to,
                         uint32_t flags);

  // --- Access ---
  static void pin(const Value& buffer);
  static void unpin(const Value& buffer);
  [[nodiscard]] static uint32_t length(const Value& buffer);
  [[nodiscard]] static const uint8_t* data(const Value& buffer);
  // Only a writable buffer may be written.
  [[nodiscard]] static uint8_t* writableData(const Value& buffer);
  [[nodiscard]] static bool isWritable(const Value& buffer);
  [[nodiscard]] static bool isGrowable(const Value& buffer);
  [[nodiscard]] static BufferStruct* payload(const Value& buffer);
  static void clearPayload(BufferStruct* payload);
  // Clears the payload and lets the manager init it (size 0 taken as 1).
  static void initPayload(BufferStruct* payload, uint32_t size, BufferManager* manager,
                          uint32_t flags);
  [[nodiscard]] static BufferManager* defaultManager();

  // --- Changing (may replace *buffer) ---
  static bool resize(Value* buffer, uint32_t newLength);
  // Nothing when the buffer has every requested flag; otherwise *buffer is
  // replaced by its manager's derive with exactly these flags.
  static void ensureFlags(Value* buffer, uint32_t flags);
  static bool appendBuffer(Value* buffer, const Value& other);
  static bool appendBytes(Value* buffer, const void* bytes, uint32_t count);
  static bool insertBuffer(Value* buffer, uint32_t position, const Value& other);
  static bool insertBytes(Value* buffer, uint32_t position, const void* bytes, uint32_t count);
  static bool replaceWithBuffer(Value* buffer, uint32_t from, uint32_t to, const Value& other);
  static bool replaceWithBytes(Value* buffer, uint32_t from, uint32_t to, const void* bytes,
                               uint32_t count);

  // --- The descriptor's callbacks ---
  // The manager's release, when a manager is set.
  static void destroyPayload(const StructDescriptor* descriptor, void* payload);
  // Clears the destination, then the source manager's derive with the
  // source's own flags.
  static void copyPayload(const StructDescriptor* descriptor, void* destination,
                          const void* source);
  // Answers no interface.
  static bool queryPayload(const StructDescriptor* descriptor, void* payload, const Value& iface,
                           void* out);
  // The manager's typeName, or "uft::BufferStruct[BLANK]" without a manager.
  [[nodiscard]] static Value toStringPayload(const StructDescriptor* descriptor, void* payload);
};

}  // namespace uft
