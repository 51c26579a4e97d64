#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace uft {

class BufferManager;

// Flag bits of a byte buffer (BufferStruct::flags).
constexpr uint32_t kBufferWritable = 0x1;   // bytes may be changed in place
constexpr uint32_t kBufferImmutable = 0x2;  // bytes never change
constexpr uint32_t kBufferGrowable = 0x4;   // the manager can grow the storage
constexpr uint32_t kBufferWindow = 0x100;   // served by a SubBufferManager

// The payload of a "BufferStruct" value: a reference-counted byte array whose
// storage belongs to its manager. For a window, data is set only while the
// window is pinned.
struct BufferStruct {
  BufferManager* manager;  // null only in a cleared payload
  uint8_t* data;           // first byte of the storage
  uint32_t length;         // bytes in use
  uint32_t capacity;       // bytes available at data
  uint32_t flags;          // kBuffer* bits
  int32_t pins;            // pins currently held
};

// Allocates, grows, pins, copies and frees the storage of byte buffers.
// Operations never report errors.
class BufferManager {
 public:
  virtual ~BufferManager() = default;

  // Sets up storage of size bytes for a cleared payload: manager = this,
  // capacity = size, length 0, the flags, pins 0.
  virtual void init(BufferStruct* payload, uint32_t size, uint32_t flags) = 0;
  // Makes room for newCapacity bytes, keeping the bytes (cut to the new
  // capacity when it is below the length).
  virtual void grow(BufferStruct* payload, uint32_t newCapacity) = 0;
  // Fills the cleared destination so that it holds the source's bytes with
  // the given flags: a copy, or a window over the same bytes.
  virtual void derive(BufferStruct* source, BufferStruct* destination, uint32_t flags) = 0;
  // Takes a pin; afterwards data is valid until the matching unpin.
  virtual void pin(BufferStruct* payload) = 0;
  virtual void unpin(BufferStruct* payload) = 0;
  // Frees what the payload holds; called once, when the buffer dies.
  virtual void release(BufferStruct* payload) = 0;
  // The manager's type name, the string form of every buffer it serves (a
  // new reference for the caller).
  [[nodiscard]] virtual Value typeName() const = 0;
};

// The default manager: heap storage from the runtime's raw allocation.
// One instance lives inside the runtime (Runtime::bufferManager).
class StdBufferManager final : public BufferManager {
 public:
  void init(BufferStruct* payload, uint32_t size, uint32_t flags) override;
  void grow(BufferStruct* payload, uint32_t newCapacity) override;
  void derive(BufferStruct* source, BufferStruct* destination, uint32_t flags) override;
  void pin(BufferStruct* payload) override;
  void unpin(BufferStruct* payload) override;
  void release(BufferStruct* payload) override;
  [[nodiscard]] Value typeName() const override;
};

// A window onto part of another buffer: holds the parent (one reference) and
// the window's offset in it. One heap object per window; its release deletes
// it. The parent is never itself a window.
class SubBufferManager final : public BufferManager {
 public:
  SubBufferManager(const Value& parent, uint32_t offset);

  void init(BufferStruct* payload, uint32_t size, uint32_t flags) override;
  void grow(BufferStruct* payload, uint32_t newCapacity) override;
  void derive(BufferStruct* source, BufferStruct* destination, uint32_t flags) override;
  void pin(BufferStruct* payload) override;
  void unpin(BufferStruct* payload) override;
  void release(BufferStruct* payload) override;
  [[nodiscard]] Value typeName() const override;

  [[nodiscard]] const Value& parent() const { return m_parent; }
  [[nodiscard]] uint32_t offset() const { return m_offset; }

 private:
  Value m_parent;
  uint32_t m_offset;
};

}  // namespace uft
