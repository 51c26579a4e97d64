/*
 * Gives element handlers their do-nothing defaults and lets a uft::Value carry the ownership of
 * one handler. wrap builds the owning struct value, and handlerOf reads the pointer back while the
 * Value stays the owner. Both go through descriptor(), so one descriptor address serves for making
 * these values and for recognising them.
 */
#include "vocabulary/processor_extension.h"

#include "foundation/struct_type.h"

namespace xda {

void ProcessorExtension::bind(BindingScope&, const mdom::Node&, uint32_t) {}

void ProcessorExtension::unbind(HandlerContext&, const mdom::Node&, uint32_t) {}

void ProcessorExtension::attributeChanged(HandlerContext&, const mdom::Node&, uint32_t,
                                          const uft::Value&, const uft::Value&) {}

void ProcessorExtension::handleEvent(ProcessorHolder&, const mdom::Node&, uint32_t,
                                     const uft::Value&) {}

void ProcessorExtension::update(ProcessorHolder&, const mdom::Node&, uint32_t) {}

uft::Value ProcessorExtension::queryProperty(HandlerContext&, const uft::Value&, int,
                                             const uft::Value*) {
  return uft::Value();
}

void ProcessorExtension::resourceLoaded(const mdom::Node&, const uft::Value&, const uft::Value&,
                                        const uft::Value&) {}

const uft::StructDescriptor* ElementHandlerRef::descriptor() {
  // Built on the first call; every later call returns the same address.
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<ElementHandlerRef>::make("xda::ElementHandlerRef");
  return &kDescriptor;
}

uft::Value ElementHandlerRef::wrap(ProcessorExtension* handler) {
  return uft::makeStruct<ElementHandlerRef>(descriptor(), handler);
}

ProcessorExtension* ElementHandlerRef::handlerOf(const uft::Value& value) {
  auto* ref = uft::structPayload<ElementHandlerRef>(value, descriptor());
  // Null covers two cases: a Value of another type, and a copied ref, which holds no handler.
  return ref != nullptr ? ref->handler : nullptr;
}

}  // namespace xda
