#pragma once

#include <cstddef>
#include <cstdint>

#include "base/checked_size.h"

namespace uft {

class Value;
struct Block;
struct StructDescriptor;
class StdBufferManager;
class RuntimeRegistration;

// The one process-wide runtime behind the value model: block and untyped
// storage (size classes over a static pool, then malloc), the tracked list of
// purgeable struct blocks, the atom table and the default buffer manager.
// Single-threaded: nothing here locks. Allocation raises std::bad_alloc when
// the C library has no storage or a size cannot be represented; nothing else
// raises or reports errors.
class Runtime {
 public:
  virtual ~Runtime();

  // Storage for a block of `size` bytes (word aligned).
  [[nodiscard]] virtual void* alloc(size_t size) = 0;
  [[nodiscard]] virtual void* allocNamed(size_t size, const char* name, int number) = 0;
  // Gives a block's storage back; the size comes from its header.
  virtual void freeBlock(Block* block) = 0;
  // Zero-filled storage of `size` bytes, linked at the tail of the tracked list.
  [[nodiscard]] virtual void* allocTracked(size_t size) = 0;
  [[nodiscard]] virtual void* allocTrackedNamed(size_t size, const char* name, int number) = 0;
  // Unlinks a tracked struct block and gives its storage back.
  virtual void freeTracked(Block* block) = 0;
  // Untyped storage (container arrays, buffers); give back with the same size.
  [[nodiscard]] virtual void* rawAlloc(size_t size) = 0;
  [[nodiscard]] virtual void* rawAllocNamed(size_t size, const char* name, int number) = 0;
  virtual void rawFree(size_t size, void* address) = 0;
  // Steps through the tracked list. With *flag 0 an iteration starts only when
  // the cursor stands on the list head (see rewindTracked); with 1 it goes on.
  // Assigns the next tracked struct value to `result` and returns true, or
  // ends the iteration (flag back to 0) and returns false.
  virtual bool nextTracked(int& flag, Value& result) = 0;
  virtual void rewindTracked() = 0;
  // Bytes requested minus bytes given back.
  virtual int64_t bytesInUse() const = 0;
  // The built-in descriptor named by a predefined type-name atom, else null.
  virtual const StructDescriptor* descriptorForTypeAtom(const Value& atom) const = 0;
  // The atom for a UTF-8 string value (the string itself when it is new).
  [[nodiscard]] virtual Value intern(const Value& string) = 0;
  // The atom with that index, or null for 0, free or out-of-range indices.
  [[nodiscard]] virtual Value atomByIndex(uint32_t index) const = 0;
  // Removes an atom string that is being destroyed from the table.
  virtual void unintern(Block* atom) = 0;
  // Copies the first n predefined atom words, without adding references.
  virtual void copyStaticAtoms(uintptr_t* destination, size_t n) const = 0;
  virtual StdBufferManager* bufferManager() = 0;

  // The global runtime; exists once any unit that includes this header has
  // started its static initialisation.
  static Runtime* instance() { return s_instance; }

  // Static registration: the first call constructs the runtime (once per
  // process) and fills the built-in descriptors; each call counts one unit.
  static RuntimeRegistration* init(RuntimeRegistration* registration);
  // The registration's exit step: counts one unit down, tears nothing down.
  static void fini(RuntimeRegistration* registration);
  // Fills the built-in descriptors once; later calls do nothing.
  static void initDescriptors();

 protected:
  Runtime();

 private:
  static Runtime* s_instance;
};

// Raises std::bad_alloc: a storage request whose size cannot be represented.
[[noreturn]] void throwSizeOverflow();

// a + b and a * b for storage sizes, raising std::bad_alloc instead of
// wrapping, so that no growth or size arithmetic can ask for too little.
[[nodiscard]] inline size_t checkedSizeAdd(size_t a, size_t b) {
  uint64_t sum;
  if (!quorrin::sumWithin(a, b, SIZE_MAX, &sum)) throwSizeOverflow();
  return static_cast<size_t>(sum);
}
[[nodiscard]] inline size_t checkedSizeMul(size_t a, size_t b) {
  uint64_t product;
  if (!quorrin::productWithin(a, b, SIZE_MAX, &product)) throwSizeOverflow();
  return static_cast<size_t>(product);
}

// Untyped storage through the global runtime.
class Memory {
 public:
  [[nodiscard]] static void* alloc(size_t size) { return Runtime::instance()->rawAlloc(size); }
  [[nodiscard]] static void* allocNamed(size_t size, const char* name, int number) {
    return Runtime::instance()->rawAllocNamed(size, name, number);
  }
  static void free(size_t size, void* address) { Runtime::instance()->rawFree(size, address); }
};

// One per source unit (below): constructed before the unit's own static
// values, so the runtime exists before any of them is made, whatever order
// the loader runs the units in.
class RuntimeRegistration {
 public:
  RuntimeRegistration() { Runtime::init(this); }
  ~RuntimeRegistration() { Runtime::fini(this); }
  RuntimeRegistration(const RuntimeRegistration&) = delete;
  RuntimeRegistration& operator=(const RuntimeRegistration&) = delete;
};

namespace {
const RuntimeRegistration kRuntimeRegistration;
}  // namespace

}  // namespace uft
