#include "dom/change_records.h"

#include <new>

#include "dom/struct_type_internal.h"

namespace mdom {

namespace {

const uft::StructDescriptor* textChangeDescriptor() {
  static const uft::StructDescriptor kDescriptor =
      StructTypeOps<TextChangeRecord>::make("mdom::TextChangeRecord");
  return &kDescriptor;
}

const uft::StructDescriptor* removedChildDescriptor() {
  static const uft::StructDescriptor kDescriptor =
      StructTypeOps<RemovedChildRecord>::make("mdom::RemovedChildRecord");
  return &kDescriptor;
}

}  // namespace

uft::Value TextChangeRecord::make(int32_t start, int32_t end, int32_t removed,
                                  const uft::Value& removedText) {
  return makeStruct<TextChangeRecord>(textChangeDescriptor(), start, end, removed, removedText);
}

TextChangeRecord* TextChangeRecord::fromValue(const uft::Value& value) {
  return structPayload<TextChangeRecord>(value, textChangeDescriptor());
}

uft::Value RemovedChildRecord::make(int32_t cacheID, int32_t nodeType) {
  return makeStruct<RemovedChildRecord>(removedChildDescriptor(), cacheID, nodeType);
}

RemovedChildRecord* RemovedChildRecord::fromValue(const uft::Value& value) {
  return structPayload<RemovedChildRecord>(value, removedChildDescriptor());
}

}  // namespace mdom
