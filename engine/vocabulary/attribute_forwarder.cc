/*
 * Gives forwarders a default write that does nothing, and carries a forwarder pointer inside a
 * Value: wrap packs it and forwarderOf gets it back.
 */
#include "vocabulary/attribute_forwarder.h"

#include "foundation/struct_type.h"

namespace xda {

void AttributeForwarder::apply(ForwardingContext*, const uft::Value*, const uft::Value*) {}

const uft::StructDescriptor* AttributeForwarderRef::descriptor() {
  // One static object, so wrap and forwarderOf name the type by the same address.
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<AttributeForwarderRef>::make("xda::AttributeForwarderRef");
  return &kDescriptor;
}

uft::Value AttributeForwarderRef::wrap(AttributeForwarder* forwarder, bool owns) {
  return uft::makeStruct<AttributeForwarderRef>(descriptor(), forwarder, owns);
}

AttributeForwarder* AttributeForwarderRef::forwarderOf(const uft::Value& value) {
  auto* ref = uft::structPayload<AttributeForwarderRef>(value, descriptor());
  return ref != nullptr ? ref->forwarder : nullptr;
}

}  // namespace xda
