/*
 * Wraps records of text replacements and removed children in struct Values. Each record type has
 * one descriptor, created on first use.
 */
#include "dom/change_records.h"

#include <new>

#include "foundation/struct_type.h"

namespace mdom {

namespace {

// Both make and fromValue go through this one object, so records are read back under the
// descriptor they were created with.
const uft::StructDescriptor* textChangeDescriptor() {
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<TextChangeRecord>::make("mdom::TextChangeRecord");
  return &kDescriptor;
}

const uft::StructDescriptor* removedChildDescriptor() {
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<RemovedChildRecord>::make("mdom::RemovedChildRecord");
  return &kDescriptor;
}

}  // namespace

// Stores the arguments unchecked, so the caller works out end: putting 3 bytes in place of 2 at
// offset 5 is start 5, end 8, removed 2.
uft::Value TextChangeRecord::make(int32_t start, int32_t end, int32_t removed,
                                  const uft::Value& removedText) {
  return uft::makeStruct<TextChangeRecord>(textChangeDescriptor(), start, end, removed, removedText);
}

TextChangeRecord* TextChangeRecord::fromValue(const uft::Value& value) {
  return uft::structPayload<TextChangeRecord>(value, textChangeDescriptor());
}

// Both arguments are int32_t, so swapping them would compile; their order follows the fields.
uft::Value RemovedChildRecord::make(int32_t cacheID, int32_t nodeType) {
  return uft::makeStruct<RemovedChildRecord>(removedChildDescriptor(), cacheID, nodeType);
}

}  // namespace mdom
