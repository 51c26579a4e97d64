#include "definitions/special_element_handlers.h"

#include "dom/node.h"
#include "dom/traversal.h"
#include "expansion/binding_scope.h"
#include "foundation/struct_descriptor.h"
#include "vocabulary/handler_table.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/processor_extension.h"

namespace xda {
namespace {

// A script element that enters the document hands its reference to the
// values its binding pass gives the processor's owner.
class ScriptHandler final : public ProcessorExtension {
 public:
  void bind(BindingScope& scope, const mdom::Node& node, uint32_t) override {
    uft::Value reference;
    if (!node.isNull()) node.traversal()->getReference(&reference, node, mdom::kStrongReference);
    scope.addPending(reference);
  }
};

// An event-handler element that leaves the document drops its
// handler-element value.
class HandlerElementHandler final : public ProcessorExtension {
 public:
  void unbind(HandlerContext&, const mdom::Node& node, uint32_t) override {
    node.traversal()->setNodeProperty(node, handlerElementKey(), uft::Value());
  }
};

}  // namespace

const uft::Value& handlerElementKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

void addSpecialElementHandlers(HandlerTable& handlers) {
  static ScriptHandler scripts;
  static HandlerElementHandler handlerElements;
  handlers.setShared(HandlerKind::kScript, &scripts);
  handlers.setShared(HandlerKind::kHandlerElement, &handlerElements);
}

}  // namespace xda
