/*
 * Backs the header's templates with block allocation, freeing and chain linking, and destroys
 * counted objects at their last release.
 */
#include "runtime/counted.h"

#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin {

void CountedObject::release(AppContext& context) {
  if (--m_refCount != 0) return;
  // The block starts at the most derived object.
  void* block = dynamic_cast<void*>(this);
  // Runs after the cast, which needs the object's dynamic type, and before its memory goes back.
  this->~CountedObject();
  freeBlock(context, block);
}

void linkOnCurrentThread(AppContext& context, Unwindable& record) {
  context.threadContext().chain().push(record);
}

void* allocOrRaise(AppContext& context, size_t size) {
  void* block = context.memory().alloc(size);
  if (block == nullptr) raiseRuntimeError(kOutOfMemory);
  return block;
}

void freeBlock(AppContext& context, void* block) { context.memory().free(block); }

}  // namespace quorrin
