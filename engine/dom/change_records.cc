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
  uft::Value result;
  new (result.allocStruct(textChangeDescriptor()))
      TextChangeRecord{start, end, removed, removedText};
  return result;
}

TextChangeRecord* TextChangeRecord::fromValue(const uft::Value& value) {
  return value.isStructOf(textChangeDescriptor()) ? static_cast<TextChangeRecord*>(value.payload())
                                                  : nullptr;
}

uft::Value RemovedChildRecord::make(int32_t cacheID, int32_t nodeType) {
  uft::Value result;
  new (result.allocStruct(removedChildDescriptor())) RemovedChildRecord{cacheID, nodeType};
  return result;
}

RemovedChildRecord* RemovedChildRecord::fromValue(const uft::Value& value) {
  return value.isStructOf(removedChildDescriptor())
             ? static_cast<RemovedChildRecord*>(value.payload())
             : nullptr;
}

}  // namespace mdom
