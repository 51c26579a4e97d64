#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace mdom {
class Node;
}

namespace xda {

// Types of the expansion layer that element handlers are handed; defined there.
class BindingScope;
class Processor;
class ProcessorHolder;
struct SourceAttachment;

// What unbind, attributeChanged and queryProperty get besides the node: the
// source attachment and the processor that run the document.
struct HandlerContext {
  SourceAttachment* attachment;
  Processor* processor;
};

// The interface of element handlers: objects that do the work of one element
// kind when its elements enter the document, leave it or change. Every
// operation has a default that does nothing, so a handler overrides only what
// it needs. Name ids are the known-name ids of known_name_table.h.
class ProcessorExtension {
 public:
  ProcessorExtension() = default;
  ProcessorExtension(const ProcessorExtension&) = delete;
  ProcessorExtension& operator=(const ProcessorExtension&) = delete;
  virtual ~ProcessorExtension() = default;

  // The element entered the document (a binding pass).
  virtual void bind(BindingScope& scope, const mdom::Node& node, uint32_t nameId);
  // The element left the document.
  virtual void unbind(HandlerContext& context, const mdom::Node& node, uint32_t nameId);
  // An attribute of the element changed; a and b are what the mutation
  // listener was told.
  virtual void attributeChanged(HandlerContext& context, const mdom::Node& node, uint32_t nameId,
                                const uft::Value& a, const uft::Value& b);
  // A user-interface event reached the element.
  virtual void handleEvent(ProcessorHolder& holder, const mdom::Node& node, uint32_t nameId,
                           const uft::Value& event);
  // A named value computed by the handler from `count` arguments; null by
  // default. The caller owns the result.
  [[nodiscard]] virtual uft::Value queryProperty(HandlerContext& context, const uft::Value& name,
                                                 int count, const uft::Value* arguments);
  // What the handler reads of its element changed (its attributes or, for
  // an embedded object, its parameters): it reads them again. Does nothing
  // by default.
  virtual void update(ProcessorHolder& holder, const mdom::Node& node, uint32_t nameId);
  // A resource that the element asked for has arrived.
  virtual void resourceLoaded(const mdom::Node& node, const uft::Value& data, const uft::Value& url,
                              const uft::Value& contentType);
};

// Makes a new handler for one element node; the caller owns it.
using HandlerFactory = ProcessorExtension* (*)();

// The struct type "xda::ElementHandlerRef": owns a handler made by a factory
// for one node; destroying the Value deletes the handler.
struct ElementHandlerRef {
  ProcessorExtension* handler;

  explicit ElementHandlerRef(ProcessorExtension* owned) : handler(owned) {}
  // A copy owns nothing: the handler has one owner.
  ElementHandlerRef(const ElementHandlerRef&) : handler(nullptr) {}
  ElementHandlerRef& operator=(const ElementHandlerRef&) = delete;
  ~ElementHandlerRef() { delete handler; }

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // A new Value owning `handler`.
  [[nodiscard]] static uft::Value wrap(ProcessorExtension* handler);
  // The handler a Value of this type holds, else null.
  [[nodiscard]] static ProcessorExtension* handlerOf(const uft::Value& value);
};

}  // namespace xda
