#pragma once

// The handlers of the XBL vocabulary. xbl:definition defines an element
// kind of the document when it binds: the kind named by its "element"
// attribute, with its first xbl:template, the listeners of its first
// xbl:handlerGroup and the attributes of its first dpdf:presentation as the
// kind's presentation. xbl:content marks the shadow tree that holds it
// changed, so that its bound element distributes its children again.

#include "vocabulary/processor_extension.h"

namespace xda {

class HandlerTable;

class XblDefinitionHandler final : public ProcessorExtension {
 public:
  void bind(BindingScope& scope, const mdom::Node& node, uint32_t nameId) override;
};

class XblContentHandler final : public ProcessorExtension {
 public:
  void bind(BindingScope& scope, const mdom::Node& node, uint32_t nameId) override;
};

// Makes them the handlers of their kinds in `handlers`.
void addXblHandlers(HandlerTable& handlers);

}  // namespace xda
